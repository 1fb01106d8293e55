// Wind: the bellows' blow, the wind field of windmills and bellows with what it drives and blows
// out, the windmill's spin-down and the belt-driven flag.
#include <cmath>
#include <cstring>

#include "engine/render/shader.h"
#include "game/scene/emitter_cone.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/particle_affectors.h"
#include "game/scene/particle_chain.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/element_body.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

// An element's rule state within one pass: visited, done (a flow has passed it).
constexpr uint8_t kRuleVisited = 1;
constexpr uint8_t kRuleDone = 2;

using level_nodes::ChildrenOf;
using level_nodes::Named;

// The bellows: pressed it holds this much air and loses it at this rate; its cone reaches half
// the air left. VALF 1 blows, 2 is empty.
constexpr float kBellowsFull = 5.0f;
constexpr float kBellowsOutflow = 30.0f;
constexpr float kBellowsReach = 0.5f;
constexpr float kBellowsBlowing = 1.0f;
constexpr float kBellowsEmpty = 2.0f;
// Field strength per unit of wind value.
constexpr float kBellowsStrength = 1.0f / 15.0f;
constexpr float kWindmillStrength = 0.025f;
// A windmill whose wings turn faster than this (rad/s) counts as working.
constexpr float kWindmillWorking = 0.3f;
// A windmill in the wind blows on at this share of it.
constexpr float kWindPassedOn = 0.75f;
// A burning candle goes out in wind above this.
constexpr float kCandleBlownOut = 2.5f;
// The flag: the wind sum counts half of each source; its segments glide at this share of the
// drive wheel's speed to this height when up; it counts as in the wind from this sum on; the
// cloth feels the sum times this, with a constant push toward the back.
constexpr float kFlagWindShare = 0.5f;
constexpr float kFlagGlide = 0.05f;
constexpr float kFlagUp = 0.38f;
constexpr float kFlagInWind = 2.0f;
constexpr float kClothWind = 2000.0f;
constexpr float kClothBack = 1.0f;

// The cone of the wind pair on a wind tag, or null.
EmitterCone* WindCone(const Tag* wind) {
    WindPair* pair =
        wind != nullptr ? wind->second.As<WindPair>(TagAttachmentKind::kWindPair) : nullptr;
    return pair != nullptr ? &pair->cone : nullptr;
}

// The intensity of the cone at the point in the table plane; 0 outside, false then.
bool Reaches(const EmitterCone* cone, const D3DXVECTOR3& point, float* intensity) {
    D3DXVECTOR3 direction;
    *intensity = 0.0f;
    return cone != nullptr && cone->IntensityAtXY(point.x, point.y, intensity, &direction) != 0;
}

bool IsWindSource(const ObjectTreeNode* element) {
    return Named(element, "tmo_windmill") || Named(element, "tmo_wind_bellows");
}

}  // namespace

void CZORLevel::RuleBellowsSqueeze(ObjectTreeNode* element, Tag* /*power*/) {
    if (element->valF != kBellowsBlowing) {
        return;
    }
    Tag* wind = element->GetTagOfType(kTagTypeWind, 0);
    if (wind == nullptr) {
        return;
    }
    EmitterCone* cone = WindCone(wind);
    if (cone != nullptr) {
        cone->SetRange(wind->value * kBellowsReach);
    }
    wind->value -= kBellowsOutflow * StepLength();
    if (wind->value <= 0.0f) {
        if (cone != nullptr) {
            cone->SetRange(0.0f);
        }
        wind->value = 0.0f;
        element->valF = kBellowsEmpty;
    }
    const float f = 1.0f - wind->value / kBellowsFull;
    if (Object3D* look = element->GetO(0); look != nullptr && f < 1.0f) {
        look->frameA = static_cast<int32_t>(f);
        look->frameB = static_cast<int32_t>(f + 1.0f);
        look->frameBlend = std::fmod(f, 1.0f);
    }
    ObjectTreeNode* lever = element->GetChild(0);
    if (lever == nullptr) {
        return;
    }
    lever->rot.z = lever->valF * wind->value / kBellowsFull;
    // Animated, not simulated: the body goes in the first pass, and the node forgets it.
    RemoveBodyOf(m_pGame->m_pPhysics.get(), lever);
}

