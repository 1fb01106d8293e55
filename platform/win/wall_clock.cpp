/*
 * Gives the local time from the system, or a time fixed by tests, and formats its fields as short
 * stamps. The flag and the fixed time share one mutex, so a reader gets a complete value.
 * Formatting works on the time passed in and touches no shared state.
 */
#include "platform/win/wall_clock.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace {
std::mutex g_mutex;
bool g_fixed = false;
LocalDateTime g_fixedTime{};

// Two digits of any value, so each field fills exactly its two places.
int32_t TwoDigits(int32_t v) {
    // The remainder keeps the sign of v, so it is turned positive: 2026 gives 26 and -5 gives 5.
    const int32_t r = v % 100;
    return r < 0 ? -r : r;
}

// Taking the array by reference keeps its size known to sizeof: nine bytes for six digits, two
// separators and the NUL.
void FormatThree(int32_t a, int32_t b, int32_t c, char separator, char (&out)[kShortStampSize]) {
    std::snprintf(out, sizeof out, "%02d%c%02d%c%02d", static_cast<int>(TwoDigits(a)), separator,
                  static_cast<int>(TwoDigits(b)), separator, static_cast<int>(TwoDigits(c)));
}
}  // namespace

LocalDateTime WallClockNow() {
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (g_fixed) {
            return g_fixedTime;
        }
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the clock or the conversion fails, the start of 1970 stands in, so callers still get
    // fields in range.
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
        return LocalDateTime{1970, 1, 1, 0, 0, 0};
    }
    // The C structure counts years from 1900 and months from 0.
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
}

void WallClockFix(const LocalDateTime& t) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_fixed = true;
    g_fixedTime = t;
}

void WallClockRelease() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_fixed = false;
}

void FormatShortDate(const LocalDateTime& t, char (&out)[kShortStampSize]) {
    FormatThree(t.month, t.day, t.year, '/', out);
}

void FormatShortTime(const LocalDateTime& t, char (&out)[kShortStampSize]) {
    FormatThree(t.hour, t.minute, t.second, ':', out);
}
