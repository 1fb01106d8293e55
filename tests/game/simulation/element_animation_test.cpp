/*
 * Checks the poses, colours, emitter positions and part bonus that the level writes in each
 * animation frame. The tests build small templates in code, place them through the fixture's lab,
 * set an input such as a wheel angle, a power value or a position, and call AnimateElements, or
 * the linkage function directly. They then read the results back from the live nodes, emitters and
 * shaders. Steam engines and governors move only while m_bRunning is set; flames, exhaust, lamps,
 * arrows and the bonus are tested without it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "game/scene/effect_list.h"
#include "game/scene/tag_category.h"
#include "game/simulation/level_nodes.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

constexpr float kPi = 3.14159265f;

// Tag edits spec in place, so the loop can drop its result. An empty list gives a part without
// snap points.
ObjectSpec Part(std::vector<std::pair<const char*, D3DXVECTOR3>> tags = {}) {
    ObjectSpec spec = ObjectSpec().Box({0, 0, 0}, {0.05f, 0.05f, 0.05f});
    for (const auto& [name, at] : tags) {
        spec.Tag(name, at);
    }
    return spec;
}

TemplateSpec SteamEngine() {
    return TemplateSpec("tmo_steam_machine")
        .Object(Part())
        .Child(TemplateSpec("tmo_steam_wheel").At({0.15f, 0.1f, 0}).Object(Part()))
        .Child(TemplateSpec("tmo_steam_piston").At({-0.05f, 0.1f, 0}).Object(Part()))
        .Child(TemplateSpec("tmo_steam_pleul").At({0.05f, 0.1f, 0}).Object(Part()));
}

// Child order matters: the tests fetch the rotator as child 0 and the arms as 1 and 2. The arms
// start at x 0 but the tags lie at -0.05 and 0.05, so an arm found at a tag's x was put there by
// the animation.
TemplateSpec Governor() {
    return TemplateSpec("tmo_belt_centr")
        .Object(Part({{"Mechanic04", {-0.05f, 0.1f, 0}}, {"Mechanic05", {0.05f, 0.1f, 0}}}))
        .Child(TemplateSpec("tmo_belt_centr_rotator").At({0, 0.05f, 0}).Object(Part()))
        .Child(TemplateSpec("tmo_belt_centr_arm1").At({0, 0.1f, 0}).Object(Part()))
        .Child(TemplateSpec("tmo_belt_centr_arm2").At({0, 0.1f, 0}).Object(Part()));
}

// The order of the bulb's two objects matters: object 0 is checked as the glass and object 1 as
// the glow.
TemplateSpec Lamp() {
    return TemplateSpec("tmo_power_lamp")
        .Object(Part({{"Power01", {0, -0.05f, 0}}}))
        .Child(TemplateSpec("tmo_power_lamp_bulb")
                   .At({0, 0.1f, 0})
                   .Object(Part())
                   .Object(Part().Named("tmo_power_lamp_bulb_1")));
}

class ElementAnimationTest : public ::testing::Test {
protected:
    ObjectTreeNode* Place(const TemplateSpec& spec, D3DXVECTOR3 at) {
        return lab.Place(lab.AddTemplate(spec), at);
    }
    void Animate() { lab.Level().AnimateElements(lab_kit::kStep); }
    // The element moved, the tree settled, one frame animated.
    void MoveAndAnimate(ObjectTreeNode* element, D3DXVECTOR3 to) {
        element->pos = to;
        lab.Live().UpdateTransforms(nullptr);
        Animate();
    }

    Lab lab;
};

TEST_F(ElementAnimationTest, SteamLinkageFollowsTheWheelAngle) {
    ObjectTreeNode* engine = Place(SteamEngine(), {0, 0, 0});
    ObjectTreeNode* wheel = engine->FindChild("tmo_steam_wheel", 0);
    ObjectTreeNode* piston = engine->FindChild("tmo_steam_piston", 0);
    ObjectTreeNode* rod = engine->FindChild("tmo_steam_pleul", 0);
    // rodX is cos(angle) x 0.13 and rodTurn is asin(sin(angle) x 0.13 / 0.47). With the wheel at x
    // 0.15 and the offset of -0.46, the rod stands at -0.18, -0.31 and -0.44 in the three rows,
    // and at a quarter turn it tilts by about 0.28 radians.
    const struct {
        float angle;
        float rodX;  // before the wheel's x and the offset
        float rodTurn;
    } rows[] = {
        {0.0f, 0.13f, 0.0f},                        // crank along the rod
        {kPi / 2, 0.0f, std::asin(0.13f / 0.47f)},  // crank across: the rod tilts most
        {kPi, -0.13f, std::asin(std::sin(kPi) * 0.13f / 0.47f)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.angle);
        wheel->rot.z = row.angle;
        CZORLevel::MoveSteamEngineLinkage(engine);
        EXPECT_NEAR(rod->posRel.x, row.rodX + wheel->posRel.x - 0.46f, 1e-6);
        EXPECT_NEAR(rod->rot.z, row.rodTurn, 1e-6);
        EXPECT_EQ(piston->posRel.x, rod->posRel.x);
        EXPECT_EQ(rod->storedPosRel.x, rod->posRel.x);  // stored, so no glide undoes it
    }
    CZORLevel::MoveSteamEngineLinkage(nullptr);  // nothing to move
}

TEST_F(ElementAnimationTest, StoppedRunMovesNoEngineAndNoGovernor) {
    ObjectTreeNode* engine = Place(SteamEngine(), {0, 0, 0});
    ObjectTreeNode* governor = Place(Governor(), {1, 0, 0});
    ObjectTreeNode* rod = engine->FindChild("tmo_steam_pleul", 0);
    // The wheel stands at a quarter turn and the governor spins at 5, so a frame that ignored the
    // run flag would shift both. Once running, the arm heads for -0.5 - 0.2 = -0.7 and is below
    // zero after a single frame.
    engine->FindChild("tmo_steam_wheel", 0)->rot.z = kPi / 2;
    governor->GetChild(0)->angularVelocity.y = 5.0f;
    const float rodX = rod->posRel.x;
    Animate();
    EXPECT_EQ(rod->posRel.x, rodX);
    EXPECT_EQ(governor->GetChild(1)->rotRel.z, 0.0f);

    lab.Level().m_bRunning = 1;
    Animate();
    EXPECT_NE(rod->posRel.x, rodX);
    EXPECT_LT(governor->GetChild(1)->rotRel.z, 0.0f);
}

TEST_F(ElementAnimationTest, GovernorArmsHangAtRestAndSwingOutWithSpeed) {
    ObjectTreeNode* governor = Place(Governor(), {1, 0, 0});
    ObjectTreeNode* rotator = governor->GetChild(0);
    ObjectTreeNode* arm1 = governor->GetChild(1);
    ObjectTreeNode* arm2 = governor->GetChild(2);
    lab.Level().m_bRunning = 1;
    // -0.2 is the rest angle without spin, so an arm that starts there must hold it for all 50
    // frames. The rotator's turn of 0.5 is handed to both arms as rotRel.y.
    arm1->rotRel.z = -0.2f;
    rotator->rot.y = 0.5f;
    for (int i = 0; i < 50; ++i) {
        Animate();
    }
    EXPECT_FLOAT_EQ(arm1->rotRel.z, -0.2f);
    EXPECT_FLOAT_EQ(arm2->rotRel.z, 0.2f);
    EXPECT_EQ(arm1->rotRel.y, 0.5f);
    EXPECT_EQ(arm2->rotRel.y, 0.5f);
    // The arms stand at their pivots, absolutely placed.
    EXPECT_EQ(arm1->usesPosRel, 0);
    EXPECT_EQ(arm2->usesPosRel, 0);
    // The governor stands at x 1 and its two Mechanic tags lie 0.05 to either side, which gives
    // 0.95 and 1.05.
    EXPECT_NEAR(arm1->pos.x, 1.0f - 0.05f, 1e-5);
    EXPECT_NEAR(arm2->pos.x, 1.0f + 0.05f, 1e-5);

    // Spinning either way swings them out toward -|w| x 0.1 - 0.2, by the step each frame.
    rotator->angularVelocity.y = -10.0f;
    Animate();
    // At spin -10 the target is -10 x 0.1 - 0.2 = -1.2. One frame covers 0.01 of the gap of -1.0,
    // so arm1 goes from -0.2 to -0.21 and arm2 mirrors it at 0.21.
    EXPECT_FLOAT_EQ(arm1->rotRel.z, -0.2f + (-1.2f + 0.2f) * 0.01f);
    EXPECT_FLOAT_EQ(arm2->rotRel.z, -arm1->rotRel.z);
}

TEST_F(ElementAnimationTest, FlamesAndExhaustFollowWhileStopped) {
    ObjectTreeNode* candle = Place(
        TemplateSpec("tmo_candle").ValF(1).Object(Part({{"Heat01", {0, 0.2f, 0}}})), {0, 0, 0});
    ObjectTreeNode* rocket =
        Place(TemplateSpec("tmo_heat_rocket")
                  .Object(Part({{"Heat01", {0, -0.05f, 0}}}))
                  .Child(TemplateSpec("tmo_heat_rocket_rocket")
                             .Object(Part().Tag("Engine", {0, -0.15f, 0}, {0, -1, 0}))),
              {2, 0, 0});
    lab.InitPlaced();
    Tag* engine = rocket->FindTag("Engine");
    EffectEntry* exhaust = lab.Effects().Add(EffectList::kKindCone, nullptr, 0);
    ASSERT_NE(exhaust, nullptr);
    engine->first.Set(TagAttachmentKind::kEffect, exhaust);
    ParticleEmitter* flame = level_nodes::TagEmitter(candle->GetTagOfType(kTagTypeHeat, 0));
    ASSERT_NE(flame, nullptr);

    MoveAndAnimate(candle, {0.5f, 1, 0});
    EXPECT_NEAR(flame->GetPosition().x, 0.5f, 1e-6);
    EXPECT_NEAR(flame->GetPosition().y, 1.2f, 1e-6);
    // The flame takes the tag's height, 1 + 0.2, but sits 0.05 toward negative z from it.
    EXPECT_NEAR(flame->GetPosition().z, -0.05f, 1e-6);

    MoveAndAnimate(rocket, {3, 1, 0});
    EXPECT_NEAR(exhaust->Emitter()->GetPosition().x, 3.0f, 1e-6);
    EXPECT_NEAR(exhaust->Emitter()->GetPosition().y, 1.0f - 0.15f, 1e-6);
    // Turned along the engine point, which faces down.
    EffectEntry* reference = lab.Effects().Add(EffectList::kKindCone, nullptr, 0);
    ASSERT_NE(reference, nullptr);
    reference->Emitter()->SetDirection(D3DXVECTOR3(0, -1, 0));
    const D3DXQUATERNION& turned = exhaust->Emitter()->GetOrientation();
    EXPECT_NEAR(turned.z, reference->Emitter()->GetOrientation().z, 1e-6);
    EXPECT_NEAR(turned.w, reference->Emitter()->GetOrientation().w, 1e-6);
    // A w of 1 would mean no turn at all, so this rules out a match between two emitters that were
    // both left unturned.
    EXPECT_NE(turned.w, 1.0f);
}

TEST_F(ElementAnimationTest, LampGlowsByItsPower) {
    ObjectTreeNode* lamp = Place(Lamp(), {0, 0, 0});
    lab.InitPlaced();
    Tag* power = lamp->GetTagOfType(kTagTypePower, 0);
    ASSERT_NE(power, nullptr);
    const ObjectTreeNode* bulb = lamp->GetChild(0);
    // Everything follows power / 10. The glass colour is that share of (1, 1, 0.8), its alpha runs
    // from 0.3 to 1, and the glow is half the glass colour: power 5 gives alpha 0.3 + 0.7 x 0.5 =
    // 0.65. Half power comes after full power, so values that were added up from frame to frame
    // would fail.
    const struct {
        float power;
        float glass[4];  // second colour red, green, blue, first colour alpha
        float glow[3];
    } rows[] = {
        {0.0f, {0, 0, 0, 0.3f}, {0, 0, 0}},               // dark: only the glass shows
        {10.0f, {1, 1, 0.8f, 1.0f}, {0.5f, 0.5f, 0.4f}},  // full power
        {5.0f, {0.5f, 0.5f, 0.4f, 0.65f}, {0.25f, 0.25f, 0.2f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.power);
        power->value = row.power;
        Animate();
        const ShaderPass* glass = bulb->GetO(0)->GetShader()->GetPass(0);
        const ShaderPass* glow = bulb->GetO(1)->GetShader()->GetPass(0);
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(glass->ambient[c].amplitude, row.glass[c]);
            EXPECT_FLOAT_EQ(glow->ambient[c].amplitude, row.glow[c]);
        }
        EXPECT_FLOAT_EQ(glass->diffuse[3].amplitude, row.glass[3]);
    }
    // The lamp's own copies change, never the library's shader.
    EXPECT_TRUE(bulb->GetO(0)->HasPrivateShader());
    EXPECT_EQ(lab.shaders.Find("element")->GetPass(0)->diffuse[3].amplitude, 1.0f);
}

TEST_F(ElementAnimationTest, ArrowsPulseOnTheTableAndInTheHand) {
    ObjectTreeNode* arrowTemplate = lab.AddTemplate(TemplateSpec("tmo_arrow").Object(Part()));
    ObjectTreeNode* placed = lab.Place(arrowTemplate, {0, 0, 0});
    ObjectTreeNode* held = lab.world->CloneNode(arrowTemplate, &lab.Live());
    // The held arrow hangs under the selection, not among the placed elements, so the animation
    // has to visit both places.
    ASSERT_TRUE(lab.game->m_pSelection->AddChild(held));
    // Both starts lie outside the 0.5 to 0.7 pulse, so the first frame replaces them. The 70
    // frames must stay inside that range and also come within 0.001 of each end.
    float lowest[2] = {1, 1};
    float highest[2] = {0, 0};
    for (int i = 0; i < 70; ++i) {
        lab.Step();
        Animate();
        for (int k = 0; k < 2; ++k) {
            const Object3D* object = (k == 0 ? placed : held)->GetO(0);
            EXPECT_EQ(object->scal.x, object->scal.y);
            lowest[k] = std::fmin(lowest[k], object->scal.x);
            highest[k] = std::fmax(highest[k], object->scal.x);
        }
    }
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GE(lowest[k], 0.5f - 1e-6f);
        EXPECT_LE(highest[k], 0.7f + 1e-6f);
        EXPECT_LT(lowest[k], 0.501f);
        EXPECT_GT(highest[k], 0.699f);
    }
}

// Each ball left in the bar is worth 50: 3 give 150 and 2 give 100. Once bCompleted is set the
// bonus is frozen, so going down to 1 ball doesn't lower it to 50.
TEST_F(ElementAnimationTest, PartBonusFollowsTheBarUntilSolved) {
    ObjectTreeNode* ball = lab.AddTemplate(TemplateSpec("tmo_ball").Object(Part()));
    ObjectTreeNode* entry = lab.AddToBar(ball, 3);
    Animate();
    EXPECT_EQ(lab.Level().m_nPartBonus, 150);
    entry->count = 2;
    Animate();
    EXPECT_EQ(lab.Level().m_nPartBonus, 100);
    lab.Level().bCompleted = 1;
    entry->count = 1;
    Animate();
    EXPECT_EQ(lab.Level().m_nPartBonus, 100);
}

}  // namespace