void CZORLevel::RuleWindField(ObjectTreeNode* element, Tag* /*power*/) {
    const Tag* wind = element->GetTagOfType(kTagTypeWind, 0);
    if (wind == nullptr) {
        return;
    }
    EmitterCone* cone = WindCone(wind);
    const bool bellows = Named(element, "tmo_wind_bellows");
    if (cone != nullptr && m_pGame->m_pPhysics != nullptr) {
        const float strength =
            bellows ? wind->value * kBellowsStrength : std::fabs(wind->value * kWindmillStrength);
        m_pGame->m_pPhysics->SetForceFieldStrength(cone, strength);
    }
    if (!bellows) {
        const ObjectTreeNode* wings = element->FindChild("tmo_windmill_wings", 0);
        if (wings != nullptr && std::fabs(wings->angularVelocity.x) > kWindmillWorking) {
            GoalReached(element, kGoalOwn, 0);
        }
    }
    if (cone == nullptr) {
        return;
    }
    for (ObjectTreeNode* other : ChildrenOf(m_pElements)) {
        if (other == element) {
            continue;
        }
        if (Named(other, "tmo_windmill")) {
            WindOnWindmill(element, wind, cone, other);
        } else if (std::strstr(other->GetName(), "tmo_candle") != nullptr && other->valF != 0.0f) {
            WindOnCandle(wind, cone, other);
        }
    }
}

void CZORLevel::WindOnWindmill(const ObjectTreeNode* source, const Tag* wind,
                               const EmitterCone* cone, ObjectTreeNode* windmill) {
    Tag* own = windmill->GetTagOfType(kTagTypeWind, 0);
    float intensity = 0.0f;
    if (own == nullptr || !Reaches(cone, own->worldPosition, &intensity)) {
        return;
    }
    own->value = intensity * wind->value * kWindPassedOn;
    ObjectTreeNode* wings = windmill->FindChild("tmo_windmill_wings", 0);
    if (wings == nullptr) {
        return;
    }
    const float target = -source->scal.x * own->value * windmill->scal.x;
    wings->angularVelocity.x += (target - wings->angularVelocity.x) * StepLength();
    if (ObjectTreeNode* wheel = windmill->FindChild("tmo_windmill_wheel", 0)) {
        wheel->angularVelocity.z = -wings->angularVelocity.x;
        if (Tag* belt = wheel->GetTagOfType(kTagTypeBelt, 0)) {
            DriveBelt(belt);
        }
    }
    windmill->ruleState = kRuleDone;
}

void CZORLevel::WindOnCandle(const Tag* wind, const EmitterCone* cone, ObjectTreeNode* candle) {
    const Tag* heat = candle->GetTagOfType(kTagTypeHeat, 0);
    float intensity = 0.0f;
    if (heat != nullptr && Reaches(cone, heat->worldPosition, &intensity) &&
        std::fabs(intensity * wind->value) > kCandleBlownOut) {
        m_pGame->ToggleElement(candle);
        GoalReached(candle, kGoalOwn, 0);
    }
}

void CZORLevel::RuleWindmillSpinDown(ObjectTreeNode* element, Tag* /*power*/) {
    ObjectTreeNode* wings = element->FindChild("tmo_windmill_wings", 0);
    if (wings != nullptr) {
        wings->angularVelocity.x -= wings->angularVelocity.x / 2.0f * StepLength();
        if (ObjectTreeNode* wheel = element->FindChild("tmo_windmill_wheel", 0)) {
            wheel->angularVelocity.z = -wings->angularVelocity.x;
        }
    }
    element->ruleState = kRuleVisited;
}

float CZORLevel::WindAt(const ObjectTreeNode* element, const D3DXVECTOR3& point) const {
    float sum = 0.0f;
    for (const ObjectTreeNode* other : ChildrenOf(m_pElements)) {
        if (other == element || !IsWindSource(other)) {
            continue;
        }
        const Tag* wind = other->GetTagOfType(kTagTypeWind, 0);
        float intensity = 0.0f;
        if (wind == nullptr || !Reaches(WindCone(wind), point, &intensity)) {
            continue;
        }
        // Wind from the right blows the other way.
        if (point.x > wind->worldPosition.x) {
            intensity = -intensity;
        }
        sum += intensity * wind->value * kFlagWindShare;
    }
    return sum;
}

