// Turning and mirroring elements, each template by its own rule. Angles are reduced with the C
// library's remainder, which keeps the sign: a negative angle stays negative.

#include <cmath>
#include <cstring>

#include "engine/core/vector_helpers.h"
#include "engine/render/particles.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

using level_nodes::ChildrenOf;
using level_nodes::NameContains;
using level_nodes::Named;
using level_nodes::TagEmitter;

// Turns or mirrors one element: bits in valB decide whether it may be changed, its template name
// decides how. TurnElement hands the element to the matching rule and then calls SettleHeld, which
// refreshes transforms and shadows and initialises the held elements again; FlipElement does its
// own refresh at the end. Rules that read world positions or directions depend on UpdateTransforms
// having run after the change they build on. Turning a straight pipe also rebuilds the links
// between the level's elements, and turning a fuze replaces what is held.
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 0.5f * kPi;
// 11.25 degrees, so 32 turns make a full circle.
constexpr float kStep = kPi / 16.0f;  // one turn of most elements
// Permission bits of VALB.
constexpr uint8_t kValBTurn = 64;
constexpr uint8_t kValBFlip = 128;
// Category groups (and what is inside them) are never turned.
constexpr int32_t kCategoryBks = 2;
// The straight pipe's ends sit this far out, in units of its body's x scale; it counts as
// upright within this of pi/2.
constexpr float kPipeEnd = 0.333f;
constexpr float kUprightTolerance = 0.1f;
// A wall's segments stand this far apart.
constexpr float kWallSpacing = 0.2f;
// The cannon's barrel stays within these angles, by the side its "Direction" tag faces.
constexpr float kCannonLow = 0.628319f;
constexpr float kCannonHigh = 1.256637f;
// The rocket stays within this of upright.
constexpr float kRocketLimit = 0.785398f;

// The second object of these templates keeps its offset, turned with the element.
struct SecondObjectOffset {
    const char* name;
    D3DXVECTOR3 offset;
};
// Offsets are given for the unturned element and matched by exact template name.
const SecondObjectOffset kSecondObjectOffsets[] = {
    {"tmo_bucket", {0.0f, 0.1f, 0.0f}},
    {"tmo_rope_cage", {0.0f, 0.05f, 0.0f}},
    {"tmo_weight", {0.0f, 0.1f, 0.0f}},
    {"tmo_nail", {0.0f, 0.15f, 0.0f}},
};

// The low end is included and the high end is not.
bool InRange(float a, float low, float high) {
    return a >= low && a < high;
}

D3DXVECTOR3 TurnedZ(const D3DXVECTOR3& v, float angle) {
    D3DXMATRIX rotation;
    D3DXMatrixRotationZ(&rotation, angle);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &rotation);
    return out;
}

// The mirror of a whole subtree: x scale negated, child offsets kept unmirrored.
void Mirror(ObjectTreeNode* element) {
    // The y and z scales are set to 1, so only the x scale survives a mirror; mirroring twice
    // restores its sign.
    element->SetScale(-element->scal.x, 1.0f, 1.0f, 1);
    element->unscaledPosRel = 1;
}

// With a quarter turn and a modulus of pi, as the disrupter uses, the child goes from 0 to pi/2
// and back to 0. Without a child nothing happens.
void TurnChild(ObjectTreeNode* element, float by, float modulus) {
    if (ObjectTreeNode* child = element->GetChild(0)) {
        child->rot.z = mathf::fmod(child->rot.z + by, modulus);
    }
}

void NegateChildRotation(ObjectTreeNode* element) {
    if (ObjectTreeNode* child = element->GetChild(0)) {
        child->rot.z = -child->rot.z;
    }
}

void NegateObjectScaleY(ObjectTreeNode* node) {
    if (Object3D* object = node != nullptr ? node->GetO(0) : nullptr) {
        object->scal.y = -object->scal.y;
    }
}

}  // namespace

