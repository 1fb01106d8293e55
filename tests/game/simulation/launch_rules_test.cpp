// Launches on catalogue labs driven by the game's tick (rules, two physics half-steps, post-step
// rules): the cannon, the rocket, the crossbow, the catapult, the spring and the balloon.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/particles.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/physics_object.h"
#include "game/scene/tag_category.h"
#include "tests/game/simulation/machine_lab.h"

namespace {

using lab_kit::MachineLab;

// A machine lab in the laboratory, run by the game's tick. Elements stand clear of the parts
// desk, a static box of 0.5 around the origin.
struct LaunchLab : MachineLab {
    LaunchLab() { lab.game->m_bStartScreen = 0; }
    // The run on with the clock at 0, as the game flow starts it.
    void Run() {
        Start();
        lab.clock = 0.0;
    }
    void Light(ObjectTreeNode* element) { lab.Level().Ignite(element); }
};

float Distance2D(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Lit, the cannon's ball glides 0.8 out of its barrel, then flies on along it at its VELOCITY,
// synced and zone-tested.
TEST(Launch, CannonBallGlidesOutOfTheBarrelThenFliesAlongIt) {
    LaunchLab m;
    ObjectTreeNode* cannon = m.Place("tmo_heat_cannon", {2, 0, 0});
    ObjectTreeNode* ball = cannon->GetChild(1);
    const float speed = ball->velocity;
    ASSERT_GT(speed, 0.0f);
    // On the flight path, 0.8 past the muzzle.
    ObjectTreeNode* zone = m.Place("tmo_zone", {4.0f, 0.1f, 0});
    m.Run();
    const D3DXVECTOR3 start = ball->pos;
    m.Light(cannon);
    int tick = 0;
    for (; tick < 400 && ball->valF != 2.0f; ++tick) {
        m.lab.Tick();
    }
    ASSERT_EQ(ball->valF, 2.0f);
    EXPECT_EQ(cannon->valF, 3.0f);
    EXPECT_EQ(cannon->goalReached, 1);
    EXPECT_EQ(m.Sound("SOUND_FX_CANNON")->plays.size(), 1u);
    // The barrel points along x: the glide ends 0.8 further along it.
    EXPECT_NEAR(ball->storedPos.x - start.x, 0.8f, 1e-4f);
    EXPECT_NEAR(ball->storedPos.y, start.y, 1e-4f);
    D3DXVECTOR3 v;
    ball->body->GetLinearVel(&v);
    // Gravity has added 0.098 downward over the two half-steps since the release.
    EXPECT_NEAR(v.x, speed, 0.01f * speed);
    EXPECT_NEAR(v.y + 0.0981f, 0.0f, 0.01f * speed);
    EXPECT_EQ(ball->velocity, 0.0f);
    for (int i = 0; i < 60 && zone->goalReached == 0; ++i) {
        m.lab.Tick();
        D3DXVECTOR3 p;
        ball->body->GetPosition(&p);
        EXPECT_EQ(ball->pos.x, p.x);
        EXPECT_EQ(ball->pos.y, p.y);
    }
    EXPECT_EQ(zone->goalReached, 1);
}

// The rocket's fuse burns 3 s; it then flies under thrust for 3 s, synced to its body and away
// from its launch point, and bursts.
TEST(Launch, RocketBurns3SecondsFlies3SecondsAndBursts) {
    LaunchLab m;
    ObjectTreeNode* rocket = m.Place("tmo_heat_rocket", {3, -1.0f, 0});
    ObjectTreeNode* body = rocket->GetChild(0);
    m.Run();
    const D3DXVECTOR3 launchPoint = body->pos;
    m.Light(rocket);
    double launched = -1.0;
    double burst = -1.0;
    bool checkedFlight = false;
    for (int i = 0; i < 800 && burst < 0.0; ++i) {
        m.lab.Tick();
        if (launched < 0.0 && rocket->valF == 2.0f) {
            launched = m.lab.clock;
        }
        if (launched >= 0.0 && !checkedFlight && m.lab.clock - launched >= 1.0 - 1e-9) {
            checkedFlight = true;
            ASSERT_NE(body->body, nullptr);
            D3DXVECTOR3 p;
            body->body->GetPosition(&p);
            EXPECT_EQ(body->pos.x, p.x);
            EXPECT_EQ(body->pos.y, p.y);
            EXPECT_GT(Distance2D(body->pos, launchPoint), 0.5f);
        }
        if (rocket->valF == 3.0f) {
            burst = m.lab.clock;
        }
    }
    EXPECT_NEAR(launched, 3.0, 0.02);
    EXPECT_TRUE(checkedFlight);
    EXPECT_NEAR(burst - launched, 3.0, 0.02);
    EXPECT_EQ(body->body, nullptr);
    EXPECT_EQ(body->visible, 0);
    EXPECT_EQ(rocket->goalReached, 1);
    EXPECT_EQ(m.Sound("SOUND_FX_ROCKET_FIRE")->plays.size(), 1u);
    EXPECT_EQ(m.Sound("SOUND_FX_ROCKET_EXPLODE")->plays.size(), 1u);
}

// Triggered, the crossbow pointing along x shoots its arrow at 20 units per second.
TEST(Launch, CrossbowAlongXShootsAt20) {
    LaunchLab m;
    ObjectTreeNode* crossbow = m.Place("tmo_rope_crossbow", {3, 0, 0});
    m.Run();
    crossbow->valN = 1;
    m.Pass();
    EXPECT_EQ(crossbow->valN, 2);
    D3DXVECTOR3 v;
    crossbow->GetChild(0)->body->GetLinearVel(&v);
    EXPECT_FLOAT_EQ(v.x, 20.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_EQ(m.Sound("SOUND_FX_CROSSBOW")->plays.size(), 1u);
}

// Released, the catapult's arm turns within its stops and throws the ball lying on its "Ammo"
// at least 0.5 up; never released, the ball stays.
TEST(Launch, CatapultThrowsTheBallOnItsAmmo) {
    for (bool release : {true, false}) {
        SCOPED_TRACE(release);
        LaunchLab m;
        ObjectTreeNode* catapult = m.Place("tmo_catapult", {3, 0, 0});
        const D3DXVECTOR3 ammo = catapult->FindTag("Ammo")->worldPosition;
        ObjectTreeNode* ball = m.Place("tmo_ball_tennis", ammo + D3DXVECTOR3(0, 0.045f, 0));
        m.Run();
        const float startY = ball->pos.y;
        if (release) {
            catapult->valF = 1.0f;
        }
        float highest = startY;
        float lowestArm = 0.0f;
        float highestArm = 0.0f;
        for (int i = 0; i < 100; ++i) {
            m.lab.Tick();
            highest = std::max(highest, ball->pos.y);
            lowestArm = std::min(lowestArm, catapult->GetChild(0)->rot.z);
            highestArm = std::max(highestArm, catapult->GetChild(0)->rot.z);
        }
        if (release) {
            EXPECT_EQ(catapult->valF, 2.0f);
            EXPECT_GT(highest - startY, 0.5f);
            EXPECT_GE(lowestArm, -0.7853982f - 0.05f);  // the stop gives a little
            EXPECT_LT(lowestArm, -0.5f);
            EXPECT_LE(highestArm, 0.02f);
        } else {
            EXPECT_LT(highest - startY, 0.01f);
        }
    }
}

// A bounced spring swings for pi / 30 s: settled after 11 passes, with sin (30 t) / 2 between.
TEST(Launch, SpringBounceLastsPiOver30) {
    LaunchLab m;
    ObjectTreeNode* spring = m.Place("tmo_spring", {3, 0, 0});
    m.Run();
    spring->valF = 1.0f;
    spring->eventTime = m.lab.clock;
    for (int pass = 1; pass <= 10; ++pass) {
        m.StepAndPass();
        ASSERT_EQ(spring->valF, 1.0f) << pass;
        EXPECT_NEAR(spring->GetO(0)->frameBlend, std::sin(0.3 * pass) * 0.5, 1e-4) << pass;
    }
    m.StepAndPass();
    EXPECT_EQ(spring->valF, 2.0f);
    EXPECT_EQ(spring->GetO(0)->frameBlend, 0.0f);
}

// A balloon rises on its own; a pending puncture bursts it in the next pass.
TEST(Launch, BalloonRisesAndBurstsOnAPuncture) {
    LaunchLab m;
    ObjectTreeNode* balloon = m.Place("tmo_balloon", {3, 0, 0});
    m.Run();
    const float startY = balloon->pos.y;
    m.lab.Tick(50);
    EXPECT_GT(balloon->pos.y, startY + 0.05f);
    balloon->valN = 1;
    m.Pass();
    EXPECT_EQ(balloon->valN, 2);
    EXPECT_EQ(balloon->body, nullptr);
    EXPECT_EQ(balloon->visible, 0);
    EXPECT_EQ(m.Sound("SOUND_FX_BALLOON")->plays.size(), 1u);
    m.lab.Tick(5);
}

}  // namespace
