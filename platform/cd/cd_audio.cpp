/*
 * Keeps one process-wide CD backend behind a mutex and supplies two implementations: a driveless
 * default that refuses everything, and a scripted disc that imitates a drive in memory. SendString
 * on the disc matches command text and moves it between closed, open and playing. A play with
 * notification remembers one window, and EndNotify later posts the outcome there and forgets it.
 * The mixer calls are separate from that state and work on a plain list of volumes.
 */
#include "platform/cd/cd_audio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/win/messages.h"

namespace {

void WriteReply(char* reply, uint32_t size, const char* text) {
    if (reply != nullptr && size > 0) {
        // The text goes through "%s", so a percent sign in it is copied and not read as a format.
        // snprintf cuts and terminates.
        std::snprintf(reply, size, "%s", text);
    }
}

// No drive: every command fails, no mixer has a CD line.
class NoDrive final : public CdAudioBackend {
public:
    uint32_t SendString(const char*, char* reply, uint32_t replySize, PlatformWindow*) override {
        WriteReply(reply, replySize, "");
        return MCIERR_INVALID_DEVICE_NAME;
    }
    uint32_t MixerCount() override { return 0; }
    bool FindCdVolumeControl(uint32_t, uint32_t*) override { return false; }
    uint32_t GetControlValue(uint32_t, uint32_t, uint32_t*) override {
        return MMSYSERR_BADDEVICEID;
    }
    uint32_t SetControlValue(uint32_t, uint32_t, uint32_t) override { return MMSYSERR_BADDEVICEID; }
};

// Guards only the pointer below, not the calls made on the backend.
std::mutex g_mutex;
std::shared_ptr<CdAudioBackend> g_backend;

std::shared_ptr<CdAudioBackend> Current() {
    static NoDrive noDrive;
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_backend) {
        // The default lives as long as the program: a pointer that owns nothing.
        return std::shared_ptr<CdAudioBackend>(std::shared_ptr<void>(), &noDrive);
    }
    // The copy is made under the lock, so the caller holds its own reference and a replacement
    // cannot destroy the backend during a call.
    return g_backend;
}

bool Starts(const char* text, const char* prefix, const char** rest) {
    // On a match, rest points into text just behind the prefix and is valid only as long as text
    // is; without a match it is left unchanged.
    const size_t n = std::strlen(prefix);
    if (std::strncmp(text, prefix, n) != 0) {
        return false;
    }
    *rest = text + n;
    return true;
}

}  // namespace

void SetCdAudioBackend(std::shared_ptr<CdAudioBackend> backend) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    // If this drops the last reference, the old backend's destructor runs with the mutex held, so
    // it must not call the functions that take that mutex.
    g_backend = std::move(backend);
}

std::shared_ptr<CdAudioBackend> GetCdAudioBackend() {
    return Current();
}

// ---------------------------------------------------------------- scripted disc

void ScriptedDisc::EndNotify(uint32_t code) {
    // Clearing the window after the post limits each play to one message, whichever of its
    // possible ends comes first.
    if (m_notify != nullptr) {
        PlatformPostMessage(m_notify, MM_MCINOTIFY, code, kCdAudioDeviceId);
        m_notify = nullptr;
    }
}

