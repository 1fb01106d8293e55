#include "platform/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
// One lock and one condition for every event: waits on several events need a common condition,
// and the program has only a handful of events, so the shared wake-ups cost nothing.
std::mutex& EventMutex() {
    static std::mutex m;
    return m;
}
std::condition_variable& EventCondition() {
    static std::condition_variable c;
    return c;
}
}  // namespace

void AutoResetEvent::Set() {
    {
        const std::lock_guard<std::mutex> lock(EventMutex());
        ++pending_;
    }
    EventCondition().notify_all();
}

void AutoResetEvent::Reset() {
    const std::lock_guard<std::mutex> lock(EventMutex());
    pending_ = 0;
}

uint32_t AutoResetEvent::Pending() const {
    const std::lock_guard<std::mutex> lock(EventMutex());
    return pending_;
}

int WaitForAnyEvent(std::initializer_list<AutoResetEvent*> events, int32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(EventMutex());
    int found = kWaitTimeout;
    const auto ready = [&] {
        int index = 0;
        for (AutoResetEvent* e : events) {
            if (e != nullptr && e->pending_ > 0) {
                found = index;
                return true;
            }
            ++index;
        }
        return false;
    };
    if (timeoutMs < 0) {
        EventCondition().wait(lock, ready);
    } else if (!EventCondition().wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return kWaitTimeout;
    }
    AutoResetEvent* const chosen = *(events.begin() + found);
    --chosen->pending_;
    return found;
}
