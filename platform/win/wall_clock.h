#pragma once

#include <cstddef>
#include <cstdint>

// Local date and time of day, for time stamps in the log. Tests fix it so their lines are
// byte-exact; the fixed time then holds until released.
struct LocalDateTime {
    int32_t year;    // e.g. 2026
    int32_t month;   // 1..12
    int32_t day;     // 1..31
    int32_t hour;    // 0..23
    int32_t minute;  // 0..59
    int32_t second;  // 0..59 (60 in a leap second)
};

// The current local time, or the fixed one.
LocalDateTime WallClockNow();

// Every later WallClockNow returns t, until WallClockRelease.
void WallClockFix(const LocalDateTime& t);
void WallClockRelease();

// Room for the short texts below, with their NUL.
inline constexpr size_t kShortStampSize = 9;

// The C runtime's short forms: date "MM/DD/YY", time "HH:MM:SS" (two digits per field).
void FormatShortDate(const LocalDateTime& t, char (&out)[kShortStampSize]);
void FormatShortTime(const LocalDateTime& t, char (&out)[kShortStampSize]);
