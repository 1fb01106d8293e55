#pragma once

// A DirectSound-style sound device of our own: a primary buffer with the output format, static
// and streaming secondary buffers with duplicates, volume, frequency, position notifications and
// 3D records. Buffers are mixed by SoundMixer (platform/sound/mixer.h), which the SDL2 audio
// callback drives in the program and tests drive by hand.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/event.h"
#include "platform/sound/dsound_results.h"

// Wave format of PCM samples, as stored in a WAV file's "fmt " chunk.
struct WAVEFORMATEX {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};
inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

// Buffer capability flags.
inline constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
inline constexpr uint32_t DSBCAPS_STATIC = 0x2;
inline constexpr uint32_t DSBCAPS_LOCHARDWARE = 0x4;
inline constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x8;
inline constexpr uint32_t DSBCAPS_CTRL3D = 0x10;
inline constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
inline constexpr uint32_t DSBCAPS_CTRLPAN = 0x40;
inline constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;
inline constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
inline constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
inline constexpr uint32_t DSBCAPS_MUTE3DATMAXDISTANCE = 0x20000;

inline constexpr uint32_t DSBPLAY_LOOPING = 0x1;
inline constexpr uint32_t DSBSTATUS_PLAYING = 0x1;
inline constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x2;
inline constexpr uint32_t DSBSTATUS_LOOPING = 0x4;
inline constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x1;
inline constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x2;
inline constexpr uint32_t DSBPN_OFFSETSTOP = 0xFFFFFFFFu;
inline constexpr uint32_t DSSCL_NORMAL = 1;
inline constexpr uint32_t DSSCL_PRIORITY = 2;

inline constexpr int32_t DSBVOLUME_MIN = -10000;
inline constexpr int32_t DSBVOLUME_MAX = 0;
inline constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
inline constexpr uint32_t DSBFREQUENCY_MIN = 100;
inline constexpr uint32_t DSBFREQUENCY_MAX = 100000;
inline constexpr uint32_t DSBSIZE_MIN = 4;
inline constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

inline constexpr uint32_t DS3D_IMMEDIATE = 0;
inline constexpr uint32_t DS3D_DEFERRED = 1;
inline constexpr uint32_t DS3DMODE_NORMAL = 0;
inline constexpr uint32_t DS3DMODE_HEADRELATIVE = 1;
inline constexpr uint32_t DS3DMODE_DISABLE = 2;

// The size the callers put into the size fields of the two descriptions.
inline constexpr uint32_t DSBUFFERDESC_SIZE = 36;
inline constexpr uint32_t DSCAPS_SIZE = 96;

struct DSBUFFERDESC {
    uint32_t dwSize = 0;
    uint32_t dwFlags = 0;
    uint32_t dwBufferBytes = 0;
    uint32_t dwReserved = 0;
    const WAVEFORMATEX* lpwfxFormat = nullptr;
};

struct DSCAPS {
    uint32_t dwSize = 0;
    uint32_t dwFlags = 0;
    uint32_t dwMinSecondarySampleRate = 0;
    uint32_t dwMaxSecondarySampleRate = 0;
    uint32_t dwPrimaryBuffers = 0;
};

struct DSBCAPS {
    uint32_t dwFlags = 0;
    uint32_t dwBufferBytes = 0;
};

struct DSBPOSITIONNOTIFY {
    uint32_t dwOffset = 0;
    std::shared_ptr<AutoResetEvent> hEventNotify;
};

struct DSVECTOR {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool operator==(const DSVECTOR&) const = default;
};

// A value with the 3D scheme of deferred settings: immediate sets both, deferred only the
// pending one until CommitDeferredSettings.
template <typename T>
struct Deferred3D {
    T pending{};
    T committed{};
    void Set(const T& v, uint32_t apply) {
        pending = v;
        if (apply == DS3D_IMMEDIATE) {
            committed = v;
        }
    }
    void Commit() { committed = pending; }
};

