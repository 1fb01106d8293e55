// The held parts: their placement look, their drawing with a given shader, the connector tag under
// the cursor and the giving up of what is held.

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/spline_path.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/fuse.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

using level_nodes::Named;

namespace {

// The overlap classes left out of the placement tests: against the machine, and against the
// borders and the bar desk.
constexpr float kMachineOverlapClass = 3.0f;
constexpr float kBorderOverlapClass = 5.0f;
// The borders and the desk are tested at most this often (seconds of game time).
constexpr double kBorderCheckInterval = 0.25;
// The belt gear's belt tag is found within this distance of its centre, but not closer than the
// inner bound.
constexpr float kGearOuterBound = 0.17f;
constexpr float kGearInnerBound = 0.03f;
// What a held dummy stands for.
constexpr int32_t kNoDummy = -1;
constexpr int32_t kFuzeDummy = 0;

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The connection kind (253, 254, 255) or kFuzeDummy of a held dummy by its name; kNoDummy for
// any other element.
int32_t DummyKind(const ObjectTreeNode* node) {
    if (Named(node, "tmo_belt_dummy")) {
        return kTagTypeBelt;
    }
    if (Named(node, "tmo_power_plug_dummy")) {
        return kTagTypePower;
    }
    if (Named(node, "tmo_rope_dummy")) {
        return kTagTypeRope;
    }
    if (Named(node, "tmo_fuze_dummy")) {
        return kFuzeDummy;
    }
    return kNoDummy;
}

// Whether an object of the node's subtree overlaps the object.
bool SubtreeOverlapsObject(const ObjectTreeNode* node, const Object3D* object, float excluded) {
    for (PtrListPos pos = node->GetObjects()->GetHeadPosition(); pos != nullptr;) {
        if (Object3DManager::Intersects(node->GetObjects()->GetNextAs<Object3D>(pos), object,
                                        excluded) != 0) {
            return true;
        }
    }
    for (PtrListPos pos = node->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        if (SubtreeOverlapsObject(node->GetChildren()->GetNextAs<ObjectTreeNode>(pos), object,
                                  excluded)) {
            return true;
        }
    }
    return false;
}

// Whether the node is the group or lies below it.
bool IsWithin(const ObjectTreeNode* node, const ObjectTreeNode* group) {
    for (; node != nullptr && group != nullptr; node = node->GetParent()) {
        if (node == group) {
            return true;
        }
    }
    return false;
}

}  // namespace

void CZORGame::DrawSubtreeWithShader(ObjectTreeNode* node, Shader* shader) {
    if (node == nullptr || shader == nullptr) {
        return;
    }
    const double time = level_nodes::NowOf(node);
    for (PtrListPos pos = node->GetObjects()->GetHeadPosition(); pos != nullptr;) {
        node->GetObjects()->GetNextAs<Object3D>(pos)->RenderWithShader(shader, time);
    }
    // The context element is drawn by the on-screen display in its own look, unless the look
    // in force says the held parts may not be put down.
    const bool skipContext = m_pSelectionShader != m_pSelectionInvalidShader;
    for (PtrListPos pos = node->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* child = node->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (skipContext && child == m_pContextElement) {
            continue;
        }
        DrawSubtreeWithShader(child, shader);
    }
}

Tag* CZORGame::FindConnectorTagAtCursor(ObjectTreeNode* element, uint8_t type, float min,
                                        float max) {
    if (element == nullptr || m_pCursor == nullptr) {
        return nullptr;
    }
    const D3DXVECTOR3 cursor = m_pCursor->pos;
    Tag* found = nullptr;
    element->ForEachTag([&](Tag& tag) {
        if (tag.category == nullptr || tag.category->type != type) {
            return false;
        }
        const ObjectTreeNode* owner = level_nodes::NodeOf(&tag);
        // Measured in the table's plane: the cursor lies on it, while the wheels of motors,
        // generators, windmills and pulleys stand in front of their bodies, farther from it than
        // their radius.
        const D3DXVECTOR3 onPlane(tag.worldPosition.x, tag.worldPosition.y, cursor.z);
        const float d = Distance(cursor, onPlane);
        const bool near = (min > 0.0f && d < min) || (owner != nullptr && d <= owner->valF);
        if (d > max && near) {
            found = &tag;
        }
        return false;
    });
    return found;
}

void CZORGame::DrawHeldParts() {
    if (m_pSelection == nullptr) {
        return;
    }
    const std::vector<ObjectTreeNode*> held = level_nodes::ChildrenOf(m_pSelection);
    const int32_t dummy = held.size() == 1 ? DummyKind(held.front()) : kNoDummy;
    if (dummy != kNoDummy) {
        m_pSelectionShader =
            DummyLookValid(dummy) ? m_pSelectionValidShader : m_pSelectionInvalidShader;
    } else if (!held.empty()) {
        ChoosePlacementLook();
    }
    DrawSubtreeWithShader(m_pSelection, m_pSelectionShader);
}

