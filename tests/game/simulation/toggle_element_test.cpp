/*
 * Builds one small element per case, calls ToggleElement on it and reads back the state the call
 * leaves behind. Switchable chooses the objects, tags and children by template name. SwitchLab
 * then places that template, gives it a goal and initialises it, so a test only has to call Toggle
 * and look. No test steps the simulation, so gliding parts are checked by their stored positions
 * and not by where they have moved.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/render/particles.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/tag_category.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// The bit in valB that permits toggling. The last test sets 0x08, 0x20, 0x40 and 0x80 without it
// and expects no change.
constexpr uint8_t kSwitchable = 16;
constexpr float kHalfPi = 1.5707964f;

ObjectSpec Body() {
    return ObjectSpec().Box({0, 0, 0}, {0.05f, 0.05f, 0.05f});
}

// The templates as the switching expects them: handles, flames, levers and mast segments.
TemplateSpec Switchable(const std::string& name, uint8_t valB = kSwitchable) {
    TemplateSpec t(name);
    t.ValB(valB);
    if (name == "tmo_pipe_ventil") {
        t.Object(Body()).Child(TemplateSpec("tmo_pipe_ventil_handle").Object(Body()));
    } else if (name == "tmo_candle" || name == "tmo_heat_blowtorch") {
        // The order of the objects matters: the glow billboard comes second, and the candle test
        // reads it as GetO(1). The Heat01 tag is where HeatEmitter looks for the flame.
        t.Object(Body().Tag("Heat01", {0, 0.1f, 0}, {0, 1, 0}))
            .Object(ObjectSpec().Billboard(0.05f, 0.05f).Shader("element_glow"));
    } else if (name == "tmo_light_pocketlamp") {
        t.Object(Body().Tag("Light01", {0.1f, 0, 0}, {1, 0, 0}))
            .Object(ObjectSpec().Billboard(0.05f, 0.05f))
            .Child(TemplateSpec("tmo_light_pocketlamp_glass").Object(Body()));
    } else if (name == "tmo_power_switch") {
        t.Object(Body()).Child(TemplateSpec("tmo_power_switch_lever").Object(Body()));
    } else if (name == "tmo_belt_flag") {
        // The segments are nested, not siblings: flag, mast, low, high. The flag test therefore
        // reaches the low segment with GetChild(0) twice and the high one with a third.
        t.Object(Body()).Child(
            TemplateSpec("tmo_belt_flag_mast")
                .Child(
                    TemplateSpec("tmo_belt_flag_low").Child(TemplateSpec("tmo_belt_flag_high"))));
    } else {
        t.Object(Body());
    }
    return t;
}

// Gives null when the element has no heat tag or the tag carries no effect, so callers must check
// before use. An effect's cone wins over its box. The cast gives both arms of the conditional one
// pointer type.
ParticleEmitter* HeatEmitter(const ObjectTreeNode* element) {
    const Tag* heat = element->GetTagOfType(kTagTypeHeat, 0);
    const EffectEntry* entry =
        heat != nullptr ? heat->first.As<EffectEntry>(TagAttachmentKind::kEffect) : nullptr;
    if (entry == nullptr) {
        return nullptr;
    }
    return entry->cone != nullptr ? static_cast<ParticleEmitter*>(entry->cone) : entry->box;
}

// One placed element of the template, initialised, with a goal so that reports are seen.
struct SwitchLab {
    explicit SwitchLab(const TemplateSpec& spec) {
        element = lab.Place(lab.AddTemplate(spec), {0, 0, 0});
        element->goal = 1;
        lab.InitPlaced();
        lab.Level().m_nGoalCount = lab.Level().CountGoals() + 1;  // never solved here
    }
    void Toggle() { lab.game->ToggleElement(element); }
    Lab lab;
    // Points into the tree that lab holds, so it is of use only as long as this struct lives.
    ObjectTreeNode* element = nullptr;
};

TEST(ToggleElement, CandleAndBlowtorchLightTheirFlameAndReportOnce) {
    for (const char* name : {"tmo_candle", "tmo_heat_blowtorch"}) {
        SwitchLab s(Switchable(name));
        ParticleEmitter* emitter = HeatEmitter(s.element);
        ASSERT_NE(emitter, nullptr) << name;
        EXPECT_EQ(emitter->IsEmitting(), 0u) << name;
        s.Toggle();
        EXPECT_FLOAT_EQ(s.element->valF, 1.0f) << name;
        EXPECT_EQ(s.element->GetO(1)->active, 1) << name;
        EXPECT_EQ(emitter->IsEmitting(), 1u) << name;
        EXPECT_EQ(s.lab.Level().m_nGoalsReached, 1) << name;
        s.Toggle();
        EXPECT_FLOAT_EQ(s.element->valF, 0.0f) << name;
        EXPECT_EQ(s.element->GetO(1)->active, 0) << name;
        EXPECT_EQ(emitter->IsEmitting(), 0u) << name;
        // Still 1 after switching off: the second toggle neither adds a report nor takes the first
        // one back.
        EXPECT_EQ(s.lab.Level().m_nGoalsReached, 1) << name;
    }
}

TEST(ToggleElement, SwitchingBackToTheStartValueReportsNothing) {
    SwitchLab s(Switchable("tmo_candle"));
    // Both values are set by hand after initialising, so the candle counts as lit from the start
    // and the first toggle goes from 1 to 0.
    s.element->valF = 1.0f;
    s.element->startValue = 1.0f;
    s.Toggle();  // off: differs from the start, reported
    EXPECT_EQ(s.lab.Level().m_nGoalsReached, 1);
    // Without this reset the flag would still be 1 from the first toggle, and the last check could
    // not tell an old report from a new one.
    s.element->goalReached = 0;
    s.Toggle();  // on again: the start value, not reported
    EXPECT_EQ(s.element->goalReached, 0);
}

// The third toggle shows that the angle flips between 0 and a quarter turn and does not add up to
// larger turns.
TEST(ToggleElement, ValveHandleTurnsBetweenTwoPositions) {
    SwitchLab s(Switchable("tmo_pipe_ventil"));
    ObjectTreeNode* handle = s.element->GetChild(0);
    s.Toggle();
    EXPECT_EQ(handle->usesRotRel, 1);
    EXPECT_FLOAT_EQ(handle->rotRel.z, kHalfPi);
    s.Toggle();
    EXPECT_FLOAT_EQ(handle->rotRel.z, 0.0f);
    s.Toggle();
    EXPECT_FLOAT_EQ(handle->rotRel.z, kHalfPi);
}

TEST(ToggleElement, PocketLampSwitchesItsLightAndReports) {
    SwitchLab s(Switchable("tmo_light_pocketlamp"));
    s.Toggle();
    EXPECT_FLOAT_EQ(s.element->valF, 1.0f);
    EXPECT_EQ(s.lab.Level().m_nGoalsReached, 1);
    const Shader* light = s.element->GetO(1)->GetShader();
    ASSERT_NE(light, nullptr);
    // After the toggle the billboard must hold a shader of its own, not merely have one.
    EXPECT_TRUE(s.element->GetO(1)->HasPrivateShader());
}

// Only a lever at exactly 1 goes to -1; other values go to 1. From the initial 0 the sequence is
// 1, -1, 1, and 0 does not come back.
TEST(ToggleElement, SwitchLeverFlipsBetweenOneAndMinusOne) {
    SwitchLab s(Switchable("tmo_power_switch"));
    ObjectTreeNode* lever = s.element->FindChild("tmo_power_switch_lever", 0);
    s.Toggle();  // 0 is not 1: up
    EXPECT_FLOAT_EQ(lever->rot.x, 1.0f);
    s.Toggle();
    EXPECT_FLOAT_EQ(lever->rot.x, -1.0f);
    s.Toggle();
    EXPECT_FLOAT_EQ(lever->rot.x, 1.0f);
}

TEST(ToggleElement, FlagSegmentsGlideUpAndDown) {
    SwitchLab s(Switchable("tmo_belt_flag"));
    ObjectTreeNode* low = s.element->GetChild(0)->GetChild(0);
    ObjectTreeNode* high = low->GetChild(0);
    s.Toggle();
    EXPECT_FLOAT_EQ(s.element->valF, 1.0f);
    // The stored position takes its new value, 0.38 or 0, within the call itself, before any step
    // has run.
    EXPECT_FLOAT_EQ(low->storedPosRel.y, 0.38f);
    EXPECT_FLOAT_EQ(high->storedPosRel.y, 0.38f);
    s.Toggle();
    EXPECT_FLOAT_EQ(low->storedPosRel.y, 0.0f);
    EXPECT_FLOAT_EQ(high->storedPosRel.y, 0.0f);
}

TEST(ToggleElement, DoesNothingWithoutPermissionInsideACategoryOrForNull) {
    struct Case {
        const char* what;
        uint8_t valB;
        int32_t bks;
    };
    // Each case breaks one condition only: the first has BKS 1 but lacks the bit, the second has
    // the bit but BKS 2.
    const Case cases[] = {
        {"no bit of value 16", 0x08 | 0x20 | 0x40 | 0x80, 1},
        {"a category group (BKS 2)", kSwitchable, 2},
    };
    for (const Case& c : cases) {
        SwitchLab s(Switchable("tmo_candle", c.valB));
        s.element->bks = c.bks;
        s.Toggle();
        EXPECT_FLOAT_EQ(s.element->valF, 0.0f) << c.what;
        EXPECT_EQ(s.lab.Level().m_nGoalsReached, 0) << c.what;
    }
    // Inside a category group.
    SwitchLab s(Switchable("tmo_candle"));
    ObjectTreeNode* group = s.lab.Live().NewNode("heat");
    group->bks = 2;
    ASSERT_TRUE(s.lab.Elements()->AddChild(group));
    // Only the parent changes here. The element keeps its own bks and its permission bit, so the
    // refusal has to come from the group above it.
    ASSERT_TRUE(s.lab.Live().Reparent(group, s.element));
    s.Toggle();
    EXPECT_FLOAT_EQ(s.element->valF, 0.0f);
    // There is nothing to compare for null; the call passes by returning.
    s.lab.game->ToggleElement(nullptr);
}

}  // namespace