struct DS3DBUFFER_STATE {
    Deferred3D<DSVECTOR> position;
    Deferred3D<DSVECTOR> velocity;
    Deferred3D<float> minDistance;
    Deferred3D<float> maxDistance;
    Deferred3D<DSVECTOR> coneOrientation;
    Deferred3D<uint32_t> coneInside;
    Deferred3D<uint32_t> coneOutside;
    Deferred3D<int32_t> coneOutsideVolume;
    Deferred3D<uint32_t> mode;
    DS3DBUFFER_STATE();
    void Commit();
};

struct DS3DLISTENER_STATE {
    Deferred3D<DSVECTOR> position;
    Deferred3D<DSVECTOR> velocity;
    Deferred3D<DSVECTOR> orientFront;
    Deferred3D<DSVECTOR> orientTop;
    Deferred3D<float> rolloff;
    Deferred3D<float> doppler;
    DS3DLISTENER_STATE();
    void Commit();
};

class SoundMixer;
class IDirectSoundBuffer;
struct SoundCore;

class IDirectSound3DBuffer {
public:
    HRESULT SetPosition(float x, float y, float z, uint32_t apply);
    HRESULT SetVelocity(float x, float y, float z, uint32_t apply);
    HRESULT SetMinDistance(float d, uint32_t apply);
    HRESULT SetMaxDistance(float d, uint32_t apply);
    HRESULT SetConeOrientation(float x, float y, float z, uint32_t apply);
    HRESULT SetConeAngles(uint32_t inside, uint32_t outside, uint32_t apply);
    HRESULT SetConeOutsideVolume(int32_t volume, uint32_t apply);
    HRESULT SetMode(uint32_t mode, uint32_t apply);
    // A copy of the pending and committed values.
    DS3DBUFFER_STATE GetState() const;

private:
    friend class IDirectSoundBuffer;
    explicit IDirectSound3DBuffer(IDirectSoundBuffer& owner) : owner_(owner) {}
    IDirectSoundBuffer& owner_;
};

class IDirectSound3DListener {
public:
    HRESULT SetPosition(float x, float y, float z, uint32_t apply);
    HRESULT SetVelocity(float x, float y, float z, uint32_t apply);
    HRESULT SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz,
                           uint32_t apply);
    HRESULT SetRolloffFactor(float factor, uint32_t apply);
    HRESULT SetDopplerFactor(float factor, uint32_t apply);
    // Commits the pending values of the listener and of every 3D buffer of the device.
    HRESULT CommitDeferredSettings();
    DS3DLISTENER_STATE GetState() const;

private:
    friend struct SoundCore;
    explicit IDirectSound3DListener(SoundCore& core) : core_(core) {}
    SoundCore& core_;
};

class IDirectSoundNotify {
public:
    // Offsets below the buffer size or DSBPN_OFFSETSTOP; they are kept sorted. A playing buffer
    // refuses new positions (DSERR_INVALIDCALL).
    HRESULT SetNotificationPositions(uint32_t count, const DSBPOSITIONNOTIFY* positions);

private:
    friend class IDirectSoundBuffer;
    explicit IDirectSoundNotify(IDirectSoundBuffer& owner) : owner_(owner) {}
    IDirectSoundBuffer& owner_;
};

using DirectSoundBufferPtr = std::shared_ptr<IDirectSoundBuffer>;
using DirectSound3DBufferPtr = std::shared_ptr<IDirectSound3DBuffer>;
using DirectSound3DListenerPtr = std::shared_ptr<IDirectSound3DListener>;
using DirectSoundNotifyPtr = std::shared_ptr<IDirectSoundNotify>;

// Sample bytes shared by a buffer and its duplicates.
struct SampleStore {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
};

class IDirectSoundBuffer : public std::enable_shared_from_this<IDirectSoundBuffer> {
public:
    ~IDirectSoundBuffer();
    IDirectSoundBuffer(const IDirectSoundBuffer&) = delete;
    IDirectSoundBuffer& operator=(const IDirectSoundBuffer&) = delete;

    HRESULT GetCaps(DSBCAPS* caps) const;
    HRESULT GetFormat(WAVEFORMATEX* format) const;
    // Primary buffer only: the output format (PCM, 1 or 2 channels, 8 or 16 bit).
    HRESULT SetFormat(const WAVEFORMATEX* format);
    HRESULT GetStatus(uint32_t* status) const;

