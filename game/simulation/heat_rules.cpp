// Heat and fire: candles, the blowtorch, the tipping candle, the flask's gas and burning fuzes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "game/scene/effect_list.h"
#include "game/scene/emitter_cone.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/tag_category.h"
#include "game/simulation/fuse.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

using level_nodes::IsFuseCharge;
using level_nodes::NameContains;
using level_nodes::Named;
using level_nodes::TagEmitter;

// A candle's cone heats up to this (10 at intensity 1) and lights what it reaches above this.
constexpr float kConeHeatFactor = 10.0f;
constexpr float kMaxHeat = 10.0f;
constexpr float kConeIgnition = 0.84f;
// A candle offers its flame to fuzes at most this often (seconds).
constexpr double kFuzeOfferInterval = 0.25;
// A candle's flame tests balloons this far above its heat tag; the blowtorch's this far ahead,
// and it offers its flame to fuzes nearer.
constexpr float kCandleBalloonRise = 0.15f;
constexpr float kTorchBalloonAhead = 0.3f;
constexpr float kTorchFuzeAhead = 0.15f;
// The blowtorch fills a flask at once.
constexpr float kFullGas = 10.0f;
// The grill: doneness per heat, the shade's fall per second and its floor; the spit turns the
// food evenly from this angular velocity about x on (rad/s); food done at a shade still this
// light is done without being burnt.
constexpr float kDonenessPerHeat = 0.1f;
constexpr float kShadeFall = 0.05f;
constexpr float kShadeFloor = 0.2f;
constexpr float kSpitTurning = 1.0f;
constexpr float kUnburntShade = 0.75f;
// A tipping candle goes out when its flame points down this far (unit direction's y).
constexpr float kFlameDown = -0.8f;
// The flask's gas: halves per second, capped; its effect's speed per gas; the flask counts as
// bubbling above this many live particles, and sounds from this many.
constexpr float kGasDecay = 0.5f;
constexpr float kGasSpeedFactor = 0.8f / 10.0f;
constexpr uint32_t kBubblingParticles = 5;
constexpr uint32_t kSoundingParticles = 2;

// A flame burns while the VALF of the node carrying its heat tag, as a whole number, is not 0.
bool FlameBurns(const Tag& heat) {
    const ObjectTreeNode* carrier = heat.owner != nullptr ? heat.owner->GetOwner() : nullptr;
    return carrier != nullptr && static_cast<int32_t>(carrier->valF) != 0;
}

// The cone's intensity at the tag; false outside the cone (or without either).
bool ConeReaches(const EmitterCone* cone, const Tag* tag, float* intensity) {
    D3DXVECTOR3 direction;
    return cone != nullptr && tag != nullptr &&
           cone->IntensityAtXY(tag->worldPosition.x, tag->worldPosition.y, intensity, &direction) !=
               0;
}

// The tag's position moved along x by its direction's x times the distance.
D3DXVECTOR3 AheadInX(const Tag& tag, float distance) {
    D3DXVECTOR3 p = tag.worldPosition;
    p.x += tag.worldDirection.x * distance;
    return p;
}

}  // namespace

void CZORLevel::RuleTippingCandle(ObjectTreeNode* element, Tag* /*power*/) {
    const Tag* heat = element->GetTagOfType(kTagTypeHeat, 0);
    if (element->valF == 0.0f || heat == nullptr) {
        return;
    }
    D3DXVECTOR3 direction;
    D3DXVec3Normalize(&direction, &heat->worldDirection);
    if (direction.y < kFlameDown) {
        m_pGame->ToggleElement(element);
    }
}

void CZORLevel::RuleCandleHeat(ObjectTreeNode* element, Tag* /*power*/) {
    const Tag* heat = element->GetTagOfType(kTagTypeHeat, 0);
    if (heat == nullptr || !FlameBurns(*heat) || m_pElements == nullptr) {
        return;
    }
    const EmitterCone* cone = heat->second.As<EmitterCone>(TagAttachmentKind::kCone);
    bool offered = false;
    for (ObjectTreeNode* x : level_nodes::ChildrenOf(m_pElements)) {
        offered = CandleHeats(element, *heat, cone, x) || offered;
    }
    // Set after the loop, so that every fuze is offered the flame in the same pass.
    if (offered) {
        element->eventTime = Now();
    }
}

bool CZORLevel::CandleHeats(ObjectTreeNode* candle, const Tag& heat, const EmitterCone* cone,
                            ObjectTreeNode* x) {
    Tag* target = x->GetTagOfType(kTagTypeHeat, 0);
    float i = 0.0f;
    if (Named(x, "tmo_boiler") || Named(x, "tmo_flask")) {
        if (ConeReaches(cone, target, &i)) {
            target->value = std::min(i * kConeHeatFactor, kMaxHeat);
            x->ruleState = 1;
            Tag* gas = Named(x, "tmo_flask") ? x->FindTag("Gas") : nullptr;
            if (gas != nullptr) {
                gas->value = target->value;
            }
        }
    } else if (IsFuseCharge(x) || NameContains(x, "tmo_candle")) {
        if (x->valF == 0.0f && ConeReaches(cone, target, &i) && i > kConeIgnition) {
            Ignite(x);
            if (NameContains(x, "tmo_candle") && x->startValue != x->valF) {
                GoalReached(x, kGoalOwn, 0);
            }
        }
    } else if (Named(x, "tmo_fuze")) {
        return Now() - candle->eventTime > kFuzeOfferInterval &&
               IgniteFuzeNear(x, candle, heat.worldPosition);
    } else if (Named(x, "tmo_heat_grill")) {
        if (cone != nullptr) {
            CookGrill(x, *cone);
        }
    } else if (Named(x, "tmo_balloon") && x->valN == 0) {
        D3DXVECTOR3 origin = heat.worldPosition;
        origin.y += kCandleBalloonRise;
        if (RayHitsFirstObject(x, origin)) {
            BurstBalloon(x);
        }
    }
    return false;
}

