#include <SDL.h>

#include <algorithm>

#include "platform/sound/sound_core.h"

namespace {

class SdlOutput final : public AudioOutput {
public:
    explicit SdlOutput(SDL_AudioDeviceID device) : device_(device) {}
    ~SdlOutput() override {
        // Waits for a running callback, so the mixer is never used after this.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void Resume() override { SDL_PauseAudioDevice(device_, 0); }

private:
    SDL_AudioDeviceID device_;
};

void Callback(void* user, Uint8* stream, int len) {
    SoundMixer& mixer = *static_cast<SoundMixer*>(user);
    const uint16_t channels = std::max<uint16_t>(mixer.Channels(), 1);
    const uint32_t frames = static_cast<uint32_t>(len) / (2u * channels);
    SDL_memset(stream, 0, static_cast<size_t>(len));
    mixer.Mix(reinterpret_cast<int16_t*>(stream), frames);
}

}  // namespace

std::unique_ptr<AudioOutput> OpenSdlOutput(SoundMixer& mixer, uint32_t rate, uint16_t channels) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    // About 6 ms at 22050 Hz: the stream notifications follow the output closely.
    want.samples = 128;
    want.callback = Callback;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device != 0 && have.channels > SoundMixer::kMaxChannels) {
        // More channels than the mixer lays out: let SDL convert from the asked layout.
        SDL_CloseAudioDevice(device);
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    }
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The callback is paused until Resume, so the format can still change safely.
    mixer.SetOutputFormat(static_cast<uint32_t>(have.freq), have.channels);
    auto output = std::unique_ptr<AudioOutput>(new (std::nothrow) SdlOutput(device));
    if (!output) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return output;
}
