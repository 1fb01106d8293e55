/*
 * Keeps one process-wide queue of posted messages, with a pending quit stored beside it, all
 * guarded by one mutex. Peeking pumps outside events and then takes one message; dispatching hands
 * it to the window's procedure through PlatformSendMessage. Sending runs the procedure on the
 * caller's thread and leaves the queue alone.
 */
#include "platform/win/messages.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/win/event_pump.h"

namespace {

struct Queue {
    std::mutex mutex;
    std::deque<PlatformMsg> posted;
    bool quitPending = false;
    int quitCode = 0;
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

}  // namespace

bool PlatformPeekMessage(PlatformMsg* msg) {
    // Pumping must come before the lock: a message posted while events are handled locks the same
    // mutex, which is not recursive.
    PlatformPumpEvents();
    Queue& queue = TheQueue();
    const std::lock_guard<std::mutex> lock(queue.mutex);
    if (!queue.posted.empty()) {
        *msg = queue.posted.front();
        queue.posted.pop_front();
        return true;
    }
    // Being a flag and not an entry, a quit also waits for messages posted after it. Two requests
    // before delivery merge into one WM_QUIT with the later code.
    if (queue.quitPending) {
        queue.quitPending = false;
        *msg = PlatformMsg{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0};
        return true;
    }
    return false;
}

void PlatformPostMessage(PlatformWindow* window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    Queue& queue = TheQueue();
    const std::lock_guard<std::mutex> lock(queue.mutex);
    queue.posted.push_back(PlatformMsg{window, message, wParam, lParam});
}

bool PlatformIsMessageQueued(const PlatformWindow* window, uint32_t message) {
    Queue& queue = TheQueue();
    const std::lock_guard<std::mutex> lock(queue.mutex);
    return std::any_of(queue.posted.begin(), queue.posted.end(), [&](const PlatformMsg& m) {
        return m.window == window && m.message == message;
    });
}

void PlatformPostQuitMessage(int exitCode) {
    Queue& queue = TheQueue();
    const std::lock_guard<std::mutex> lock(queue.mutex);
    queue.quitPending = true;
    queue.quitCode = exitCode;
}

LRESULT PlatformDispatchMessage(const PlatformMsg& msg) {
    // WM_QUIT has no window and ends here, so the message loop has to recognise it by itself.
    if (msg.window == nullptr) {
        return 0;
    }
    return PlatformSendMessage(msg.window, msg.message, msg.wParam, msg.lParam);
}

LRESULT PlatformSendMessage(PlatformWindow* window, uint32_t message, WPARAM wParam,
                            LPARAM lParam) {
    const PlatformWndProc proc = window->WindowProc();
    if (proc == nullptr) {
        return PlatformDefWindowProc(window, message, wParam, lParam);
    }
    return proc(window, message, wParam, lParam);
}

LRESULT PlatformDefWindowProc(PlatformWindow*, uint32_t, WPARAM, LPARAM) {
    return 0;
}

// Compares addresses only. Messages left behind would point at a dead window, or at a new one
// created at the same address.
void PlatformDropMessagesOf(const PlatformWindow* window) {
    Queue& queue = TheQueue();
    const std::lock_guard<std::mutex> lock(queue.mutex);
    std::erase_if(queue.posted, [window](const PlatformMsg& m) { return m.window == window; });
}

void PlatformResetMessageQueue() {
    Queue& queue = TheQueue();
    const std::lock_guard<std::mutex> lock(queue.mutex);
    queue.posted.clear();
    queue.quitPending = false;
    queue.quitCode = 0;
}
