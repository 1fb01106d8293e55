#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/proto.h"
#include "platform/sound/dsound.h"

// One WAV file in a static sound buffer, optionally with its 3D interface; or a duplicate of
// another such buffer, sharing its samples.
class CStaticSoundbuffer {
public:
    CStaticSoundbuffer() = default;
    virtual ~CStaticSoundbuffer();
    CStaticSoundbuffer(const CStaticSoundbuffer&) = delete;
    CStaticSoundbuffer& operator=(const CStaticSoundbuffer&) = delete;

    // 1 on success, 0 on failure (the buffer is then released). Without a log nothing happens.
    int32_t Create(const DirectSoundPtr& device, uint32_t flags, const char* path, CProto* log);
    int32_t Create3D(const DirectSoundPtr& device, uint32_t flags, const char* path, CProto* log);
    // A true duplicate gives `source`; a fresh load of its file (only when noFallback is 0)
    // gives this buffer; failure gives null.
    CStaticSoundbuffer* Duplicate(const DirectSoundPtr& device, CStaticSoundbuffer* source,
                                  int32_t noFallback);
    void Release();
    int32_t Restore();

    HRESULT Play(uint32_t flags);
    HRESULT Stop();
    HRESULT Rewind();
    HRESULT SetVolume(int32_t volume);
    HRESULT SetFrequency(uint32_t frequency);
    int32_t Set3DMode(int32_t on);

    void SetPosition(float x, float y, float z, uint32_t apply);
    void SetVelocity(float x, float y, float z, uint32_t apply);
    void SetMinDistance(float distance, uint32_t apply);
    void SetMaxDistance(float distance, uint32_t apply);
    void SetConeOrientation(float x, float y, float z, uint32_t apply);
    void SetConeAngles(uint32_t inside, uint32_t outside, uint32_t apply);
    void SetConeOutsideVolume(int32_t volume, uint32_t apply);

    // The WAV file's path; empty when released.
    const char* GetFileName() const { return m_fileName.c_str(); }
    uint32_t GetCreationFlags() const { return m_flags; }
    const DirectSoundBufferPtr& GetBuffer() const { return m_buffer; }
    const DirectSound3DBufferPtr& Get3DBuffer() const { return m_3dBuffer; }
    CProto* GetLog() const { return m_pLog; }

private:
    // Reads the file and copies its samples in; logs with the given level and text for a file
    // that is no WAV file.
    bool LoadAndFill(bool creating);

    CProto* m_pLog = nullptr;
    std::string m_fileName;
    uint32_t m_flags = 0;
    DirectSoundBufferPtr m_buffer;
    DirectSound3DBufferPtr m_3dBuffer;
};

// A set of duplicates of one buffer, played in turn so that a sound can overlap itself.
class MultiStaticBuffer {
public:
    // Sets count their buffers in 8 bits.
    static constexpr int32_t kMaxBuffers = 255;

    MultiStaticBuffer() = default;
    ~MultiStaticBuffer();
    MultiStaticBuffer(const MultiStaticBuffer&) = delete;
    MultiStaticBuffer& operator=(const MultiStaticBuffer&) = delete;

    // The master when every buffer is a true duplicate, else null. Counts above kMaxBuffers make
    // kMaxBuffers buffers.
    CStaticSoundbuffer* CreateDuplicates(int32_t count, const DirectSoundPtr& device,
                                         CStaticSoundbuffer* master);
    void Release();
    // index -1 takes the next buffer in turn (the oldest sound) and receives its index.
    HRESULT Play(uint32_t flags, int32_t* index);
    HRESULT Stop(int32_t index);
    HRESULT SetFrequency(uint32_t frequency, int32_t index);
    HRESULT SetVolume(int32_t volume);
    int32_t Set3DMode(int32_t on);
    CStaticSoundbuffer* GetBuffer(int32_t index) const;
    const char* GetName() const;
    int32_t GetCount() const { return m_count; }

    void SetPosition(float x, float y, float z, uint32_t apply);
    void SetVelocity(float x, float y, float z, uint32_t apply);
    void SetMinDistance(float distance, uint32_t apply);
    void SetMaxDistance(float distance, uint32_t apply);
    void SetConeOrientation(float x, float y, float z, uint32_t apply);
    void SetConeAngles(uint32_t inside, uint32_t outside, uint32_t apply);
    void SetConeOutsideVolume(int32_t volume, uint32_t apply);

private:
    bool Is3D() const;
    template <typename F>
    void ForEach3D(F f);

    std::unique_ptr<CStaticSoundbuffer[]> m_buffers;
    int32_t m_next = 0;
    int32_t m_count = 0;
};
