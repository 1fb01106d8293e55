/*
 * Drives a rope held at two pinned ends and checks its point arrays, lengths and sampled path.
 * Step moves the simulated points (GetCurrent and GetPrevious), and the drawn points (GetPoints)
 * are those pulled towards the straight line between the pins, the more so the tauter the rope.
 * UpdatePath then builds the curve from the points, and EvalPath reads it. Exact comparisons are
 * used where a call must change nothing or where the same product is formed on both sides, and
 * small tolerances elsewhere.
 */
#include "game/scene/verlet_rope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/render/point_list.h"

namespace {

constexpr float kZ = -0.25f;
constexpr double kStep = 0.01;

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Every array of the rope, byte for byte.
std::vector<uint8_t> Snapshot(const VerletRope& rope) {
    const size_t bytes = rope.GetPointCount() * sizeof(D3DXVECTOR3);
    // Room for three point arrays and the two pins. With 21 points of 12 bytes that is 3 * 252 +
    // 24 = 780 bytes. The lengths are not part of it, so a test that changes only them can expect
    // equal snapshots.
    std::vector<uint8_t> out(3 * bytes + 2 * sizeof(D3DXVECTOR3));
    uint8_t* p = out.data();
    for (const D3DXVECTOR3* array : {rope.GetPoints(), rope.GetCurrent(), rope.GetPrevious()}) {
        std::memcpy(p, array, bytes);
        p += bytes;
    }
    std::memcpy(p, &rope.GetStart(), sizeof(D3DXVECTOR3));
    std::memcpy(p + sizeof(D3DXVECTOR3), &rope.GetEnd(), sizeof(D3DXVECTOR3));
    return out;
}

// A rope of length 3.0 whose ends are `span` apart along (0.6, -0.8) from (1, 2), stepped a while.
void StepRope(VerletRope* rope, float span, int steps) {
    // The length comes first because the start goes about 2.24 from the end, which still lies at
    // the origin. That is more than the 1.0 of a new rope but fits within 3.0.
    rope->SetLength(3.0f);
    rope->FixStart(1.0f, 2.0f, kZ);
    // The direction (0.6, -0.8) has length 1, so span is the true distance between the pins. A
    // span of 3.0 puts the end at (2.8, -0.4).
    rope->FixEnd(1.0f + 0.6f * span, 2.0f - 0.8f * span, kZ);
    for (int i = 0; i < steps; ++i) {
        rope->Step(kStep);
    }
}

}  // namespace

TEST(VerletRope, NewRopeLiesAlongXWithBothEndsAtTheOrigin) {
    const VerletRope rope;
    EXPECT_EQ(rope.GetSegments(), 20u);
    EXPECT_EQ(rope.GetPointCount(), 21u);
    EXPECT_EQ(rope.GetLength(), 1.0f);
    EXPECT_EQ(rope.GetInverseLength(), 1.0f);
    EXPECT_EQ(rope.GetSegmentLength(), 1.0f / 20.0f);
    EXPECT_EQ(rope.GetZ(), kZ);
    EXPECT_EQ(rope.GetGravity(), D3DXVECTOR3(0.0f, -49.05f, 0.0f));
    EXPECT_EQ(rope.GetStart(), D3DXVECTOR3(0.0f, 0.0f, kZ));
    EXPECT_EQ(rope.GetEnd(), D3DXVECTOR3(0.0f, 0.0f, kZ));
    // All three arrays start out equal. In a Verlet scheme the difference between current and
    // previous positions is the velocity, so the rope begins at rest.
    for (const D3DXVECTOR3* array : {rope.GetPoints(), rope.GetCurrent(), rope.GetPrevious()}) {
        EXPECT_EQ(array[0], D3DXVECTOR3(0.0f, 0.0f, kZ));
        // The last point is 20 times a rounded 0.05, so it is only compared closely with 1. The
        // loop below repeats the same product and can compare exactly.
        EXPECT_NEAR(array[20].x, 1.0f, 1e-6f);
        EXPECT_EQ(array[20].y, 0.0f);
        EXPECT_EQ(array[20].z, kZ);
        for (uint32_t i = 0; i < 21; ++i) {
            EXPECT_EQ(array[i].x, static_cast<float>(i) * rope.GetSegmentLength()) << i;
        }
    }
    EXPECT_EQ(rope.GetPath().GetPointCount(), 0u);
}

