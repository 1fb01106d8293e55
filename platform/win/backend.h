#pragma once

// Where the platform's outside world comes from. The program runs on SDL; unit tests switch to
// the headless backend: no SDL at all, windows are plain records, events come from a scripted
// tape (platform/win/event_tape.h) and the performance counter is the fake one.
enum class PlatformBackend { Sdl, Headless };

// Switch before any window is created.
void PlatformSetBackend(PlatformBackend backend);
PlatformBackend PlatformGetBackend();
inline bool PlatformIsHeadless() {
    return PlatformGetBackend() == PlatformBackend::Headless;
}