bool CZORGame::DummyLookValid(int32_t kind) {
    if (kind == kFuzeDummy) {
        Fuse* fuse = m_pFuzeDrawn != nullptr ? m_pFuzeDrawn->fuse : nullptr;
        return m_pFuzeDrawn == nullptr || (fuse != nullptr && IsFuzeLayingValid(&fuse->GetPath()));
    }
    const ObjectTreeNode* elements = m_pLevel != nullptr ? m_pLevel->m_pElements : nullptr;
    if (m_pHoverElement == nullptr || elements == nullptr ||
        m_pHoverElement->GetParent() != elements) {
        return false;
    }
    const Tag* tag = ConnectorTagAtCursor(m_pHoverElement, static_cast<uint8_t>(kind));
    if (tag == nullptr || tag->partner != nullptr || tag->lock != 0) {
        return false;
    }
    const Connection* pending = m_pPendingConnection;
    return pending == nullptr || (tag != pending->fromTag && tag != pending->toTag);
}

Tag* CZORGame::ConnectorTagAtCursor(ObjectTreeNode* element, uint8_t type) {
    if (type == kTagTypeBelt && Named(element, "tmo_belt_gear")) {
        return FindConnectorTagAtCursor(element, type, kGearOuterBound, kGearInnerBound);
    }
    return FindConnectorTagAtCursor(element, type, 0.0f, 0.0f);
}

void CZORGame::ChoosePlacementLook() {
    const bool buttonDown = m_pHost->IsButtonDown(kMouseLeft) || m_pHost->IsButtonDown(kMouseRight);
    if (m_pSourceEntry == nullptr && !buttonDown &&
        m_pSelectionShader != m_pSelectionInvalidShader) {
        return;
    }
    const ObjectTree* live = m_pWorld->GetLiveTree();
    const ObjectTreeNode* elements = m_pLevel != nullptr ? m_pLevel->m_pElements : nullptr;
    if (live->SubtreesOverlap(m_pSelection, elements, kMachineOverlapClass) != 0 ||
        CZORLevel::FuzesInsideArea(m_pSelection->GetChildren()) == 0) {
        m_pSelectionShader = m_pSelectionInvalidShader;
        return;
    }
    // The scene's clock runs back to 0 when a run starts: a clock behind the last check checks
    // at once rather than waiting for the old time to come round again.
    const double now = level_nodes::NowOf(m_pSelection);
    if (!(now - m_dLastBorderCheck > kBorderCheckInterval) && now >= m_dLastBorderCheck) {
        return;
    }
    const Object3D* desk = m_pBarDesk != nullptr ? m_pBarDesk->GetO(0) : nullptr;
    const bool touches =
        live->SubtreesOverlap(m_pSelection, m_pDummyBorders, kBorderOverlapClass) != 0 ||
        (desk != nullptr && SubtreeOverlapsObject(m_pSelection, desk, kBorderOverlapClass));
    m_pSelectionShader = touches ? m_pSelectionInvalidShader : m_pSelectionValidShader;
    m_dLastBorderCheck = now;
}

int32_t CZORGame::CancelHeld() {
    EndFuzeLaying();
    if (m_pContextMenu != nullptr) {
        m_pContextMenu->SetVisible(0);
    }
    if (m_pSelection == nullptr || m_pSelection->GetChildCount() != 1 || m_pLevel == nullptr) {
        return 0;
    }
    const bool fromBar = IsWithin(m_pSourceGroup, m_pElementBars) ||
                         (m_pSourceGroup != nullptr && m_pSourceGroup == m_pLevel->m_pBar);
    if (!fromBar) {
        return 0;
    }
    m_pLevel->DeleteElements(m_pSelection);
    m_pSourceGroup = nullptr;
    m_pSourceEntry = nullptr;
    return 1;
}

void CZORGame::EndFuzeLaying() {
    ObjectTreeNode* fuze = m_pFuzeDrawn;
    m_pFuzeDrawn = nullptr;
    if (fuze == nullptr || fuze->fuse == nullptr) {
        return;
    }
    SplinePath& path = fuze->fuse->GetPath();
    if (path.GetPointCount() > 0) {
        path.RemovePoint(path.GetPointCount() - 1);
    }
    const uint32_t left = path.GetPointCount();
    if (left > 1) {
        const D3DXVECTOR3 zero(0, 0, 0);
        path.SetTangentIn(left - 1, zero);
        path.SetTangentOut(left - 1, zero);
    } else if (m_pLevel != nullptr && fuze->GetParent() != nullptr) {
        m_pLevel->DeleteElement(fuze->GetParent(), fuze);
    }
}