TEST(VerletRope, TautRopeIsDrawnAsAnEvenlyDividedStraightLine) {
    VerletRope rope;
    StepRope(&rope, 3.0f, 50);
    const D3DXVECTOR3 u(0.6f, -0.8f, 0.0f);
    for (uint32_t i = 0; i < 21; ++i) {
        // The pins are as far apart as the rope is long, so each of the 20 segments covers 3.0 /
        // 20 = 0.15 of the line.
        const D3DXVECTOR3 want = rope.GetStart() + u * (0.15f * static_cast<float>(i));
        EXPECT_LT(Distance(rope.GetPoints()[i], want), 1e-6f) << i;
    }
    for (uint32_t i = 0; i < 20; ++i) {
        EXPECT_NEAR(Distance(rope.GetPoints()[i], rope.GetPoints()[i + 1]), 0.15f, 1e-6f) << i;
    }
}

TEST(VerletRope, HalfTautRopeIsPulledHalfWayToTheLine) {
    VerletRope rope;
    StepRope(&rope, 1.5f, 50);
    const D3DXVECTOR3 u(0.6f, -0.8f, 0.0f);
    float sag = 0.0f;
    for (uint32_t i = 0; i < 21; ++i) {
        const D3DXVECTOR3 simulated = rope.GetCurrent()[i];
        // The pins are 1.5 apart on a rope of 3.0, a ratio of 0.5. That ratio enters twice: it
        // shortens the spacing on the line to 0.075, and in the next line it is the share by which
        // a point moves from its simulated place to the line.
        const D3DXVECTOR3 straight = rope.GetStart() + u * (0.15f * 0.5f * static_cast<float>(i));
        const D3DXVECTOR3 want = simulated + (straight - simulated) * 0.5f;
        EXPECT_LT(Distance(rope.GetPoints()[i], want), 1e-6f) << i;
        sag = std::fmax(sag, Distance(simulated, straight));
    }
    // Without a real sag the simulated and the straight points would coincide, and the blend above
    // would pass with any weight.
    EXPECT_GT(sag, 0.1f) << "the slack rope sags";
    // The simulated ends sit at the pins.
    EXPECT_EQ(rope.GetCurrent()[0], rope.GetStart());
    EXPECT_EQ(rope.GetCurrent()[20], rope.GetEnd());
}

TEST(VerletRope, PinningKeepsAnEndWithinTheLengthOfTheOther) {
    VerletRope rope;
    rope.SetLength(3.0f);
    const D3DXVECTOR3 end(0.0f, 0.0f, kZ);
    // 5.0 away along (0.6, 0.8): held at 3.0 in the same direction.
    rope.PinStart(D3DXVECTOR3(3.0f, 4.0f, kZ));
    EXPECT_LT(Distance(rope.GetStart(), D3DXVECTOR3(1.8f, 2.4f, kZ)), 1e-6f);
    EXPECT_EQ(rope.GetEnd(), end);
    // The mirror: the end is measured from the start.
    rope.PinEnd(D3DXVECTOR3(1.8f, 2.4f - 10.0f, kZ));
    // The start now lies at (1.8, 2.4). The requested end is 10 straight below it and is held at
    // 3.0, so y becomes 2.4 - 3.0 = -0.6.
    EXPECT_LT(Distance(rope.GetEnd(), D3DXVECTOR3(1.8f, -0.6f, kZ)), 1e-5f);
    // Within the length the end goes where it is pinned.
    rope.FixEnd(1.8f, 1.0f, kZ);
    EXPECT_EQ(rope.GetEnd(), D3DXVECTOR3(1.8f, 1.0f, kZ));

    // Pinning to the same position changes nothing.
    rope.Step(kStep);
    const std::vector<uint8_t> before = Snapshot(rope);
    rope.PinStart(rope.GetStart());
    rope.PinEnd(rope.GetEnd());
    EXPECT_EQ(Snapshot(rope), before);
}

