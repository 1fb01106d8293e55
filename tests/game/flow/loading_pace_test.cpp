// The loading screen's pace: which progress steps draw, and whether the end must still be drawn.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/loading_pace.h"

namespace {

constexpr double kStep = LoadingPace::kInterval;

TEST(LoadingPace, DrawsTheFirstStepThenOncePerIntervalAndTheUnshownEnd) {
    const struct Case {
        const char* what;
        std::vector<double> steps;  // the times of the progress steps, in seconds
        std::string drawn;          // per step: 'd' drawn, '.' skipped
        bool finishDraws;
    } cases[] = {
        // A start-up faster than one interval shows its first and its finished picture.
        {"a frozen clock", {0.0, 0.0, 0.0, 0.0}, "d...", true},
        {"a single step", {5.0}, "d", false},
        // Each draw starts the next interval from its own time, not from the first step's.
        {"steps a third of an interval apart",
         {0.0, kStep / 3, 2 * kStep / 3, kStep, 4 * kStep / 3, 2 * kStep, 2 * kStep + 0.001},
         "d..d.d.",
         true},
        {"every step later than an interval", {0.25, 0.5, 0.75}, "ddd", false},
        // The last step drawn: the end is already on the screen.
        {"the last step drawn", {0.0, 0.01, 0.5}, "d.d", false},
        // A clock that goes back draws at once and counts on from there.
        {"a clock going back", {10.0, 2.0, 2.01, 2.04}, "dd.d", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadingPace pace;
        std::string drawn;
        for (const double now : c.steps) {
            drawn += pace.Due(now) ? 'd' : '.';
        }
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(pace.Finish(), c.finishDraws);
        EXPECT_FALSE(pace.Finish());  // the end is drawn once
    }
}

TEST(LoadingPace, NoStepNoEnd) {
    LoadingPace pace;
    EXPECT_FALSE(pace.Finish());
    EXPECT_TRUE(pace.Due(0.0));
}

}  // namespace
