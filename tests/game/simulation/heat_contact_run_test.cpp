// Heat and contacts in running machines: the experiment started as the game flow starts it and
// driven by the game's tick (the rules, two physics half-steps with the contact handler, the
// post-step rules).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/scene/object_tree.h"
#include "game/scene/physics_object.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/element_body.h"
#include "game/simulation/fuse.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::CatalogueOptions;
using lab_kit::Lab;

D3DXVECTOR3 HeatAt(const ObjectTreeNode* node) {
    return node->GetTagOfType(kTagTypeHeat, 0)->worldPosition;
}

// A catalogue lab in the laboratory; the start rebuilds the machine, so that elements are found
// again by their place in it.
class RunTest : public ::testing::Test {
protected:
    RunTest() { lab.game->m_bStartScreen = 0; }
    // The run starts with the clock at 0, as the game flow starts it.
    void Start() {
        lab.InitPlaced();
        lab.Level().ToggleSimulation();
        ASSERT_EQ(lab.Level().m_bRunning, 1);
        lab.clock = 0.0;
    }
    ObjectTreeNode* Element(int i) const { return lab.Elements()->GetChild(i); }
    uint32_t Bodies() const { return lab.game->m_pPhysics->GetObjects().GetCount(); }

    Lab lab{CatalogueOptions()};
};

// A candle at one end of a 0.6 fuze whose other end lies at a dynamite's heat tag: the candle
// first offers its flame once the clock passes 0.25 s, the flame runs the fuze at 0.3 per second,
// and its last hot points light the dynamite. Without the candle nothing is lit.
TEST_F(RunTest, CandleLightsAFuzeThatLightsADynamite) {
    for (bool withCandle : {true, false}) {
        Lab fresh{CatalogueOptions()};
        fresh.game->m_bStartScreen = 0;
        ObjectTreeNode* candle = fresh.PlaceTemplate("tmo_candle", {2, 0, 0});
        const D3DXVECTOR3 start = HeatAt(candle) + D3DXVECTOR3(0.05f, 0, 0);
        const D3DXVECTOR3 end = start + D3DXVECTOR3(0.6f, 0, 0);
        ObjectTreeNode* dynamite = fresh.PlaceTemplate("tmo_heat_dynamite", {0, 0, 0});
        fresh.MoveSoThat(dynamite, HeatAt(dynamite), end);
        // The dynamite stands on a board, so that its heat tag stays at the fuze's end.
        ObjectTreeNode* board = fresh.PlaceTemplate("tmo_board", {0, 0, 0});
        fresh.MoveSoThat(board, board->pos, dynamite->pos - D3DXVECTOR3(0, 0.15f, 0));
        // Laid point by point every 0.1, as a player lays a fuze.
        std::vector<D3DXVECTOR3> points;
        for (int p = 0; p <= 6; ++p) {
            points.push_back(start + D3DXVECTOR3(0.1f * static_cast<float>(p), 0, 0));
        }
        fresh.AddFuze(points);
        if (!withCandle) {
            fresh.Elements()->RemoveChild(candle, true);
        }
        fresh.InitPlaced();
        fresh.Level().ToggleSimulation();
        ASSERT_EQ(fresh.Level().m_bRunning, 1);
        fresh.clock = 0.0;
        const int dynamiteAt = withCandle ? 1 : 0;
        ASSERT_STREQ(fresh.Elements()->GetChild(dynamiteAt)->GetName(), "tmo_heat_dynamite");
        double lit = -1.0;
        for (int i = 0; i < 500 && lit < 0.0; ++i) {
            fresh.Tick();
            if (fresh.Elements()->GetChild(dynamiteAt)->valF == 1.0f) {
                lit = fresh.clock;
            }
        }
        if (withCandle) {
            EXPECT_GE(lit, 2.0);
            EXPECT_LE(lit, 2.4);
        } else {
            EXPECT_EQ(lit, -1.0);
        }
    }
}

