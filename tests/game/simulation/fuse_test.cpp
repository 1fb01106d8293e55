/*
 * Burns fuzes in a small laboratory and reads back what is left of them. The fixture builds a fuze
 * from path points, puts flames on it and steps scene and fuse together, while the tests look at
 * the burned stretches, the reported heat and the pieces drawn. Places on a fuse are fractions of
 * its path from 0 to 1, but flame speeds are in length units a second, so the path's length links
 * the two. Further tests cover the table bounds, the laying rule and the refill of a path from the
 * fuze's child nodes.
 */
#include "game/simulation/fuse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/scene/effect_list.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;

// A straight fuze two units long along x.
const std::vector<D3DXVECTOR3> kStraight = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};

// GoogleTest builds a new fixture for each test, so each starts with a fresh lab; fuzes made
// within one test share that lab.
class FuseTest : public ::testing::Test {
protected:
    // The member fuze follows the latest call, so a test that makes two fuzes must keep the
    // returned reference to go on using the first.
    Fuse& MakeFuze(const std::vector<D3DXVECTOR3>& points = kStraight) {
        fuze = lab.AddFuze(points);
        return *fuze->fuse;
    }
    // Steps the scene and the fuse together.
    void Burn(Fuse& fuse, int steps) {
        for (int i = 0; i < steps; ++i) {
            lab.Step();
            // lab.Step does not burn the fuse by itself: 100 rounds with two flames give 200 heat
            // reports, one update a round.
            fuse.Update(lab_kit::kStep);
        }
    }
    // Lights the fuse at the fraction with a flame each way, as the fuze rules do.
    void Light(Fuse& fuse, float at) {
        D3DXVECTOR3 p;
        // AddFlame takes the fraction and the point separately, so the point is worked out from
        // the path first to make both name the same place.
        fuse.GetPath().Evaluate(&p, at);
        // The sign of the speed is the direction: 0.3 runs towards fraction 1, -0.3 towards 0. A
        // failed ASSERT leaves this helper but not the test that called it.
        ASSERT_NE(fuse.AddFlame(at, 0.3f, p), nullptr);
        ASSERT_NE(fuse.AddFlame(at, -0.3f, p), nullptr);
    }
    int UsedSlots(Fuse& fuse) {
        int used = 0;
        for (int i = 0; i < Fuse::kStretchSlots; ++i) {
            // Adds the flags themselves, so the sum is a count as long as used is 0 or 1.
            used += fuse.GetStretch(i)->used;
        }
        return used;
    }
    // The burned length, in length units, of the used slots (assumed apart).
    float BurnedLength(Fuse& fuse) {
        float sum = 0.0f;
        for (int i = 0; i < Fuse::kStretchSlots; ++i) {
            const FuseStretch* s = fuse.GetStretch(i);
            if (s->used != 0) {
                sum += std::fabs(s->end - s->start);
            }
        }
        // The sum so far is in fractions: on the two-unit fuze 0.3 of the path is 0.6 units.
        return sum * fuse.GetPath().GetLength();
    }

    Lab lab;
    ObjectTreeNode* fuze = nullptr;
};

// An inner point's tangents are half the way between its neighbours, here 0.5 * (3 - 0) = 1.5; the
// two end points have none.
TEST_F(FuseTest, PathRunsThroughTheChildrenWithHalfTangents) {
    Fuse& fuse = MakeFuze({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}});
    SplinePath& path = fuse.GetPath();
    ASSERT_EQ(path.GetPointCount(), 3u);
    EXPECT_EQ(path.GetPoint(2)->position.x, 3.0f);
    EXPECT_EQ(path.GetPoint(0)->tangentOut.x, 0.0f);
    EXPECT_FLOAT_EQ(path.GetPoint(1)->tangentIn.x, 1.5f);
    EXPECT_FLOAT_EQ(path.GetPoint(1)->tangentOut.x, 1.5f);
    EXPECT_EQ(path.GetPoint(2)->tangentIn.x, 0.0f);
    EXPECT_EQ(fuse.GetShader(), lab.game->m_pFuseShader);
    EXPECT_EQ(fuse.GetSpareWord(), 0u);
}

