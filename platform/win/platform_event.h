#pragma once

#include <cstdint>

// One outside event in the platform's own terms, whether it came from SDL or from a test tape.
enum class PlatformEventType : uint8_t {
    KeyDown,
    KeyUp,
    Text,
    MouseMove,
    MouseButtonDown,
    MouseButtonUp,
    MouseWheel,
    FocusGained,
    FocusLost,
    Close,
    Moved,
    Resized,
};

inline constexpr int kPlatformEventTextSize = 32;

struct PlatformEvent {
    PlatformEventType type = PlatformEventType::KeyDown;
    uint32_t windowId = 0;  // SDL's window id; 0 means the main window
    uint16_t key = 0;       // physical key (platform/input/physical_key.h)
    bool repeat = false;    // the system's own key repeat
    int button = 0;         // 0 left, 1 right, 2 middle, 3 first extra button
    int x = 0;              // cursor in client coordinates; new position or client size
    int y = 0;
    int dx = 0;  // movement of a MouseMove
    int dy = 0;
    int wheel = 0;                           // notches, positive away from the user
    char text[kPlatformEventTextSize] = {};  // UTF-8, zero-terminated
};
