/*
 * Exercises a path of points joined by curved segments: adding and removing points, deriving
 * tangents, measuring length, evaluating positions and sampling into a point list. Tests mostly
 * fill a path through AddPoints, which also computes the tangents that the curve checks depend on.
 * GetLength measures the segments and leaves the path no longer dirty. Evaluate and
 * TessellateRange take fractions of the whole length, while EvaluateSegment takes a parameter
 * within one segment and so serves as the reference for the range tests.
 */
#include "engine/render/spline_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/point_list.h"

namespace {
const D3DXVECTOR3 kZero(0, 0, 0);

// Appends the points with values 0, 1, 2 and so on, so a test can tell later which point it is
// looking at. The zero tangents are placeholders that ComputeTangents replaces once the neighbours
// are known. A failed ASSERT_GE leaves only this helper, not the calling test, and then the
// tangents are not computed.
void AddPoints(SplinePath* path, std::initializer_list<D3DXVECTOR3> points) {
    uint32_t value = 0;
    for (const D3DXVECTOR3& p : points) {
        ASSERT_GE(path->AddPoint(p, kZero, kZero, value++), 0);
    }
    path->ComputeTangents();
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
}  // namespace

TEST(SplinePath, NewPathIsEmptyDirtyWithRoomForFour) {
    SplinePath path;
    EXPECT_EQ(path.GetPointCount(), 0u);
    EXPECT_EQ(path.GetCapacity(), 4u);
    EXPECT_TRUE(path.IsDirty());
    EXPECT_EQ(path.GetPoint(0), nullptr);
}

TEST(SplinePath, TwoPointsTenApart) {
    SplinePath path;
    AddPoints(&path, {{0, 0, 0}, {10, 0, 0}});
    // With one neighbour, the tangent is half the step to it: (10 - 0) / 2 = 5.
    EXPECT_EQ(path.GetPoint(0)->tangentOut, D3DXVECTOR3(5, 0, 0));
    EXPECT_EQ(path.GetPoint(1)->tangentIn, D3DXVECTOR3(5, 0, 0));
    EXPECT_EQ(path.GetPoint(1)->value, 1u);
    // This call must come before the next two checks: measuring clears the dirty state and fills
    // in the segment lengths. The last point starts no segment, so its length is 0.
    EXPECT_NEAR(path.GetLength(), 10.0f, 1e-4f);
    EXPECT_FALSE(path.IsDirty());
    EXPECT_EQ(path.GetPoint(1)->segmentLength, 0.0f);

    D3DXVECTOR3 p;
    // Evaluate returns the pointer it was given, which allows a call to be used inside an
    // expression.
    EXPECT_EQ(path.Evaluate(&p, 0.5f), &p);
    ExpectNear(p, D3DXVECTOR3(5, 0, 0), 1e-4f, "midpoint");
    path.Evaluate(&p, 0.0f);
    EXPECT_EQ(p, D3DXVECTOR3(0, 0, 0));
    path.Evaluate(&p, 1.0f);
    ExpectNear(p, D3DXVECTOR3(10, 0, 0), 1e-5f, "end");
    // Fractions outside 0..1 are clamped to the ends.
    path.Evaluate(&p, 7.0f);
    ExpectNear(p, D3DXVECTOR3(10, 0, 0), 1e-5f, "past the end");
    path.Evaluate(&p, -3.0f);
    EXPECT_EQ(p, D3DXVECTOR3(0, 0, 0));
}

TEST(SplinePath, ThreePointsCentralDifferenceAndTessellation) {
    SplinePath path;
    AddPoints(&path, {{0, 0, 0}, {1, 2, 0}, {4, 0, 0}});
    // An inner tangent is half the step between the two neighbours: (4 - 0) / 2 = 2 in x and (0 -
    // 0) / 2 = 0 in y. The ends use half of their single step, so the last one is ((4 - 1) / 2, (0
    // - 2) / 2) = (1.5, -1).
    EXPECT_EQ(path.GetPoint(1)->tangentIn, D3DXVECTOR3(2, 0, 0));
    EXPECT_EQ(path.GetPoint(0)->tangentOut, D3DXVECTOR3(0.5f, 1, 0));
    EXPECT_EQ(path.GetPoint(2)->tangentIn, D3DXVECTOR3(1.5f, -1, 0));

    PointList list;
    path.Tessellate(&list, 4);
    // Two segments of 4 samples plus the final point make 2 * 4 + 1 = 9, which puts the middle
    // point at index 4.
    ASSERT_EQ(list.GetCount(), 9u);
    EXPECT_EQ(list.GetPoint(0), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(list.GetPoint(4), D3DXVECTOR3(1, 2, 0));
    EXPECT_EQ(list.GetPoint(8), D3DXVECTOR3(4, 0, 0));
    EXPECT_EQ(list.IsClosed(), 0u);

    // A closed list stays closed: the path never touches the flag.
    list.SetClosed(1);
    path.Tessellate(&list, 2);
    // The list is refilled, not appended to: 2 * 2 + 1 = 5 points remain from the earlier 9.
    EXPECT_EQ(list.GetCount(), 5u);
    EXPECT_EQ(list.IsClosed(), 1u);
}

TEST(SplinePath, RangeOverTheWholePath) {
    SplinePath path;
    AddPoints(&path, {{0, 0, 0}, {10, 0, 0}});
    PointList list;
    path.TessellateRange(&list, 4, 0.0f, 1.0f);
    ASSERT_EQ(list.GetCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        D3DXVECTOR3 p;
        // Four samples in a segment lie 0.25 apart in u, and the full range adds the end at u = 1.
        path.EvaluateSegment(&p, 0, static_cast<float>(i) * 0.25f);
        ExpectNear(list.GetPoint(i), p, 1e-5f, "sample");
    }
}

TEST(SplinePath, RangeInsideOneSegmentAndAcrossSegments) {
    SplinePath path;
    AddPoints(&path, {{0, 0, 0}, {10, 0, 0}});
    PointList list;
    // 0.3 .. 0.6 of one segment: u grows with the distance, so the ends lie at u 0.3 and 0.6
    // with the sample at u 0.5 between them.
    path.TessellateRange(&list, 4, 0.3f, 0.6f);
    ASSERT_EQ(list.GetCount(), 3u);
    D3DXVECTOR3 p;
    ExpectNear(list.GetPoint(0), *path.EvaluateSegment(&p, 0, 0.3f), 1e-4f, "start");
    ExpectNear(list.GetPoint(1), *path.EvaluateSegment(&p, 0, 0.5f), 1e-5f, "sample");
    ExpectNear(list.GetPoint(2), *path.EvaluateSegment(&p, 0, 0.6f), 1e-4f, "end");

    SplinePath three;
    AddPoints(&three, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    // The segments are equally long, so 0.25 of the whole is halfway along the first and 0.75
    // halfway along the second.
    three.TessellateRange(&list, 4, 0.25f, 0.75f);
    // u 0.5 on the first segment, its samples 0.75 past it, the second segment's samples 0 and
    // 0.25 before its end at u 0.5.
    ASSERT_EQ(list.GetCount(), 5u);
    ExpectNear(list.GetPoint(0), *three.EvaluateSegment(&p, 0, 0.5f), 1e-3f, "start");
    ExpectNear(list.GetPoint(1), *three.EvaluateSegment(&p, 0, 0.75f), 1e-5f, "first");
    ExpectNear(list.GetPoint(2), D3DXVECTOR3(5, 0, 0), 1e-5f, "middle point");
    ExpectNear(list.GetPoint(3), *three.EvaluateSegment(&p, 1, 0.25f), 1e-5f, "second");
    ExpectNear(list.GetPoint(4), *three.EvaluateSegment(&p, 1, 0.5f), 1e-3f, "end");
    // Reversed fractions give the same stretch.
    PointList reversed;
    three.TessellateRange(&reversed, 4, 0.75f, 0.25f);
    ASSERT_EQ(reversed.GetCount(), list.GetCount());
}

TEST(SplinePath, GrowthAndRemoval) {
    SplinePath path;
    for (uint32_t i = 0; i < 4; ++i) {
        // AddPoint returns the index of the new point.
        EXPECT_EQ(path.AddPoint(D3DXVECTOR3(static_cast<float>(i), 0, 0), kZero, kZero, i),
                  static_cast<int32_t>(i));
    }
    EXPECT_EQ(path.GetCapacity(), 4u);
    // The fifth point exceeds the initial room for four, and the capacity doubles to 8.
    EXPECT_EQ(path.AddPoint(D3DXVECTOR3(4, 0, 0), kZero, kZero, 4), 4);
    EXPECT_EQ(path.GetCapacity(), 8u);
    // A length of -1 marks a segment that has not been measured yet.
    EXPECT_EQ(path.GetPoint(4)->segmentLength, -1.0f);

    SplinePath three;
    AddPoints(&three, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    // Measured first so that the path is not dirty; otherwise the check after the ignored removal
    // could not show that it left the state alone.
    three.GetLength();
    three.RemovePoint(3);  // not below the count: nothing
    EXPECT_EQ(three.GetPointCount(), 3u);
    EXPECT_FALSE(three.IsDirty());
    three.RemovePoint(0);
    ASSERT_EQ(three.GetPointCount(), 2u);
    EXPECT_EQ(three.GetPoint(0)->position, D3DXVECTOR3(2, 0, 0));
    EXPECT_EQ(three.GetPoint(1)->position, D3DXVECTOR3(3, 0, 0));
    // The value moves down together with its point: the former third point keeps its 2 at index 1.
    EXPECT_EQ(three.GetPoint(1)->value, 2u);
    EXPECT_TRUE(three.IsDirty());

    three.SetPosition(5, D3DXVECTOR3(9, 9, 9));  // ignored
    three.Clear();
    EXPECT_EQ(three.GetPointCount(), 0u);
    EXPECT_EQ(three.GetCapacity(), 4u);
}

TEST(SplinePath, ZeroLengthSegmentAndShortPaths) {
    SplinePath path;
    AddPoints(&path, {{1, 1, 0}, {1, 1, 0}, {4, 1, 0}});
    D3DXVECTOR3 p;
    path.Evaluate(&p, 0.0f);
    EXPECT_EQ(p, D3DXVECTOR3(1, 1, 0));
    path.Evaluate(&p, 0.5f);
    // The first two points coincide, so a division by an empty segment's length could give NaN
    // here. The exact position is not pinned down.
    EXPECT_FALSE(std::isnan(p.x));
    path.Evaluate(&p, 1.0f);
    ExpectNear(p, D3DXVECTOR3(4, 1, 0), 1e-5f, "end after an empty segment");

    // Two equal points: a path of length 0, met at its start.
    SplinePath still;
    AddPoints(&still, {{2, 3, 4}, {2, 3, 4}});
    EXPECT_EQ(still.GetLength(), 0.0f);
    still.Evaluate(&p, 0.7f);
    EXPECT_EQ(p, D3DXVECTOR3(2, 3, 4));

    PointList list;
    SplinePath empty;
    // p still holds (2, 3, 4), so the zero vector shows that an empty path writes its result
    // instead of leaving the output untouched.
    empty.Evaluate(&p, 0.5f);
    EXPECT_EQ(p, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(empty.GetLength(), 0.0f);
    empty.Tessellate(&list, 4);
    EXPECT_EQ(list.GetCount(), 0u);
    empty.TessellateRange(&list, 4, 0.0f, 1.0f);
    EXPECT_EQ(list.GetCount(), 0u);

    SplinePath single;
    AddPoints(&single, {{7, 8, 9}});
    single.Tessellate(&list, 4);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetPoint(0), D3DXVECTOR3(7, 8, 9));
    // One point has no segment to cut, so a partial range still gives just that point.
    single.TessellateRange(&list, 32, 0.2f, 0.4f);
    ASSERT_EQ(list.GetCount(), 1u);
    single.Evaluate(&p, 0.5f);
    EXPECT_EQ(p, D3DXVECTOR3(7, 8, 9));

    // No samples a segment would divide by zero: the corners are still given.
    SplinePath two;
    AddPoints(&two, {{0, 0, 0}, {1, 0, 0}});
    two.Tessellate(&list, 0);
    EXPECT_EQ(list.GetCount(), 2u);
}

TEST(SplinePath, ArcLengthFollowsTheMeasuredSegments) {
    // A short first segment and a long second one: 0.5 of the length lies on the second.
    SplinePath path;
    AddPoints(&path, {{0, 0, 0}, {1, 0, 0}, {9, 0, 0}});
    const float total = path.GetLength();
    // The straight distances are 1 and 8. The tolerance allows the measured curve to differ a
    // little from their sum.
    EXPECT_NEAR(total, 9.0f, 0.1f);
    EXPECT_NEAR(total, path.GetPoint(0)->segmentLength + path.GetPoint(1)->segmentLength, 1e-5f);
    D3DXVECTOR3 p;
    path.Evaluate(&p, 0.5f);
    // Half of about 9 is about 4.5, well beyond the point at x = 1. Sharing the fraction equally
    // between the two segments would land on that point, which the strict comparison rejects.
    EXPECT_GT(p.x, 1.0f);
}
