/*
 * Checks how a point list grows and empties, and how it measures from a point to the line it
 * describes. The distance is squared, taken in x and y, and is the largest float when the list has
 * no side to measure to.
 */
#include "engine/render/point_list.h"

#include <gtest/gtest.h>

#include <limits>

TEST(PointList, GrowsByItsStepAndKeepsStorageWhenEmptied) {
    PointList list;
    EXPECT_EQ(list.GetGrowStep(), 8u);
    EXPECT_EQ(list.GetCapacity(), 0u);
    EXPECT_EQ(list.Append(D3DXVECTOR3(1, 2, 3)), 0);
    // Growth makes room for the needed count plus the step: 1 + 8 = 9. The appends below pass 9
    // and so force another growth.
    EXPECT_EQ(list.GetCapacity(), 9u);
    for (int i = 1; i < 12; ++i) {
        EXPECT_EQ(list.Append(D3DXVECTOR3(static_cast<float>(i), 0, 0)), i);
    }
    const uint32_t capacity = list.GetCapacity();
    list.Empty();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetCapacity(), capacity);
    EXPECT_EQ(list.Append(D3DXVECTOR3(5, 5, 5)), 0);
    EXPECT_EQ(list.GetPoint(0), D3DXVECTOR3(5, 5, 5));
}

TEST(PointList, DistanceCases) {
    const float kMax = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        std::initializer_list<D3DXVECTOR3> points;
        uint32_t closed;
        float x, y;
        float expected;
    };
    const Case cases[] = {
        {"beside an open segment, z ignored", {{0, 0, 0}, {2, 0, 5}}, 0, 1, 1, 1.0f},
        {"past the end, measured to the end", {{0, 0, 0}, {2, 0, 5}}, 0, 3, 0, 1.0f},
        {"before the start", {{0, 0, 0}, {2, 0, 0}}, 0, -2, 0, 4.0f},
        {"on the segment", {{0, 0, 0}, {2, 2, 0}}, 0, 1, 1, 0.0f},
        {"empty open list", {}, 0, 1, 1, kMax},
        {"empty closed list", {}, 1, 1, 1, kMax},
        {"one open point", {{0, 0, 0}}, 0, 1, 1, kMax},
        {"one closed point", {{0, 0, 0}}, 1, 1, 1, 2.0f},
        {"open triangle misses the closing side", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, 0, 1, 2, 4.0f},
        {"closed triangle has the closing side", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, 1, 1, 2, 0.5f},
        {"repeated point", {{1, 1, 0}, {1, 1, 0}}, 0, 1, 3, 4.0f},
    };
    for (const Case& c : cases) {
        PointList list;
        for (const D3DXVECTOR3& p : c.points) {
            list.Append(p);
        }
        list.SetClosed(c.closed);
        // The margin scales with the expected value, so a point on the line must give exactly 0.
        EXPECT_NEAR(list.DistanceToPoint(c.x, c.y), c.expected, c.expected * 1e-6f) << c.name;
    }
}
