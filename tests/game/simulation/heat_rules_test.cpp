// The heat rules and operations on catalogue elements: flame reach, candles and their cones,
// fuzes, the grill, the flask, the tipping candle, hot points, the blowtorch and the balloon
// burst. The rules are called one by one here; heat_run_test.cpp runs them in the rule pass.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "game/scene/effect_list.h"
#include "game/scene/emitter_cone.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/fuse.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::CatalogueOptions;
using lab_kit::Lab;

constexpr float kPi = 3.14159265f;

Tag* HeatTag(const ObjectTreeNode* node) {
    return node->GetTagOfType(kTagTypeHeat, 0);
}

ParticleEmitter* EmitterOf(const Tag* tag) {
    const EffectEntry* entry = tag->first.As<EffectEntry>(TagAttachmentKind::kEffect);
    return entry != nullptr ? entry->Emitter() : nullptr;
}

// A lab of catalogue elements whose goals never complete the experiment.
class HeatTest : public ::testing::Test {
protected:
    ObjectTreeNode* Place(const char* name, D3DXVECTOR3 at) { return lab.PlaceTemplate(name, at); }
    // Places the element so that its heat tag lies at the point.
    ObjectTreeNode* PlaceHeatAt(const char* name, D3DXVECTOR3 heat) {
        ObjectTreeNode* node = Place(name, {0, 0, 0});
        const D3DXVECTOR3 offset = HeatTag(node)->worldPosition;
        node->pos = heat - offset;
        node->StorePosition();
        lab.Live().UpdateTransforms(nullptr);
        return node;
    }
    void Init() {
        lab.InitPlaced();
        level().m_nGoalCount = 99;
    }
    static void Goal(ObjectTreeNode* node) { node->goal = 1; }
    CZORLevel& level() { return lab.Level(); }
    void At(double time) { lab.clock = time; }

    Lab lab{CatalogueOptions()};
};

// The flame's band: [y - 0.07, y + 0.07) high and 0.4 long on the side its direction's x points
// to, half open at the far end (and, pointing left, at the flame).
TEST(FlameReach, HalfOpenBandOnTheFlamesSide) {
    const struct {
        float dirX;
        float dx;
        float dy;
        bool reached;
    } cases[] = {
        {1, 0.39f, 0.069f, true},   // right, near the far end and the upper edge
        {1, 0.4f, 0.0f, false},     // the far end is open
        {1, 0.2f, 0.07f, false},    // the upper edge is open
        {1, 0.2f, -0.07f, true},    // the lower edge is closed
        {1, -0.001f, 0.0f, false},  // just left of a flame pointing right
        {1, 0.0f, 0.0f, true},      // at the flame
        {-1, -0.39f, 0.0f, true},   // left
        {-1, -0.41f, 0.0f, false},  // too far left
        {-1, -0.2f, 0.07f, false},  // too high
        {-1, 0.001f, 0.0f, false},  // just right of a flame pointing left
        {-1, 0.0f, 0.0f, false},    // the flame's own x is outside when pointing left
        {0, -0.4f, 0.0f, true},     // a direction without positive x points left: closed end
    };
    for (const auto& c : cases) {
        Tag flame;
        flame.worldPosition = D3DXVECTOR3(1.0f, 0.5f, 0.0f);
        flame.worldDirection = D3DXVECTOR3(c.dirX, 0.0f, 0.0f);
        Tag target;
        target.worldPosition = D3DXVECTOR3(1.0f + c.dx, 0.5f + c.dy, 0.0f);
        EXPECT_EQ(CZORLevel::IsInFlameReach(flame, target), c.reached)
            << c.dirX << " " << c.dx << " " << c.dy;
    }
}

