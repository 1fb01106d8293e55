// Steam: the boiler's rules and the two walks through the pipe network, the outlet count behind
// a junction and the pressure passed on from snap point to snap point.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_object.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/element_body.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

// An element's rule state within one pass: untouched, visited by a search, done (a flow has
// passed it).
constexpr uint8_t kRuleUntouched = 0;
constexpr uint8_t kRuleVisited = 1;
constexpr uint8_t kRuleDone = 2;

using level_nodes::Named;
using level_nodes::NodeOf;

// The boiler cools by this much per second always, and by the second amount while it has that
// much heat left to lose in one step.
constexpr float kBoilerSlowCooling = 0.1f;
constexpr float kBoilerFastCooling = 10.0f;
// A boiler above this heat counts as working.
constexpr float kBoilerWorking = 1.0f;
// A jet's particle rate and speed per unit of pressure.
constexpr float kJetRate = 5.0f;
constexpr float kJetSpeed = 0.1f;
// The boiler's glow: the bases of the animated texture scale of its glow shader's first stage.
constexpr float kGlowScaleU = 5.0f;
constexpr float kGlowScaleV = 50.0f;
// How slowly an outlet's pressure follows its share: the gap closes by 1 / (k x 1000 x dt + 1)
// per pass, k the pipe's length (its SCAL x) or this for every other element.
constexpr float kPipeLag = 1000.0f;
constexpr float kFittingLength = 0.5f;
// A whistle's lever passes the full pressure at this angle, none at 0.
constexpr float kWhistleOpen = -0.7853982f;
constexpr float kWhistleBlows = 1.0f;
// The steam engine's wheel runs toward minus half the pressure, counts as running beyond the
// limit and carries what touches it at a tenth of its angular speed.
constexpr float kWheelPerPressure = -0.5f;
constexpr float kWheelRunning = 0.5f;
constexpr float kWheelSurface = 0.1f;

// The element a snap point belongs to: the nearest node with BKS 1 from the node carrying it.
ObjectTreeNode* ElementOf(const Tag* tag) {
    const ObjectTreeNode* node = NodeOf(tag);
    return node != nullptr ? node->FindAncestorByBks(1) : nullptr;
}

// The jet's emitter, rate and speed set from the pressure.
void Blow(EffectEntry* jet, float pressure) {
    ParticleEmitter* emitter = jet != nullptr ? jet->Emitter() : nullptr;
    if (emitter != nullptr) {
        emitter->SetRate(pressure * kJetRate);
        emitter->SetSpeed(pressure * kJetSpeed);
    }
}

EffectEntry* JetOf(const ObjectTreeNode* node, uint32_t key) {
    const EffectAttachment* attachment = node->FindEffect(key);
    return attachment != nullptr ? attachment->entry : nullptr;
}

// The pressure a whistle lets through: its lever's angle scales it, mirrored with the whistle.
float WhistleScaled(const ObjectTreeNode* whistle, float pressure) {
    const ObjectTreeNode* lever = whistle->GetChild(0);
    if (lever == nullptr) {
        return pressure;
    }
    float r = lever->rot.z;
    const Object3D* body = whistle->GetO(0);
    if (body != nullptr && body->absoluteScale.x < 0.0f) {
        r = -r;
    }
    return r * pressure / kWhistleOpen;
}

}  // namespace

float CZORLevel::StepLength() const {
    const double* step = m_pGame->m_pWorld->GetLiveTree()->GetStepPointer();
    return step != nullptr ? static_cast<float>(*step) : 0.0f;
}

bool CZORLevel::IsClosedValve(const ObjectTreeNode* element) {
    if (!Named(element, "tmo_pipe_ventil")) {
        return false;
    }
    const ObjectTreeNode* handle = element->GetChild(0);
    return handle != nullptr && IsValveClosed(element->rot.z, handle->rot.z);
}

void CZORLevel::RuleBoiler(ObjectTreeNode* element, Tag* /*power*/) {
    Tag* outlet = element->GetTagOfType(kTagTypePipe, 0);
    Tag* heat = element->GetTagOfType(kTagTypeHeat, 0);
    if (outlet == nullptr || heat == nullptr) {
        return;
    }
    const float dt = StepLength();
    outlet->value = heat->value;
    heat->value = std::fmax(heat->value - kBoilerSlowCooling * dt, 0.0f);
    if (heat->value > 0.0f) {
        heat->value -= kBoilerFastCooling * dt;
        if (heat->value < 0.0f) {
            heat->value += kBoilerFastCooling * dt;
        }
    }
    if (heat->value > kBoilerWorking) {
        GoalReached(element, kGoalOwn, 0);
    }
    if (outlet->partner != nullptr) {
        ResetRuleState(0, -1);
        element->ruleState = kRuleDone;
        PassSteam(outlet, outlet->partner);
        return;
    }
    EffectEntry* jet = JetOf(element, 0);
    if (jet == nullptr) {
        jet = m_pGame->CreateSteamEffect(element, outlet->worldPosition, outlet->worldDirection, 0);
    }
    Blow(jet, outlet->value);
}

