// Launches and explosions: catapult, cannon, rocket and dynamite fuses, crossbow, c4, spring and
// balloon.
#include <algorithm>
#include <cmath>

#include "engine/render/particles.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_object.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/element_body.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

using level_nodes::Named;
using level_nodes::Puff;
using level_nodes::TagEmitter;

// A lit fuse burns this long before its element acts; a rocket flies this long.
constexpr double kFuseTime = 3.0;
constexpr double kFlightTime = 3.0;
// The states of a fuse charge (VALF): lit, acting, done.
constexpr float kFuseBurning = 1.0f;
constexpr float kFuseActing = 2.0f;
constexpr float kFuseDone = 3.0f;
// The cannon ball glides this far out of the barrel before it flies.
constexpr float kBarrelLength = 0.8f;
constexpr float kBallGliding = 1.0f;
constexpr float kBallFlying = 2.0f;
// The charge's timer (VALN) and the power that sets it off.
constexpr int32_t kChargeArmed = 1;
constexpr float kChargeTrigger = 3.0f;
constexpr float kMaxPower = 10.0f;
// The catapult: released, thrown; its arm's axle and throw.
constexpr float kCatapultReleased = 1.0f;
constexpr float kCatapultThrown = 2.0f;
constexpr float kArmFriction = 0.1f;
constexpr float kArmStop = 0.7853982f;
const D3DXVECTOR3 kThrow(0.0f, 100.0f, 0.0f);
// The crossbow: triggered, shot; the arrow's speed along x.
constexpr int32_t kCrossbowTriggered = 1;
constexpr int32_t kCrossbowShot = 2;
constexpr float kArrowSpeed = 20.0f;
// The spring bounces for half a period of sin (30 t).
constexpr float kSpringBounced = 1.0f;
constexpr float kSpringSettled = 2.0f;
constexpr double kSpringRate = 30.0;
constexpr float kSpringSwing = 0.5f;
constexpr double kPi = 3.14159265358979;
// The balloon's lift acts this far below its wind tag along its up axis, so that it rights
// itself; a puncture (VALN 1) bursts it.
constexpr float kBalloonGone = 2.0f;
constexpr int32_t kBalloonPunctured = 1;
const D3DXVECTOR3 kLift(0.0f, 1.6f, 0.0f);
constexpr float kLiftBelow = -0.09f;

// The tag's world direction as a unit vector (zero for a tag without direction).
D3DXVECTOR3 UnitDirection(const Tag* tag) {
    D3DXVECTOR3 d(0, 0, 0);
    if (tag != nullptr && D3DXVec3Length(&tag->worldDirection) > 0.0f) {
        D3DXVec3Normalize(&d, &tag->worldDirection);
    }
    return d;
}

D3DXVECTOR3 DirectionOf(const Tag* tag) {
    return tag != nullptr ? tag->worldDirection : D3DXVECTOR3(0, 0, 0);
}

void SetTagEmitting(const Tag* tag, int32_t on) {
    if (ParticleEmitter* emitter = TagEmitter(tag)) {
        emitter->SetEmitting(on);
    }
}

}  // namespace

void CZORLevel::RuleCatapultRelease(ObjectTreeNode* element, Tag* /*power*/) {
    if (element->valF != kCatapultReleased) {
        return;
    }
    ObjectTreeNode* arm = element->GetChild(0);
    if (arm == nullptr) {
        return;
    }
    FreePart(arm);
    const Tag* axle = arm->FindTag("Mechanic01");
    PhysicsWorld* physics = m_pGame->m_pPhysics.get();
    if (axle != nullptr && physics != nullptr && arm->body != nullptr) {
        const Object3D* look = arm->GetO(0);
        const bool mirrored = look == nullptr || !(look->absoluteScale.x > 0.0f);
        physics->AddAxle(arm->body, element->body, axle->worldPosition, kArmFriction, 1,
                         mirrored ? 0.0f : -kArmStop, mirrored ? kArmStop : 0.0f);
    }
    if (const Tag* ammo = arm->FindTag("Ammo"); ammo != nullptr && arm->body != nullptr) {
        arm->body->AddForceAtPos(kThrow, ammo->worldPosition);
    }
    element->eventTime = Now();
    element->valF = kCatapultThrown;
    GoalReached(element, kGoalOwn, 0);
    PlayOnce("SOUND_FX_CATAPULT");
}

void CZORLevel::RuleLaunchFuse(ObjectTreeNode* element, Tag* /*power*/) {
    if (element->valF == kFuseBurning && Now() - element->eventTime > kFuseTime) {
        FuseRunOut(element);
    } else if (element->valF == kFuseActing) {
        if (Named(element, "tmo_heat_cannon")) {
            CannonFlight(element);
        } else if (Named(element, "tmo_heat_rocket")) {
            RocketFlight(element);
        }
    }
}