// A candle lights another only where its cone's intensity exceeds 0.84, and reports it.
TEST_F(HeatTest, CandleLightsACandleAboveIntensityPointEightFour) {
    const struct {
        float intensity;
        bool lit;
    } cases[] = {{0.85f, true}, {0.84f, false}, {0.5f, false}};
    // Each case far from the others' cones.
    float x = 0.0f;
    for (const auto& c : cases) {
        x += 3.0f;
        ObjectTreeNode* source = Place("tmo_candle", {x, 0, 0});
        Init();
        const EmitterCone* cone = HeatTag(source)->second.As<EmitterCone>(TagAttachmentKind::kCone);
        ASSERT_NE(cone, nullptr);
        // Along the axis the intensity falls with the squared distance from the apex.
        const float nearSq = cone->GetNear() * cone->GetNear();
        const float farSq = cone->GetFar() * cone->GetFar();
        float r = std::sqrt(nearSq + (1.0f - c.intensity) * (farSq - nearSq));
        D3DXVECTOR3 axis;
        D3DXVec3Normalize(&axis, &cone->GetDirection());
        float measured = 0.0f;
        D3DXVECTOR3 at;
        for (int nudge = 0; nudge < 100; ++nudge) {
            at = cone->GetApex() + axis * r;
            D3DXVECTOR3 d;
            cone->IntensityAtXY(at.x, at.y, &measured, &d);
            if (c.lit || measured <= c.intensity) {
                break;
            }
            r += 1e-5f;
        }
        ASSERT_NEAR(measured, c.intensity, 1e-3f);
        ObjectTreeNode* target = Place("tmo_candle", {0, 0, 0});
        target->pos = at - HeatTag(target)->worldPosition;
        target->StorePosition();
        lab.Live().UpdateTransforms(nullptr);
        target->valF = 0.0f;
        lab.InitPlaced();
        target->goal = 1;
        lab.clock = 1.5;
        level().RuleCandleHeat(source, nullptr);
        EXPECT_EQ(target->valF, c.lit ? 1.0f : 0.0f) << c.intensity;
        EXPECT_EQ(target->goalReached, c.lit ? 1 : 0) << c.intensity;
        if (c.lit) {
            EXPECT_EQ(target->eventTime, 1.5);
            // Lit by heat: its emitter starts, but its flame object stays as it was.
            ParticleEmitter* emitter = EmitterOf(HeatTag(target));
            ASSERT_NE(emitter, nullptr);
            EXPECT_NE(emitter->IsEmitting(), 0u);
        }
    }
}

// A candle's cone heats boilers and flasks (10 per unit of intensity, at most 10), marks them
// heated, and a flask's gas follows its heat.
TEST_F(HeatTest, CandleHeatsBoilersAndFlasksInItsCone) {
    ObjectTreeNode* candle = Place("tmo_candle", {0, 0, 0});
    const D3DXVECTOR3 flame = HeatTag(candle)->worldPosition;
    ObjectTreeNode* flask = PlaceHeatAt("tmo_flask", flame + D3DXVECTOR3(0, 0.3f, 0));
    ObjectTreeNode* far = PlaceHeatAt("tmo_flask", flame + D3DXVECTOR3(3, 0.3f, 0));
    Init();
    level().RuleCandleHeat(candle, nullptr);
    const float heat = HeatTag(flask)->value;
    EXPECT_GT(heat, 0.0f);
    EXPECT_LE(heat, 10.0f);
    EXPECT_EQ(flask->ruleState, 1);
    EXPECT_EQ(flask->FindTag("Gas")->value, heat);
    EXPECT_EQ(HeatTag(far)->value, 0.0f);
    EXPECT_EQ(far->ruleState, 0);
    // A candle that is out heats nothing.
    HeatTag(flask)->value = 0.0f;
    candle->valF = 0.0f;
    level().RuleCandleHeat(candle, nullptr);
    EXPECT_EQ(HeatTag(flask)->value, 0.0f);
}