TEST_F(FuseTest, LitInTheMiddleBurnsToBothEndsAndDiesOut) {
    Fuse& fuse = MakeFuze();
    const uint32_t effectsBefore = lab.Effects().GetCount();
    std::vector<float> heats;
    // Set before the flames are lit, so that the reports of the first step are caught too.
    lab.Level().m_HeatPointWatcher = [&](ObjectTreeNode* source, const D3DXVECTOR3& p,
                                         float strength) {
        EXPECT_EQ(source, fuze);
        EXPECT_EQ(p.y, 0.0f);
        heats.push_back(strength);
    };
    Light(fuse, 0.5f);
    // Each flame brings one effect into the scene, and the count must fall back once both have
    // died.
    EXPECT_EQ(lab.Effects().GetCount(), effectsBefore + 2);
    Burn(fuse, 100);
    // In one second each flame covers 0.3 units, 0.15 of the path, so the cord is burned from 0.35
    // to 0.65: 0.3 of the path, 0.6 units.
    EXPECT_NEAR(BurnedLength(fuse), 0.6f, 0.01f);
    // Every step, each burning flame heats its place.
    EXPECT_EQ(heats.size(), 200u);
    for (float h : heats) {
        EXPECT_EQ(h, 1.0f);
    }

    // Each flame has one unit to go, about 3.3 s or 334 steps; the remaining steps leave time for
    // the flames to go out and their stretches to merge.
    Burn(fuse, 1000);
    EXPECT_EQ(fuse.GetFlameCount(), 0u);
    EXPECT_EQ(lab.Effects().GetCount(), effectsBefore);
    ASSERT_EQ(UsedSlots(fuse), 1);
    const FuseStretch* all = fuse.FindStretchAt(0.5f);
    ASSERT_NE(all, nullptr);
    // Compared exactly: a flame that reaches an end must leave its stretch on 0 or 1, neither
    // short of it nor past it.
    EXPECT_EQ(all->start, 0.0f);
    EXPECT_EQ(all->end, 1.0f);
    EXPECT_EQ(all->flame, nullptr);
    fuse.Draw();
    EXPECT_EQ(fuse.GetDrawnCount(), 0u);
}

// The gap is 0.1 of the path, 0.2 units, and closes at 0.6 units a second, so the flames meet
// after about 34 of the 45 steps. They are still listed then, but stand still.
TEST_F(FuseTest, MeetingFlamesStopAtTheBurnedCord) {
    Fuse& fuse = MakeFuze();
    D3DXVECTOR3 p;
    ASSERT_NE(fuse.AddFlame(0.45f, 0.3f, p), nullptr);
    ASSERT_NE(fuse.AddFlame(0.55f, -0.3f, p), nullptr);
    Burn(fuse, 45);
    const PtrList* flames = fuse.GetFlames();
    ASSERT_EQ(flames->GetCount(), 2u);
    PtrListPos pos = flames->GetHeadPosition();
    const FuseFlame* forward = flames->GetNextAs<FuseFlame>(pos);
    const FuseFlame* backward = flames->GetNextAs<FuseFlame>(pos);
    EXPECT_EQ(forward->speed, 0.0f);
    EXPECT_EQ(backward->speed, 0.0f);
    EXPECT_NEAR(forward->position, 0.5f, 0.02f);
    // The two stretches touch or overlap, so no sliver of unburned cord is left to draw between
    // them.
    EXPECT_GE(forward->stretch->end, backward->stretch->start);
    // Unburned: 0 to 0.45 and 0.55 to 1, nothing between.
    fuse.Draw();
    EXPECT_EQ(fuse.GetDrawnCount(), 2u);
}

TEST_F(FuseTest, FlameLimits) {
    Fuse& fuse = MakeFuze();
    const D3DXVECTOR3 p(0, 0, 0);
    for (int i = 0; i < Fuse::kMaxFlames; ++i) {
        // The flames sit at 0, 0.05 and so on up to 0.75, which leaves 0.9 unlit: the next one is
        // refused for the number of flames, not for its place.
        ASSERT_NE(fuse.AddFlame(0.05f * i, 0.3f, p), nullptr) << i;
    }
    const uint32_t effects = lab.Effects().GetCount();
    EXPECT_EQ(fuse.AddFlame(0.9f, 0.3f, p), nullptr);  // the 17th
    EXPECT_EQ(lab.Effects().GetCount(), effects);

    Fuse& other = MakeFuze();
    // Fills the slots with single points that have no flame, so here the slots run out while the
    // flame count is still 0.
    for (int i = 0; i < Fuse::kStretchSlots; ++i) {
        ASSERT_NE(other.AddStretch(0.01f * i, 0.01f * i, nullptr), nullptr);
    }
    EXPECT_EQ(other.AddStretch(0.5f, 0.5f, nullptr), nullptr);
    const uint32_t before = lab.Effects().GetCount();
    // A flame needs a slot of its own. Without one the call must leave neither an effect nor a
    // list entry behind.
    EXPECT_EQ(other.AddFlame(0.5f, 0.3f, p), nullptr);
    EXPECT_EQ(lab.Effects().GetCount(), before);
    EXPECT_EQ(other.GetFlameCount(), 0u);
}

