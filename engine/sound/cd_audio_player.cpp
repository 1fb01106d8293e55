/*
 * Drives the CD drive with text commands and keeps the answer in one shared reply buffer. Each
 * command passes through Send, which clears that buffer, so a reply has to be read before the next
 * command goes out. The constructor opens the device and gathers the mixer controls that the
 * volume methods work on.
 */
#include "engine/sound/cd_audio_player.h"

#include <cstdio>
#include <cstring>

CdAudioPlayer::CdAudioPlayer() : m_backend(GetCdAudioBackend()) {
    Send("open cdaudio", false);
    // With tmsf a bare number in a play command is a track number, which Play relies on.
    Send("set cdaudio time format tmsf", false);
    const uint32_t mixers = m_backend->MixerCount();
    // More mixers with a CD line than the table holds: the first ones are kept.
    for (uint32_t mixer = 0; mixer < mixers && m_pairCount < kMaxPairs; ++mixer) {
        uint32_t control = 0;
        if (m_backend->FindCdVolumeControl(mixer, &control)) {
            m_pairs[m_pairCount++] = Pair{mixer, control};
        }
    }
}

CdAudioPlayer::~CdAudioPlayer() {
    Send("stop cdaudio", false);
    Send("close cdaudio", false);
}

uint32_t CdAudioPlayer::Send(const char* command, bool withWindow) {
    std::memset(m_reply, 0, sizeof m_reply);
    if (!withWindow) {
        return m_backend->SendString(command, nullptr, 0, nullptr);
    }
    // One byte less than the buffer is offered, so the zeroing above always leaves an end to the
    // reply.
    return m_backend->SendString(command, m_reply, kReplySize - 1, m_notifyWindow);
}

// Reads the leading digits of the reply; an empty reply gives 0.
uint32_t CdAudioPlayer::ReplyNumber() const {
    uint32_t n = 0;
    for (const char* p = m_reply; *p >= '0' && *p <= '9'; ++p) {
        if (n > 100000) {
            break;  // no disc has that many tracks
        }
        n = n * 10 + static_cast<uint32_t>(*p - '0');
    }
    return n;
}

void CdAudioPlayer::Play(uint32_t track, int32_t repeat) {
    Send("status cdaudio number of tracks", true);
    const uint32_t count = ReplyNumber();
    char command[64];
    // Track 3 of 12 becomes "from 3 to 4", which ends where track 4 starts. Track 12 has no
    // follower, so its command names no end; a failed count of 0 takes that form too.
    if (track < count) {
        std::snprintf(command, sizeof command, "play cdaudio from %u to %u notify", track,
                      track + 1);
    } else {
        std::snprintf(command, sizeof command, "play cdaudio from %u notify", track);
    }
    Send(command, true);
    m_repeat = repeat;
    m_track = track;
}

void CdAudioPlayer::Stop() {
    Send("stop cdaudio", true);
}

int32_t CdAudioPlayer::IsPlaying() {
    Send("status cdaudio mode", true);
    return std::strcmp(m_reply, "playing") == 0 ? 1 : 0;
}

uint32_t CdAudioPlayer::GetTrackCount() {
    Send("status cdaudio number of tracks", true);
    return ReplyNumber();
}

void CdAudioPlayer::GetTrackLength(const char** out, uint32_t track) {
    char command[64];
    std::snprintf(command, sizeof command, "status cdaudio length track %u", track);
    // The pointer aims into the shared reply buffer, so the text lasts only until the next
    // command.
    if (Send(command, true) == 0 && out != nullptr) {
        *out = m_reply;
    }
}

bool CdAudioPlayer::ReadVolume(uint32_t* value) {
    if (m_pairCount == 0) {
        return false;
    }
    return m_backend->GetControlValue(m_pairs[0].mixer, m_pairs[0].control, value) ==
           MMSYSERR_NOERROR;
}

uint32_t CdAudioPlayer::GetVolume() {
    uint32_t value = 0;
    return ReadVolume(&value) ? value : 0;
}

void CdAudioPlayer::SetVolume(uint32_t volume) {
    for (uint32_t i = 0; i < m_pairCount; ++i) {
        m_backend->SetControlValue(m_pairs[i].mixer, m_pairs[i].control, volume);
    }
}

void CdAudioPlayer::RememberStartVolume() {
    m_startVolumeRead = ReadVolume(&m_startVolume);
}

void CdAudioPlayer::RestoreStartVolume() {
    if (m_startVolumeRead) {
        SetVolume(m_startVolume);
    }
}