// A candle offers its flame to a fuze once the clock has passed 0.25 s after its last offer; a
// place that burns is not lit again; at fraction 0 only the forward flame starts.
TEST_F(HeatTest, CandleLightsAFuzeAtMostEveryQuarterSecond) {
    ObjectTreeNode* candle = Place("tmo_candle", {0, 0, 0});
    const D3DXVECTOR3 flame = HeatTag(candle)->worldPosition;
    ObjectTreeNode* fuze =
        lab.AddFuze({flame + D3DXVECTOR3(0.03f, 0, 0), flame + D3DXVECTOR3(0.3f, 0, 0),
                     flame + D3DXVECTOR3(0.6f, 0, 0)});
    Init();
    At(0.25);
    level().RuleCandleHeat(candle, nullptr);
    EXPECT_EQ(fuze->fuse->GetFlameCount(), 0u);
    EXPECT_EQ(candle->eventTime, 0.0);
    At(0.26);
    level().RuleCandleHeat(candle, nullptr);
    ASSERT_EQ(fuze->fuse->GetFlameCount(), 1u);
    PtrListPos head = fuze->fuse->GetFlames()->GetHeadPosition();
    const FuseFlame* forward = fuze->fuse->GetFlames()->GetNextAs<FuseFlame>(head);
    EXPECT_GT(forward->speed, 0.0f);
    EXPECT_EQ(candle->eventTime, 0.26);
    // Offered again later, the place still burns: nothing new starts.
    At(0.6);
    level().RuleCandleHeat(candle, nullptr);
    EXPECT_EQ(fuze->fuse->GetFlameCount(), 1u);
}

TEST_F(HeatTest, IgniteFuseAtSkipsBurntPlacesAndStartsBothWaysInside) {
    ObjectTreeNode* fuze = lab.AddFuze({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}});
    Fuse* fuse = fuze->fuse;
    EXPECT_TRUE(CZORLevel::IgniteFuseAt(fuse, 0.5f, {0.5f, 0, 0}));
    EXPECT_EQ(fuse->GetFlameCount(), 2u);
    EXPECT_FALSE(CZORLevel::IgniteFuseAt(fuse, 0.5f, {0.5f, 0, 0}));
    EXPECT_EQ(fuse->GetFlameCount(), 2u);
    // The end of the path: only the backward flame.
    EXPECT_TRUE(CZORLevel::IgniteFuseAt(fuse, 1.0f, {1, 0, 0}));
    EXPECT_EQ(fuse->GetFlameCount(), 3u);
}

TEST_F(HeatTest, IgniteFuzeNearReachesOnlyNearThePath) {
    ObjectTreeNode* fuze = lab.AddFuze({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}});
    ObjectTreeNode* candle = Place("tmo_candle", {3, 0, 0});
    ObjectTreeNode* other = lab.AddFuze({{3, 3, 0}, {4, 3, 0}});
    Init();
    // 0.1 from a candle, 0.05 from a fuze; true also when the place burns already.
    EXPECT_FALSE(level().IgniteFuzeNear(fuze, candle, {0.5f, 0.11f, 0}));
    EXPECT_FALSE(level().IgniteFuzeNear(fuze, other, {0.5f, 0.06f, 0}));
    EXPECT_TRUE(level().IgniteFuzeNear(fuze, candle, {0.5f, 0.09f, 0}));
    EXPECT_EQ(fuze->fuse->GetFlameCount(), 2u);
    EXPECT_TRUE(level().IgniteFuzeNear(fuze, candle, {0.5f, 0.09f, 0}));
    EXPECT_EQ(fuze->fuse->GetFlameCount(), 2u);
    // A path without length finds nothing.
    ObjectTreeNode* point = lab.AddFuze({{5, 0, 0}});
    EXPECT_FALSE(level().IgniteFuzeNear(point, candle, {5, 0, 0}));
    EXPECT_FALSE(level().IgniteFuzeNear(candle, candle, {3, 0, 0}));
}

