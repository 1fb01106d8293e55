/*
 * Sets up DirectSound for the program: a device, a playing primary buffer and, through Create3D, a
 * listener taken from that buffer. Create3D builds on Create, and both call Release when a needed
 * object cannot be made, so a failed call leaves nothing half built. Messages go to the caller's
 * log or to one the object makes and owns. The listener setters only pass values on.
 */
#include "engine/sound/mirn_sound.h"

#include <new>

CMirnSound::~CMirnSound() {
    Release();
}

int32_t CMirnSound::Create(void* window, uint32_t primaryFlags, uint16_t channels, uint32_t rate,
                           uint16_t bits, CProto* log) {
    Release();
    if (log == nullptr) {
        m_ownLog.reset(new (std::nothrow) CProto("CMirnSound.log", nullptr));
        log = m_ownLog.get();
    }
    m_pLog = log;
    // Takes the messages when the object's own log could not be allocated, so out always refers to
    // a log.
    CProto fallback;
    CProto& out = m_pLog != nullptr ? *m_pLog : fallback;

    HRESULT hr = DirectSoundCreate(nullptr, &m_device, nullptr);
    if (FAILED(hr)) {
        // Logged before Release, which may delete the log that out refers to.
        out.LogDSError(kLogFatal, "DirectSoundCreate(...) failed", hr);
        Release();
        return 0;
    }
    hr = m_device->SetCooperativeLevel(window, DSSCL_PRIORITY);
    if (FAILED(hr)) {
        out.LogDSError(kLogFatal, "IDirectSound::SetCooperativeLevel(...) failed", hr);
        Release();
        return 0;
    }
    DSBUFFERDESC desc;
    desc.dwSize = DSBUFFERDESC_SIZE;
    desc.dwFlags = primaryFlags | DSBCAPS_PRIMARYBUFFER;
    hr = m_device->CreateSoundBuffer(&desc, &m_primary, nullptr);
    if (FAILED(hr)) {
        out.LogDSError(kLogFatal, "CreateSoundBuffer failed", hr);
        Release();
        return 0;
    }
    // Needs the priority level set above. A refused format is logged but does not fail Create.
    SetPrimaryFormat(channels, rate, bits);
    GetCaps();
    // A primary buffer can only be played looping; keeping it running saves the mixer from
    // stopping between sounds.
    m_primary->Play(0, 0, DSBPLAY_LOOPING);
    out.Log(kLogInfo, "DirectSoundobject succesful created");
    return 1;
}

int32_t CMirnSound::Create3D(void* window, uint32_t primaryFlags, uint16_t channels, uint32_t rate,
                             uint16_t bits, CProto* log) {
    // DirectSound gives a listener only from a primary buffer made with the 3D control flag.
    if (Create(window, primaryFlags | DSBCAPS_CTRL3D, channels, rate, bits, log) == 0) {
        return 0;
    }
    const HRESULT hr = m_primary->QueryInterfaceListener(&m_listener);
    if (FAILED(hr)) {
        if (m_pLog != nullptr) {
            m_pLog->LogDSError(kLogFatal,
                               "3D-Listener could not created (old version of DirectX ?)", hr);
        }
        Release();
        return 0;
    }
    if (m_pLog != nullptr) {
        m_pLog->Log(kLogInfo, "3D-Listener-object succesful created");
    }
    return 1;
}

int32_t CMirnSound::SetPrimaryFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    if (!m_primary) {
        return 0;
    }
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    // 16-bit stereo at 44100 Hz gives 16 / 8 * 2 = 4 bytes a frame and 176400 bytes a second.
    f.nBlockAlign = static_cast<uint16_t>(bits / 8 * channels);
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    f.wBitsPerSample = bits;
    f.cbSize = 0;
    const HRESULT hr = m_primary->SetFormat(&f);
    if (FAILED(hr)) {
        if (m_pLog != nullptr) {
            m_pLog->LogDSError(kLogError, "SetFormat failed", hr);
        }
        return 0;
    }
    return 1;
}

int32_t CMirnSound::GetCaps() {
    // DirectSound checks dwSize, so it is set before the call. The result is 1 even when the query
    // fails; the failure shows only in the log.
    m_caps.dwSize = DSCAPS_SIZE;
    const HRESULT hr = m_device ? m_device->GetCaps(&m_caps) : DSERR_UNINITIALIZED;
    if (FAILED(hr) && m_pLog != nullptr) {
        m_pLog->LogDSError(kLogError, "IDirectSound::GetCaps(...) failed", hr);
    }
    return 1;
}

// Lets go of the objects in the reverse order of their making. A caller's log is only forgotten,
// not deleted.
void CMirnSound::Release() {
    m_listener.reset();
    m_primary.reset();
    m_device.reset();
    m_ownLog.reset();
    m_pLog = nullptr;
}

void CMirnSound::SetListenerPosition(float x, float y, float z, uint32_t apply) {
    if (m_listener) {
        m_listener->SetPosition(x, y, z, apply);
    }
}

void CMirnSound::SetListenerOrientation(float fx, float fy, float fz, float tx, float ty, float tz,
                                        uint32_t apply) {
    if (m_listener) {
        m_listener->SetOrientation(fx, fy, fz, tx, ty, tz, apply);
    }
}

void CMirnSound::SetListenerVelocity(float x, float y, float z, uint32_t apply) {
    if (m_listener) {
        m_listener->SetVelocity(x, y, z, apply);
    }
}

void CMirnSound::SetRolloffFactor(float factor, uint32_t apply) {
    if (m_listener) {
        m_listener->SetRolloffFactor(factor, apply);
    }
}

void CMirnSound::SetDopplerFactor(float factor, uint32_t apply) {
    if (m_listener) {
        m_listener->SetDopplerFactor(factor, apply);
    }
}