// A ball falling on a spring is thrown back with twenty times its offset from the spring's
// centre as velocity; the spring shows it bounced. Within 10 % after the tick: gravity, the
// spring's push and a second contact in the same tick change it a little.
TEST_F(RunTest, SpringThrowsABallBackByItsOffset) {
    // Away from the parts desk at the origin.
    lab.PlaceTemplate("tmo_spring", {3, 0, 0});
    lab.PlaceTemplate("tmo_ball_tennis", {3.04f, 0.4f, 0});
    Start();
    ObjectTreeNode* spring = Element(0);
    PhysicsObject* ballBody = BodyOf(Element(1));
    PhysicsObject* springBody = BodyOf(spring);
    ASSERT_NE(ballBody, nullptr);
    ASSERT_NE(springBody, nullptr);
    D3DXVECTOR3 offset(0, 0, 0);
    bool bounced = false;
    for (int i = 0; i < 100 && !bounced; ++i) {
        D3DXVECTOR3 pa;
        D3DXVECTOR3 pb;
        ballBody->GetPosition(&pa);
        springBody->GetPosition(&pb);
        offset = pa - pb;
        const uint32_t bodies = Bodies();
        lab.Tick();
        EXPECT_EQ(Bodies(), bodies);
        bounced = spring->valF == 1.0f;
    }
    ASSERT_TRUE(bounced);
    D3DXVECTOR3 v;
    ballBody->GetLinearVel(&v);
    ASSERT_GT(offset.y, 0.0f);
    EXPECT_NEAR(v.x, 20.0f * offset.x, 0.1f * 20.0f * std::fabs(offset.x));
    EXPECT_NEAR(v.y, 20.0f * offset.y, 0.1f * 20.0f * offset.y);
    EXPECT_GT(spring->eventTime, 0.0);
}

// An arrow shot through a whole balloon passes through it and keeps flying; the balloon bursts
// in the next pass, and no physics step adds or removes a body.
TEST_F(RunTest, ArrowShotThroughABalloonKeepsFlying) {
    lab.PlaceTemplate("tmo_rope_crossbow", {3, 0, 0});
    // Clear of the crossbow, with the arrow's tip 0.3 before the balloon's centre.
    const D3DXVECTOR3 lift(0, 1, 0);
    ObjectTreeNode* placed = lab.Elements()->GetChild(0)->FindChild("tmo_rope_crossbow_arrow", 0);
    lab.PlaceTemplate("tmo_balloon",
                      placed->FindTag("Cut")->worldPosition + lift + D3DXVECTOR3(0.3f, 0, 0));
    Start();
    ObjectTreeNode* arrow = Element(0)->FindChild("tmo_rope_crossbow_arrow", 0);
    ObjectTreeNode* balloon = Element(1);
    PhysicsObject* body = BodyOf(arrow);
    ASSERT_NE(body, nullptr);
    SetBodyStatic(arrow, 0);
    body->Pin(0);
    D3DXVECTOR3 at;
    body->GetPosition(&at);
    body->SetPosition(at + lift);
    body->SetLinearVel(D3DXVECTOR3(10.0f, 0, 0));
    int cutAt = -1;
    int burstAt = -1;
    for (int i = 0; i < 20; ++i) {
        // The arrow's snap points follow its body, as the element animation makes them.
        body->GetPosition(&at);
        arrow->pos = at;
        lab.Live().UpdateTransforms(nullptr);
        const uint32_t bodies = Bodies();
        const int32_t before = balloon->valN;
        lab.Tick();
        // Only the burst in the rule pass takes a body out.
        EXPECT_EQ(Bodies(), bodies - (before != 2 && balloon->valN == 2 ? 1 : 0)) << i;
        if (cutAt < 0 && balloon->valN == 1) {
            cutAt = i;
        }
        if (burstAt < 0 && balloon->valN == 2) {
            burstAt = i;
        }
    }
    ASSERT_GE(cutAt, 0);
    EXPECT_EQ(burstAt, cutAt + 1);
    D3DXVECTOR3 v;
    body->GetLinearVel(&v);
    EXPECT_NEAR(v.x, 10.0f, 0.5f);
}

}  // namespace