// The grill cooks in a cone that reaches its food with intensity 1 (a cone of great range).
class GrillTest : public HeatTest {
protected:
    void SetUp() override {
        candle = Place("tmo_candle", {0, 0, 0});
        grill = Place("tmo_heat_grill", {0, 0.5f, 0});
        Init();
        Goal(grill);
        EmitterCone* cone = HeatTag(candle)->second.As<EmitterCone>(TagAttachmentKind::kCone);
        ASSERT_NE(cone, nullptr);
        cone->SetRange(1000.0f);
        float i = 0.0f;
        D3DXVECTOR3 d;
        const D3DXVECTOR3& food = HeatTag(grill->GetChild(1))->worldPosition;
        ASSERT_NE(cone->IntensityAtXY(food.x, food.y, &i, &d), 0);
        ASSERT_NEAR(i, 1.0f, 1e-4f);
        pass = CZORGame::PrivateShaderOf(grill->GetChild(1)->GetO(0))->GetPass(1);
        ASSERT_NE(pass, nullptr);
        for (int c = 0; c < 4; ++c) {
            pass->diffuse[c].amplitude = 1.0f;  // fresh food
        }
    }
    // Steps of 0.01 s; the time at which the grill was reported, or -1.
    double Cook(int steps) {
        double reported = -1.0;
        for (int i = 0; i < steps; ++i) {
            lab.clock += lab.step;
            level().RuleCandleHeat(candle, nullptr);
            if (reported < 0.0 && grill->goalReached != 0) {
                reported = lab.clock;
            }
        }
        return reported;
    }
    float Red() const { return pass->diffuse[0].amplitude; }

    ObjectTreeNode* candle = nullptr;
    ObjectTreeNode* grill = nullptr;
    ShaderPass* pass = nullptr;
};

TEST_F(GrillTest, StandingFoodDarkensUntilDoneAndIsBurnt) {
    Cook(200);
    EXPECT_NEAR(Red(), 0.9f, 1e-3f);
    EXPECT_NEAR(pass->diffuse[1].amplitude, 0.9f, 1e-3f);
    EXPECT_NEAR(pass->diffuse[3].amplitude, 0.2f, 1e-3f);  // the alpha is the doneness
    EXPECT_EQ(Cook(900), -1.0);
    // Done after 10 s at 0.5: it darkens no further, and burnt food is not reported.
    EXPECT_NEAR(Red(), 0.5f, 2e-3f);
    Cook(300);
    EXPECT_NEAR(Red(), 0.5f, 2e-3f);
    EXPECT_EQ(grill->goalReached, 0);
}

TEST_F(GrillTest, ShadeNeverFallsBelowPointTwo) {
    pass->diffuse[0].amplitude = 0.21f;
    Cook(100);
    EXPECT_NEAR(Red(), 0.2f, 1e-5f);
}

TEST_F(GrillTest, TurningSpitKeepsTheColourAndTheGrillIsReportedAfterTenSeconds) {
    grill->GetChild(0)->angularVelocity.x = 1.0f;
    const double reported = Cook(1100);
    EXPECT_NEAR(reported, 10.0, 0.011);
    EXPECT_EQ(Red(), 1.0f);
    EXPECT_EQ(pass->diffuse[3].amplitude, 1.0f);
}

class FlaskTest : public HeatTest {
protected:
    void SetUp() override {
        flask = Place("tmo_flask", {0, 0, 0});
        Init();
        flask->stateWord = -1;  // as the start of a run leaves it
        Goal(flask);
        gas = flask->FindTag("Gas");
        emitter = EmitterOf(gas);
        ASSERT_NE(emitter, nullptr);
    }
    ObjectTreeNode* flask = nullptr;
    Tag* gas = nullptr;
    ParticleEmitter* emitter = nullptr;
};

