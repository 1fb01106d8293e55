#pragma once

#include <cstdint>

// The high-resolution counter: a steady clock, or a fake that tests set by hand.

// Ticks per second; false when there is no counter.
bool PlatformQueryPerformanceFrequency(int64_t* frequency);
// The current tick count.
bool PlatformQueryPerformanceCounter(int64_t* counter);
// The counter in seconds (the time base of the test tape).
double PlatformCounterSeconds();

// From now on the counter reads `start` ticks at `frequency` until moved by the calls below.
void PlatformUseFakeCounter(int64_t frequency, int64_t start = 0);
void PlatformSetFakeCounter(int64_t ticks);
void PlatformAdvanceFakeCounter(int64_t ticks);
// Back to the steady clock.
void PlatformUseRealCounter();