void CZORLevel::RuleBoilerCooling(ObjectTreeNode* element, Tag* /*power*/) {
    if (element->ruleState == kRuleUntouched) {
        if (Tag* heat = element->GetTagOfType(kTagTypeHeat, 0)) {
            heat->value -= heat->value / 2.0f * StepLength();
        }
    }
    const Object3D* glow = element->GetO(2);
    if (glow == nullptr || !glow->HasPrivateShader() || glow->GetShader() == nullptr) {
        return;
    }
    const ShaderPass* pass = glow->GetShader()->GetPass(0);
    TextureStage* stage = pass != nullptr ? pass->GetStage(0) : nullptr;
    if (stage != nullptr) {
        stage->scaleU.base = kGlowScaleU;
        stage->scaleV.base = kGlowScaleV;
    }
}

int32_t CZORLevel::CountSteamOutlets(ObjectTreeNode* element) {
    if (IsClosedValve(element) || Named(element, "tmo_boiler")) {
        return 0;
    }
    if (Named(element, "tmo_steam_machine")) {
        return 1;
    }
    int32_t outlets = 0;
    const int32_t n = element->CountTagsOfType(kTagTypePipe);
    for (int32_t i = 0; i < n; ++i) {
        const Tag* t = element->GetTagOfType(kTagTypePipe, i);
        if (t->partner == nullptr) {
            ++outlets;
            continue;
        }
        ObjectTreeNode* next = ElementOf(t->partner);
        if (next != nullptr && next->ruleState == kRuleUntouched) {
            next->ruleState = kRuleVisited;
            outlets += CountSteamOutlets(next);
        }
    }
    return outlets;
}

void CZORLevel::PassSteam(Tag* from, Tag* to) {
    ObjectTreeNode* element = ElementOf(to);
    // Steam never flows into a boiler, not even one linked straight to another.
    if (element == nullptr || element->ruleState == kRuleDone || Named(element, "tmo_boiler")) {
        return;
    }
    element->ruleState = kRuleDone;
    const int32_t n = element->CountTagsOfType(kTagTypePipe);
    int32_t outlets = n - 1;
    if (n > 2) {
        ResetRuleState(kRuleUntouched, kRuleVisited);
        outlets = CountSteamOutlets(element);
        if (outlets == 0) {
            ResetRuleState(kRuleDone, kRuleVisited);
            return;
        }
    }
    const int32_t entry = element->GetTagIndexOfType(kTagTypePipe, to);
    to->value = from->value;
    const float share = outlets > 0 && n > 1 ? to->value / static_cast<float>(outlets) : to->value;
    for (int32_t i = 0; i < n; ++i) {
        if (i == entry && n != 1) {
            continue;
        }
        Tag* t = element->GetTagOfType(kTagTypePipe, i);
        SteamIntoTag(element, t, share, n);
        if (t->partner == nullptr || t->partner == from) {
            SteamOutlet(element, to, t, static_cast<uint32_t>(i));
        } else if (const ObjectTreeNode* next = NodeOf(t->partner);
                   next != nullptr && !Named(next, "tmo_boiler")) {
            PassSteam(t, t->partner);
        }
    }
}

void CZORLevel::SteamIntoTag(const ObjectTreeNode* element, Tag* t, float share, int32_t n) {
    if (n > 1) {
        // A mirrored pipe (negative SCAL x) is as long as the unmirrored one.
        const float k = Named(element, "tmo_pipe") ? std::fabs(element->scal.x) : kFittingLength;
        t->value += (share - t->value) / (k * kPipeLag * StepLength() + 1.0f);
    }
    if (IsClosedValve(element)) {
        t->value = 0.0f;
    } else if (Named(element, "tmo_pipe_whistle")) {
        t->value = WhistleScaled(element, t->value);
    }
}

void CZORLevel::SteamOutlet(ObjectTreeNode* element, const Tag* to, const Tag* t, uint32_t key) {
    if (Named(element, "tmo_steam_machine")) {
        ObjectTreeNode* wheel = element->FindChild("tmo_steam_wheel", 0);
        if (wheel == nullptr) {
            return;
        }
        float& spin = wheel->angularVelocity.z;
        spin += (kWheelPerPressure * t->value - spin) * StepLength();
        if (std::fabs(spin) > kWheelRunning) {
            GoalReached(element, kGoalOwn, 0);
        }
        if (PhysicsObject* body = BodyOf(wheel)) {
            body->SetSurfaceSpeed(spin * kWheelSurface);
        }
        if (Tag* belt = wheel->GetTagOfType(kTagTypeBelt, 0)) {
            DriveBelt(belt);
        }
        return;
    }
    if (Named(element, "tmo_pipe_whistle") && t->value >= kWhistleBlows) {
        GoalReached(element, kGoalOwn, 0);
    }
    ObjectTreeNode* carrier = NodeOf(to);
    if (carrier == nullptr) {
        return;
    }
    if (EffectEntry* jet = JetOf(carrier, key)) {
        Blow(jet, t->value);
    } else {
        Blow(m_pGame->CreateSteamEffect(carrier, t->worldPosition, t->worldDirection, key), 0.0f);
    }
}