TEST_F(FlaskTest, GasHalvesPerSecondAndDrivesItsEffect) {
    gas->value = 12.0f;
    level().RuleFlaskGas(flask, nullptr);
    EXPECT_EQ(gas->value, 10.0f);  // capped
    EXPECT_FLOAT_EQ(emitter->GetRate(), 10.0f);
    gas->value = 8.0f;
    for (int i = 0; i < 100; ++i) {
        level().RuleFlaskGas(flask, nullptr);
    }
    EXPECT_NEAR(gas->value / 8.0f, 0.606f, 0.001f);
    EXPECT_FLOAT_EQ(emitter->GetRate(), gas->value);
}

// Reported while more than 5 gas particles live; the looping sound runs from 2 live particles
// and stops below 2, through the flask's slot.
TEST_F(FlaskTest, ReportAndSoundFollowTheLiveParticles) {
    RecordedSound* sound = nullptr;
    bool soundedBelowTwo = false;
    bool reportedAtFiveOrLess = false;
    uint32_t most = 0;
    for (int i = 0; i < 400; ++i) {
        gas->value = i < 200 ? 10.0f : 0.0f;
        lab.Step();
        const uint32_t live = emitter->GetLiveCount();
        const int32_t wasReached = flask->goalReached;
        level().RuleFlaskGas(flask, nullptr);
        most = std::max(most, live);
        if (wasReached == 0 && flask->goalReached != 0 && live <= 5) {
            reportedAtFiveOrLess = true;
        }
        sound = lab.host.Sound("SOUND_FX_FLASK");
        const bool playing = sound != nullptr && !sound->playing.empty();
        if (playing != (live >= 2)) {
            soundedBelowTwo = true;
        }
        EXPECT_EQ(flask->stateWord != -1, live >= 2) << i;
    }
    EXPECT_GT(most, 5u);
    EXPECT_EQ(flask->goalReached, 1);
    EXPECT_FALSE(reportedAtFiveOrLess);
    EXPECT_FALSE(soundedBelowTwo);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->plays.size(), 1u);
    EXPECT_EQ(sound->stops.size(), 1u);
    EXPECT_EQ(emitter->GetLiveCount(), 0u);
}

TEST_F(HeatTest, TippedCandleWhoseFlamePointsDownGoesOut) {
    const struct {
        float angle;
        bool out;
    } cases[] = {{0.0f, false}, {kPi / 2, false}, {kPi, true}, {kPi * 0.75f, false}};
    for (const auto& c : cases) {
        ObjectTreeNode* candle = Place("tmo_candle_dyn", {0, 0, 0});
        candle->rot.z = c.angle;
        lab.Live().UpdateTransforms(nullptr);
        level().RuleTippingCandle(candle, nullptr);
        EXPECT_EQ(candle->valF, c.out ? 0.0f : 1.0f) << c.angle;
    }
}

TEST_F(HeatTest, HotPointsLightFlasksCandlesAndChargesNearby) {
    const D3DXVECTOR3 p(0, 0, 0);
    ObjectTreeNode* magnifier = Place("tmo_light_magnifier", {3, 3, 0});
    ObjectTreeNode* flask = PlaceHeatAt("tmo_flask", p + D3DXVECTOR3(0.07f, 0, 0));
    ObjectTreeNode* farFlask = PlaceHeatAt("tmo_flask", p + D3DXVECTOR3(-0.09f, 0, 0));
    ObjectTreeNode* candle = PlaceHeatAt("tmo_candle", p + D3DXVECTOR3(0, 0.04f, 0));
    ObjectTreeNode* farCandle = PlaceHeatAt("tmo_candle", p + D3DXVECTOR3(0, -0.06f, 0));
    ObjectTreeNode* dynamite = PlaceHeatAt("tmo_heat_dynamite", p + D3DXVECTOR3(0.03f, 0.03f, 1));
    Init();
    for (ObjectTreeNode* c : {candle, farCandle}) {
        c->valF = 0.0f;
        c->valN = 3;
        Goal(c);
    }
    At(2.0);
    level().HeatPoint(magnifier, p, 0.5f);
    EXPECT_FLOAT_EQ(flask->FindTag("Gas")->value, 5.0f);
    EXPECT_EQ(farFlask->FindTag("Gas")->value, 0.0f);
    EXPECT_EQ(candle->valF, 1.0f);
    EXPECT_EQ(candle->valN, 0);
    EXPECT_EQ(candle->goalReached, 1);
    EXPECT_EQ(farCandle->valF, 0.0f);
    EXPECT_EQ(farCandle->valN, 3);
    // Measured in x and y only.
    EXPECT_EQ(dynamite->valF, 1.0f);
    EXPECT_EQ(dynamite->eventTime, 2.0);
    // A strength above 1 gives full gas.
    level().HeatPoint(magnifier, p, 3.0f);
    EXPECT_FLOAT_EQ(flask->FindTag("Gas")->value, 10.0f);
}