TEST(VerletRope, ZeroStepAndUnusableLengthsChangeNothing) {
    VerletRope rope;
    StepRope(&rope, 1.5f, 10);
    const std::vector<uint8_t> before = Snapshot(rope);
    const float segment = rope.GetSegmentLength();
    // A zero, NaN or infinite step must be ignored as a whole, because one bad value would spread
    // through the points.
    rope.Step(0.0);
    rope.Step(std::numeric_limits<double>::quiet_NaN());
    rope.Step(std::numeric_limits<double>::infinity());
    EXPECT_EQ(Snapshot(rope), before);
    for (float length : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()}) {
        rope.SetLength(length);
        // A refused length leaves the previous 3.0 in force. It does not fall back to the 1.0 of a
        // new rope.
        EXPECT_EQ(rope.GetLength(), 3.0f) << length;
        EXPECT_EQ(rope.GetSegmentLength(), segment) << length;
    }
    EXPECT_EQ(Snapshot(rope), before);
    // A usable length changes the lengths only.
    rope.SetLength(2.0f);
    EXPECT_EQ(rope.GetLength(), 2.0f);
    EXPECT_EQ(rope.GetInverseLength(), 0.5f);
    EXPECT_EQ(rope.GetSegmentLength(), 0.1f);
    EXPECT_EQ(Snapshot(rope), before);
}

TEST(VerletRope, PathSamplesEverySegmentAndEvaluatesItsEnds) {
    VerletRope rope;
    StepRope(&rope, 2.0f, 20);
    PointList out;
    rope.UpdatePath(&out);
    EXPECT_EQ(rope.GetPath().GetPointCount(), 21u);
    // The count matches 20 samples for each of the 20 segments plus the closing point: 20 * 20 + 1
    // = 401.
    EXPECT_EQ(out.GetCount(), 401u);
    EXPECT_EQ(rope.GetPath().GetPoint(7)->value, 1u);
    D3DXVECTOR3 p;
    rope.EvalPath(&p, 0.0f);
    EXPECT_LT(Distance(p, rope.GetPoints()[0]), 1e-5f);
    rope.EvalPath(&p, 1.0f);
    EXPECT_LT(Distance(p, rope.GetPoints()[20]), 1e-5f);
}

TEST(VerletRope, RebuildHoldsTheSegmentsAndKeepsAnUnusableLength) {
    const struct {
        float length;
        uint32_t segments;
        uint32_t wantSegments;
        float wantLength;  // after a rope of length 3.0
    } cases[] = {
        {3.0f, 40, 32, 3.0f},  // the straightening works in 33 points
        {3.0f, 0, 1, 3.0f},   {-1.0f, 20, 20, 3.0f},
        {0.0f, 10, 10, 3.0f}, {std::numeric_limits<float>::quiet_NaN(), 20, 20, 3.0f},
        {2.0f, 32, 32, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.segments);
        VerletRope rope;
        StepRope(&rope, 1.5f, 5);
        // Segments are held to 1 through 32, so 40 gives 32 and 0 gives 1. An unusable length
        // keeps the rope's current 3.0, while the segment count of the same call is still applied.
        rope.Rebuild(c.length, c.segments);
        EXPECT_EQ(rope.GetSegments(), c.wantSegments);
        EXPECT_EQ(rope.GetPointCount(), c.wantSegments + 1);
        EXPECT_EQ(rope.GetLength(), c.wantLength);
        const float s = c.wantLength / static_cast<float>(c.wantSegments);
        EXPECT_EQ(rope.GetSegmentLength(), s);
        EXPECT_EQ(rope.GetStart(), D3DXVECTOR3(0.0f, 0.0f, kZ));
        EXPECT_EQ(rope.GetEnd(), D3DXVECTOR3(0.0f, 0.0f, kZ));
        EXPECT_EQ(rope.GetPath().GetPointCount(), 0u);
        const uint32_t last = c.wantSegments;
        // Rebuilding lays the points out along x again and moves both pins to the origin, so
        // nothing of the earlier steps remains.
        EXPECT_EQ(rope.GetCurrent()[last], D3DXVECTOR3(static_cast<float>(last) * s, 0.0f, kZ));
        // Steps stay finite in every size.
        rope.FixEnd(0.5f, -0.5f, kZ);
        // The end is pinned about 0.71 from the start, well within each length used here. Even the
        // rope of a single segment, which has no inner point, must come through the steps.
        for (int i = 0; i < 50; ++i) {
            rope.Step(kStep);
        }
        for (uint32_t i = 0; i <= last; ++i) {
            EXPECT_TRUE(std::isfinite(rope.GetPoints()[i].y)) << i;
        }
    }
}
