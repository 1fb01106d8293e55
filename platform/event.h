#pragma once

#include <cstdint>
#include <initializer_list>

// An auto-reset event: Set wakes one wait, which consumes the signal. Signals are counted, so
// two Sets before the waiter wakes give two successful waits and none is lost.
class AutoResetEvent {
public:
    AutoResetEvent() = default;
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void Set();
    // Drops every pending signal.
    void Reset();
    // Pending signals, for tests and diagnostics.
    uint32_t Pending() const;

private:
    friend int WaitForAnyEvent(std::initializer_list<AutoResetEvent*> events, int32_t timeoutMs);
    uint32_t pending_ = 0;
};

inline constexpr int32_t kWaitInfinite = -1;
inline constexpr int kWaitTimeout = -1;

// Waits until one of the events is signalled and consumes that one signal. The result is the
// index of the event (the first signalled one in list order), or kWaitTimeout.
int WaitForAnyEvent(std::initializer_list<AutoResetEvent*> events, int32_t timeoutMs);