TEST_F(HeatTest, HotPointsLightFuzesOnlyFromSourcesThatAreNoFuzes) {
    ObjectTreeNode* burning = lab.AddFuze({{-1, 0, 0}, {0, 0, 0}});
    ObjectTreeNode* fuze = lab.AddFuze({{0, 0.02f, 0}, {1, 0.02f, 0}});
    ObjectTreeNode* magnifier = Place("tmo_light_magnifier", {3, 3, 0});
    Init();
    level().m_bFuzeTouched = 0;
    level().HeatPoint(burning, {0, 0, 0}, 1.0f);
    EXPECT_EQ(fuze->fuse->GetFlameCount(), 0u);
    EXPECT_EQ(level().m_bFuzeTouched, 0);
    // A source that has lit a fuze before (VALN 1) lights no more.
    magnifier->valN = 1;
    level().HeatPoint(magnifier, {0, 0, 0}, 1.0f);
    EXPECT_EQ(fuze->fuse->GetFlameCount(), 0u);
    magnifier->valN = 0;
    level().HeatPoint(magnifier, {0, 0, 0}, 1.0f);
    EXPECT_EQ(fuze->fuse->GetFlameCount(), 1u);
    EXPECT_EQ(level().m_bFuzeTouched, 1);
}

TEST_F(HeatTest, HotPointUnderABalloonBurstsIt) {
    ObjectTreeNode* balloon = Place("tmo_balloon", {0, 1, 0});
    ObjectTreeNode* beside = Place("tmo_balloon", {1, 1, 0});
    ObjectTreeNode* magnifier = Place("tmo_light_magnifier", {3, 3, 0});
    Init();
    level().HeatPoint(magnifier, {0.05f, 1.05f, -1.0f}, 1.0f);
    EXPECT_EQ(balloon->valN, 2);
    EXPECT_EQ(beside->valN, 0);
}

class BlowtorchTest : public HeatTest {
protected:
    void SetUp() override {
        torch = Place("tmo_heat_blowtorch", {0, 0, 0});
        flame = HeatTag(torch)->worldPosition;
    }
    void Run() {
        Init();
        At(1.0);
        level().m_bFuzeTouched = 0;
        level().RuleBlowtorch(torch, nullptr);
    }
    ObjectTreeNode* torch = nullptr;
    D3DXVECTOR3 flame;
};

TEST_F(BlowtorchTest, LightsACandleInReachAndShowsItsFlame) {
    ObjectTreeNode* candle = PlaceHeatAt("tmo_candle", flame + D3DXVECTOR3(0.2f, 0.02f, 0));
    ObjectTreeNode* beyond = PlaceHeatAt("tmo_candle", flame + D3DXVECTOR3(0.45f, 0, 0));
    for (ObjectTreeNode* c : {candle, beyond}) {
        c->valF = 0.0f;
        c->valN = 2;
    }
    Run();
    EXPECT_EQ(candle->valF, 1.0f);
    EXPECT_EQ(candle->valN, 0);
    EXPECT_EQ(candle->GetO(1)->active, 1);
    EXPECT_EQ(beyond->valF, 0.0f);
    EXPECT_EQ(beyond->valN, 2);
}

