#pragma once

// A scripted tape of timed outside events for the headless backend. Each event is released by
// the pump once the performance counter (usually the fake one) has reached its time, so a test
// drives keys, characters, the mouse, focus and closing without SDL.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/win/platform_event.h"

class PlatformEventTape {
public:
    // Keys are physical keys (platform/input/physical_key.h).
    PlatformEventTape& KeyDown(double time, uint16_t key);
    PlatformEventTape& KeyRepeat(double time, uint16_t key);  // the system's own repeat
    PlatformEventTape& KeyUp(double time, uint16_t key);
    PlatformEventTape& Text(double time, std::string_view utf8);
    // Moves the cursor to (x, y) in client coordinates; the movement is taken from the last one.
    PlatformEventTape& MouseMove(double time, int x, int y);
    PlatformEventTape& MouseButton(double time, int button, bool down);
    PlatformEventTape& Wheel(double time, int notches);
    PlatformEventTape& Focus(double time, bool gained);
    PlatformEventTape& Close(double time);
    PlatformEventTape& Move(double time, int x, int y);

    // The next event whose time is not after `now`, in tape order.
    bool Next(double now, PlatformEvent* event);
    bool Finished() const;
    size_t Size() const;

private:
    struct Entry {
        double time;
        PlatformEvent event;
    };
    PlatformEventTape& Add(double time, const PlatformEvent& event);

    std::vector<Entry> m_entries;
    size_t m_next = 0;
    int m_mouseX = 0;
    int m_mouseY = 0;
};

// The tape the headless pump reads (null: no events).
void PlatformSetEventTape(PlatformEventTape* tape);
PlatformEventTape* PlatformGetEventTape();
