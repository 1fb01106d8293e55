/*
 * Serves tick counts from the steady clock in nanoseconds, or from one global state that tests
 * move by hand. The seconds are computed from the same two queries, so they follow whichever
 * source is active.
 */
#include "platform/win/performance_counter.h"

#include <chrono>

namespace {

struct FakeCounter {
    bool active = false;
    int64_t frequency = 1;
    int64_t ticks = 0;
};

FakeCounter g_fake;

using Clock = std::chrono::steady_clock;
constexpr int64_t kRealFrequency = 1000000000;  // nanoseconds

}  // namespace

bool PlatformQueryPerformanceFrequency(int64_t* frequency) {
    *frequency = g_fake.active ? g_fake.frequency : kRealFrequency;
    return *frequency > 0;
}

bool PlatformQueryPerformanceCounter(int64_t* counter) {
    if (g_fake.active) {
        *counter = g_fake.ticks;
        return true;
    }
    *counter = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                   .count();
    return true;
}

double PlatformCounterSeconds() {
    int64_t frequency = 0;
    int64_t ticks = 0;
    // A fake frequency of zero or below fails the first query, which keeps the division from
    // running. At frequency 1000, 2500 ticks give 2.5 seconds.
    if (!PlatformQueryPerformanceFrequency(&frequency) ||
        !PlatformQueryPerformanceCounter(&ticks)) {
        return 0.0;
    }
    return static_cast<double>(ticks) / static_cast<double>(frequency);
}

void PlatformUseFakeCounter(int64_t frequency, int64_t start) {
    g_fake = FakeCounter{true, frequency, start};
}

void PlatformSetFakeCounter(int64_t ticks) {
    // Has no visible effect while the real clock is active, and PlatformUseFakeCounter later
    // overwrites the value.
    g_fake.ticks = ticks;
}

void PlatformAdvanceFakeCounter(int64_t ticks) {
    g_fake.ticks += ticks;
}

void PlatformUseRealCounter() {
    g_fake = FakeCounter{};
}
