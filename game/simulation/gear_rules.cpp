// Gears, belts and the machines they drive: the belt walk, the gear walk, and the rule of each
// driven element (windmill as a fan, generator, grill, hammer, governor, belt gear, conveyor).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/vector_helpers.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/particle_affectors.h"
#include "game/scene/physics_world.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/element_body.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

using level_nodes::Named;
using level_nodes::NodeOf;
using level_nodes::StepOf;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// A gear's or belt gear's body carries what touches it at its spin times this.
constexpr float kGearSurfaceFactor = 0.1f;
// The conveyor's belt moves at the rollers' spin divided by this.
constexpr float kConveyorBeltDivisor = 10.0f;
// Driven machines count as working above these speeds (rad/s).
constexpr float kGovernorReportSpeed = 0.5f;
constexpr float kConveyorReportSpeed = 0.5f;
constexpr float kGeneratorReportPower = 1.0f;
// The windmill as a fan: its cone reaches the wind strength times this; its effect emits at
// the strength times the rate factor and flies at the strength divided by the speed divisor.
constexpr float kFanRangeFactor = 0.2f;
constexpr float kFanRateFactor = 5.0f;
constexpr float kFanSpeedDivisor = 10.0f;
// The hammer: the arm lifts at half the belt's speed, falls at a half turn per second, strikes
// once the nail's top is this far above the arm's "Nail" point, drives the nail this much per
// blow, and stops when the nail is in at the depth.
constexpr float kHammerLiftFactor = 0.5f;
constexpr float kHammerFallTurns = 2.0f;
constexpr float kHammerStrike = 0.025f;
constexpr float kNailStep = 0.025f;
constexpr float kNailDepth = -0.17f;
// The arm's VALF: lifting, falling, done.
constexpr float kArmLifting = 0.0f;
constexpr float kArmFalling = 1.0f;
constexpr float kArmDone = 2.0f;
constexpr uint8_t kRuleDone = 2;

}  // namespace

void CZORLevel::DriveBelt(Tag* belt) {
    if (belt == nullptr || belt->partner == nullptr) {
        return;
    }
    const ObjectTreeNode* source = NodeOf(belt);
    ObjectTreeNode* driven = NodeOf(belt->partner);
    if (source == nullptr || driven == nullptr || driven->valF == 0.0f) {
        // A wheel without radius cannot take the belt's speed.
        return;
    }
    ObjectTreeNode* element = driven->FindAncestorByBks(1);
    driven->angularVelocity.z = source->angularVelocity.z * source->valF / driven->valF;
    if (element == nullptr) {
        return;
    }
    if (Named(element, "tmo_windmill")) {
        DriveWindmill(element, driven);
    } else if (Named(element, "tmo_power_generator")) {
        DriveGenerator(element);
    } else if (Named(element, "tmo_heat_grill")) {
        DriveGrill(element, driven);
    } else if (Named(element, "tmo_hammer")) {
        HammerCycle(element, driven);
    } else if (Named(element, "tmo_belt_centr")) {
        DriveGovernor(element, driven);
    } else if (Named(element, "tmo_belt_gear")) {
        element->ruleState = kRuleDone;
        SetSurfaceSpeedOf(element, element->angularVelocity.z * kGearSurfaceFactor);
        TurnGears(element, belt);
    } else if (Named(element, "tmo_belt_conveyer")) {
        DriveConveyor(element);
    }
}

void CZORLevel::TurnGears(ObjectTreeNode* gear, Tag* from) {
    if (gear == nullptr) {
        return;
    }
    gear->ruleState = kRuleDone;
    const int32_t gears = gear->CountTagsOfType(kTagTypeGear);
    for (int32_t n = 0; n < gears; ++n) {
        Tag* tag = gear->GetTagOfType(kTagTypeGear, n);
        ObjectTreeNode* meshing = tag != nullptr ? NodeOf(tag->partner) : nullptr;
        if (meshing == nullptr || tag->partner == from) {
            continue;
        }
        meshing->angularVelocity.z = -gear->angularVelocity.z;
        SetSurfaceSpeedOf(meshing, meshing->angularVelocity.z * kGearSurfaceFactor);
        if (meshing->ruleState != kRuleDone) {
            TurnGears(meshing, tag);
        }
    }
    Tag* belt = gear->GetTagOfType(kTagTypeBelt, 0);
    const ObjectTreeNode* next = belt != nullptr ? NodeOf(belt->partner) : nullptr;
    if (next != nullptr && belt->partner != from && next->ruleState != kRuleDone) {
        DriveBelt(belt);
    }
}

void CZORLevel::DriveWindmill(ObjectTreeNode* element, const ObjectTreeNode* driven) {
    ObjectTreeNode* wings = element->FindChild("tmo_windmill_wings", 0);
    Tag* wind = element->GetTagOfType(kTagTypeWind, 0);
    element->ruleState = kRuleDone;
    if (wings == nullptr || wind == nullptr) {
        return;
    }
    wings->angularVelocity.x = -driven->angularVelocity.z;
    wind->value = driven->angularVelocity.z;
    // Blown forwards when the wings turn forwards, backwards when they turn back.
    wind->worldDirection.x = -wings->scal.x;
    if (wings->angularVelocity.x < 0.0f) {
        wind->worldDirection.x = -wind->worldDirection.x;
    }
    const float strength = mathf::fabsf(wind->value);
    if (WindPair* pair = wind->second.As<WindPair>(TagAttachmentKind::kWindPair)) {
        pair->cone.SetRange(strength * kFanRangeFactor);
        pair->cone.SetDirection(wind->worldDirection);
        pair->cone.SetOrigin(wind->worldPosition);
    }
    const EffectEntry* effect = wind->first.As<EffectEntry>(TagAttachmentKind::kEffect);
    if (ParticleEmitter* emitter = effect != nullptr ? effect->Emitter() : nullptr) {
        emitter->SetEmitDirection(wind->worldDirection);
        emitter->SetRate(strength * kFanRateFactor);
        emitter->SetSpeed(strength / kFanSpeedDivisor);
    }
}

