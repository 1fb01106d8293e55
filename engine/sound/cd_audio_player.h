#pragma once

#include <cstdint>
#include <memory>

#include "platform/cd/cd_audio.h"

class PlatformWindow;

// Plays the audio tracks of the disc in the CD drive through "cdaudio" command strings, with a
// notification when a track ends, and sets the CD line volume of every mixer that has one.
class CdAudioPlayer {
public:
    static constexpr uint32_t kMaxPairs = 10;
    static constexpr uint32_t kReplySize = 256;

    // Opens the device (time format tracks/minutes/seconds/frames) and finds the mixer pairs.
    CdAudioPlayer();
    // Stops and closes the device.
    virtual ~CdAudioPlayer();
    CdAudioPlayer(const CdAudioPlayer&) = delete;
    CdAudioPlayer& operator=(const CdAudioPlayer&) = delete;

    void SetNotifyWindow(PlatformWindow* window) { m_notifyWindow = window; }
    // Plays exactly that track, or from the last track to the end of the disc.
    void Play(uint32_t track, int32_t repeat);
    void Stop();
    int32_t IsPlaying();
    virtual uint32_t GetTrackCount();
    // On success *out points at the reply: the track's length as the device reports it.
    virtual void GetTrackLength(const char** out, uint32_t track);

    // The CD line volume of the first pair, 0 to 65535; 0 without pairs or when the mixer
    // refuses.
    uint32_t GetVolume();
    void SetVolume(uint32_t volume);

    // Reads the volume to put back at exit; a failed read is remembered, so that the exit leaves
    // the mixer alone rather than setting a volume that was never read.
    void RememberStartVolume();
    void RestoreStartVolume();
    bool HasStartVolume() const { return m_startVolumeRead; }

    uint32_t GetPairCount() const { return m_pairCount; }
    const char* GetReply() const { return m_reply; }
    uint32_t GetTrack() const { return m_track; }

private:
    struct Pair {
        uint32_t mixer;
        uint32_t control;
    };
    // Sends one command; the reply is cleared first, so a failed command leaves no old text.
    uint32_t Send(const char* command, bool withWindow);
    uint32_t ReplyNumber() const;
    bool ReadVolume(uint32_t* value);

    std::shared_ptr<CdAudioBackend> m_backend;
    uint32_t m_pairCount = 0;
    Pair m_pairs[kMaxPairs] = {};
    PlatformWindow* m_notifyWindow = nullptr;
    char m_reply[kReplySize] = {};
    uint32_t m_track = 0;
    int32_t m_repeat = 0;
    uint32_t m_startVolume = 0;
    bool m_startVolumeRead = false;
};