void CZORLevel::CookGrill(ObjectTreeNode* grill, const EmitterCone& cone) {
    ObjectTreeNode* food = grill->GetChild(1);
    const ObjectTreeNode* spit = grill->GetChild(0);
    const Tag* foodHeat = food != nullptr ? food->GetTagOfType(kTagTypeHeat, 0) : nullptr;
    Tag* grillHeat = grill->GetTagOfType(kTagTypeHeat, 0);
    float i = 0.0f;
    if (grillHeat == nullptr || !ConeReaches(&cone, foodHeat, &i)) {
        return;
    }
    grillHeat->value += i * static_cast<float>(StepTime());
    float doneness = grillHeat->value * kDonenessPerHeat;
    // The food's own shader, so that its colour is not every element's.
    Shader* shader = CZORGame::PrivateShaderOf(food->GetO(0));
    ShaderPass* pass = shader != nullptr ? shader->GetPass(1) : nullptr;
    if (pass == nullptr) {
        return;
    }
    AnimatedValue* colour = pass->diffuse;
    float shade = colour[0].amplitude;
    if (doneness < 1.0f) {
        shade = std::max(shade - kShadeFall * static_cast<float>(StepTime()), kShadeFloor);
    }
    // The food darkens only while the spit stands or turns slowly.
    if (spit == nullptr || std::fabs(spit->angularVelocity.x) < kSpitTurning) {
        for (int c = 0; c < 3; ++c) {
            colour[c].amplitude = shade;
        }
    }
    if (doneness >= 1.0f && shade >= kUnburntShade) {
        doneness = 1.0f;
        GoalReached(grill, kGoalOwn, 0);
    }
    colour[3].amplitude = doneness;
}

void CZORLevel::RuleBlowtorch(ObjectTreeNode* element, Tag* /*power*/) {
    const Tag* flame = element->GetTagOfType(kTagTypeHeat, 0);
    if (flame == nullptr || !FlameBurns(*flame) || m_pElements == nullptr) {
        return;
    }
    for (ObjectTreeNode* x : level_nodes::ChildrenOf(m_pElements)) {
        BlowtorchHeats(element, *flame, x);
    }
}

void CZORLevel::BlowtorchHeats(ObjectTreeNode* torch, const Tag& flame, ObjectTreeNode* x) {
    Tag* target = x->GetTagOfType(kTagTypeHeat, 0);
    const bool reached = target != nullptr && IsInFlameReach(flame, *target);
    const bool out = static_cast<int32_t>(x->valF) == 0;
    if (Named(x, "tmo_flask")) {
        Tag* gas = x->FindTag("Gas");
        if (reached && gas != nullptr) {
            gas->value = kFullGas;
        }
    } else if (NameContains(x, "tmo_candle")) {
        if (out && reached) {
            m_pGame->ToggleElement(x);
            x->valN = 0;
            if (x->startValue != x->valF) {
                GoalReached(x, kGoalOwn, 0);
            }
        }
    } else if (IsFuseCharge(x)) {
        if (out && reached) {
            if (ParticleEmitter* sparks = TagEmitter(target)) {
                sparks->SetEmitting(1);
            }
            x->valF = 1.0f;
            x->valN = 1;
            x->eventTime = Now();
        }
    }
    if (Named(x, "tmo_fuze")) {
        IgniteFuzeNear(x, torch, AheadInX(flame, kTorchFuzeAhead));
        m_bFuzeTouched = 1;
    } else if (Named(x, "tmo_balloon") && x->valN == 0 &&
               RayHitsFirstObject(x, AheadInX(flame, kTorchBalloonAhead))) {
        BurstBalloon(x);
    }
}

void CZORLevel::RuleFlaskGas(ObjectTreeNode* element, Tag* /*power*/) {
    Tag* gas = element->FindTag("Gas");
    if (gas == nullptr) {
        return;
    }
    gas->value -= gas->value * kGasDecay * static_cast<float>(StepTime());
    gas->value = std::min(gas->value, kFullGas);
    ParticleEmitter* emitter = TagEmitter(gas);
    if (emitter == nullptr) {
        return;
    }
    emitter->SetRate(gas->value);
    emitter->SetSpeed(gas->value * kGasSpeedFactor);
    const uint32_t live = emitter->GetLiveCount();
    if (live > kBubblingParticles) {
        GoalReached(element, kGoalOwn, 0);
    }
    LoopSound(element, "SOUND_FX_FLASK", live >= kSoundingParticles);
}

void CZORLevel::RuleBurningFuze(ObjectTreeNode* element, Tag* /*power*/) {
    if (element->fuse != nullptr) {
        element->fuse->Update(StepTime());
    }
}
