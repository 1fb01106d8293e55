// Explosions on catalogue labs: the exploding element, the chains it sets off, walls, candles,
// balloons and bodies around it, and the plastic-explosive charges.
#include <gtest/gtest.h>

#include <cmath>

#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/physics_object.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "tests/game/simulation/machine_lab.h"

namespace {

using lab_kit::MachineLab;

// Passes (each after a fixed step) until the element has exploded; the clock then, -1 when it
// did not within the budget.
double PassUntilExploded(MachineLab& m, const ObjectTreeNode* element, int budget) {
    for (int i = 0; i < budget; ++i) {
        m.StepAndPass();
        if (element->valN == 2) {
            return m.lab.clock;
        }
    }
    return -1.0;
}

// One dynamite exploding among its neighbours: what lies within 1.0 of it is hit, the rest not.
TEST(Explosion, HitsWhatLiesWithinReachOnceAndSetsOffAChain) {
    MachineLab m;
    ObjectTreeNode* dynamite = m.Place("tmo_heat_dynamite", {0, 0, 0});
    // 0.6 away and never lit: armed to go off 0.3 s later.
    ObjectTreeNode* near = m.Place("tmo_heat_dynamite", {0.6f, 0, 0});
    // Lit 2 s before the blast: keeps its own timing.
    ObjectTreeNode* lit = m.Place("tmo_heat_dynamite", {-0.6f, 0, 0});
    // Bricks at y -0.85 and -0.75: both go, and the wall is reported.
    ObjectTreeNode* wall = m.Place("tmo_wall", {0, -0.9f, 0});
    // Bricks at y 0.95 and 1.05: the second stays.
    ObjectTreeNode* halfWall = m.Place("tmo_wall", {0, 0.9f, 0});
    ObjectTreeNode* candle = m.Place("tmo_candle", {0.5f, 0.4f, 0});
    ObjectTreeNode* balloon = m.Place("tmo_balloon", {-0.5f, 0.5f, 0});
    ObjectTreeNode* ball = m.Place("tmo_ball_tennis", {1.0f, 0, 0});
    m.Start();
    m.lab.clock = 10.0;
    lit->valF = 1.0f;
    lit->valN = 1;
    lit->eventTime = 8.0;
    ASSERT_NE(candle->valF, 0.0f);  // the catalogue's candle burns

    ASSERT_TRUE(m.lab.Level().Explode(dynamite));
    EXPECT_EQ(dynamite->valN, 2);
    EXPECT_EQ(dynamite->valF, 2.0f);
    EXPECT_EQ(dynamite->body, nullptr);
    EXPECT_EQ(dynamite->GetO(0)->active, 0);
    EXPECT_EQ(dynamite->goalReached, 1);
    EXPECT_EQ(m.Sound("SOUND_FX_EXPLOSION")->plays.size(), 1u);
    EXPECT_EQ(wall->GetChild(0)->valN, 1);
    EXPECT_EQ(wall->GetChild(1)->valN, 1);
    EXPECT_EQ(wall->GetChild(1)->body, nullptr);
    EXPECT_EQ(wall->GetChild(1)->visible, 0);
    EXPECT_NE(wall->GetChild(1)->brickEffect, nullptr);
    EXPECT_EQ(wall->goalReached, 1);
    EXPECT_EQ(halfWall->GetChild(0)->valN, 1);
    EXPECT_EQ(halfWall->GetChild(1)->valN, 0);
    EXPECT_NE(halfWall->GetChild(1)->body, nullptr);
    EXPECT_EQ(halfWall->goalReached, 0);
    EXPECT_EQ(candle->valF, 0.0f);
    EXPECT_EQ(balloon->valN, 2);
    EXPECT_EQ(near->valN, 1);
    EXPECT_EQ(lit->eventTime, 8.0);

    // The second call finds it exploded and changes nothing.
    const uint32_t effects = m.lab.Effects().GetCount();
    EXPECT_FALSE(m.lab.Level().Explode(dynamite));
    EXPECT_EQ(m.Sound("SOUND_FX_EXPLOSION")->plays.size(), 1u);
    EXPECT_EQ(m.lab.Effects().GetCount(), effects);
    EXPECT_NEAR(near->eventTime, 10.0 - 3.0 + 0.3, 1e-6);

    // The ball 1.0 away is pushed away from the blast in the next physics step.
    PhysicsObject* body = ball->body;
    ASSERT_NE(body, nullptr);
    m.lab.game->m_pPhysics->Step(0.005);
    D3DXVECTOR3 v;
    body->GetLinearVel(&v);
    EXPECT_GT(v.x, 0.0f);

    // The chain: the near dynamite 0.3 s after the blast, the lit one 3 s after its lighting.
    const double nearAt = PassUntilExploded(m, near, 100);
    EXPECT_NEAR(nearAt - 10.0, 0.3, 0.01 + 1e-9);
    const double litAt = PassUntilExploded(m, lit, 200);
    EXPECT_NEAR(litAt - 8.0, 3.0, 0.01 + 1e-9);
}

// A charge wired to a battery explodes in the first pass the power reaches it, loses its cable
// and plug, and the battery's tag keeps its link; the run goes on without touching what went.
// A second charge armed by its timer goes off 3 s later.
TEST(Explosion, ChargesGoOffByPowerAndByTheirTimer) {
    MachineLab m;
    m.lab.game->m_bStartScreen = 0;
    ObjectTreeNode* battery = m.Place("tmo_power_battery", {0, 0, 0});
    ObjectTreeNode* charge = m.Place("tmo_power_c4", {1.5f, 0, 0});
    ObjectTreeNode* timed = m.Place("tmo_power_c4", {-2.5f, 0, 0});
    Connection* cable = m.lab.Cable(battery, charge);
    ASSERT_NE(cable, nullptr);
    Tag* batteryTag = battery->GetTagOfType(kTagTypePower, 0);
    Tag* chargeTag = charge->GetTagOfType(kTagTypePower, 0);
    ASSERT_EQ(batteryTag->partner, chargeTag);
    ObjectTreeNode* plug = chargeTag->second.As<ObjectTreeNode>(TagAttachmentKind::kPlugNode);
    ASSERT_NE(plug, nullptr);
    const uint32_t elements = m.lab.Elements()->GetChildCount();
    m.Start();
    m.Pass();
    EXPECT_EQ(charge->valN, 2);
    EXPECT_EQ(m.lab.game->m_pConnections->GetCount(), 0u);
    EXPECT_EQ(m.lab.Elements()->GetChildCount(), elements - 1);
    EXPECT_TRUE(chargeTag->first.IsEmpty());
    EXPECT_TRUE(chargeTag->second.IsEmpty());
    EXPECT_TRUE(batteryTag->first.IsEmpty());
    EXPECT_EQ(batteryTag->partner, chargeTag);
    EXPECT_EQ(chargeTag->partner, batteryTag);
    // The run goes on: rules, connections and physics never reach the freed cable and plug.
    m.lab.Tick(20);

    m.lab.clock = 5.0;
    timed->valN = 1;
    timed->eventTime = 5.0;
    const double at = PassUntilExploded(m, timed, 400);
    EXPECT_NEAR(at - 5.0, 3.0, 0.01 + 1e-9);
}

}  // namespace
