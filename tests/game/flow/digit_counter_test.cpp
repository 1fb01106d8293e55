// The flip counters on the runtime data tree's digit scripts, stepped with the game's fixed step.

#include "game/flow/digit_counter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "tests/game/flow/furniture_kit.h"

namespace {

// Drives a DigitCounter in fixed 0.01 s steps and reads the result from its scene nodes: the digit
// in valN, the two cards and the turning flap in child objects 0, 1 and 2. Tests make a counter
// through the fixture, settle it on a value by repeated updates, then compare the flips seen on
// the way and the digits left standing. The target is passed with each Update, so a counter moves
// on only while the test keeps stepping it. Counters made in a test body are destroyed before the
// fixture's kit, whose world they point into.
constexpr double kStep = 0.01;
constexpr char kUpScript[] = "scripts/elements/FlipCounterNumber.msc";
constexpr char kDownScript[] = "scripts/elements/FlipCounterNumber_r.msc";

using Flip = std::pair<int32_t, int32_t>;  // VALN before and after

class Counters : public ::testing::Test {
protected:
    // The 0.25 is the distance between neighbouring digits, and the direction flag and the script
    // must agree, so both come from the same argument.
    std::unique_ptr<DigitCounter> Make(int32_t digits, bool up, float speed = 10.0f) {
        ObjectTreeNode* group = kit.Group("mo_counter_fixture");
        return std::make_unique<DigitCounter>(kit.lab.world.get(), group, digits, 0.25f, speed,
                                              up ? 1 : 0, up ? kUpScript : kDownScript);
    }
    // Child 0 is the leftmost, most significant digit, so the units digit is the last child.
    static ObjectTreeNode* Digit(const DigitCounter& c, int32_t i) {
        return c.GetGroup()->GetChild(i);
    }
    static ObjectTreeNode* Last(const DigitCounter& c) { return Digit(c, c.GetDigitCount() - 1); }
    // The flap's value is nonzero during a flip and back at zero when it ends.
    static bool Turning(const ObjectTreeNode* digit) { return digit->GetO(2)->value != 0.0f; }
    static bool AnyTurning(const DigitCounter& c) {
        for (int32_t i = 0; i < c.GetDigitCount(); ++i) {
            if (Turning(Digit(c, i))) {
                return true;
            }
        }
        return false;
    }
    // Steps until no flap turns for a whole step toward the value (at most the limit); the
    // flips of the digit seen on the way.
    static std::vector<Flip> Settle(DigitCounter& c, uint32_t value, int32_t digit = -1,
                                    int limit = 2000) {
        // A negative index watches the units digit, but the loop still waits for all digits to
        // come to rest.
        ObjectTreeNode* watched = digit < 0 ? Last(c) : Digit(c, digit);
        std::vector<Flip> flips;
        for (int i = 0; i < limit; ++i) {
            const int32_t before = watched->valN;
            c.Update(kStep, value);
            if (watched->valN != before) {
                flips.emplace_back(before, watched->valN);
            }
            if (!AnyTurning(c)) {
                // One quiet step isn't enough: between two flips, as in 0 to 1 to 2, a flap can be
                // at rest until the next update starts it again. Reaching the limit isn't reported
                // here, so callers must check the digits or flips afterwards.
                c.Update(kStep, value);
                if (!AnyTurning(c)) {
                    break;
                }
            }
        }
        return flips;
    }
    static std::string Shown(const DigitCounter& c) {
        std::string text;
        for (int32_t i = 0; i < c.GetDigitCount(); ++i) {
            // Needs valN within 0 to 9, or the character is no digit.
            text += static_cast<char>('0' + Digit(c, i)->valN);
        }
        return text;
    }

