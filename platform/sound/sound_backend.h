#pragma once

#include <cstdint>
#include <memory>

#include "platform/result.h"

class SoundMixer;

// Where DirectSoundCreate sends its sound. The program uses SDL2's audio device; tests use the
// manual clock (no audio thread: the test calls SoundMixer::Mix) or no device at all.
enum class SoundBackend { Sdl, Manual, NoDevice };

void SetSoundBackend(SoundBackend backend);
SoundBackend GetSoundBackend();

// With the manual backend: the mixer of the device created last, while it lives.
std::shared_ptr<SoundMixer> LastManualMixer();

// Failure injection, so that the fallbacks and failure lines of the sound code can be reached.
enum class SoundFault {
    DeviceCreate,      // DirectSoundCreate: DSERR_NODRIVER
    CooperativeLevel,  // SetCooperativeLevel: DSERR_PRIOLEVELNEEDED
    CreateBuffer,      // CreateSoundBuffer: DSERR_OUTOFMEMORY
    DuplicateBuffer,   // DuplicateSoundBuffer: DSERR_ALLOCATED
    SetFormat,         // primary SetFormat: DSERR_BADFORMAT
    GetCaps,           // IDirectSound::GetCaps: DSERR_GENERIC
    QueryListener,     // listener interface: DSERR_NOINTERFACE
    Query3DBuffer,     // 3D buffer interface: DSERR_NOINTERFACE
    QueryNotify,       // notify interface: DSERR_NOINTERFACE
    Restore,           // Restore: DSERR_BUFFERLOST
    Lock,              // Lock: DSERR_INVALIDCALL
    BufferLost,        // Play: the buffer is lost, DSERR_BUFFERLOST until restored
    Count
};

// After `skip` calls that pass, the next `count` calls of that kind fail.
void InjectSoundFault(SoundFault fault, int count = 1, int skip = 0);
void ClearSoundFaults();
// Used by the layer: true when this call is to fail.
bool TakeSoundFault(SoundFault fault);
HRESULT SoundFaultResult(SoundFault fault);
