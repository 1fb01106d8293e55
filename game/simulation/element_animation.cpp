// Element animation: the parts that are shown moving from the rule state instead of being
// simulated (the steam engine's linkage, the governor's arms, flames, exhaust, lamp glow and the
// arrows' pulse), and the part bonus.

#include <cmath>

#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "game/scene/object_tree.h"
#include "game/scene/tag_category.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

using level_nodes::NameContains;
using level_nodes::Named;

namespace {

// The steam engine's linkage: crank radius, rod length, and the rod's offset from the wheel.
constexpr float kCrankRadius = 0.13f;
constexpr float kRodLength = 0.47f;
constexpr float kRodOffset = 0.46f;
// A flame burns this far below its heat tag.
constexpr float kFlameDrop = 0.05f;
// The governor's arms hang at this angle at rest and swing out by this much per unit of the
// rotator's spin.
constexpr float kArmRest = -0.2f;
constexpr float kArmSwing = 0.1f;
// The lamp's power runs from 0 to this; the glass shows at least this alpha.
constexpr float kLampFullPower = 10.0f;
constexpr float kGlassBlue = 0.8f;
constexpr float kGlassAlphaRise = 0.7f;
constexpr float kGlassAlphaBase = 0.3f;
constexpr float kGlowRed = 0.5f;
constexpr float kGlowBlue = 0.4f;
// The arrows pulse between 0.5 and 0.7 of their size, ten radians per second.
constexpr double kPulseRate = 10.0;
constexpr float kPulseDepth = 0.1f;
constexpr float kPulseMiddle = 0.6f;

// The flame of the element's heat tag, a little below the tag.
void FlameFollowsHeatTag(const ObjectTreeNode* element) {
    const Tag* heat = element->GetTagOfType(kTagTypeHeat, 0);
    if (ParticleEmitter* emitter = level_nodes::TagEmitter(heat)) {
        D3DXVECTOR3 at = heat->worldPosition;
        at.z -= kFlameDrop;
        emitter->SetPosition(at);
    }
}

// The flames that follow their elements even while the simulation is stopped.
bool FlameAlwaysFollows(const ObjectTreeNode* element) {
    return NameContains(element, "tmo_candle") || Named(element, "tmo_heat_blowtorch") ||
           Named(element, "tmo_heat_cannon");
}

void GovernorArms(ObjectTreeNode* governor) {
    const ObjectTreeNode* rotator = governor->FindChild("tmo_belt_centr_rotator", 0);
    ObjectTreeNode* arm1 = governor->GetChild(1);
    ObjectTreeNode* arm2 = governor->GetChild(2);
    if (rotator == nullptr || arm1 == nullptr || arm2 == nullptr) {
        return;
    }
    const float target = -std::fabs(rotator->angularVelocity.y) * kArmSwing + kArmRest;
    const float dt = static_cast<float>(level_nodes::StepOf(arm1));
    arm1->rotRel.z += (target - arm1->rotRel.z) * dt;
    arm1->rotRel.y = rotator->rot.y;
    arm2->rotRel.z = -arm1->rotRel.z;
    arm2->rotRel.y = rotator->rot.y;
    if (const Tag* pivot = governor->FindTag("Mechanic04")) {
        arm1->pos = pivot->worldPosition;
    }
    arm1->usesPosRel = 0;
    if (const Tag* pivot = governor->FindTag("Mechanic05")) {
        arm2->pos = pivot->worldPosition;
    }
    arm2->usesPosRel = 0;
}

// The rocket's exhaust at its engine point, pointing the way the point faces.
void RocketExhaust(const ObjectTreeNode* rocket) {
    const Tag* engine = rocket->FindTag("Engine");
    if (ParticleEmitter* emitter = level_nodes::TagEmitter(engine)) {
        emitter->SetPosition(engine->worldPosition);
        emitter->SetDirection(engine->worldDirection);
    }
}

ShaderPass* FirstPassOf(Object3D* object) {
    Shader* shader = object != nullptr ? CZORGame::PrivateShaderOf(object) : nullptr;
    return shader != nullptr ? shader->GetPass(0) : nullptr;
}

// The pass's second colour (its ambient) in red, green and blue.
void SetSecondColour(ShaderPass* pass, float red, float green, float blue) {
    pass->ambient[0].amplitude = red;
    pass->ambient[1].amplitude = green;
    pass->ambient[2].amplitude = blue;
}

// The bulb's glass and glow light up by the power tag's value.
void LampGlow(const ObjectTreeNode* lamp) {
    const ObjectTreeNode* bulb = lamp->GetChild(0);
    if (bulb == nullptr) {
        return;
    }
    const Tag* power = lamp->GetTagOfType(kTagTypePower, 0);
    const float b = power != nullptr ? power->value / kLampFullPower : 0.0f;
    if (ShaderPass* glass = FirstPassOf(bulb->GetO(0))) {
        SetSecondColour(glass, b, b, kGlassBlue * b);
        glass->diffuse[3].amplitude = kGlassAlphaRise * b + kGlassAlphaBase;
    }
    if (ShaderPass* glow = FirstPassOf(bulb->GetO(1))) {
        SetSecondColour(glow, kGlowRed * b, kGlowRed * b, kGlowBlue * b);
    }
}

void ArrowPulse(const ObjectTreeNode* arrow) {
    Object3D* object = arrow->GetO(0);
    if (object == nullptr) {
        return;
    }
    const float scale =
        static_cast<float>(std::sin(level_nodes::NowOf(arrow) * kPulseRate)) * kPulseDepth +
        kPulseMiddle;
    object->scal.x = scale;
    object->scal.y = scale;
}

}  // namespace

