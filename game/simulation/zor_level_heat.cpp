// Heat, fire and ignition: flame reach, lighting elements and fuzes, hot points, and the balloon
// burst that heat and punctures end in.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/particles.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_world.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/fuse.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

using level_nodes::DistanceXY;
using level_nodes::IsFuseCharge;
using level_nodes::NameContains;
using level_nodes::Named;
using level_nodes::TagEmitter;

// The blowtorch's band in front of its flame.
constexpr float kFlameReachLength = 0.4f;
constexpr float kFlameReachHeight = 0.07f;
// Hot points light what lies this near in x and y; a flask takes gas from a little further.
constexpr float kHotPointReach = 0.05f;
constexpr float kHotPointFlaskReach = 0.08f;
// Full gas, and the gas a hot point of strength 1 gives.
constexpr float kFullGas = 10.0f;
// A flame reaches a fuze's path from this far, and a fuze's own flame from half as far.
constexpr float kFuzeReach = 0.1f;
constexpr float kFuzeFromFuzeReach = 0.05f;
// Fuse flames burn this many length units per second.
constexpr float kFuseFlameSpeed = 0.3f;
// A balloon has burst at this VALN.
constexpr int32_t kBalloonBurst = 2;

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 d;
    D3DXVec3Subtract(&d, &a, &b);
    return D3DXVec3Length(&d);
}

}  // namespace

double CZORLevel::Now() const {
    const double* clock = m_pGame->m_pWorld->GetLiveTree()->GetClockPointer();
    return clock != nullptr ? *clock : 0.0;
}

double CZORLevel::StepTime() const {
    const double* step = m_pGame->m_pWorld->GetLiveTree()->GetStepPointer();
    return step != nullptr ? *step : 0.0;
}

void CZORLevel::PlayOnce(const char* key) const {
    if (GameHost* host = m_pGame->m_pHost; host != nullptr) {
        host->FindSound(key)->Play(-1);
    }
}

bool CZORLevel::IsInFlameReach(const Tag& flame, const Tag& target) {
    const D3DXVECTOR3& f = flame.worldPosition;
    const D3DXVECTOR3& t = target.worldPosition;
    if (!(f.y - kFlameReachHeight <= t.y && t.y < f.y + kFlameReachHeight)) {
        return false;
    }
    if (flame.worldDirection.x > 0.0f) {
        return f.x <= t.x && t.x < f.x + kFlameReachLength;
    }
    return f.x - kFlameReachLength <= t.x && t.x < f.x;
}

void CZORLevel::Ignite(ObjectTreeNode* element) {
    if (element == nullptr || element->valF != 0.0f) {
        return;
    }
    if (ParticleEmitter* emitter = TagEmitter(element->GetTagOfType(kTagTypeHeat, 0))) {
        emitter->SetEmitting(1);
    }
    element->valF = 1.0f;
    element->eventTime = Now();
}

void CZORLevel::HeatPoint(ObjectTreeNode* source, const D3DXVECTOR3& point, float strength) {
    if (m_HeatPointWatcher) {
        m_HeatPointWatcher(source, point, strength);
    }
    if (m_pElements == nullptr) {
        return;
    }
    const bool fromFuze = source != nullptr && Named(source, "tmo_fuze");
    for (ObjectTreeNode* x : level_nodes::ChildrenOf(m_pElements)) {
        if (x == source) {
            continue;
        }
        const bool candle = NameContains(x, "tmo_candle");
        const bool flask = Named(x, "tmo_flask");
        const Tag* heat = x->GetTagOfType(kTagTypeHeat, 0);
        if (x->valF == 0.0f && heat != nullptr && (candle || flask || IsFuseCharge(x))) {
            const float d = DistanceXY(point, heat->worldPosition);
            if (flask) {
                Tag* gas = x->FindTag("Gas");
                if (d < kHotPointFlaskReach && gas != nullptr) {
                    gas->value = std::min(strength, 1.0f) * kFullGas;
                }
            } else if (d < kHotPointReach) {
                Ignite(x);
                if (candle) {
                    GoalReached(x, kGoalOwn, 0);
                    x->valN = 0;
                }
            }
        }
        if (Named(x, "tmo_fuze")) {
            // A burning fuze never lights another fuze through its hot points.
            if (!fromFuze && source != nullptr && source->valN == 0) {
                IgniteFuzeNear(x, source, point);
                m_bFuzeTouched = 1;
            }
        } else if (Named(x, "tmo_balloon") && x->valN == 0 && RayHitsFirstObject(x, point)) {
            BurstBalloon(x);
        }
    }
}

bool CZORLevel::IgniteFuzeNear(ObjectTreeNode* fuze, const ObjectTreeNode* source,
                               const D3DXVECTOR3& point) {
    Fuse* fuse = fuze != nullptr ? fuze->fuse : nullptr;
    if (fuse == nullptr) {
        return false;
    }
    SplinePath& path = fuse->GetPath();
    const float length = path.GetLength();
    if (!(length > 0.0f)) {
        return false;
    }
    const bool fromFuze = source != nullptr && Named(source, "tmo_fuze");
    const float reach = fromFuze ? kFuzeFromFuzeReach : kFuzeReach;
    // Counted in steps, so that rounding never adds or drops a sample.
    for (int32_t i = 0; static_cast<float>(i) * kFuzeSampleStep < length; ++i) {
        const float t = static_cast<float>(i) * kFuzeSampleStep / length;
        D3DXVECTOR3 q;
        path.Evaluate(&q, t);
        if (Distance(q, point) < reach) {
            IgniteFuseAt(fuse, t, q);
            return true;
        }
    }
    return false;
}

bool CZORLevel::IgniteFuseAt(Fuse* fuse, float t, const D3DXVECTOR3& point) {
    if (fuse == nullptr || fuse->FindStretchAt(t) != nullptr) {
        return false;
    }
    if (t < 1.0f) {
        fuse->AddFlame(t, kFuseFlameSpeed, point);
    }
    if (t > 0.0f) {
        fuse->AddFlame(t, -kFuseFlameSpeed, point);
    }
    return true;
}

bool CZORLevel::RayHitsFirstObject(const ObjectTreeNode* element, const D3DXVECTOR3& origin) {
    const Object3D* object = element != nullptr ? element->GetO(0) : nullptr;
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    return object != nullptr && object->RayHit(&origin, &up) != 0;
}

void CZORLevel::BurstBalloon(ObjectTreeNode* balloon) {
    if (balloon == nullptr || balloon->valN >= kBalloonBurst) {
        return;
    }
    if (Tag* explode = balloon->FindTag("Explode"); explode != nullptr) {
        m_pGame->CreateBalloonExplodeEffect(explode);
    }
    GoalReached(balloon, kGoalOwn, 0);
    balloon->SetVisible(0);
    RemoveBodies(balloon);
    balloon->valN = kBalloonBurst;
    PlayOnce("SOUND_FX_BALLOON");
}
