/*
 * Sums the registered buffers as floats and turns the sums into 16-bit samples, in slices of at
 * most kQuantumFrames. Both Mix forms end in MixQuantum, which passes each buffer the output rate
 * and channel count. Mix, SetOutputFormat and the two getters lock the mutex themselves and it is
 * not recursive, so code that already holds it must not call them.
 */
#include "platform/sound/mixer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/sound/dsound.h"

SoundMixer::SoundMixer(uint32_t rate, uint16_t channels) : rate_(rate), channels_(channels) {}

uint32_t SoundMixer::Rate() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return rate_;
}

uint16_t SoundMixer::Channels() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return channels_;
}

void SoundMixer::SetOutputFormat(uint32_t rate, uint16_t channels) {
    const std::lock_guard<std::mutex> lock(mutex_);
    rate_ = rate;
    channels_ = channels;
}

void SoundMixer::Register(IDirectSoundBuffer* buffer) {
    buffers_.push_back(buffer);
}

void SoundMixer::Unregister(IDirectSoundBuffer* buffer) {
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

void SoundMixer::Mix(int16_t* out, uint32_t frames) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const uint32_t channels = std::clamp<uint16_t>(channels_, 1, kMaxChannels);
    while (frames > 0) {
        // A request for 300 frames becomes slices of 128, 128 and 44.
        const uint32_t n = std::min(frames, kQuantumFrames);
        MixQuantum(out, n);
        out += static_cast<size_t>(n) * channels;
        frames -= n;
    }
}

std::vector<int16_t> SoundMixer::Mix(uint32_t frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * std::max<uint16_t>(Channels(), 1));
    Mix(out.data(), frames);
    return out;
}

void SoundMixer::MixQuantum(int16_t* out, uint32_t frames) {
    std::array<float, kQuantumFrames * kMaxChannels> acc{};
    const uint16_t channels = std::clamp<uint16_t>(channels_, 1, kMaxChannels);
    // A buffer that stops while mixed stays in the list; only playing ones add samples.
    for (IDirectSoundBuffer* buffer : buffers_) {
        buffer->MixInto(acc.data(), frames, rate_, channels);
    }
    const size_t count = static_cast<size_t>(frames) * channels;
    for (size_t i = 0; i < count; ++i) {
        // Adding 0.5 before floor rounds to nearest. A sum of 0.5 gives 16384; a sum of 1.0 gives
        // 32768, one above the int16_t range, so the clamp makes it 32767 before the cast.
        const float scaled = std::floor(acc[i] * 32768.0f + 0.5f);
        out[i] = static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
    }
}
