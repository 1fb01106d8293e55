#pragma once

// The window message queue. The engine pulls one message at a time and routes it by number, so
// the numbers keep the values the engine was written against.

#include <cstdint>

#include "platform/win/window.h"

inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
inline constexpr uint32_t WM_EXITMENULOOP = 0x0212;
inline constexpr uint32_t WM_ENTERSIZEMOVE = 0x0231;
inline constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
inline constexpr uint32_t MM_MCINOTIFY = 0x03B9;

// Hit-test code in the low word of WM_SETCURSOR's lParam: the cursor is over the client area.
inline constexpr uint32_t HTCLIENT = 1;

struct PlatformMsg {
    PlatformWindow* window = nullptr;  // null for WM_QUIT
    uint32_t message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Takes the next message without waiting: outside events are pumped first; posted messages come
// in order, and WM_QUIT (wParam = the exit value) comes once the posted ones are gone.
bool PlatformPeekMessage(PlatformMsg* msg);

// Queues a message for a window. Safe from any thread.
void PlatformPostMessage(PlatformWindow* window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Whether a message with this number waits in the queue for the window.
bool PlatformIsMessageQueued(const PlatformWindow* window, uint32_t message);

// Asks the queue to deliver WM_QUIT with this exit value.
void PlatformPostQuitMessage(int exitCode);

// Calls the window procedure of the message's window (PlatformDefWindowProc when it has none).
LRESULT PlatformDispatchMessage(const PlatformMsg& msg);

// Calls a window procedure at once, bypassing the queue.
LRESULT PlatformSendMessage(PlatformWindow* window, uint32_t message, WPARAM wParam, LPARAM lParam);

// What a window does with a message nobody handled: nothing, result 0.
LRESULT PlatformDefWindowProc(PlatformWindow* window, uint32_t message, WPARAM wParam,
                              LPARAM lParam);

// Drops the queued messages of a window that goes away.
void PlatformDropMessagesOf(const PlatformWindow* window);

// Empties the queue and forgets a pending quit (tests start from a clean queue).
void PlatformResetMessageQueue();
