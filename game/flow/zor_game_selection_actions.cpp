// The actions on the held elements (turn, flip, switch, unlock, goal), taken back at once when
// their result does not fit where the elements are.

#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

using level_nodes::ChildrenOf;

// Bar entries sit inside a group of this kind and are never acted on.
constexpr int32_t kBarEntryBks = 6;
// May be made a goal.
constexpr uint8_t kValBGoal = 32;
// Overlap classes left out of the fit check: the furniture's and the placed elements'.
constexpr float kFurnitureClass = 5.0f;
constexpr float kPlacedClass = 3.0f;

}  // namespace

void CZORGame::ApplyToSelection(int32_t kind, uint8_t flag) {
    if (m_pLevel == nullptr || m_pLevel->m_bRunning != 0 || m_pSelection == nullptr ||
        m_pSelection->GetChildCount() == 0) {
        return;
    }
    m_pLevel->bChanged = 1;
    ActOnHeld(kind, flag);
    if (HeldFit()) {
        return;
    }
    m_pSelectionShader = m_pSelectionInvalidShader;
    m_dLastActionFail = m_pHost != nullptr ? m_pHost->GetGameTime() : 0.0;
    ActOnHeld(kind, flag != 0 ? 0 : 1);
}

void CZORGame::ActOnHeld(int32_t kind, uint8_t flag) {
    for (ObjectTreeNode* element : ChildrenOf(m_pSelection)) {
        // A turned fuze replaces the whole holding: what it deleted is not touched again.
        if (m_pSelection->HasChild(element) == nullptr ||
            element->FindAncestorByBks(kBarEntryBks) != nullptr || element->fixed != 0) {
            continue;
        }
        switch (kind) {
            case kActionTurn:
                TurnElement(element, flag);
                break;
            case kActionFlip:
                FlipElement(element);
                break;
            case kActionSwitch:
                if (m_bPlayMode == 0) {
                    ToggleElement(element);
                }
                break;
            case kActionUnlock:
                ToggleUnlocked(element);
                break;
            case kActionGoal:
                ToggleGoal(element);
                break;
            default:
                break;
        }
    }
}

bool CZORGame::HeldFit() {
    ObjectTree* live = m_pWorld->GetLiveTree();
    live->UpdateTransforms(m_pSelection);
    LimitConnectionStretch();
    const Object3D* desk = m_pBarDesk != nullptr ? m_pBarDesk->GetO(0) : nullptr;
    if (desk != nullptr &&
        live->AnyOverlapsO(m_pSelection->GetChildren(), desk, kFurnitureClass) != 0) {
        return false;
    }
    if (live->SubtreesOverlap(m_pSelection, m_pDummyBorders, kFurnitureClass) != 0 ||
        live->SubtreesOverlap(m_pSelection, m_pLevel->m_pElements, kPlacedClass) != 0 ||
        m_pLevel->CheckHeldOverlap() != 0) {
        return false;
    }
    return m_bPullingBack == 0;
}

void CZORGame::ToggleUnlocked(ObjectTreeNode* element) {
    if (element == nullptr) {
        return;
    }
    element->unlocked = element->unlocked != 0 ? 0 : 1;
    element->goal = 0;
    if (m_pLevel != nullptr && m_pLevel->m_pElements != nullptr) {
        if (ObjectTreeNode* targeting = m_pLevel->m_pElements->FindChildByLink(element)) {
            targeting->linkedMO = nullptr;
            targeting->connectedTo = -1;
        }
    }
    element->linkedMO = nullptr;
    element->connectedTo = -1;
}

void CZORGame::ToggleGoal(ObjectTreeNode* element) {
    if (element == nullptr || m_bPlayMode != 0 ||
        (m_pLevel != nullptr && m_pLevel->m_bRunning != 0) ||
        element->FindAncestorByBks(kBarEntryBks) != nullptr || (element->valB & kValBGoal) == 0) {
        return;
    }
    element->goal = element->goal != 0 ? 0 : 1;
    element->unlocked = 0;
}