TEST_F(BlowtorchTest, StartsADynamitesFuseSparks) {
    ObjectTreeNode* dynamite = PlaceHeatAt("tmo_heat_dynamite", flame + D3DXVECTOR3(0.1f, 0, 0));
    Run();
    EXPECT_EQ(dynamite->valF, 1.0f);
    EXPECT_EQ(dynamite->valN, 1);
    EXPECT_EQ(dynamite->eventTime, 1.0);
    ParticleEmitter* sparks = EmitterOf(HeatTag(dynamite));
    ASSERT_NE(sparks, nullptr);
    EXPECT_NE(sparks->IsEmitting(), 0u);
}

TEST_F(BlowtorchTest, LightsAFuzeAheadOfItsFlame) {
    const D3DXVECTOR3 ahead = flame + D3DXVECTOR3(0.15f, 0, 0);
    ObjectTreeNode* fuze =
        lab.AddFuze({ahead + D3DXVECTOR3(0, 0.05f, 0), ahead + D3DXVECTOR3(0, 1, 0)});
    Run();
    EXPECT_EQ(fuze->fuse->GetFlameCount(), 1u);
    EXPECT_EQ(level().m_bFuzeTouched, 1);
    // In the rule pass the blowtorch gets VALN 1 after its turn.
    torch->valN = 0;
    level().m_bRunning = 1;
    level().ApplyRules();
    EXPECT_EQ(torch->valN, 1);
}

TEST_F(BlowtorchTest, BurstsABalloonAhead) {
    ObjectTreeNode* balloon = Place("tmo_balloon", flame + D3DXVECTOR3(0.3f, 0.1f, 0));
    ObjectTreeNode* off = Place("tmo_balloon", flame + D3DXVECTOR3(0.7f, 0.0f, 0));
    Run();
    EXPECT_EQ(balloon->valN, 2);
    EXPECT_EQ(off->valN, 0);
}

TEST_F(BlowtorchTest, FillsAFlaskInReach) {
    ObjectTreeNode* flask = PlaceHeatAt("tmo_flask", flame + D3DXVECTOR3(0.3f, 0, 0));
    Run();
    EXPECT_EQ(flask->FindTag("Gas")->value, 10.0f);
    // An extinguished blowtorch does nothing.
    flask->FindTag("Gas")->value = 0.0f;
    torch->valF = 0.0f;
    level().RuleBlowtorch(torch, nullptr);
    EXPECT_EQ(flask->FindTag("Gas")->value, 0.0f);
}

TEST_F(HeatTest, BalloonBurstsOnce) {
    ObjectTreeNode* balloon = Place("tmo_balloon", {0, 1, 0});
    Init();
    Goal(balloon);
    lab.game->BuildPhysics();
    PhysicsWorld& physics = *lab.game->m_pPhysics;
    const uint32_t bodies = physics.GetObjects().GetCount();
    ASSERT_NE(balloon->body, nullptr);
    const uint32_t effects = lab.Effects().GetCount();
    level().BurstBalloon(balloon);
    level().BurstBalloon(balloon);
    EXPECT_EQ(lab.Effects().GetCount(), effects + 1);
    EXPECT_EQ(level().m_nGoalsReached, 1);
    ASSERT_NE(lab.host.Sound("SOUND_FX_BALLOON"), nullptr);
    EXPECT_EQ(lab.host.Sound("SOUND_FX_BALLOON")->plays.size(), 1u);
    EXPECT_EQ(balloon->valN, 2);
    EXPECT_EQ(balloon->visible, 0);
    EXPECT_EQ(balloon->GetO(0)->active, 0);
    EXPECT_EQ(physics.GetObjects().GetCount(), bodies - 1);
}

}  // namespace