TEST_F(FuseTest, MergePass) {
    FuseFlame growing;
    // The a values go into the first slot and the b values into the second. Joined slots leave
    // their union in the first: 0.2 to 0.5 and 0.4 to 0.8 become 0.2 to 0.8.
    const struct {
        const char* what;
        float a0, a1, b0, b1;
        bool bGrowing;
        int used;      // slots used afterwards
        float s0, s1;  // the first slot afterwards
    } kCases[] = {
        {"overlapping burned slots join", 0.2f, 0.5f, 0.4f, 0.8f, false, 1, 0.2f, 0.8f},
        {"touching slots join", 0.0f, 0.5f, 0.5f, 1.0f, false, 1, 0.0f, 1.0f},
        {"a single point takes a slot ending on it", 0.4f, 0.4f, 0.2f, 0.4f, false, 1, 0.2f, 0.4f},
        {"a contained slot loses no cord", 0.1f, 0.9f, 0.3f, 0.4f, false, 1, 0.1f, 0.9f},
        {"a growing slot is not merged", 0.2f, 0.5f, 0.4f, 0.8f, true, 2, 0.2f, 0.5f},
        {"slots apart stay apart", 0.1f, 0.2f, 0.5f, 0.6f, false, 2, 0.1f, 0.2f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // A new fuze for each case starts with empty slots, so slot 0 is known to hold the a
        // values.
        Fuse& fuse = MakeFuze();
        fuse.AddStretch(c.a0, c.a1, nullptr);
        fuse.AddStretch(c.b0, c.b1, c.bGrowing ? &growing : nullptr);
        fuse.MergeStretches();
        EXPECT_EQ(UsedSlots(fuse), c.used);
        EXPECT_FLOAT_EQ(fuse.GetStretch(0)->start, c.s0);
        EXPECT_FLOAT_EQ(fuse.GetStretch(0)->end, c.s1);
    }
}

// Exact ends can be asked for because the same literals were stored; 0.01 beyond either end finds
// nothing.
TEST_F(FuseTest, FindStretchAtIncludesBothEnds) {
    Fuse& fuse = MakeFuze();
    FuseStretch* s = fuse.AddStretch(0.2f, 0.4f, nullptr);
    EXPECT_EQ(fuse.FindStretchAt(0.2f), s);
    EXPECT_EQ(fuse.FindStretchAt(0.4f), s);
    EXPECT_EQ(fuse.FindStretchAt(0.41f), nullptr);
    EXPECT_EQ(fuse.FindStretchAt(0.19f), nullptr);
}

TEST_F(FuseTest, DrawsTheUnburnedPieces) {
    lab.UseCamera();
    // Two points in one place, and below a lone point, give a path without length, which has no
    // piece to draw.
    Fuse& same = MakeFuze({{1, 1, 0}, {1, 1, 0}});
    same.Draw();
    EXPECT_EQ(same.GetDrawnCount(), 0u);
    Fuse& single = MakeFuze({{1, 1, 0}});
    single.Draw();
    EXPECT_EQ(single.GetDrawnCount(), 0u);

    Fuse& fuse = MakeFuze();
    lab.gpu.Journal().Clear();
    fuse.Draw();
    EXPECT_EQ(fuse.GetDrawnCount(), 1u);
    const size_t onePiece = lab.gpu.Journal().Count("DrawPrimitive");
    EXPECT_GE(onePiece, 2u);  // the "fuze" look has two passes

    // Burning the middle leaves 0 to 0.4 and 0.6 to 1: two pieces with two passes each, so at
    // least four draw calls.
    fuse.AddStretch(0.4f, 0.6f, nullptr);
    lab.gpu.Journal().Clear();
    fuse.Draw();
    EXPECT_EQ(fuse.GetDrawnCount(), 2u);
    EXPECT_GE(lab.gpu.Journal().Count("DrawPrimitive"), 4u);
}

TEST_F(FuseTest, BoundsAgainstTheTableArea) {
    // The path starts at its largest x, so that the first sample is exactly on it.
    const struct {
        float startX;
        int32_t inside;
    } kCases[] = {{2.94f, 1}, {2.95f, 0}};
    for (const auto& c : kCases) {
        // FuzesInsideArea judges a whole element list, so each case has a lab with just its own
        // fuze.
        Lab local;
        ObjectTreeNode* f = local.AddFuze({{c.startX, 0, 0}, {1, 0.5f, 0}, {0, 0, 0}});
        D3DXVECTOR3 lo;
        D3DXVECTOR3 hi;
        CZORLevel::FuzeBounds(f->fuse, &lo, &hi);
        EXPECT_EQ(hi.x, c.startX);
        // The bounds come from samples along the path, and the far end is met just roughly, hence
        // the tolerance here but not at the start.
        EXPECT_NEAR(lo.x, 0.0f, 0.06f);
        EXPECT_EQ(lo.z, 0.0f);
        EXPECT_EQ(CZORLevel::FuzesInsideArea(local.Elements()->GetChildren()), c.inside)
            << c.startX;
    }
    // Outside in y, both ways.
    MakeFuze({{0, -2.3f, 0}, {0, 0, 0}});
    EXPECT_EQ(CZORLevel::FuzesInsideArea(lab.Elements()->GetChildren()), 0);
}

// A straight path of n points along x, total long, whose last segment is last long.
void StraightPath(SplinePath* path, uint32_t n, float total, float last) {
    const D3DXVECTOR3 zero(0, 0, 0);
    // Needs n of at least 3. For 16 points, 9.99 in total and 0.1 last, 9.89 is shared by 14
    // segments of about 0.706.
    const float step = (total - last) / static_cast<float>(n - 2);
    for (uint32_t i = 0; i + 1 < n; ++i) {
        path->AddPoint(D3DXVECTOR3(-step * static_cast<float>(n - 2 - i), 0, 0), zero, zero, 0);
    }
    // The last segment starts at x 0, so its length is exactly last, with no rounding to blur a
    // test at the limit.
    path->AddPoint(D3DXVECTOR3(last, 0, 0), zero, zero, 0);
}

// Each refused row differs from the first in one value, so it shows one limit: 16 points still
// pass, the length must stay below 10 and the last segment must reach 0.1.
TEST(FuzeLaying, Rule) {
    const struct {
        const char* what;
        uint32_t points;
        float total;
        float last;
        bool valid;
    } kCases[] = {
        {"9.99 long, 16 points, last segment 0.1", 16, 9.99f, 0.1f, true},
        {"17 points", 17, 9.99f, 0.1f, false},
        {"10.0 long", 16, 10.0f, 0.1f, false},
        {"last segment 0.09", 16, 9.99f, 0.09f, false},
        {"three points, last segment 0.1", 3, 0.5f, 0.1f, true},
    };
    for (const auto& c : kCases) {
        SplinePath path;
        StraightPath(&path, c.points, c.total, c.last);
        EXPECT_EQ(IsFuzeLayingValid(&path), c.valid) << c.what;
    }
    // A lone point has no last segment to measure and is accepted.
    SplinePath one;
    one.AddPoint(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), 0);
    EXPECT_TRUE(IsFuzeLayingValid(&one));
}