    HRESULT Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                 uint32_t* bytes2, uint32_t flags);
    HRESULT Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);

    HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags);
    HRESULT Stop();
    HRESULT SetCurrentPosition(uint32_t offset);
    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) const;
    HRESULT SetVolume(int32_t volume);
    HRESULT GetVolume(int32_t* volume) const;
    HRESULT SetFrequency(uint32_t frequency);
    HRESULT GetFrequency(uint32_t* frequency) const;
    HRESULT Restore();

    HRESULT QueryInterface3DBuffer(DirectSound3DBufferPtr* out);
    HRESULT QueryInterfaceNotify(DirectSoundNotifyPtr* out);
    HRESULT QueryInterfaceListener(DirectSound3DListenerPtr* out);

    // Test hook: the buffer loses its samples, as when another program takes the device; the next
    // Play or Lock gives DSERR_BUFFERLOST until Restore.
    void SimulateLost();

private:
    friend class IDirectSound;
    friend class IDirectSound3DBuffer;
    friend class IDirectSound3DListener;
    friend class IDirectSoundNotify;
    friend class SoundMixer;
    friend struct SoundCore;
    struct Private {};

public:
    IDirectSoundBuffer(Private, std::shared_ptr<SoundCore> core);

private:
    bool IsPrimary() const { return (flags_ & DSBCAPS_PRIMARYBUFFER) != 0; }
    uint32_t FrameCount() const;
    uint32_t PlayByte() const;
    void SeekFrame(uint32_t frame);
    void StopLocked(bool signal);
    void FireStopEvents();
    // Called by the mixer with the mixer lock held: adds frames of this buffer into acc.
    void MixInto(float* acc, uint32_t frames, uint32_t outRate, uint16_t outChannels);
    float SampleAt(uint32_t frame, uint16_t channel) const;
    void AdvanceOneFrame();

    std::shared_ptr<SoundCore> core_;
    std::shared_ptr<SampleStore> store_;
    WAVEFORMATEX format_{};
    uint32_t flags_ = 0;
    bool playing_ = false;
    bool looping_ = false;
    bool lost_ = false;
    uint32_t frame_ = 0;
    double frac_ = 0.0;
    int32_t volume_ = 0;
    float gain_ = 1.0f;
    uint32_t frequency_ = 0;
    std::vector<DSBPOSITIONNOTIFY> notify_;
    size_t nextNotify_ = 0;
    std::unique_ptr<uint8_t[]> staging_;
    uint32_t stagingOffset_ = 0;
    uint32_t stagingBytes_ = 0;
    bool locked_ = false;
    DS3DBUFFER_STATE state3d_;
    IDirectSound3DBuffer iface3d_{*this};
    IDirectSoundNotify ifaceNotify_{*this};
};

class IDirectSound {
public:
    ~IDirectSound();
    IDirectSound(const IDirectSound&) = delete;
    IDirectSound& operator=(const IDirectSound&) = delete;

    HRESULT SetCooperativeLevel(void* window, uint32_t level);
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, DirectSoundBufferPtr* out, void* outer);
    HRESULT DuplicateSoundBuffer(const DirectSoundBufferPtr& original, DirectSoundBufferPtr* out);
    HRESULT GetCaps(DSCAPS* caps) const;

    // The mixer of this device; tests with the manual backend drive it through Mix.
    SoundMixer& Mixer();

private:
    friend HRESULT DirectSoundCreate(const void* guid, std::shared_ptr<IDirectSound>* out,
                                     void* outer);
    struct Private {};

public:
    IDirectSound(Private, std::shared_ptr<SoundCore> core);

private:
    std::shared_ptr<SoundCore> core_;
};

using DirectSoundPtr = std::shared_ptr<IDirectSound>;

// Creates the device on the current backend (platform/sound/sound_backend.h). A null guid is the
// default device; an aggregation outer must be null.
HRESULT DirectSoundCreate(const void* guid, DirectSoundPtr* out, void* outer);
