// The scissors on catalogue labs: when they close, and what their edge cuts (fuzes, cables,
// ropes) and leaves (belts).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/scene/object3d.h"
#include "game/scene/physics_object.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/fuse.h"
#include "tests/game/simulation/machine_lab.h"

namespace {

using lab_kit::MachineLab;

constexpr double kDegree = 3.14159265358979 / 180.0;

// Turns the body to the angle about z.
void TurnBody(PhysicsObject* body, double angle) {
    ASSERT_NE(body, nullptr);
    const dReal q[4] = {std::cos(angle / 2), 0, 0, std::sin(angle / 2)};
    dBodySetQuaternion(body->GetOwnBody(), q);
}

// The polyline replaced by the points.
void Shape(Connection* c, const std::vector<D3DXVECTOR3>& points) {
    c->points.Empty();
    for (const D3DXVECTOR3& p : points) {
        c->points.Append(p);
    }
}

int Gaps(Fuse* fuse) {
    int n = 0;
    for (int32_t i = 0; i < Fuse::kStretchSlots; ++i) {
        n += fuse->GetStretch(i)->used != 0 ? 1 : 0;
    }
    return n;
}

// Blades 29.9 degrees apart leave the scissors open; at 30.1 they cut in the same step.
TEST(Scissors, CutOnceTheBladesAreMoreThan30DegreesApart) {
    MachineLab m;
    ObjectTreeNode* open = m.Place("tmo_rope_scissors", {-1, 0, 0});
    ObjectTreeNode* closing = m.Place("tmo_rope_scissors", {1, 0, 0});
    m.Start();
    TurnBody(open->GetChild(0)->body, -29.9 * kDegree);
    TurnBody(closing->GetChild(0)->body, -30.1 * kDegree);
    m.lab.Level().PostStepRules();
    EXPECT_EQ(open->valN, 0);
    EXPECT_EQ(closing->valN, 2);
    EXPECT_NEAR(closing->GetChild(0)->rot.z, -30.1 * kDegree, 1e-5);
    EXPECT_EQ(closing->goalReached, 1);
    EXPECT_EQ(m.Sound("SOUND_FX_SCISSORS")->plays.size(), 1u);
    // They cut once per run.
    m.lab.Level().PostStepRules();
    EXPECT_EQ(m.Sound("SOUND_FX_SCISSORS")->plays.size(), 1u);
}

// One cut gives a fuze crossed twice one gap, and none where a fuze has burnt already.
TEST(Scissors, AFuzeGetsOneGapAndNoneWhereItHasBurnt) {
    MachineLab m;
    const D3DXVECTOR3 a(0.05f, 0.1f, 0);
    const D3DXVECTOR3 b(0.3f, 0.1f, 0);
    ObjectTreeNode* twice = m.lab.AddFuze({{0.08f, 0.4f, 0},
                                           {0.08f, 0.1f, 0},
                                           {0.08f, -0.2f, 0},
                                           {0.27f, -0.2f, 0},
                                           {0.27f, 0.1f, 0},
                                           {0.27f, 0.4f, 0}});
    ObjectTreeNode* burnt = m.lab.AddFuze({{0.2f, 0.4f, 0}, {0.2f, 0.1f, 0}, {0.2f, -0.2f, 0}});
    ObjectTreeNode* away = m.lab.AddFuze({{1.0f, 0.4f, 0}, {1.0f, -0.2f, 0}});
    twice->goal = 1;
    burnt->goal = 1;
    m.lab.Level().RefreshFuzePaths(m.lab.Elements()->GetChildren());
    // The crossing lies half way along the burnt fuze.
    burnt->fuse->AddStretch(0.4f, 0.6f, nullptr);
    EXPECT_TRUE(m.lab.Level().CutFuzes(a, b));
    EXPECT_EQ(Gaps(twice->fuse), 1);
    EXPECT_EQ(twice->goalReached, 1);
    EXPECT_EQ(Gaps(burnt->fuse), 1);
    EXPECT_EQ(burnt->goalReached, 0);
    EXPECT_EQ(Gaps(away->fuse), 0);
    EXPECT_FALSE(m.lab.Level().CutFuzes(D3DXVECTOR3(3, 3, 0), D3DXVECTOR3(3.2f, 3, 0)));
}

// A belt crossed by the edge stays; a cable crossed by it stops carrying power in the same pass;
// and a cable is cut by every one of 20 edges across it at 90 and at 5 degrees.
TEST(Scissors, CablesAreCutAtOnceAndBeltsNever) {
    MachineLab m;
    ObjectTreeNode* battery = m.Place("tmo_power_battery", {-1, 0, 0});
    ObjectTreeNode* motor = m.Place("tmo_power_motor", {1, 0, 0});
    ObjectTreeNode* spare = m.Place("tmo_power_motor", {1, -1, 0});
    ObjectTreeNode* wheelA = m.Wheel(0.1f, {-1, 1, 0});
    ObjectTreeNode* wheelB = m.Wheel(0.1f, {1, 1, 0});
    Tag* beltTag = m.Belt(wheelA, wheelB);
    Connection* belt = m.lab.Level().ConnectTags(beltTag, beltTag->partner, nullptr);
    ASSERT_NE(belt, nullptr);
    Shape(belt, {{-1, 1.1f, 0}, {1, 1.1f, 0}, {1, 0.9f, 0}, {-1, 0.9f, 0}});
    belt->points.SetClosed(1);
    Connection* cable = m.lab.Cable(battery, motor);
    Shape(cable, {{-1, 0, 0}, {0, -0.2f, 0}, {1, 0, 0}});
    m.Start();
    m.Pass();
    ASSERT_GT(MachineLab::Power(motor), 0.0f);

    EXPECT_FALSE(m.lab.Level().CutConnections({0, 0.8f, 0}, {0, 1.2f, 0}));
    EXPECT_TRUE(m.lab.game->m_pConnections->Contains(belt));
    EXPECT_EQ(belt->draw, 1);

    EXPECT_TRUE(m.lab.Level().CutConnections({0, -0.3f, 0}, {0, 0.1f, 0}));
    EXPECT_FALSE(m.lab.game->m_pConnections->Contains(cable));
    EXPECT_EQ(MachineLab::Power(motor), 0.0f);
    EXPECT_EQ(battery->GetTagOfType(kTagTypePower, 0)->cut, 1u);
    EXPECT_EQ(motor->GetTagOfType(kTagTypePower, 0)->cut, 1u);
    EXPECT_EQ(motor->GetTagOfType(kTagTypePower, 0)->partner, nullptr);

    // A cable along y = -1 with a point every 0.1; the edges 0.25 long, centred on it.
    std::vector<D3DXVECTOR3> line;
    for (int i = 0; i <= 20; ++i) {
        line.push_back({-1.0f + 0.1f * static_cast<float>(i), -1.0f, 0});
    }
    for (double degrees : {90.0, 5.0}) {
        for (int k = 0; k < 20; ++k) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees, edge " << k);
            Connection* c = m.lab.Cable(battery, spare);
            ASSERT_NE(c, nullptr);
            Shape(c, line);
            const float x = -0.9f + 0.0937f * static_cast<float>(k);
            const D3DXVECTOR3 half(0.125f * static_cast<float>(std::cos(degrees * kDegree)),
                                   0.125f * static_cast<float>(std::sin(degrees * kDegree)), 0);
            const D3DXVECTOR3 centre(x, -1.0f, 0);
            EXPECT_TRUE(m.lab.Level().CutConnections(centre - half, centre + half));
            EXPECT_FALSE(m.lab.game->m_pConnections->Contains(c));
        }
    }
}

