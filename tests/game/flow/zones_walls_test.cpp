// Goal zones resized and walls lengthened by dragging their handles, on the started game with
// the synthetic mouse (tests/game/flow/picking_lab.h).

#include <gtest/gtest.h>

#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "tests/game/flow/picking_lab.h"

namespace {

class ZonesAndWalls : public PickingTest {
protected:
    static float RightEdge(const ObjectTreeNode* zone) {
        return zone->GetO(0)->absolutePosition.x + zone->GetO(0)->scal.x / 2.0f;
    }
    static float LeftEdge(const ObjectTreeNode* zone) {
        return zone->GetO(0)->absolutePosition.x - zone->GetO(0)->scal.x / 2.0f;
    }
    static float BottomEdge(const ObjectTreeNode* zone) {
        return zone->GetO(0)->absolutePosition.y - zone->GetO(0)->scal.y / 2.0f;
    }
    // Ends the holding and removes every placed element.
    void ClearTable() {
        Zor().ClearSelection();
        Level().DropHeld();
        Level().DeleteElements(Level().m_pElements);
        Settle();
    }
};

TEST_F(ZonesAndWalls, ZoneHandlesAndResizing) {
    ASSERT_EQ(StartLab(), S_OK);
    ObjectTreeNode* zone = Place("tmo_zone", 0.0f, 0.0f);
    ASSERT_NE(zone, nullptr);
    ASSERT_EQ(zone->GetO(0)->scal.x, 2.0f);
    ASSERT_EQ(zone->GetO(0)->scal.y, 1.0f);
    struct Row {
        float x, y;
        int32_t handle;
    };
    const Row rows[] = {
        {0.95f, 0.0f, 4},                                            // 0.05 inside the right edge
        {1.0f, 0.0f, 0},                                             // exactly on it
        {-0.95f, 0.45f, 1}, {0.95f, 0.45f, 3},                       // top corners
        {0.95f, -0.45f, 5}, {-0.95f, -0.45f, 7},                     // bottom corners
        {0.0f, 0.45f, 2},   {0.0f, -0.45f, 6},   {-0.95f, 0.0f, 8},  // edges
        {0.0f, 0.0f, 0},                                             // the middle
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + ", " + std::to_string(row.y));
        EXPECT_EQ(Zor().GetZoneHandle(zone, row.x, row.y, 5.0f), row.handle);
    }

    // The left edge dragged 1.8 to the right: 0.5 wide, the right edge where it was.
    Drag(TablePixel(-0.95f, 0.0f), TablePixel(0.85f, 0.0f), 4);
    EXPECT_EQ(zone->GetO(0)->scal.x, 0.5f);
    EXPECT_EQ(zone->GetO(0)->scal.y, 1.0f);
    EXPECT_NEAR(RightEdge(zone), 1.0f, 1e-5f);
    // The top-right corner dragged far past the bottom-left: 0.5 by 0.5 at the bottom-left.
    ClearTable();
    zone = Place("tmo_zone", 0.0f, 0.0f);
    Drag(TablePixel(0.95f, 0.45f), TablePixel(-3.0f, -1.8f), 4);
    EXPECT_EQ(zone->GetO(0)->scal.x, 0.5f);
    EXPECT_EQ(zone->GetO(0)->scal.y, 0.5f);
    EXPECT_NEAR(LeftEdge(zone), -1.0f, 1e-5f);
    EXPECT_NEAR(BottomEdge(zone), -0.5f, 1e-5f);
    // A press in the middle moves the zone instead.
    ClearTable();
    zone = Place("tmo_zone", 0.0f, 0.0f);
    Drag(TablePixel(0.0f, 0.0f), TablePixel(0.5f, 1.0f), 4);
    EXPECT_EQ(zone->GetO(0)->scal.x, 2.0f);
    EXPECT_NEAR(zone->pos.x, 0.5f, 0.03f);
    EXPECT_NEAR(zone->pos.y, 1.0f, 0.03f);
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(ZonesAndWalls, WallsGrowAndShrinkByWholeSegments) {
    ASSERT_EQ(StartLab(), S_OK);
    // The last segment of a five-segment wall dragged 1.0 to the right: ten segments, and no
    // more however far.
    ObjectTreeNode* wall = Place("tmo_wall", 0.0f, 0.0f);
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->GetChildCount(), 5u);
    EXPECT_EQ(CZORGame::GetWallHandle(wall, wall->GetChild(0)), 8);
    EXPECT_EQ(CZORGame::GetWallHandle(wall, wall->GetChild(4)), 4);
    EXPECT_EQ(CZORGame::GetWallHandle(wall, wall->GetChild(2)), 0);
    EXPECT_EQ(CZORGame::GetWallHandle(wall, wall), 0);
    Press(TablePixel(0.4f, 0.0f));
    ASSERT_EQ(Zor().m_nWallHandle, 4);
    MoveTo(TablePixel(1.45f, 0.0f), 5);
    EXPECT_EQ(wall->GetChildCount(), 10u);
    MoveTo(TablePixel(2.5f, 0.0f), 3);
    EXPECT_EQ(wall->GetChildCount(), 10u);
    Release();
    EXPECT_NEAR(wall->GetChild(9)->pos.x, 1.4f, 1e-4f);

    // The first segment dragged 0.45 inwards loses two, and never goes below three.
    ClearTable();
    wall = Place("tmo_wall", 0.0f, 0.0f);
    Press(TablePixel(-0.4f, 0.0f));
    ASSERT_EQ(Zor().m_nWallHandle, 8);
    MoveTo(TablePixel(0.05f, 0.0f), 3);
    EXPECT_EQ(wall->GetChildCount(), 3u);
    MoveTo(TablePixel(1.0f, 0.0f), 3);
    EXPECT_EQ(wall->GetChildCount(), 3u);
    Release();

    // A lengthened wall whose drop is refused is back at five; what shrinking took stays gone.
    ClearTable();
    wall = Place("tmo_wall", 0.0f, 0.0f);
    Place("tmo_box", 1.9f, 0.0f);
    Press(TablePixel(0.4f, 0.0f));
    MoveTo(TablePixel(1.45f, 0.0f), 5);
    ASSERT_EQ(wall->GetChildCount(), 10u);
    Release();
    EXPECT_EQ(wall->GetChildCount(), 5u);
    EXPECT_NEAR(wall->GetChild(4)->pos.x, 0.4f, 1e-4f);
    ClearTable();
    wall = Place("tmo_wall", 0.0f, 0.0f);
    Place("tmo_box", 0.2f, 0.5f);  // overlapping the wall's right end: every drop is refused
    Press(TablePixel(-0.4f, 0.0f));
    MoveTo(TablePixel(0.05f, 0.0f), 3);
    ASSERT_EQ(wall->GetChildCount(), 3u);
    Release();
    EXPECT_EQ(wall->GetChildCount(), 3u);
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

}  // namespace
