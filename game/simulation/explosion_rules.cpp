// Explosions: the exploding element, its blast, and what the blast does to walls, explosives,
// candles and balloons around it.
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

using level_nodes::DistanceXY;
using level_nodes::NameContains;
using level_nodes::Named;

// An element has exploded (VALN and VALF), a brick has been blown away (VALN).
constexpr int32_t kExploded = 2;
constexpr int32_t kBlownAway = 1;
// The blast pushes bodies this hard within this radius, and reaches neighbours this far.
constexpr float kBlastStrength = 50.0f;
constexpr float kBlastRadius = 2.0f;
constexpr float kBlastReach = 1.0f;
// An explosive lit at most this long ago (or never) is set off by a blast, after this delay
// per unit of distance, through its own 3 s timer.
constexpr double kFreshlyLit = 0.5;
constexpr double kDelayPerUnit = 0.5;
constexpr double kFuseTime = 3.0;

bool IsExplosive(const ObjectTreeNode* node) {
    return Named(node, "tmo_heat_dynamite") || Named(node, "tmo_power_c4");
}

}  // namespace

bool CZORLevel::Explode(ObjectTreeNode* element) {
    if (element == nullptr || element->valN >= kExploded) {
        return false;
    }
    if (Object3D* look = element->GetO(0)) {
        look->active = 0;
    }
    if (Named(element, "tmo_power_c4")) {
        DropChargeCable(element);
    }
    GoalReached(element, kGoalOwn, 0);
    RemoveBodies(element);
    element->valF = static_cast<float>(kExploded);
    element->valN = kExploded;
    if (Tag* at = element->FindTag("Explode")) {
        m_pGame->CreateExplosionEffect(at);
        if (PhysicsWorld* physics = m_pGame->m_pPhysics.get()) {
            physics->ApplyRadialForce(at->worldPosition, kBlastStrength, kBlastRadius);
        }
    }
    PlayOnce("SOUND_FX_EXPLOSION");
    BlastNeighbours(element);
    return true;
}

void CZORLevel::DropChargeCable(ObjectTreeNode* charge) {
    Tag* power = charge->GetTagOfType(kTagTypePower, 0);
    if (power == nullptr) {
        return;
    }
    if (ConnectionManager* manager = m_pGame->m_pConnections.get()) {
        manager->Remove(power->first.As<Connection>(TagAttachmentKind::kConnection));
    }
    power->first.Clear();
    // The plug sits in the tag; a plug child that the tag does not hold goes as well.
    ObjectTreeNode* plug = power->second.As<ObjectTreeNode>(TagAttachmentKind::kPlugNode);
    power->second.Clear();
    if (plug == nullptr) {
        plug = charge->FindChild("tmo_power_plug", 0);
    }
    if (plug != nullptr) {
        DeleteNode(plug);
    }
}

void CZORLevel::BlastNeighbours(const ObjectTreeNode* element) {
    const D3DXVECTOR3 centre = element->pos;
    const double now = Now();
    for (ObjectTreeNode* y : level_nodes::ChildrenOf(m_pElements)) {
        if (y == element || m_pElements->HasChild(y) == nullptr) {
            continue;
        }
        if (Named(y, "tmo_wall")) {
            BlastWall(element, y);
        } else if (IsExplosive(y)) {
            const float d = DistanceXY(centre, y->pos);
            const bool fresh = y->eventTime == 0.0 || now - y->eventTime <= kFreshlyLit;
            if (y->valN <= 1 && fresh && d < kBlastReach) {
                y->valF = 1.0f;
                y->valN = 1;
                y->eventTime = now - kFuseTime + kDelayPerUnit * d;
            }
        } else if (NameContains(y, "tmo_candle")) {
            const Tag* heat = y->GetTagOfType(kTagTypeHeat, 0);
            if (y->valF != 0.0f && heat != nullptr &&
                DistanceXY(centre, heat->worldPosition) < kBlastReach) {
                m_pGame->ToggleElement(y);
            }
        } else if (Named(y, "tmo_balloon") && y->valN == 0) {
            const Tag* at = y->FindTag("Explode");
            if (at != nullptr && DistanceXY(centre, at->worldPosition) < kBlastReach) {
                BurstBalloon(y);
            }
        }
    }
}

void CZORLevel::BlastWall(const ObjectTreeNode* element, ObjectTreeNode* wall) {
    bool standing = false;
    for (ObjectTreeNode* brick : level_nodes::ChildrenOf(wall)) {
        if (brick->valN == 0 && DistanceXY(element->pos, brick->pos) < kBlastReach) {
            brick->valN = kBlownAway;
            brick->SetVisible(0);
            level_nodes::Puff(m_pGame->CreateBrickExplosionEffect(brick), StepTime());
            RemoveBodies(brick);
        }
        standing = standing || brick->valN == 0;
    }
    if (!standing) {
        GoalReached(wall, kGoalOwn, 0);
    }
}