void CZORLevel::MoveSteamEngineLinkage(ObjectTreeNode* engine) {
    const ObjectTreeNode* wheel =
        engine != nullptr ? engine->FindChild("tmo_steam_wheel", 0) : nullptr;
    ObjectTreeNode* piston = engine != nullptr ? engine->FindChild("tmo_steam_piston", 0) : nullptr;
    ObjectTreeNode* rod = engine != nullptr ? engine->FindChild("tmo_steam_pleul", 0) : nullptr;
    if (wheel == nullptr || piston == nullptr || rod == nullptr) {
        return;
    }
    const float a = wheel->rot.z;
    rod->posRel.x = std::cos(a) * kCrankRadius + wheel->posRel.x - kRodOffset;
    piston->posRel.x = rod->posRel.x;
    rod->rot.z = std::asin(std::sin(a) * kCrankRadius / kRodLength);
    rod->StorePosition();
}

void CZORLevel::AnimateElements(double /*dt*/) {
    if (m_pElements == nullptr) {
        return;
    }
    const std::vector<ObjectTreeNode*> elements = level_nodes::ChildrenOf(m_pElements);
    if (m_bRunning != 0) {
        for (ObjectTreeNode* element : elements) {
            if (Named(element, "tmo_steam_machine")) {
                MoveSteamEngineLinkage(element);
            } else if (level_nodes::IsHeatSource(element)) {
                FlameFollowsHeatTag(element);
            } else if (Named(element, "tmo_belt_centr")) {
                GovernorArms(element);
            }
        }
        m_pElements->GetTree()->UpdateTransforms(nullptr);
    }
    for (ObjectTreeNode* element : elements) {
        if (FlameAlwaysFollows(element)) {
            FlameFollowsHeatTag(element);
        } else if (Named(element, "tmo_heat_rocket")) {
            RocketExhaust(element);
        } else if (Named(element, "tmo_power_lamp")) {
            LampGlow(element);
        } else if (Named(element, "tmo_arrow")) {
            ArrowPulse(element);
        }
    }
    if (ObjectTreeNode* selection = m_pGame->m_pSelection) {
        for (const ObjectTreeNode* held : level_nodes::ChildrenOf(selection)) {
            if (Named(held, "tmo_arrow")) {
                ArrowPulse(held);
            }
        }
    }
    if (bCompleted == 0) {
        m_nPartBonus = CountParts(m_pBar, nullptr, false) * kPartBonus;
    }
}
