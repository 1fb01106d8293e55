/*
 * Checks the short date and time texts against fixed inputs, then that a fixed clock time replaces
 * the real one until it is released.
 */
#include "platform/win/wall_clock.h"

#include <gtest/gtest.h>

#include <string>

TEST(WallClock, ShortFormsHaveTwoDigitsPerField) {
    // Fields keep their last two digits and lose their sign, so even impossible values fit: year
    // 12345 gives 45, day -4 gives 04, hour 100 gives 00.
    const struct {
        LocalDateTime t;
        const char* date;
        const char* time;
    } cases[] = {
        {{2026, 3, 7, 9, 5, 2}, "03/07/26", "09:05:02"},
        {{1999, 12, 31, 23, 59, 60}, "12/31/99", "23:59:60"},
        {{2100, 1, 1, 0, 0, 0}, "01/01/00", "00:00:00"},
        {{12345, 123, -4, 100, 7, 999}, "23/04/45", "00:07:99"},
    };
    for (const auto& c : cases) {
        char date[kShortStampSize];
        char time[kShortStampSize];
        FormatShortDate(c.t, date);
        FormatShortTime(c.t, time);
        EXPECT_STREQ(date, c.date);
        EXPECT_STREQ(time, c.time);
    }
}

TEST(WallClock, FixedTimeHoldsUntilReleased) {
    const LocalDateTime fixed{2001, 2, 3, 4, 5, 6};
    WallClockFix(fixed);
    const LocalDateTime a = WallClockNow();
    EXPECT_EQ(a.year, 2001);
    EXPECT_EQ(a.second, 6);
    // The fixed time outlasts single reads, so it must be released before real time can be
    // checked.
    WallClockRelease();
    const LocalDateTime now = WallClockNow();
    EXPECT_GE(now.year, 2020);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.day, 1);
    EXPECT_LE(now.day, 31);
    EXPECT_LE(now.hour, 23);
}