void CZORLevel::RuleBeltFlag(ObjectTreeNode* element, Tag* /*power*/) {
    const Tag* own = element->GetTagOfType(kTagTypeWind, 0);
    if (own == nullptr) {
        return;
    }
    const float w = WindAt(element, own->worldPosition);
    const ObjectTreeNode* wheel = element->GetChild(1);
    const ObjectTreeNode* pole = element->GetChild(0);
    ObjectTreeNode* lower = pole != nullptr ? pole->GetChild(0) : nullptr;
    ObjectTreeNode* upper = lower != nullptr ? lower->GetChild(0) : nullptr;
    if (wheel != nullptr && lower != nullptr && upper != nullptr) {
        MoveFlag(element, wheel->angularVelocity.z, w, lower, upper);
    }
    const Tag* mast = element->FindTag("Flag");
    FlagEntry* flag =
        mast != nullptr ? mast->first.As<FlagEntry>(TagAttachmentKind::kCloth) : nullptr;
    if (flag != nullptr && flag->cloth != nullptr) {
        flag->cloth->SetWind(D3DXVECTOR3(w * kClothWind, 0.0f, kClothBack));
        flag->cloth->MoveTo(mast->worldPosition);
    }
}

void CZORLevel::MoveFlag(ObjectTreeNode* flag, float spin, float wind, ObjectTreeNode* lower,
                         ObjectTreeNode* upper) {
    lower->velocity = 0.0f;
    upper->velocity = 0.0f;
    lower->velocity = std::fabs(spin * kFlagGlide);
    if (lower->arrived != 0) {
        upper->velocity = lower->velocity;
        if (upper->arrived != 0) {
            const bool up = upper->posRel.y == kFlagUp;
            const bool inWind = std::fabs(wind) >= kFlagInWind;
            if ((up && flag->valF == 0.0f && inWind) || (!up && flag->valF != 0.0f && !inWind)) {
                GoalReached(flag, kGoalOwn, 0);
            }
        }
    }
    const float height = spin > 0.0f ? kFlagUp : 0.0f;
    lower->storedPosRel.y = height;
    upper->storedPosRel.y = height;
}

// Light: lamps and pocket lamps shine on flowers, solar cells and magnifiers.

namespace {

// A lamp's light is its power over this, falling with five times the distance; a lamp nearer
// than the least distance counts as that near (a lamp standing on the receiver would divide by
// 0).
constexpr float kLampPowerScale = 10.0f;
constexpr float kLightFalloff = 5.0f;
constexpr float kLeastLightDistance = 0.001f;
// The light that one receiver side uses is capped at this.
constexpr float kFullLight = 1.0f;
// The flower's frame: 1 closed, 0 open, counted as open from here on; it moves at most this
// fast per second.
constexpr float kFlowerOpen = 0.5f;
constexpr float kFlowerMaxRate = 0.5f;
constexpr float kFlowerFollow = 0.5f;
// The solar cell's power per unit of light; it counts as working above the limit.
constexpr float kSolarPower = 10.0f;
constexpr float kSolarWorking = 1.0f;
// A magnifier's focus is hot from this light on; its beams are tinted blue at this share.
constexpr float kFocusHot = 0.5f;
constexpr float kBeamBlue = 0.8f;

// The cone of one of the tag's attachments, or null.
const EmitterCone* ConeOf(const TagAttachment& attachment) {
    return attachment.As<EmitterCone>(TagAttachmentKind::kCone);
}

float LampLight(const ObjectTreeNode* lamp, const Tag* receiver, const Tag** lampTag) {
    const Tag* light = lamp->GetTagOfType(kTagTypeLight, 0);
    const Tag* power = lamp->GetTagOfType(kTagTypePower, 0);
    *lampTag = light;
    if (light == nullptr || power == nullptr) {
        return 0.0f;
    }
    D3DXVECTOR3 d;
    D3DXVec3Subtract(&d, &light->worldPosition, &receiver->worldPosition);
    const float distance = std::fmax(D3DXVec3Length(&d), kLeastLightDistance);
    return power->value / kLampPowerScale / (distance * kLightFalloff);
}

// The beam's second colour and its focus: the light tag's place moved along x by the beam's
// offset less its half width.
D3DXVECTOR3 Beam(Object3D* beam, const Tag* light, float value) {
    Shader* shader = CZORGame::PrivateShaderOf(beam);
    if (ShaderPass* pass = shader != nullptr ? shader->GetPass(0) : nullptr) {
        pass->ambient[0].amplitude = value;
        pass->ambient[1].amplitude = value;
        pass->ambient[2].amplitude = kBeamBlue * value;
    }
    D3DXVECTOR3 focus = light->worldPosition;
    focus.x += beam->posRel.x - beam->billboardWidth;
    return focus;
}

}  // namespace

