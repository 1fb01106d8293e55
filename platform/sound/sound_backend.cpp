/*
 * Holds process-wide state that steers the sound layer: the chosen backend, a weak link to the
 * latest manual mixer and a countdown for each fault kind. InjectSoundFault arms a countdown,
 * TakeSoundFault uses up at most one step of it per call, and SoundFaultResult turns a kind into
 * its error code without touching the state. The mixer link and the countdowns each have their own
 * mutex, while the backend is a single atomic.
 */
#include "platform/sound/sound_backend.h"

#include <array>
#include <atomic>
#include <mutex>

#include "platform/sound/dsound_results.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound_core.h"

namespace {
std::atomic<SoundBackend> g_backend{SoundBackend::Sdl};

struct FaultSlot {
    int skip = 0;
    int count = 0;
};
std::mutex g_faultMutex;
std::array<FaultSlot, static_cast<size_t>(SoundFault::Count)> g_faults{};

std::mutex g_manualMutex;
// Weak, so remembering a mixer does not keep it alive; LastManualMixer gives null once the last
// owner is gone.
std::weak_ptr<SoundMixer> g_lastManual;
}  // namespace

void SetSoundBackend(SoundBackend backend) {
    g_backend = backend;
}

SoundBackend GetSoundBackend() {
    return g_backend;
}

void RememberManualMixer(const std::shared_ptr<SoundMixer>& mixer) {
    const std::lock_guard<std::mutex> lock(g_manualMutex);
    g_lastManual = mixer;
}

std::shared_ptr<SoundMixer> LastManualMixer() {
    const std::lock_guard<std::mutex> lock(g_manualMutex);
    return g_lastManual.lock();
}

void InjectSoundFault(SoundFault fault, int count, int skip) {
    const std::lock_guard<std::mutex> lock(g_faultMutex);
    // Replaces whatever was armed for this kind; counts do not add up.
    g_faults[static_cast<size_t>(fault)] = FaultSlot{skip, count};
}

void ClearSoundFaults() {
    const std::lock_guard<std::mutex> lock(g_faultMutex);
    g_faults.fill(FaultSlot{});
}

bool TakeSoundFault(SoundFault fault) {
    const std::lock_guard<std::mutex> lock(g_faultMutex);
    FaultSlot& slot = g_faults[static_cast<size_t>(fault)];
    // With skip 1 and count 2, successive calls return false, true, true, then false again.
    if (slot.count <= 0) {
        return false;
    }
    if (slot.skip > 0) {
        --slot.skip;
        return false;
    }
    --slot.count;
    return true;
}

HRESULT SoundFaultResult(SoundFault fault) {
    switch (fault) {
        case SoundFault::DeviceCreate:
            return DSERR_NODRIVER;
        case SoundFault::CooperativeLevel:
            return DSERR_PRIOLEVELNEEDED;
        case SoundFault::CreateBuffer:
            return DSERR_OUTOFMEMORY;
        case SoundFault::DuplicateBuffer:
            return DSERR_ALLOCATED;
        case SoundFault::SetFormat:
            return DSERR_BADFORMAT;
        case SoundFault::GetCaps:
            return DSERR_GENERIC;
        case SoundFault::QueryListener:
        case SoundFault::Query3DBuffer:
        case SoundFault::QueryNotify:
            return DSERR_NOINTERFACE;
        case SoundFault::Restore:
        case SoundFault::BufferLost:
            return DSERR_BUFFERLOST;
        case SoundFault::Lock:
            return DSERR_INVALIDCALL;
        case SoundFault::Count:
            break;
    }
    return DSERR_GENERIC;
}