    FurnitureLab kit;
};

TEST_F(Counters, ConstructionLaysTheDigitsOutAndResetsThem) {
    ASSERT_TRUE(kit.loaded);
    // The seed makes the digits' differing speeds the same on each run.
    MirnSrand(7);
    std::unique_ptr<DigitCounter> c = Make(6, true);
    ASSERT_TRUE(c->IsComplete());
    EXPECT_EQ(c->GetGroup()->usesPosRel, 1);
    EXPECT_EQ(c->IsShown(), 1);
    for (int32_t i = 0; i < 6; ++i) {
        const ObjectTreeNode* d = Digit(*c, i);
        EXPECT_FLOAT_EQ(d->posRel.x, 0.25f * static_cast<float>(i));
        EXPECT_EQ(d->storedPosRel.x, d->posRel.x) << "no glide";
        // Between 7/8 of the speed and the speed.
        EXPECT_GE(d->valF, 8.75f);
        EXPECT_LE(d->valF, 10.0f);
        EXPECT_EQ(d->GetO(0)->frameA, 0);
        EXPECT_EQ(d->GetO(1)->frameA, 9);
        EXPECT_EQ(d->GetO(2)->frameA, 0);
        EXPECT_EQ(d->GetO(2)->active, 0);
        EXPECT_EQ(d->valN, 0);
    }
}

struct FlipRow {
    const char* what;
    bool up;
    uint32_t start;  // settled on first
    uint32_t value;
    std::vector<Flip> lastDigit;
    std::string shown;  // two digits
};

TEST_F(Counters, DigitsFlipOneStepAtATimeInTheirDirection) {
    ASSERT_TRUE(kit.loaded);
    const std::vector<FlipRow> rows = {
        // Three flips up and no more.
        {"up from 0 to 3", true, 0, 3, {{0, 1}, {1, 2}, {2, 3}}, "03"},
        // Down wraps from 0 to 9 first.
        {"down from 0 to 8", false, 0, 8, {{0, 9}, {9, 8}}, "08"},
        // The last digit wraps to 0 while the tens digit turns to 1.
        {"up from 9 to 10", true, 9, 10, {{9, 0}}, "10"},
    };
    for (const FlipRow& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<DigitCounter> c = Make(2, row.up);
        // Brings the counter to the start value first; these flips are dropped so that they don't
        // mix with the row's own.
        Settle(*c, row.start);
        EXPECT_EQ(Settle(*c, row.value), row.lastDigit);
        EXPECT_EQ(Shown(*c), row.shown);
        const ObjectTreeNode* last = Last(*c);
        const int32_t dir = row.up ? 1 : -1;
        // The upper card shows the digit, the lower card the one before.
        const int32_t digit = static_cast<int32_t>(row.value % 10);
        // The downward script's frames run the other way. Going down to 8 gives (-8 + 10) % 10 =
        // 2, and the lower card, still on 9, gives 1; adding 10 keeps the remainder from going
        // negative.
        EXPECT_EQ(last->GetO(0)->frameA, (digit * dir + 10) % 10);
        EXPECT_EQ(last->GetO(1)->frameA, (row.lastDigit.back().first * dir + 10) % 10);
        EXPECT_EQ(last->GetO(2)->active, 0);
        // Takes the group out of the tree before the next row makes another under the same name.
        c->GetGroup()->GetParent()->RemoveChild(c->GetGroup(), true);
    }
}

TEST_F(Counters, NineToTenStartsBothFlipsInTheSameStep) {
    ASSERT_TRUE(kit.loaded);
    std::unique_ptr<DigitCounter> c = Make(2, true);
    Settle(*c, 9);
    // The tens digit's target comes from the value, 10 / 10 = 1, not from a carry when the units
    // flip ends, so one update starts both.
    c->Update(kStep, 10);
    EXPECT_TRUE(Turning(Digit(*c, 0)));
    EXPECT_TRUE(Turning(Digit(*c, 1)));
    EXPECT_EQ(Settle(*c, 10, 0), (std::vector<Flip>{{0, 1}}));
}

TEST_F(Counters, AValueWithMoreDigitsShowsItsLowest) {
    ASSERT_TRUE(kit.loaded);
    std::unique_ptr<DigitCounter> c = Make(6, true);
    // 1234567 % 1000000 leaves 234567. The slowest digit needs seven flips, some 260 steps, well
    // within the limit.
    Settle(*c, 1234567, -1, 5000);
    EXPECT_EQ(Shown(*c), "234567");
}

TEST_F(Counters, AHiddenCounterStandsAndResumesWhenShown) {
    ASSERT_TRUE(kit.loaded);
    std::unique_ptr<DigitCounter> c = Make(2, true);
    // Starts the flip from 0 to 1, so the counter is hidden with a flap in mid-turn.
    c->Update(kStep, 5);
    c->Show(0);
    EXPECT_EQ(c->IsShown(), 0);
    EXPECT_EQ(Last(*c)->GetO(0)->active, 0);
    const float rotation = Last(*c)->GetO(2)->rot.x;
    // A hundred steps would finish at least two flips if hidden counters still moved.
    for (int i = 0; i < 100; ++i) {
        c->Update(kStep, 5);
    }
    EXPECT_EQ(Last(*c)->GetO(2)->rot.x, rotation);
    EXPECT_EQ(Last(*c)->valN, 0);
    c->Show(1);
    EXPECT_EQ(Last(*c)->GetO(0)->active, 1);
    Settle(*c, 5);
    EXPECT_EQ(Shown(*c), "05");
}

TEST_F(Counters, AResetDuringAFlipLetsTheFlapFinishAndFlipsOnFromThere) {
    ASSERT_TRUE(kit.loaded);
    std::unique_ptr<DigitCounter> c = Make(1, true);
    Settle(*c, 3);
    ASSERT_EQ(Last(*c)->valN, 3);
    c->Update(kStep, 5);  // 3 to 4 starts
    ASSERT_TRUE(Turning(Last(*c)));
    // Reset sets the cards and valN back to 0 but leaves the flap's turn alone, so the flip begun
    // as 3 to 4 ends as 0 to 1.
    c->Reset();
    const ObjectTreeNode* d = Last(*c);
    EXPECT_EQ(d->GetO(0)->frameA, 0);
    EXPECT_EQ(d->GetO(1)->frameA, 9);
    EXPECT_EQ(d->GetO(2)->frameA, 0);
    EXPECT_EQ(d->valN, 0);
    EXPECT_TRUE(Turning(d)) << "the flap keeps turning";
    // The flip's end advances from 0, then the digit flips on to its target.
    EXPECT_EQ(Settle(*c, 5), (std::vector<Flip>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}));
}