void CZORLevel::RuleLight(ObjectTreeNode* element, Tag* /*power*/) {
    Tag* light = element->GetTagOfType(kTagTypeLight, 0);
    if (light == nullptr) {
        return;
    }
    float a = 0.0f;
    float b = 0.0f;
    GatherLight(element, light, &a, &b);
    a = std::fmin(a, kFullLight);
    if (Named(element, "tmo_light_flower")) {
        Flower(element, a);
    } else if (Named(element, "tmo_power_solarcell")) {
        SolarCell(element, a);
    } else if (Named(element, "tmo_light_magnifier")) {
        light->value = a;
        if (Object3D* beamA = element->GetO(2)) {
            const D3DXVECTOR3 p = Beam(beamA, light, a);
            if (a >= kFocusHot) {
                HeatPoint(element, p, a);
            }
        }
        if (Object3D* beamB = element->GetO(3)) {
            const D3DXVECTOR3 q = Beam(beamB, light, b);
            if (b >= kFocusHot) {
                HeatPoint(element, q, b);
            }
        }
    }
}

void CZORLevel::GatherLight(const ObjectTreeNode* element, const Tag* light, float* a,
                            float* b) const {
    const bool magnifier = Named(element, "tmo_light_magnifier");
    for (const ObjectTreeNode* other : ChildrenOf(m_pElements)) {
        if (other == element) {
            continue;
        }
        if (Named(other, "tmo_power_lamp")) {
            const Tag* lampTag = nullptr;
            const float q = LampLight(other, light, &lampTag);
            if (!magnifier) {
                *a += q;
                continue;
            }
            float i = 0.0f;
            if (lampTag == nullptr) {
                continue;
            }
            if (Reaches(ConeOf(light->first), lampTag->worldPosition, &i)) {
                *b += q * i;
            } else if (Reaches(ConeOf(light->second), lampTag->worldPosition, &i)) {
                *a += q * i;
            }
        } else if (Named(other, "tmo_light_pocketlamp") && other->valF != 0.0f) {
            const Tag* lampTag = other->GetTagOfType(kTagTypeLight, 0);
            float i = 0.0f;
            if (lampTag == nullptr) {
                continue;
            }
            Reaches(ConeOf(lampTag->second), light->worldPosition, &i);
            if (magnifier && lampTag->worldDirection.x > 0.0f) {
                *b += i;
            } else {
                *a += i;
            }
        }
    }
}

void CZORLevel::Flower(ObjectTreeNode* element, float light) {
    Object3D* look = element->GetO(0);
    if (look == nullptr) {
        return;
    }
    const float target = 1.0f - light;
    look->frameBlend +=
        std::fmin((target - look->frameBlend) * kFlowerFollow, kFlowerMaxRate) * StepLength();
    if (look->frameBlend <= kFlowerOpen) {
        GoalReached(element, kGoalOwn, 0);
    }
}

void CZORLevel::SolarCell(ObjectTreeNode* element, float light) {
    Tag* power = element->GetTagOfType(kTagTypePower, 0);
    if (power == nullptr) {
        return;
    }
    power->value = light * kSolarPower;
    if (power->value > kSolarWorking) {
        GoalReached(element, kGoalOwn, 0);
    }
    if (power->partner != nullptr) {
        element->ruleState = kRuleDone;
        PassPower(power, power->partner);
    }
}