void CZORLevel::DriveGenerator(ObjectTreeNode* element) {
    const ObjectTreeNode* rotor = element->GetChild(0);
    Tag* power = element->GetTagOfType(kTagTypePower, 0);
    if (rotor == nullptr || power == nullptr) {
        return;
    }
    power->value = mathf::fabsf(rotor->angularVelocity.z);
    if (power->value > kGeneratorReportPower) {
        GoalReached(element, kGoalOwn, 0);
    }
    FeedPower(element, power);
}

void CZORLevel::DriveGrill(ObjectTreeNode* element, const ObjectTreeNode* driven) {
    for (int32_t i : {0, 1}) {
        if (ObjectTreeNode* part = element->GetChild(i)) {
            part->angularVelocity.x = -driven->angularVelocity.z;
        }
    }
}

void CZORLevel::DriveGovernor(ObjectTreeNode* element, const ObjectTreeNode* driven) {
    if (mathf::fabsf(driven->angularVelocity.z) > kGovernorReportSpeed) {
        GoalReached(element, kGoalOwn, 0);
    }
    if (ObjectTreeNode* rotator = element->FindChild("tmo_belt_centr_rotator", 0)) {
        rotator->angularVelocity.y = driven->angularVelocity.z;
    }
}

void CZORLevel::DriveConveyor(ObjectTreeNode* element) {
    const ObjectTreeNode* first = element->GetChild(0);
    ObjectTreeNode* second = element->GetChild(1);
    if (first == nullptr || second == nullptr) {
        return;
    }
    second->angularVelocity.z = first->angularVelocity.z;
    if (mathf::fabsf(second->angularVelocity.z) > kConveyorReportSpeed) {
        GoalReached(element, kGoalOwn, 0);
    }
    SetSurfaceSpeedOf(element, second->angularVelocity.z / kConveyorBeltDivisor);
    SetSurfaceSpeedOf(first, first->angularVelocity.z);
    SetSurfaceSpeedOf(second, second->angularVelocity.z);
}

void CZORLevel::HammerCycle(ObjectTreeNode* element, const ObjectTreeNode* driven) {
    ObjectTreeNode* arm = element->GetChild(0);
    ObjectTreeNode* nail = element->GetChild(1);
    const Object3D* armObject = arm != nullptr ? arm->GetO(0) : nullptr;
    if (armObject == nullptr || nail == nullptr) {
        return;
    }
    const float k = armObject->absoluteScale.x;
    const float dt = static_cast<float>(StepOf(element));
    if (arm->valF == kArmLifting) {
        arm->rot.z += mathf::fabsf(driven->angularVelocity.z) * k * kHammerLiftFactor * dt;
        if (k * arm->rot.z >= kHalfPi) {
            arm->valF = kArmFalling;
        }
    } else if (arm->valF == kArmFalling) {
        arm->rot.z -= kHammerFallTurns * k * kPi * dt;
        m_pGame->m_pWorld->GetLiveTree()->UpdateTransforms(nullptr);
        const Tag* head = arm->FindTag("Nail");
        const Tag* top = nail->FindTag("Nail");
        if (head == nullptr || top == nullptr) {
            return;
        }
        const float d = top->worldPosition.y - head->worldPosition.y;
        if (d >= kHammerStrike) {
            HammerBlow(element, arm, nail, d, k);
        }
    }
}

void CZORLevel::HammerBlow(ObjectTreeNode* element, ObjectTreeNode* arm, ObjectTreeNode* nail,
                           float d, float k) {
    // The arm springs back by as much as it went past the nail's top; a ratio outside the
    // reach (a template whose arm is shorter than the strike) counts as the full reach.
    const float reach = m_pGame->m_fHammerReach;
    const float ratio = reach > 0.0f ? std::clamp(d / reach, -1.0f, 1.0f) : 1.0f;
    arm->valF = kArmLifting;
    arm->rot.z += (kHalfPi - mathf::acosf(ratio)) * k;

    nail->posRel.y -= kNailStep;
    if (nail->posRel.y < kNailDepth) {
        nail->posRel.y = kNailDepth;
        arm->valF = kArmDone;
        GoalReached(element, kGoalOwn, 0);
    }

    // The nail stays where it was driven: a static body at its new place.
    PhysicsWorld* physics = m_pGame->m_pPhysics.get();
    if (BodyOf(nail) != nullptr && physics != nullptr) {
        RemoveBodyOf(physics, nail);
        m_pGame->m_pWorld->GetLiveTree()->UpdateTransforms(nail);
        Object3D* object = nail->GetO(0);
        if (object != nullptr) {
            object->UpdateWorldMatrix();
            nail->body =
                physics->AddObject(object->GetModel(), nail, 1, &object->GetWorldMatrix(), -1, 0);
        }
    }
    m_pGame->m_pHost->FindSound("SOUND_FX_HAMMER")->Play(-1);
}
