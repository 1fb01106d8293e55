#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gui/mirn_game.h"
#include "platform/win/performance_counter.h"

namespace {

struct ClockCase {
    std::string name;
    int64_t frequency;
    uint32_t shift;
    std::vector<int64_t> readings;  // counter values, one GetTime each
    std::vector<double> times;      // what each GetTime returns
};

class FrameClock : public ::testing::TestWithParam<ClockCase> {
protected:
    void SetUp() override { CMirnGame::Clock().Reset(); }
    void TearDown() override {
        PlatformUseRealCounter();
        CMirnGame::Clock().Reset();
    }
};

constexpr double kTwo32 = 4294967296.0;

const ClockCase kCases[] = {
    {"FirstReadingIsZero", 1000000, 0, {123456789}, {0.0}},
    {"Forward", 1000000, 0, {0, 500000, 2000000}, {0.0, 0.5, 2.0}},
    {"SmallBackwardStepKeepsTime",
     1000000,
     0,
     {1000000, 2000000, 1500000, 2500000},
     {0.0, 1.0, 1.0, 2.0}},
    {"EqualReadingKeepsTime", 1000000, 0, {0, 1000000, 1000000}, {0.0, 1.0, 1.0}},
    {"BackwardJustBelowLimitKeepsTime", 1000000, 0, {0x0FFFFFFF, 0}, {0.0, 0.0}},
    {"BackwardAtLimitWrapsForward",
     1000000,
     0,
     {0x10000000, 0},
     {0.0, (kTwo32 - 0x10000000) / 1e6}},
    {"LargeBackwardStepWrapsForward",
     1000000,
     0,
     {0x20000000, 0x08000000},
     {0.0, (kTwo32 - 0x18000000) / 1e6}},
    {"Wrap32", 1000000, 0, {0xFFFFFF00, 0x100000100}, {0.0, 512e-6}},
    {"OneGigahertz", 1000000000, 9, {0, 1000000000, 3000000000}, {0.0, 1.0, 3.0}},
    {"TenMegahertz", 10000000, 3, {0, 10000000, 5000000 + 10000000}, {0.0, 1.0, 1.5}},
    // 3579545 halves to 1789772 (the odd tick is dropped), so a counter second is a little more.
    {"Acpi", 3579545, 1, {0, 3579544, 7159090}, {0.0, 1.0, 3579545.0 / 1789772.0}},
    {"TwoMegahertzIsNotDivided", 2000000, 0, {0, 1000000}, {0.0, 0.5}},
    {"UpperBitsForceDivision", (int64_t{1} << 33), 13, {0, int64_t{1} << 33}, {0.0, 1.0}},
};

TEST_P(FrameClock, ReadingsGiveTimes) {
    const ClockCase& c = GetParam();
    PlatformUseFakeCounter(c.frequency, 0);
    CMirnGame app;
    app.InitTimer();
    EXPECT_EQ(app.GetClockShift(), c.shift);
    ASSERT_EQ(c.readings.size(), c.times.size());
    for (size_t i = 0; i < c.readings.size(); ++i) {
        PlatformSetFakeCounter(c.readings[i]);
        EXPECT_DOUBLE_EQ(app.GetTime(), c.times[i]) << "reading " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, FrameClock, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// The stall rule: results that stop changing (the tick is lost in a large stored time) jump one
// second ahead on the 100,001st equal result in a row.
TEST(FrameClockStall, JumpsOneSecondAfterTheLimit) {
    PlatformUseFakeCounter(1000000, 0);
    CMirnGame::Clock().Reset();
    CMirnGame app;
    app.InitTimer();
    app.GetTime();                       // the first reading
    const double big = 1099511627776.0;  // 2^40: a microsecond vanishes, a second does not
    FrameClockState& clock = CMirnGame::Clock();
    clock.storedTime = big;
    clock.previousResult = big;
    int64_t counter = 0;
    for (uint32_t i = 1; i <= CMirnGame::kStallLimit; ++i) {
        PlatformSetFakeCounter(++counter);
        ASSERT_EQ(app.GetTime(), big) << i;
    }
    EXPECT_EQ(clock.stallCount, CMirnGame::kStallLimit);
    PlatformSetFakeCounter(++counter);
    EXPECT_EQ(app.GetTime(), big + 1.0);
    EXPECT_EQ(clock.storedTime, big + 1.0);
    EXPECT_EQ(clock.stallCount, 0u);
    PlatformSetFakeCounter(++counter);
    EXPECT_EQ(app.GetTime(), big + 1.0);
    EXPECT_EQ(clock.stallCount, 1u);
    // A result that moves clears the count.
    counter += 1000000;
    PlatformSetFakeCounter(counter);
    EXPECT_EQ(app.GetTime(), big + 2.0);
    EXPECT_EQ(clock.stallCount, 0u);
    PlatformUseRealCounter();
    CMirnGame::Clock().Reset();
}

}  // namespace