void CZORLevel::FuseRunOut(ObjectTreeNode* element) {
    if (Named(element, "tmo_heat_cannon")) {
        ObjectTreeNode* barrel = element->GetChild(0);
        ObjectTreeNode* ball = element->GetChild(1);
        if (barrel != nullptr && ball != nullptr) {
            const D3DXVECTOR3 out = UnitDirection(barrel->FindTag("Direction")) * kBarrelLength;
            ball->storedPos = ball->pos + out;
            ball->valF = kBallGliding;
            ball->usesPosRel = 0;
            GoalReached(element, kGoalOwn, 0);
            PlayOnce("SOUND_FX_CANNON");
            if (Tag* smoke = barrel->FindTag("Smoke")) {
                Puff(m_pGame->CreateSmokeEffect(smoke), level_nodes::StepOf(element));
            }
        }
    } else if (Named(element, "tmo_heat_rocket")) {
        if (ObjectTreeNode* rocket = element->GetChild(0)) {
            rocket->valF = kFuseBurning;
            rocket->usesPosRel = 0;
            rocket->usesRotRel = 0;
            // The thrust is kept for the run; without its VELOCITY the drawn rocket no longer
            // glides back toward its launch point while its body flies.
            rocket->gameVector.x = rocket->velocity;
            rocket->velocity = 0.0f;
            if (Tag* engine = rocket->FindTag("Engine")) {
                if (const EffectEntry* flame = m_pGame->CreateRocketFlameEffect(engine)) {
                    if (ParticleEmitter* emitter = flame->Emitter()) {
                        emitter->SetEmitting(1);
                    }
                }
            }
            SetBodyStatic(rocket, 0);
            if (rocket->body != nullptr) {
                rocket->body->Pin(0);
            }
            rocket->eventTime = Now();
            PlayOnce("SOUND_FX_ROCKET_FIRE");
        }
    } else {
        Explode(element);
    }
    SetTagEmitting(element->GetTagOfType(kTagTypeHeat, 0), 0);
    element->valF = kFuseActing;
}

void CZORLevel::CannonFlight(ObjectTreeNode* element) {
    ObjectTreeNode* ball = element->GetChild(1);
    if (ball == nullptr || ball->valF != kBallGliding || ball->arrived == 0) {
        return;
    }
    const D3DXVECTOR3 v = DirectionOf(element->FindTag("Direction")) * ball->velocity;
    SetBodyStatic(ball, 0);
    if (PhysicsObject* body = ball->body) {
        const Object3D* look = ball->GetO(0);
        body->SetPosition(look != nullptr ? look->absolutePosition : ball->pos);
        body->SetLinearVel(v);
    }
    ball->velocity = 0.0f;
    ball->valF = kBallFlying;
    element->valF = kFuseDone;
}

void CZORLevel::RocketFlight(ObjectTreeNode* element) {
    ObjectTreeNode* rocket = element->GetChild(0);
    if (rocket == nullptr || rocket->body == nullptr) {
        return;
    }
    D3DXVECTOR3 at(0, 0, 0);
    rocket->body->GetPosition(&at);
    rocket->body->AddForceAtPos(DirectionOf(element->FindTag("Direction")) * rocket->gameVector.x,
                                at);
    if (Now() - rocket->eventTime <= kFlightTime) {
        return;
    }
    SetTagEmitting(rocket->FindTag("Engine"), 0);
    if (Tag* burst = rocket->FindTag("Explode")) {
        m_pGame->CreateRocketBurstEffect(burst);
    }
    rocket->SetVisible(0);
    RemoveBodies(rocket);
    element->valF = kFuseDone;
    GoalReached(element, kGoalOwn, 0);
    PlayOnce("SOUND_FX_ROCKET_EXPLODE");
}

void CZORLevel::RuleCrossbow(ObjectTreeNode* element, Tag* /*power*/) {
    if (element->valN != kCrossbowTriggered) {
        return;
    }
    ObjectTreeNode* arrow = element->GetChild(0);
    if (arrow == nullptr) {
        return;
    }
    // Kept as the game has it: only the x part of the direction gets the arrow's speed.
    const D3DXVECTOR3 d = DirectionOf(element->FindTag("Direction"));
    SetBodyStatic(arrow, 0);
    if (arrow->body != nullptr) {
        arrow->body->SetLinearVel(D3DXVECTOR3(kArrowSpeed * d.x, d.y, 0.0f));
    }
    element->eventTime = Now();
    element->valN = kCrossbowShot;
    GoalReached(element, kGoalOwn, 0);
    PlayOnce("SOUND_FX_CROSSBOW");
}

void CZORLevel::RuleC4Timer(ObjectTreeNode* element, Tag* /*power*/) {
    if (element->valN == kChargeArmed && Now() - element->eventTime > kFuseTime) {
        Explode(element);
    }
}

void CZORLevel::RuleC4Trigger(ObjectTreeNode* element, Tag* power) {
    if (power != nullptr && std::min(std::fabs(power->value), kMaxPower) >= kChargeTrigger) {
        Explode(element);
    }
}

void CZORLevel::RuleSpring(ObjectTreeNode* element, Tag* /*power*/) {
    if (element->valF != kSpringBounced) {
        return;
    }
    Object3D* look = element->GetO(0);
    const double t = (Now() - element->eventTime) * kSpringRate;
    const bool settled = t >= kPi;
    if (look != nullptr) {
        look->frameA = 0;
        look->frameB = 1;
        look->frameBlend = settled ? 0.0f : static_cast<float>(std::sin(t)) * kSpringSwing;
    }
    if (settled) {
        element->valF = kSpringSettled;
    }
}

void CZORLevel::RuleBalloon(ObjectTreeNode* element, Tag* /*power*/) {
    if (element->valF >= kBalloonGone) {
        return;
    }
    const Tag* wind = element->GetTagOfType(kTagTypeWind, 0);
    const Object3D* look = element->GetO(0);
    if (element->body != nullptr && wind != nullptr && look != nullptr) {
        const D3DXVECTOR3 y(0.0f, 1.0f, 0.0f);
        D3DXVECTOR3 up;
        D3DXVec3TransformNormal(&up, &y, &look->GetWorldMatrix());
        element->body->AddForceAtPos(kLift, wind->worldPosition + up * kLiftBelow);
    }
    if (element->valN == kBalloonPunctured) {
        BurstBalloon(element);
    }
}
