#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/proto.h"
#include "platform/sound/dsound.h"

// The program's one sound device: created at priority level with its primary buffer playing
// and, for 3D sound, the listener. Every secondary buffer is made on GetDevice().
class CMirnSound {
public:
    CMirnSound() = default;
    virtual ~CMirnSound();
    CMirnSound(const CMirnSound&) = delete;
    CMirnSound& operator=(const CMirnSound&) = delete;

    // 1 on success, 0 on failure (the object is then released). A null log makes a log of its
    // own on "CMirnSound.log".
    int32_t Create(void* window, uint32_t primaryFlags, uint16_t channels, uint32_t rate,
                   uint16_t bits, CProto* log);
    int32_t Create3D(void* window, uint32_t primaryFlags, uint16_t channels, uint32_t rate,
                     uint16_t bits, CProto* log);
    int32_t SetPrimaryFormat(uint16_t channels, uint32_t rate, uint16_t bits);
    int32_t GetCaps();
    void Release();

    // Passed on with the apply flag (DS3D_IMMEDIATE or DS3D_DEFERRED); nothing without a
    // listener. Nothing here commits deferred values.
    void SetListenerPosition(float x, float y, float z, uint32_t apply);
    void SetListenerOrientation(float fx, float fy, float fz, float tx, float ty, float tz,
                                uint32_t apply);
    void SetListenerVelocity(float x, float y, float z, uint32_t apply);
    void SetRolloffFactor(float factor, uint32_t apply);
    void SetDopplerFactor(float factor, uint32_t apply);

    const DirectSoundPtr& GetDevice() const { return m_device; }
    const DirectSoundBufferPtr& GetPrimary() const { return m_primary; }
    const DirectSound3DListenerPtr& GetListener() const { return m_listener; }
    const DSCAPS& GetCapsRecord() const { return m_caps; }
    CProto* GetLog() const { return m_pLog; }

private:
    std::unique_ptr<CProto> m_ownLog;
    CProto* m_pLog = nullptr;
    DirectSoundPtr m_device;
    DirectSoundBufferPtr m_primary;
    DSCAPS m_caps;
    DirectSound3DListenerPtr m_listener;
};
