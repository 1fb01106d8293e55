// After the physics steps: the bodies' places back into the elements, the goal zones, and the
// rules that depend on where the bodies went.
#include <cmath>
#include <cstring>

#include "game/scene/emitter_cone.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_object.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

using level_nodes::NameContains;
using level_nodes::Named;

// The elements that move as one free body.
constexpr const char* kFreeBodies[] = {"tmo_crate",         "tmo_balloon", "tmo_domino",
                                       "tmo_heat_dynamite", "tmo_bucket",  "tmo_weight",
                                       "tmo_rope_cage",     "tmo_nail"};
// A burning dynamic candle thrown faster than this goes out.
constexpr float kCandleBlowOutSpeed = 7.0f;
// The crossbow's trigger fires the shot once turned this far (toward its mirrored side).
constexpr float kTriggerTurn = 0.3f;
// These VALN values must stay equal to the ones the crossbow's launch rule uses: it waits for 1,
// shoots the arrow and stores 2.
constexpr int32_t kCrossbowArmed = 0;
constexpr int32_t kCrossbowTriggered = 1;
constexpr int32_t kCrossbowShot = 2;
// The cannon's ball while it flies.
constexpr float kBallFlying = 2.0f;
// The scissors: open, closing (their blades more than 30 degrees apart), cut.
constexpr int32_t kScissorsOpen = 0;
// ScissorsRule passes through this state within a single call. A VALN of 1 found on entry leads to
// the cut as well, whatever the angle.
constexpr int32_t kScissorsClosing = 1;
constexpr int32_t kScissorsCut = 2;
constexpr float kScissorsCutAngle = 0.5235988f;
// A whistle blows from this steam value of its second pipe tag.
constexpr float kWhistleBlows = 1.0f;
// Goal zones test every object but those of VALUE 0 (and 4.0).
constexpr float kZoneExcludedClass = 0.0f;

// Balls match by fragment, the others by exact name; the underscore at the end of "tmo_ball_"
// keeps "tmo_balloon" out of the first test. Elements whose moving part is a child, and the
// dynamic candle, are left to PostStepElement. Listing one of those here too would test its zones
// twice in a pass.
bool IsFreeBody(const ObjectTreeNode* element) {
    if (NameContains(element, "tmo_ball_")) {
        return true;
    }
    for (const char* name : kFreeBodies) {
        if (Named(element, name)) {
            return true;
        }
    }
    return false;
}

bool Finite(float v) {
    return std::isfinite(v);
}

// The node's objects, their world matrices and snap points follow its new place at once, so that
// the zones and cones of this step see where it is now.
void RefreshObjects(ObjectTreeNode* node) {
    node->UpdateOTransforms();
    for (PtrListPos pos = node->GetObjects()->GetHeadPosition(); pos != nullptr;) {
        Object3D* object = node->GetObjects()->GetNextAs<Object3D>(pos);
        object->UpdateWorldMatrix();
        object->UpdateTags();
    }
}

}  // namespace

// Copies the body's x, y and angle about z into the node; z and the other two angles stay as they
// were. A null node or one without a body gives false and changes nothing, so callers may pass the
// result of GetChild unchecked.
bool CZORLevel::SyncFromBody(ObjectTreeNode* node) {
    const PhysicsObject* body = node != nullptr ? node->body : nullptr;
    if (body == nullptr) {
        return false;
    }
    D3DXVECTOR3 p = node->pos;
    body->GetPosition(&p);
    // x and y are taken as a pair: if either is NaN or infinite, the node keeps its last place.
    // The angle is judged on its own below.
    if (Finite(p.x) && Finite(p.y)) {
        node->pos.x = p.x;
        node->pos.y = p.y;
    }
    const float angle = body->GetAngle();
    if (Finite(angle)) {
        node->rot.z = angle;
    }
    RefreshObjects(node);
    return true;
}

void CZORLevel::PostStepRules() {
    if (m_pElements == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pElements->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* element = m_pElements->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (IsFreeBody(element) && element->body != nullptr) {
            SyncAndCheck(element, element);
        }
        PostStepElement(element);
    }
}

// The node is the part that moves, the element the one credited with a linked goal; for free
// bodies they are the same. The sync comes first because the overlap tests need the refreshed
// objects. A node without a body is still tested, where it stands.
void CZORLevel::SyncAndCheck(ObjectTreeNode* element, ObjectTreeNode* node) {
    if (node != nullptr) {
        SyncFromBody(node);
        CheckGoalZones(element, node);
    }
}

void CZORLevel::PostStepElement(ObjectTreeNode* element) {
    if (Named(element, "tmo_candle_dyn")) {
        DynamicCandle(element);
    } else if (Named(element, "tmo_heat_cannon")) {
        // The ball is left alone until CannonFlight has put its body at the drawn ball's place and
        // set VALF to 2. A sync during the glide would overwrite the gliding place with the
        // body's.
        ObjectTreeNode* ball = element->GetChild(1);
        if (ball != nullptr && ball->valF == kBallFlying) {
            SyncAndCheck(element, ball);
        }
    } else if (Named(element, "tmo_rope_crossbow")) {
        CrossbowTrigger(element);
    } else if (Named(element, "tmo_catapult")) {
        SyncFromBody(element->GetChild(0));
    } else if (Named(element, "tmo_rope_scissors")) {
        ScissorsRule(element);
    } else if (Named(element, "tmo_pipe_ventil") || Named(element, "tmo_pipe_whistle") ||
               Named(element, "tmo_rope_seesaw")) {
        ValveWhistleSeesaw(element);
    } else if (Named(element, "tmo_heat_rocket")) {
        SyncAndCheck(element, element->GetChild(0));
    }
}

