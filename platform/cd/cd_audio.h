#pragma once

// The "cdaudio" device driven by MCI-style command strings, and the CD line volume of the
// system's mixers. This platform has no CD drive backend: the default one answers every command
// with an error and has no mixer line. The scripted disc stands in for a drive in tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PlatformWindow;

// Codes of MM_MCINOTIFY's wParam.
inline constexpr uint32_t MCI_NOTIFY_SUCCESSFUL = 0x1;
inline constexpr uint32_t MCI_NOTIFY_SUPERSEDED = 0x2;
inline constexpr uint32_t MCI_NOTIFY_ABORTED = 0x4;
inline constexpr uint32_t MCI_NOTIFY_FAILURE = 0x8;

// Results of the command strings and the mixer calls.
inline constexpr uint32_t MMSYSERR_NOERROR = 0;
inline constexpr uint32_t MMSYSERR_BADDEVICEID = 2;
inline constexpr uint32_t MMSYSERR_ERROR = 1;
inline constexpr uint32_t MCIERR_BASE = 256;
inline constexpr uint32_t MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
inline constexpr uint32_t MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
inline constexpr uint32_t MCIERR_OUTOFRANGE = MCIERR_BASE + 26;

// The device id MM_MCINOTIFY carries in lParam.
inline constexpr intptr_t kCdAudioDeviceId = 1;

class CdAudioBackend {
public:
    virtual ~CdAudioBackend() = default;
    // 0 on success or an MCI error. The reply (zero-terminated, cut to replySize - 1) is written
    // whenever reply is not null and replySize > 0. A command with "notify" posts MM_MCINOTIFY
    // to the callback window when the play ends or is cut.
    virtual uint32_t SendString(const char* command, char* reply, uint32_t replySize,
                                PlatformWindow* callback) = 0;
    virtual uint32_t MixerCount() = 0;
    // The volume control of the mixer's CD line; false when the mixer has no such control.
    virtual bool FindCdVolumeControl(uint32_t mixer, uint32_t* control) = 0;
    virtual uint32_t GetControlValue(uint32_t mixer, uint32_t control, uint32_t* value) = 0;
    virtual uint32_t SetControlValue(uint32_t mixer, uint32_t control, uint32_t value) = 0;
};

// Null puts the default (no drive) back.
void SetCdAudioBackend(std::shared_ptr<CdAudioBackend> backend);
// The backend in use; a holder keeps it alive when it is replaced.
std::shared_ptr<CdAudioBackend> GetCdAudioBackend();

// A disc in a drive, for tests: records every command, answers the status queries, plays and
// ends tracks on request, and has mixers whose CD line volumes it keeps.
class ScriptedDisc : public CdAudioBackend {
public:
    explicit ScriptedDisc(uint32_t tracks) : m_tracks(tracks) {}

    uint32_t SendString(const char* command, char* reply, uint32_t replySize,
                        PlatformWindow* callback) override;
    uint32_t MixerCount() override { return static_cast<uint32_t>(m_mixers.size()); }
    bool FindCdVolumeControl(uint32_t mixer, uint32_t* control) override;
    uint32_t GetControlValue(uint32_t mixer, uint32_t control, uint32_t* value) override;
    uint32_t SetControlValue(uint32_t mixer, uint32_t control, uint32_t value) override;

    // A mixer with or without a CD line volume control.
    void AddMixer(bool cdLine, uint32_t volume);
    uint32_t MixerVolume(uint32_t mixer) const { return m_mixers.at(mixer).volume; }
    // The next volume reads fail.
    void FailVolumeReads(bool fail) { m_failReads = fail; }
    // The play reaches its end: MM_MCINOTIFY with MCI_NOTIFY_SUCCESSFUL to its window.
    void FinishPlay();

    const std::vector<std::string>& Commands() const { return m_commands; }
    bool IsOpen() const { return m_open; }
    bool IsPlaying() const { return m_playing; }

private:
    struct Mixer {
        bool cdLine;
        uint32_t volume;
    };
    void EndNotify(uint32_t code);

    uint32_t m_tracks;
    bool m_open = false;
    bool m_playing = false;
    PlatformWindow* m_notify = nullptr;
    std::vector<std::string> m_commands;
    std::vector<Mixer> m_mixers;
    bool m_failReads = false;
};