void CZORGame::TurnElement(ObjectTreeNode* element, uint8_t flag) {
    if (element == nullptr || (element->valB & kValBTurn) == 0) {
        return;
    }
    // Any nonzero flag turns by a positive angle, zero by a negative one.
    const float d = flag != 0 ? 1.0f : -1.0f;
    // The pipe test matches part of the name and comes before the category test, so pipes are
    // turned wherever they hang.
    if (NameContains(element, "tmo_pipe")) {
        TurnPipe(element, d);
    } else if (element->FindAncestorByBks(kCategoryBks) != nullptr) {
        return;
    } else if (Named(element, "tmo_wall")) {
        TurnWall(element);
    } else if (Named(element, "tmo_power_disrupter")) {
        TurnChild(element, d * kHalfPi, kPi);
    } else if (Named(element, "tmo_heat_cannon")) {
        if (!TurnCannon(element, d)) {
            return;
        }
    } else if (Named(element, "tmo_board")) {
        TurnBoard(element, d);
    } else if (Named(element, "tmo_heat_rocket")) {
        const float angle = element->rot.z + d * kStep;
        // A step past the limit is dropped, not clamped: from 0 three steps reach 0.589, and the
        // fourth, at pi/4, is refused.
        if (InRange(angle, -kRocketLimit, kRocketLimit)) {
            element->rot.z = angle;
        }
    } else if (Named(element, "tmo_rope_seesaw")) {
        TurnChild(element, d * kStep, kTwoPi);
    } else if (Named(element, "tmo_zone") || Named(element, "tmo_domino")) {
        return;
    } else if (Named(element, "tmo_fuze")) {
        // PickUpFuze has the selection's elements deleted, so the element must not be touched
        // afterwards and the common ending is skipped.
        PickUpFuze();
        return;
    } else {
        TurnPlain(element, d);
    }
    SettleHeld();
}

void CZORGame::TurnPipe(ObjectTreeNode* pipe, float d) {
    // The whistle is mirrored instead of turned, so both directions do the same.
    if (Named(pipe, "tmo_pipe_whistle")) {
        Mirror(pipe);
        return;
    }
    pipe->rot.z += d * kHalfPi;
    if (Named(pipe, "tmo_pipe_ventil")) {
        if (ObjectTreeNode* handle = pipe->GetChild(0)) {
            handle->usesRotRel = 1;
        }
    } else if (Named(pipe, "tmo_pipe_corner") || Named(pipe, "tmo_pipe_distributor")) {
        pipe->rot.z = mathf::fmod(pipe->rot.z, kTwoPi);
    } else if (Named(pipe, "tmo_pipe")) {
        // Taking the absolute value first makes both directions toggle between lying and upright:
        // 0 - pi/2 becomes pi/2, and pi/2 + pi/2 becomes 0.
        pipe->rot.z = mathf::fmod(std::fabs(pipe->rot.z), kPi);
        // The ends must be placed before the relinking, which updates the transforms and connects
        // by the new layout.
        LayOutPipeEnds(pipe);
        RelinkElements();
    }
}

void CZORGame::LayOutPipeEnds(ObjectTreeNode* pipe) {
    const Object3D* body = pipe->GetO(0);
    Object3D* ends[2] = {pipe->GetO(1), pipe->GetO(2)};
    if (body == nullptr || ends[0] == nullptr || ends[1] == nullptr) {
        return;
    }
    // A body with x scale 3 puts its ends at -0.999 and 0.999, along y when upright and along x
    // otherwise.
    const float reach = kPipeEnd * body->scal.x;
    const bool upright = std::fabs(pipe->rot.z - kHalfPi) < kUprightTolerance;
    for (int32_t i = 0; i < 2; ++i) {
        const float at = i == 0 ? -reach : reach;
        ends[i]->posRel = upright ? D3DXVECTOR3(0.0f, at, 0.0f) : D3DXVECTOR3(at, 0.0f, 0.0f);
    }
}

// Breaks the links of each element before connecting anew, and keeps m_nLinkCount in step: links
// removed are subtracted, links made are added. With 5 removed and 6 made, the count rises by 1.
void CZORGame::RelinkElements() {
    ObjectTreeNode* elements = m_pLevel != nullptr ? m_pLevel->m_pElements : nullptr;
    if (elements == nullptr) {
        return;
    }
    m_pWorld->GetLiveTree()->UpdateTransforms(nullptr);
    for (ObjectTreeNode* element : ChildrenOf(elements)) {
        m_pLevel->m_nLinkCount -= element->DisconnectFromElements();
    }
    m_pLevel->m_nLinkCount += elements->AutoConnect(elements);
}

