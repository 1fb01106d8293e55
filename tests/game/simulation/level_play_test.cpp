/*
 * Checks how a level is prepared for playing and how the player's clicks find cables and fuses.
 * The fixture gives each test a new Lab with a battery, whose power tag can carry a cable, and a
 * ball. The unlocked flag on an element or connection marks what belongs to the player, and
 * PrepareForPlay and FixLockedElements treat the two kinds differently. The picking tests work on
 * straight lines whose distance from the asked point can be read off their coordinates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scene/object3d.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/fuse.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

ObjectSpec Body() {
    return ObjectSpec().Box({0, 0, 0}, {0.1f, 0.1f, 0.1f});
}

class PlayTest : public ::testing::Test {
protected:
    PlayTest() {
        battery = lab.AddTemplate(TemplateSpec("tmo_battery")
                                      .Category("power", 3)
                                      .Object(Body().Tag("Power01", {0.1f, 0, 0})));
        ball = lab.AddTemplate(TemplateSpec("tmo_ball_tennis").Category("balls", 1).Object(Body()));
    }
    CZORLevel& Level() { return lab.Level(); }
    ConnectionManager& Manager() { return *lab.game->m_pConnections; }
    // A connection drawn as the straight line between the two points.
    Connection* Line(D3DXVECTOR3 from, D3DXVECTOR3 to) {
        // The battery is there because a connection starts from a tag; the other end stays open.
        ObjectTreeNode* a = lab.Place(battery, from);
        Connection* c = Manager().Create(Lab::TagOf(a, "Power"), nullptr, nullptr);
        EXPECT_NE(c, nullptr);
        // The points Create may have laid are dropped, so the distance tests depend on the given
        // line alone.
        c->points.Empty();
        c->points.Append(from);
        c->points.Append(to);
        return c;
    }
    std::vector<std::string> BarNames() {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < Level().m_pBar->GetChildCount(); ++i) {
            names.emplace_back(Level().m_pBar->GetChild(static_cast<int32_t>(i))->GetName());
        }
        return names;
    }

    // Declared first, so it is ready before the constructor body adds templates to it.
    Lab lab;
    ObjectTreeNode* battery = nullptr;
    ObjectTreeNode* ball = nullptr;
};

// The setup fills the places Clear has to empty: a cable between two elements, a bar entry and a
// held part.
TEST_F(PlayTest, ClearEmptiesMachineBarAndHeldParts) {
    lab.Cable(lab.Place(battery, {0, 0, 0}), lab.Place(battery, {1, 0, 0}));
    lab.AddToBar(ball, 2);
    EXPECT_TRUE(lab.Live().Reparent(lab.game->m_pSelection, lab.Place(ball, {2, 0, 0})));
    Level().Clear();
    EXPECT_EQ(lab.Elements()->GetChildCount(), 0u);
    EXPECT_EQ(Level().m_pBar->GetChildCount(), 0u);
    EXPECT_EQ(lab.game->m_pSelection->GetChildCount(), 0u);
    EXPECT_EQ(Manager().GetCount(), 0u);
    EXPECT_EQ(Level().m_nLinkCount, 0);
}

TEST_F(PlayTest, PrepareForPlayKeepsAnAllLockedExperiment) {
    lab.Cable(lab.Place(battery, {0, 0, 0}), lab.Place(battery, {1, 0, 0}));
    lab.Place(ball, {2, 0, 0});
    // Counted after the cable is made, so whatever Cable adds to the machine is part of the number
    // to be kept.
    const uint32_t elements = lab.Elements()->GetChildCount();
    EXPECT_EQ(Level().PrepareForPlay(), 0);
    EXPECT_EQ(lab.Elements()->GetChildCount(), elements);
    EXPECT_EQ(Manager().GetCount(), 1u);
    EXPECT_TRUE(BarNames().empty());
    EXPECT_EQ(lab.host.selectionClears, 1);
}

TEST_F(PlayTest, PrepareForPlayHandsUnlockedPartsAndCablesBack) {
    Connection* cable = lab.Cable(lab.Place(battery, {0, 0, 0}), lab.Place(battery, {1, 0, 0}));
    cable->unlocked = 1;
    ObjectTreeNode* free = lab.Place(ball, {2, 0, 0});
    free->unlocked = 1;
    // One ball and one cable make 2. The cable comes back to the bar as a single plug entry with
    // count 1, not as one entry for each end.
    EXPECT_EQ(Level().PrepareForPlay(), 2);
    EXPECT_EQ(Manager().GetCount(), 0u);
    EXPECT_EQ(lab.Elements()->FindChild("tmo_ball_tennis", 0), nullptr);
    EXPECT_EQ(BarNames(), (std::vector<std::string>{"tmo_ball_tennis", "tmo_power_plug_dummy"}));
    EXPECT_EQ(Level().m_pBar->GetChild(1)->count, 1);
}

TEST_F(PlayTest, FixLockedElementsLocksAllButThePlayersConnections) {
    ObjectTreeNode* a = lab.Place(battery, {0, 0, 0});
    ObjectTreeNode* b = lab.Place(battery, {1, 0, 0});
    ObjectTreeNode* c = lab.Place(battery, {0, 1, 0});
    ObjectTreeNode* d = lab.Place(battery, {1, 1, 0});
    ObjectTreeNode* free = lab.Place(ball, {2, 0, 0});
    free->unlocked = 1;
    lab.Cable(a, b);
    // The cable is the player's, but the batteries at its ends are not. So c and d become fixed
    // while their tags stay unlocked and the cable can still be changed.
    lab.Cable(c, d)->unlocked = 1;
    Level().FixLockedElements();
    for (ObjectTreeNode* locked : {a, b}) {
        EXPECT_EQ(Lab::TagOf(locked, "Power")->lock, 1u);
        EXPECT_EQ(locked->fixed, 1);
    }
    for (ObjectTreeNode* player : {c, d}) {
        EXPECT_EQ(Lab::TagOf(player, "Power")->lock, 0u);
        EXPECT_EQ(player->fixed, 1);
    }
    EXPECT_EQ(free->fixed, 0);
}

TEST_F(PlayTest, PickConnectionComparesTheSquaredDistance) {
    struct Case {
        const char* what;
        std::vector<float> offsets;  // each cable's distance from the point, in y
        int picked;                  // index of the cable picked, -1 none
    };
    // The first two rows enclose the limit: the squared distance 0.0049 is accepted and 0.005041
    // is not. The last row shows that a later cable must be strictly nearer to replace an earlier
    // one.
    const Case cases[] = {
        {"0.071 away is too far (0.005041 squared)", {0.071f}, -1},
        {"0.07 away is picked (0.0049 squared)", {0.07f}, 0},
        {"the nearer of two wins", {0.002f, 0.001f}, 1},
        {"the first of two equally near wins", {0.001f, 0.001f}, 0},
    };
    for (const Case& c : cases) {
        std::vector<Connection*> cables;
        for (float dy : c.offsets) {
            // The line runs along x across the origin at height dy, so its distance from the
            // picked point is exactly dy.
            cables.push_back(Line({-1, dy, 0}, {1, dy, 0}));
        }
        Connection* got = Level().PickConnection({0, 0, 0});
        EXPECT_EQ(got, c.picked < 0 ? nullptr : cables[c.picked]) << c.what;
        for (Connection* cable : cables) {
            // Without this the cables of one row would still be candidates in the next.
            Manager().Remove(cable);
        }
    }
}

TEST_F(PlayTest, PickConnectionSkipsCutCables) {
    Connection* cut = Line({-1, 0, 0}, {1, 0, 0});
    // The line passes through the picked point, so distance cannot be the reason for finding
    // nothing.
    cut->draw = 0;
    EXPECT_EQ(Level().PickConnection({0, 0, 0}), nullptr);
}

TEST_F(PlayTest, FindFuzeNearIgnoresFixedFuzes) {
    ObjectTreeNode* fixed = lab.AddFuze({{0, 0, 0}, {1, 0, 0}});
    fixed->fixed = 1;
    // The fixed fuse lies exactly on the asked point and this one 0.01 beside it, so the nearer
    // fuse has to be passed over.
    ObjectTreeNode* free = lab.AddFuze({{0, 0.01f, 0}, {1, 0.01f, 0}});
    EXPECT_EQ(Level().FindFuzeNear(lab.Elements(), {0.5f, 0, 0}), free);
    free->fixed = 1;
    EXPECT_EQ(Level().FindFuzeNear(lab.Elements(), {0.5f, 0, 0}), nullptr);
    free->fixed = 0;
    // The fuse is movable again, and now it is the distance of 0.19 that rules it out.
    EXPECT_EQ(Level().FindFuzeNear(lab.Elements(), {0.5f, 0.2f, 0}), nullptr);
}

TEST_F(PlayTest, CollectFuzesInRectTakesOnlyFuzesStrictlyInside) {
    ObjectTreeNode* onEdge = lab.AddFuze({{0, 1, 0}, {1, 1, 0}});
    // Starts outside the rectangle at x = 3 and ends inside at x = 1.5, so a fuse need not lie
    // wholly inside to be taken. The one above runs along the edge y = 1, which does not count as
    // inside.
    ObjectTreeNode* through = lab.AddFuze({{3, 0.5f, 0}, {1.5f, 0.5f, 0}});
    ObjectTreeNode* fixed = lab.AddFuze({{0.5f, 0.5f, 0}, {1, 0.5f, 0}});
    fixed->fixed = 1;
    EXPECT_EQ(Level().CollectFuzesInRect(lab.game->m_pSelection, {0, 0, 0}, {2, 1, 0}), 1);
    EXPECT_EQ(lab.game->m_pSelection->GetChildCount(), 1u);
    EXPECT_EQ(lab.game->m_pSelection->GetChild(0), through);
    EXPECT_EQ(onEdge->GetParent(), lab.Elements());
}

TEST_F(PlayTest, ArrangingTheBarFreesWhatReplacedEntriesHeld) {
    ObjectTreeNode* candle =
        lab.AddTemplate(TemplateSpec("tmo_candle")
                            .Category("heat", 2)
                            .Object(Body().Tag("Heat01", {0, 0.2f, 0}, {0, 1, 0}))
                            .Object(ObjectSpec().Billboard(0.05f, 0.05f).Shader("element_glow")));
    lab.AddToBar(candle, 2);
    Level().ArrangeBar();
    const uint32_t effects = lab.Effects().GetCount();
    // Without any effect the comparison at the end would hold trivially. Arranging twice more
    // would raise the number if replaced entries left their effects behind.
    EXPECT_GT(effects, 0u);
    Level().ArrangeBar();
    Level().ArrangeBar();
    EXPECT_EQ(lab.Effects().GetCount(), effects);
}

}  // namespace