void CZORLevel::DynamicCandle(ObjectTreeNode* element) {
    if (element->body == nullptr) {
        return;
    }
    SyncAndCheck(element, element);
    if (element->valF != 0.0f) {
        D3DXVECTOR3 v(0, 0, 0);
        element->body->GetLinearVel(&v);
        // The length counts, not one axis: a velocity of (5, 5, 0) has length 7.07 and puts the
        // candle out, (4, 5, 0) with 6.4 does not.
        if (D3DXVec3Length(&v) > kCandleBlowOutSpeed) {
            m_pGame->ToggleElement(element);
        }
    }
    const Tag* heat = element->GetTagOfType(kTagTypeHeat, 0);
    if (EmitterCone* cone =
            heat != nullptr ? heat->second.As<EmitterCone>(TagAttachmentKind::kCone) : nullptr) {
        // The cone holds its own origin, and the candle's heat rule asks this cone what it
        // reaches. Without this line it would go on heating the place the candle has left.
        cone->SetOrigin(heat->worldPosition);
    }
}

void CZORLevel::CrossbowTrigger(ObjectTreeNode* element) {
    ObjectTreeNode* arrow = element->GetChild(0);
    ObjectTreeNode* trigger = element->GetChild(1);
    SyncFromBody(arrow);
    SyncFromBody(trigger);
    if (element->valN == kCrossbowShot && arrow != nullptr) {
        CheckGoalZones(element, arrow);
    } else if (element->valN == kCrossbowArmed && trigger != nullptr) {
        const Object3D* look = trigger->GetO(0);
        // A trigger without an object counts as mirrored. At rot.z 0.35 a mirrored trigger is
        // pulled; an unmirrored one needs a turn below -0.3.
        const bool mirrored = look == nullptr || !(look->absoluteScale.x > 0.0f);
        const bool pulled =
            mirrored ? trigger->rot.z > kTriggerTurn : trigger->rot.z < -kTriggerTurn;
        if (pulled) {
            // Only the state changes here; RuleCrossbow frees the arrow and gives it its speed
            // when it next sees this value.
            element->valN = kCrossbowTriggered;
        }
    }
}

void CZORLevel::ScissorsRule(ObjectTreeNode* element) {
    ObjectTreeNode* blades[2] = {element->GetChild(0), element->GetChild(1)};
    if (blades[0] == nullptr || blades[1] == nullptr) {
        return;
    }
    // Only the angles: the blades turn about their axle and stay where they are.
    for (ObjectTreeNode* blade : blades) {
        if (blade->body != nullptr) {
            const float angle = blade->body->GetAngle();
            if (Finite(angle)) {
                blade->rot.z = angle;
            }
            RefreshObjects(blade);
        }
    }
    // Blades at 0.3 and -0.3 differ by 0.6, more than 0.5236, so VALN goes from 0 to 1 and the cut
    // follows in this same call.
    if (element->valN == kScissorsOpen &&
        std::fabs(blades[0]->rot.z - blades[1]->rot.z) > kScissorsCutAngle) {
        element->valN = kScissorsClosing;
    }
    if (element->valN != kScissorsClosing) {
        return;
    }
    // Stored before the cut, so later passes return above and the cut, goal and sound come once.
    // Missing cut tags skip just the cutting.
    element->valN = kScissorsCut;
    // Both ends of the cut come from the first blade; the second one matters for the angle alone.
    const Tag* a = blades[0]->FindTag("Cut01");
    const Tag* b = blades[0]->FindTag("Cut02");
    if (a != nullptr && b != nullptr) {
        CutFuzes(a->worldPosition, b->worldPosition);
        CutConnections(a->worldPosition, b->worldPosition);
    }
    GoalReached(element, kGoalOwn, 0);
    PlayOnce("SOUND_FX_SCISSORS");
}

void CZORLevel::ValveWhistleSeesaw(ObjectTreeNode* element) {
    ObjectTreeNode* child = element->GetChild(0);
    SyncFromBody(child);
    if (Named(element, "tmo_pipe_ventil") && child != nullptr) {
        // The child's VALN is the state to compare with: at VALN 0, a valve that is not closed
        // gives 1 and reaches the goal. VALN is not updated here, so the goal is reported again on
        // each pass while the two differ.
        const int32_t open = IsValveClosed(element->rot.z, child->rot.z) ? 0 : 1;
        if (open != child->valN) {
            GoalReached(element, kGoalOwn, 0);
        }
    } else if (Named(element, "tmo_pipe_whistle")) {
        const Tag* pipe = element->GetTagOfType(kTagTypePipe, 1);
        LoopSound(element, "SOUND_FX_STEAM_WHISTLE",
                  pipe != nullptr && pipe->value >= kWhistleBlows);
    }
}

// Needs m_pElements to be set, which PostStepRules has checked. One call can report several goals:
// one for each zone the node overlaps, credited to the zone, and one credited to the element for
// its linked zone.
void CZORLevel::CheckGoalZones(ObjectTreeNode* element, ObjectTreeNode* node) {
    const ObjectTree* tree = m_pGame->m_pWorld->GetLiveTree();
    for (PtrListPos pos = m_pElements->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* zone = m_pElements->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (zone != node && Named(zone, "tmo_zone") &&
            tree->SubtreesOverlap(zone, node, kZoneExcludedClass) != 0) {
            GoalReached(zone, kGoalOwn, 0);
        }
    }
    // The linked zone is also met in the loop above if it is among the elements; this second test
    // credits the element instead, and is skipped once secondGoal is not 0.
    const ObjectTreeNode* linked = element->linkedMO;
    if (linked != nullptr && Named(linked, "tmo_zone") && element->secondGoal == 0 &&
        tree->SubtreesOverlap(node, linked, kZoneExcludedClass) != 0) {
        GoalReached(element, kGoalLinked, 0);
    }
}