void CZORGame::TurnWall(ObjectTreeNode* wall) {
    const uint32_t n = wall->GetChildCount();
    if (n == 0) {
        return;
    }
    const ObjectTreeNode* first = wall->GetChild(0);
    const ObjectTreeNode* last = wall->GetChild(static_cast<int32_t>(n) - 1);
    // The middle and length come from the first and last segment before any segment moves, so the
    // wall turns about its own centre.
    const D3DXVECTOR3 middle = (first->pos + last->pos) * 0.5f;
    const D3DXVECTOR3 span = last->pos - first->pos;
    const float length = D3DXVec3Length(&span);
    const ObjectTreeNode* parent = wall->GetParent();
    wall->usesPosRel = 1;
    // The middle is a scene position, so the parent's position is taken off to make it relative.
    wall->posRel = parent != nullptr ? middle - parent->pos : middle;
    wall->posRel.z = 0.0f;
    const bool toVertical = wall->valN == 0;
    wall->valN = toVertical ? 1 : 0;
    int32_t i = 0;
    for (ObjectTreeNode* segment : ChildrenOf(wall)) {
        // A wall 0.6 long with four segments places them at -0.3, -0.1, 0.1 and 0.3 along the new
        // axis.
        const float at = -0.5f * length + kWallSpacing * static_cast<float>(i++);
        segment->usesPosRel = 1;
        segment->posRel = toVertical ? D3DXVECTOR3(0.0f, at, 0.0f) : D3DXVECTOR3(at, 0.0f, 0.0f);
    }
    m_pWallEdited = nullptr;
    m_nZoneHandle = 0;
}

// False is returned only for a missing "Direction" tag and makes TurnElement skip the refresh. A
// missing barrel or a direction with x = 0 turns nothing but still counts as handled.
bool CZORGame::TurnCannon(ObjectTreeNode* cannon, float d) {
    const Tag* direction = cannon->FindTag("Direction");
    if (direction == nullptr) {
        LogTool("CZORGame::TurnElement - '%s' has no \"Direction\" tag\tFAILED", cannon->GetName());
        return false;
    }
    ObjectTreeNode* barrel = cannon->GetChild(0);
    const float x = direction->worldDirection.x;
    if (barrel == nullptr || x == 0.0f) {
        return true;
    }
    const float angle = barrel->rot.z + d * kStep;
    // The range is mirrored with the side faced. Facing positive x, a barrel at 0 can take six
    // positive steps, to 1.178, but only three negative ones, to -0.589.
    if (x > 0.0f ? InRange(angle, -kCannonLow, kCannonHigh)
                 : InRange(angle, -kCannonHigh, kCannonLow)) {
        barrel->rot.z = angle;
    }
    return true;
}

void CZORGame::TurnBoard(ObjectTreeNode* board, float d) {
    board->rot.z = mathf::fmod(board->rot.z + d * kStep, kPi);
    // The tags' world positions read below must already reflect the new angle.
    m_pWorld->GetLiveTree()->UpdateTransforms(board);
    const Object3D* body = board->GetO(0);
    if (body == nullptr || body->GetTagCount() < 2) {
        return;
    }
    for (int32_t i = 0; i < 2; ++i) {
        ObjectTreeNode* child = board->GetChild(i);
        if (child == nullptr) {
            continue;
        }
        const D3DXVECTOR3& tag = body->GetTag(i)->worldPosition;
        // Each of the first two children is set opposite the tag of the same index: with the body
        // at x = 5 and the tag at 5.5, the child gets -0.5. Its z stays as it was.
        child->posRel.x = body->absolutePosition.x - tag.x;
        child->posRel.y = body->absolutePosition.y - tag.y;
    }
}

void CZORGame::TurnPlain(ObjectTreeNode* element, float d) {
    element->rot.z = mathf::fmod(element->rot.z + d * kStep, kTwoPi);
    Object3D* second = element->GetO(1);
    if (second == nullptr) {
        return;
    }
    for (const SecondObjectOffset& row : kSecondObjectOffsets) {
        if (Named(element, row.name)) {
            // The offset is turned from the table's value each time, so no error builds up. A nail
            // at pi/2 gets about (-0.15, 0, 0).
            second->posRel = TurnedZ(row.offset, element->rot.z);
            return;
        }
    }
}

