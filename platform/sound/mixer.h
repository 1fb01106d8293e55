#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class IDirectSoundBuffer;

// Mixes every playing buffer of one device into signed 16-bit interleaved frames. The one lock
// here guards all buffer state: control calls take it as well as Mix, so the audio callback and
// the program's threads never see a buffer half changed.
class SoundMixer {
public:
    SoundMixer(uint32_t rate, uint16_t channels);
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    // Writes `frames` output frames and advances every playing buffer by them; positions,
    // notifications and the end of one-shot buffers all follow from these calls alone.
    void Mix(int16_t* out, uint32_t frames);
    // The same into a new vector (tests).
    std::vector<int16_t> Mix(uint32_t frames);

    uint32_t Rate() const;
    uint16_t Channels() const;
    void SetOutputFormat(uint32_t rate, uint16_t channels);

    std::mutex& Mutex() const { return mutex_; }

    // The mixing quantum: positions advance in steps of at most this many frames, so a buffer's
    // notifications are never more than a few milliseconds late.
    static constexpr uint32_t kQuantumFrames = 128;
    // Output layouts up to 7.1; the first two channels carry left and right, the rest silence.
    static constexpr uint16_t kMaxChannels = 8;

private:
    friend class IDirectSoundBuffer;
    friend class IDirectSound3DListener;
    friend class IDirectSound;
    // The caller holds the lock.
    void Register(IDirectSoundBuffer* buffer);
    void Unregister(IDirectSoundBuffer* buffer);
    void MixQuantum(int16_t* out, uint32_t frames);

    mutable std::mutex mutex_;
    uint32_t rate_;
    uint16_t channels_;
    std::vector<IDirectSoundBuffer*> buffers_;
};