// A rope crossed by the edge goes with its chain, and the cage that hung on it falls.
TEST(Scissors, ARopeCutDropsTheCageOnIt) {
    MachineLab m;
    m.lab.game->m_bStartScreen = 0;
    ObjectTreeNode* hook = m.Place("tmo_rope_hook", {2, 1.5f, 0});
    ObjectTreeNode* cage = m.Place("tmo_rope_cage", {2, 0.8f, 0});
    Tag* from = hook->FindTag("Rope01");
    Tag* to = cage->FindTag("Rope01");
    m.lab.Link(from, to);
    Connection* rope = m.lab.Level().ConnectTags(from, to, nullptr);
    ASSERT_NE(rope, nullptr);
    m.Start();
    m.lab.Tick(100);
    const float hanging = cage->pos.y;
    m.lab.Tick(50);
    ASSERT_NEAR(cage->pos.y, hanging, 0.05f);
    ASSERT_GE(rope->points.GetCount(), 2u);
    const D3DXVECTOR3 middle = rope->points.GetPoint(rope->points.GetCount() / 2);
    EXPECT_TRUE(m.lab.Level().CutConnections(middle - D3DXVECTOR3(0.2f, 0.01f, 0),
                                             middle + D3DXVECTOR3(0.2f, 0.01f, 0)));
    EXPECT_FALSE(m.lab.game->m_pConnections->Contains(rope));
    EXPECT_TRUE(from->first.IsEmpty());
    EXPECT_TRUE(to->first.IsEmpty());
    m.lab.Tick(50);
    EXPECT_LT(cage->pos.y, hanging - 0.5f);
}

}  // namespace