uint32_t ScriptedDisc::SendString(const char* command, char* reply, uint32_t replySize,
                                  PlatformWindow* callback) {
    // Recorded before any check, so refused commands appear in the list too. The reply is emptied
    // next, which leaves an empty text for commands that fail or have nothing to say.
    m_commands.emplace_back(command);
    WriteReply(reply, replySize, "");
    const char* rest = nullptr;
    if (std::strcmp(command, "open cdaudio") == 0) {
        m_open = true;
        return 0;
    }
    if (std::strcmp(command, "close cdaudio") == 0) {
        m_open = false;
        m_playing = false;
        return 0;
    }
    // Only open and close are accepted before this point. On a closed device even an unknown
    // command gives the device error, not the unrecognised one.
    if (!m_open) {
        return MCIERR_INVALID_DEVICE_NAME;
    }
    if (std::strcmp(command, "set cdaudio time format tmsf") == 0) {
        return 0;
    }
    if (std::strcmp(command, "status cdaudio number of tracks") == 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%u", m_tracks);
        WriteReply(reply, replySize, text);
        return 0;
    }
    if (std::strcmp(command, "status cdaudio mode") == 0) {
        WriteReply(reply, replySize, m_playing ? "playing" : "stopped");
        return 0;
    }
    if (Starts(command, "status cdaudio length track ", &rest)) {
        const unsigned track = static_cast<unsigned>(std::strtoul(rest, nullptr, 10));
        // strtoul gives 0 for text that is not a number, so the lower bound refuses that as well.
        if (track < 1 || track > m_tracks) {
            return MCIERR_OUTOFRANGE;
        }
        char text[16];
        // Made-up but repeatable lengths of 2 to 6 minutes that differ between neighbouring
        // tracks: track 3 gives 2 + 3 and 21, "05:21:00"; track 9 gives 2 + 4 and 63 % 60,
        // "06:03:00".
        std::snprintf(text, sizeof text, "%02u:%02u:00", 2 + track % 5, (track * 7) % 60);
        WriteReply(reply, replySize, text);
        return 0;
    }
    if (std::strcmp(command, "stop cdaudio") == 0) {
        m_playing = false;
        EndNotify(MCI_NOTIFY_ABORTED);
        return 0;
    }
    if (Starts(command, "play cdaudio from ", &rest)) {
        // Reading stops at the first character that is not a digit, so only the starting track
        // counts and anything after it is ignored apart from the notify word.
        const unsigned from = static_cast<unsigned>(std::strtoul(rest, nullptr, 10));
        if (m_tracks == 0 || from < 1 || from > m_tracks) {
            return MCIERR_OUTOFRANGE;
        }
        // Comes after the range check, so a refused play leaves the running one alone, and before
        // the new window is stored, so the old window gets the message. It also leaves no window
        // set for a play without notify.
        EndNotify(MCI_NOTIFY_SUPERSEDED);
        m_playing = true;
        if (std::strstr(command, " notify") != nullptr) {
            m_notify = callback;
        }
        return 0;
    }
    return MCIERR_UNRECOGNIZED_COMMAND;
}

void ScriptedDisc::FinishPlay() {
    // With nothing playing no message is posted, so a second call in a row has no effect.
    if (m_playing) {
        m_playing = false;
        EndNotify(MCI_NOTIFY_SUCCESSFUL);
    }
}

void ScriptedDisc::AddMixer(bool cdLine, uint32_t volume) {
    m_mixers.push_back(Mixer{cdLine, volume});
}

bool ScriptedDisc::FindCdVolumeControl(uint32_t mixer, uint32_t* control) {
    // The output is written only on success. The control id is 100 plus the mixer's index, such as
    // 102 for mixer 2, which lets the calls below refuse an id that belongs to another mixer.
    if (mixer >= m_mixers.size() || !m_mixers[mixer].cdLine || control == nullptr) {
        return false;
    }
    *control = 100 + mixer;
    return true;
}

uint32_t ScriptedDisc::GetControlValue(uint32_t mixer, uint32_t control, uint32_t* value) {
    if (mixer >= m_mixers.size() || control != 100 + mixer || value == nullptr) {
        return MMSYSERR_BADDEVICEID;
    }
    // Tested after the ids, so a wrong mixer or control still reports a bad device while reads are
    // set to fail. Either way value is not written.
    if (m_failReads) {
        return MMSYSERR_ERROR;
    }
    *value = m_mixers[mixer].volume;
    return MMSYSERR_NOERROR;
}

uint32_t ScriptedDisc::SetControlValue(uint32_t mixer, uint32_t control, uint32_t value) {
    if (mixer >= m_mixers.size() || control != 100 + mixer) {
        return MMSYSERR_BADDEVICEID;
    }
    // Limits to the 16-bit range: 70000 is stored as 65535.
    m_mixers[mixer].volume = value > 65535 ? 65535 : value;
    return MMSYSERR_NOERROR;
}