void CZORGame::PickUpFuze() {
    m_pFuzeDrawn = nullptr;
    // In play mode the fuze comes from the level's own bar, otherwise from the element bars.
    ObjectTreeNode* group = m_bPlayMode != 0 ? m_pLevel->m_pBar : m_pElementBars;
    if (m_bPlayMode != 0) {
        if (const ObjectTreeNode* dummy = m_pWorld->GetTemplateTree()->Find("tmo_fuze_dummy")) {
            m_pLevel->AddTemplateToBar(dummy);
        }
        m_pWorld->GetLiveTree()->GetObjectManager()->InvalidateShadows(1);
    }
    m_pLevel->DeleteElements(m_pSelection);
    // These pointers may refer to what was just deleted, so they are cleared before a new source
    // is chosen.
    m_pPickedObject = nullptr;
    m_pHoverElement = nullptr;
    m_pSourceGroup = group;
    // Without a "tmo_fuze_dummy" entry in the group the source stays null and nothing is taken.
    m_pSourceEntry = group != nullptr ? group->FindChild("tmo_fuze_dummy", 0) : nullptr;
    if (m_pSourceEntry != nullptr) {
        TakeFromBar(m_pSourceEntry, group);  // held at the cursor, the hold group's POSREL 0
    }
    HideContextMenu();
}

void CZORGame::SettleHeld() {
    ObjectTree* live = m_pWorld->GetLiveTree();
    // Transforms are updated before InitElements so that the held elements start from their new
    // placement.
    live->UpdateTransforms(m_pSelection);
    live->GetObjectManager()->InvalidateShadows(1);
    if (m_pLevel != nullptr && m_pSelection != nullptr) {
        m_pLevel->InitElements(m_pSelection->GetChildren());
    }
}

void CZORGame::FlipElement(ObjectTreeNode* element) {
    if (element == nullptr || (element->valB & kValBFlip) == 0) {
        return;
    }
    // The switch and the flask have mirror rules of their own below and keep their scale.
    if (!Named(element, "tmo_power_switch") && !Named(element, "tmo_flask")) {
        element->SetScale(-element->scal.x, 1.0f, 1.0f, 1);
    }
    element->unscaledPosRel = 1;
    ObjectTree* live = m_pWorld->GetLiveTree();
    if (Named(element, "tmo_wind_bellows")) {
        const Object3D* body = element->GetO(0);
        if (ObjectTreeNode* child = element->GetChild(0); child != nullptr && body != nullptr) {
            // The sign follows the body's side and not the child's earlier sign, so an angle of
            // 0.4 becomes 0.4 at an absolute x scale of -1 and -0.4 otherwise.
            const float a = std::fabs(child->rot.z);
            child->rot.z = body->absoluteScale.x == -1.0f ? a : -a;
        }
    } else if (Named(element, "tmo_heat_blowtorch")) {
        // The flame's direction is copied from the tag, so the tag has to be brought up to date
        // with the mirroring first.
        live->UpdateTransforms(element);
        const Tag* heat = element->GetTagOfType(kTagTypeHeat, 0);
        if (ParticleEmitter* emitter = TagEmitter(heat)) {
            emitter->SetDirection(heat->worldDirection);
        }
    } else if (Named(element, "tmo_heat_cannon") || Named(element, "tmo_hammer")) {
        NegateChildRotation(element);
    } else if (Named(element, "tmo_light_pocketlamp")) {
        if (Object3D* light = element->GetO(1)) {
            light->billboardWidth = -light->billboardWidth;
        }
    } else if (Named(element, "tmo_power_switch")) {
        // The switch is flipped top to bottom, body and lever together, so that the two still fit;
        // a missing lever is passed over.
        NegateObjectScaleY(element);
        NegateObjectScaleY(element->FindChild("tmo_power_switch_lever", 0));
    } else if (Named(element, "tmo_flask")) {
        // The flask leans to the other side by negating its angle, and the acid's x offset changes
        // sign to match.
        element->rot.z = -element->rot.z;
        live->UpdateTransforms(element);
        if (ObjectTreeNode* acid = element->FindChild("tmo_flask_acid", 0)) {
            acid->posRel.x = -acid->posRel.x;
        }
    } else if (Named(element, "tmo_magnetic_permanent")) {
        // The magnet gets a quarter turn on top of the mirroring.
        element->rot.z = mathf::fmod(element->rot.z + kHalfPi, kTwoPi);
    }
    live->UpdateTransforms(nullptr);
    live->GetObjectManager()->InvalidateShadows(1);
    if (m_pLevel != nullptr && m_pSelection != nullptr) {
        m_pLevel->InitElements(m_pSelection->GetChildren());
    }
}