TEST_F(FuseTest, RefreshFuzePaths) {
    Fuse& fuse = MakeFuze({{0, 0, 0}, {1, 0, 0}, {3, 1, 0}});
    const PtrList* machine = lab.Elements()->GetChildren();
    lab.Level().RefreshFuzePaths(machine);
    SplinePath& path = fuse.GetPath();
    ASSERT_EQ(path.GetPointCount(), 3u);
    // The refresh uses 0.3 of the way between the neighbours, not the half used when the fuse is
    // made: 0.3 * (3 - 0) = 0.9 in x and 0.3 * (1 - 0) = 0.3 in y.
    EXPECT_FLOAT_EQ(path.GetPoint(1)->tangentIn.x, 0.9f);
    EXPECT_FLOAT_EQ(path.GetPoint(1)->tangentOut.y, 0.3f);
    EXPECT_EQ(path.GetPoint(0)->tangentOut.x, 0.0f);

    // A moved child moves its point.
    ObjectTreeNode* child = fuze->GetChild(1);
    child->posRel = D3DXVECTOR3(1, 2, 0);
    // posRel is relative to the parent; the transforms must be updated before the refresh, which
    // would otherwise read the old place.
    lab.Live().UpdateTransforms(nullptr);
    lab.Level().RefreshFuzePaths(machine);
    EXPECT_EQ(path.GetPoint(1)->position.y, 2.0f);

    // The fuze being laid ends at the cursor.
    lab.game->m_pFuzeDrawn = fuze;
    lab.game->m_pCursor->pos = D3DXVECTOR3(4, 4, 0);
    lab.Level().RefreshFuzePaths(machine);
    ASSERT_EQ(path.GetPointCount(), 4u);
    EXPECT_EQ(path.GetPoint(3)->position.x, 4.0f);
    // With the cursor as fourth point, the third is no longer an end and gets a tangent.
    EXPECT_FLOAT_EQ(path.GetPoint(2)->tangentIn.x, 0.3f * (4.0f - 1.0f));
    lab.game->m_pFuzeDrawn = nullptr;
}

}  // namespace