TEST_F(Counters, AFlipAtSpeedTenLastsThirtyTwoToThirtySixSteps) {
    ASSERT_TRUE(kit.loaded);
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        MirnSrand(seed);
        std::unique_ptr<DigitCounter> c = Make(3, true);
        // Each digit of 111 has one flip to make, so all three start here and none starts again
        // within the count.
        c->Update(kStep, 111);
        for (int32_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(Turning(Digit(*c, i)));
        }
        // Zero means still turning, so a flap that never stopped fails the lower bound.
        int steps[3] = {};
        for (int n = 1; n <= 60; ++n) {
            c->Update(kStep, 111);
            for (int32_t i = 0; i < 3; ++i) {
                if (steps[i] == 0 && !Turning(Digit(*c, i))) {
                    steps[i] = n;
                }
            }
        }
        for (int32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // The bounds agree with a turn of pi radians: 3.1416 / (10 * 0.01) is 31.4, rounded up
            // to 32 steps, and at the slowest speed 3.1416 / (8.75 * 0.01) is 35.9, rounded up to
            // 36.
            EXPECT_GE(steps[i], 32);
            EXPECT_LE(steps[i], 36);
        }
        c->GetGroup()->GetParent()->RemoveChild(c->GetGroup(), true);
    }
}

TEST_F(Counters, ADigitScriptThatAddsNoDigitLeavesTheCounterIncomplete) {
    ASSERT_TRUE(kit.loaded);
    ObjectTreeNode* group = kit.Group("mo_counter_fixture");
    // Four digits are asked for but the group stays empty, so Update and Reset must go by the
    // children present, not by the requested count.
    DigitCounter c(kit.lab.world.get(), group, 4, 0.25f, 10.0f, 1, "scripts/elements/none.msc");
    EXPECT_FALSE(c.IsComplete());
    EXPECT_EQ(group->GetChildCount(), 0u);
    c.Update(kStep, 1234);  // nothing to turn, nothing walked past
    c.Reset();
}

}  // namespace
