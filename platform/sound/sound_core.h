#pragma once

// Inside the sound layer only: the state one device shares with its buffers.

#include <memory>

#include "platform/sound/dsound.h"
#include "platform/sound/mixer.h"

// A running output that pulls frames from the mixer (SDL2's audio callback).
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Starts the callback.
    virtual void Resume() = 0;
};

// Opens SDL's default audio device asking for rate and channels; the mixer's output format
// becomes what SDL gives. Null when there is no device.
std::unique_ptr<AudioOutput> OpenSdlOutput(SoundMixer& mixer, uint32_t rate, uint16_t channels);

// Lets tests reach the mixer of the device made last with the manual backend.
void RememberManualMixer(const std::shared_ptr<SoundMixer>& mixer);

struct SoundCore {
    explicit SoundCore(std::shared_ptr<SoundMixer> m) : mixer(std::move(m)) {}
    SoundCore(const SoundCore&) = delete;
    SoundCore& operator=(const SoundCore&) = delete;

    std::shared_ptr<SoundMixer> mixer;
    DS3DLISTENER_STATE listener;
    IDirectSound3DListener listenerIface{*this};
    bool sdl = false;
    bool cooperative = false;
    std::weak_ptr<IDirectSoundBuffer> primary;
    // Declared last: closed first, before the mixer its callback uses goes away.
    std::unique_ptr<AudioOutput> output;
};
