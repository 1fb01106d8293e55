// Releasing: the frames without a button (the release of each button held before), the rubber
// band selection, giving parts back to the bar, the drop checks, deleting the selection and the
// catalogue bars' visibility.

#include <utility>

#include "engine/render/mirn3d.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/input/dik.h"

namespace {

using level_nodes::ChildrenOf;
using level_nodes::Named;

// Desk and borders never overlap objects of this class, placed elements of the other.
constexpr float kFurnitureOverlapClass = 5.0f;
constexpr float kPlacedOverlapClass = 3.0f;
// The laboratory choice is open.
constexpr int32_t kModeLabChoice = 4;
// Catalogue bars rest low (hidden) or up (shown).
constexpr float kBarDownY = -2.0f;
constexpr float kBarUpY = 0.0f;

}  // namespace

// Finishes the buttons held before, then lets the press point follow the mouse, so that the next
// press starts from the current position with an empty band and nothing grabbed.
void CZORGame::OnMouseUp() {
    if (m_pSelection == nullptr || m_pCursor == nullptr) {
        return;
    }
    if (m_pHost->HasFocus()) {
        // Elements taken from the machine are fixed at their absolute position. A holding from a
        // bar is left out, as it is still waiting to be placed.
        if (HoldsAny() && !HoldsFromBar()) {
            m_pSelection->usesPosRel = 0;
            m_pSelection->StorePosition();
        }
        if (m_pHost->IsKeyDown(DIK_DELETE)) {
            DeleteSelection();
        }
    }
    // The releases must run before the press and band points are overwritten below, since
    // OnMouseReleased compares them to tell a drag from a click.
    for (const int32_t button : {kMouseLeft, kMouseRight}) {
        if (m_bButtonHeld[button] != 0) {
            OnMouseReleased(button);
        }
    }
    m_pHost->GetMousePos(&m_nPressX, &m_nPressY);
    m_nBandX = m_nPressX;
    m_nBandY = m_nPressY;
    m_vPressCursor = m_pCursor->pos;
    m_bRubberBand = 0;
    m_pGrabbed = nullptr;
}

// Both buttons release alike. Only the start screen part needs the window's focus; a grabbed
// holding is dropped without it too, so it does not stay in the air when the focus is lost.
void CZORGame::OnMouseReleased(int32_t /*button*/) {
    if (m_pHost->HasFocus()) {
        if (nMode == kModeLabChoice) {
            nMode = 0;
        } else if (m_bStartScreen != 0 && nMode == 0 && m_pHoverNode != nullptr) {
            OnStartScreenNote(m_pHoverNode);
        }
    }
    if (m_bStartScreen != 0 || m_pLevel == nullptr) {
        return;
    }
    if (m_pGrabbed == nullptr) {
        // The band must have both width and height: a drag from (100, 100) to (180, 100) collects
        // nothing.
        if (m_nBandX != m_nPressX && m_nBandY != m_nPressY) {
            CollectRubberBand();
        }
    } else if (HoldsAny() && m_pSourceEntry == nullptr) {
        // While a zone or wall handle is dragged, the cursor may pass over the bar or below the
        // table without the element being given back or deleted.
        const bool handle = m_nZoneHandle != 0 || m_nWallHandle != 0;
        if (!handle && m_bPlayMode != 0 && IsCursorOverBar() != 0) {
            ReturnHeldToBar();
        } else if (!handle && IsCursorBelowTable() != 0) {
            DeleteSelection();
        } else {
            DropSelection();
        }
    }
    // A refused action may have left the invalid look, with which PlaceHeld would refuse to place
    // anything.
    m_pSelectionShader = m_pSelectionValidShader;
}

// Each axis is swapped on its own: (300, 50) and (100, 200) become (100, 50) and (300, 200).
void CZORGame::NormalizeRect(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    if (*x0 > *x1) {
        std::swap(*x0, *x1);
    }
    if (*y0 > *y1) {
        std::swap(*y0, *y1);
    }
}

// Elements are picked with planes built from the screen rectangle, fuzes separately from the
// cursor's positions at both ends of the drag.
void CZORGame::CollectRubberBand() {
    int32_t x0 = m_nPressX;
    int32_t y0 = m_nPressY;
    int32_t x1 = m_nBandX;
    int32_t y1 = m_nBandY;
    NormalizeRect(&x0, &y0, &x1, &y1);
    m_pDevice->BuildSelectionPlanes(m_pDevice->GetCamera(), x0, y0, x1, y1, &m_PickBuffer);
    m_pLevel->CollectSelectable(m_pSelection, m_pLevel->m_pElements, &m_PickBuffer);
    m_pLevel->CollectFuzesInRect(m_pSelection, m_vPressCursor, m_vBandCursor);
    // The cursor becomes the origin of the holding. With the cursor at x = 3, an element at x = 5
    // gets a relative x of 2 and keeps that distance when the selection moves.
    m_pSelection->pos = m_pCursor->pos;
    if (!HoldsAny()) {
        return;
    }
    for (ObjectTreeNode* held : ChildrenOf(m_pSelection)) {
        held->usesPosRel = 1;
        held->posRel = held->pos - m_pSelection->pos;
        held->StorePosition();
    }
    // The machine as source and no entry mark this as a holding to drop, which OnMouseReleased
    // checks for.
    m_pSourceGroup = m_pLevel->m_pElements;
    m_pSourceEntry = nullptr;
    HoldInPlace();
    if (m_bPlayMode == 0) {
        m_pLevel->bChanged = 1;
    }
}

// Zones have no place in the bar, so they are deleted before the rest is handed over.
void CZORGame::ReturnHeldToBar() {
    for (ObjectTreeNode* held : ChildrenOf(m_pSelection)) {
        if (Named(held, "tmo_zone")) {
            m_pLevel->DeleteElement(m_pSelection, held);
        }
    }
    GiveBackToBar();
}

// Also serves DeleteSelection in play mode, where deleting means giving back. Without a bar it
// returns and the holding stays as it is.
void CZORGame::GiveBackToBar() {
    ObjectTreeNode* bar = m_pLevel->m_pBar;
    if (bar == nullptr) {
        return;
    }
    ObjectTree* live = m_pWorld->GetLiveTree();
    for (ObjectTreeNode* held : ChildrenOf(m_pSelection)) {
        live->Reparent(bar, held);
    }
    // Connections cannot stay attached to parts lying in the bar. They are removed once all parts
    // are there and counted by kind: two belts and a rope removed add two belt dummies and one
    // rope dummy.
    const ConnectionCounts removed = m_pLevel->RemoveConnections(bar);
    m_pLevel->AddDummiesToBar(static_cast<uint32_t>(removed.belts),
                              static_cast<uint32_t>(removed.cables),
                              static_cast<uint32_t>(removed.ropes));
    m_pLevel->DeleteElements(m_pSelection);
    ArrangeBarAndForget();
}

// A holding that fits simply stays where it is. If one element does not fit, the whole holding
// goes back to where it was grabbed.
void CZORGame::DropSelection() {
    ObjectTree* live = m_pWorld->GetLiveTree();
    live->UpdateTransforms(m_pSelection);
    // The held fuzes' paths as they now lie.
    m_pLevel->RefreshFuzePaths(m_pSelection->GetChildren());
    const Object3D* desk = m_pBarDesk != nullptr ? m_pBarDesk->GetO(0) : nullptr;
    // A missing desk, border or element group skips its own test. The last test needs the fuze
    // paths refreshed above.
    const bool refused =
        (desk != nullptr &&
         live->AnyOverlapsO(m_pSelection->GetChildren(), desk, kFurnitureOverlapClass) != 0) ||
        (m_pDummyBorders != nullptr &&
         live->SubtreesOverlap(m_pSelection, m_pDummyBorders, kFurnitureOverlapClass) != 0) ||
        (m_pLevel->m_pElements != nullptr &&
         live->SubtreesOverlap(m_pSelection, m_pLevel->m_pElements, kPlacedOverlapClass) != 0) ||
        CZORLevel::FuzesInsideArea(m_pSelection->GetChildren()) == 0;
    if (!refused) {
        return;
    }
    ReturnToGrabPoint();
    m_pContextConnection = nullptr;
    m_pContextElement = nullptr;
    HideContextMenu();
    UndoWallGrowth();
}

// The position is set before the transforms, and the fuze paths are refreshed last, so that they
// follow the elements back.
void CZORGame::ReturnToGrabPoint() {
    if (m_pSelection == nullptr) {
        return;
    }
    m_pSelection->pos = m_vGrabPoint;
    m_pSelection->StorePosition();
    m_pWorld->GetLiveTree()->UpdateTransforms(m_pSelection);
    if (m_pLevel != nullptr) {
        m_pLevel->RefreshFuzePaths(m_pSelection->GetChildren());
    }
}

// Returns the number of parts left in the machine. The picked and hovered pointers are cleared
// before anything is deleted, as they may point into the selection.
int32_t CZORGame::DeleteSelection() {
    m_pPickedObject = nullptr;
    m_pHoverElement = nullptr;
    m_pHoverNode = nullptr;  // it may be a part of what goes
    m_pContextElement = nullptr;
    m_pContextConnection = nullptr;
    if (m_pSelection == nullptr || m_pLevel == nullptr) {
        return m_nPartsPlaced;
    }
    // In play mode the parts belong to the player and return to the bar; otherwise they are
    // destroyed.
    if (m_bPlayMode != 0) {
        GiveBackToBar();
    } else {
        m_pLevel->DeleteElements(m_pSelection);
    }
    // An emptied holding has no source left: a later press may pick up again.
    m_pSourceGroup = nullptr;
    m_pSourceEntry = nullptr;
    m_pGrabbed = nullptr;
    HideContextMenu();
    m_pContextElement = nullptr;
    m_nPartsPlaced = m_pLevel->CountElementsNamed(nullptr, true);
    return m_nPartsPlaced;
}

void CZORGame::UpdateBarVisibility() {
    if (m_pElementBars == nullptr) {
        return;
    }
    for (ObjectTreeNode* bar : ChildrenOf(m_pElementBars)) {
        // A bar still on its way keeps its present visibility, so one sliding down does not vanish
        // before it has come to rest.
        if (bar->arrived == 0) {
            continue;
        }
        // The height is compared exactly, so a bar resting anywhere but at the two constants is
        // left unchanged.
        if (bar->visible != 0 && bar->posRel.y == kBarDownY) {
            bar->SetVisible(0);
        } else if (bar->visible == 0 && bar->posRel.y == kBarUpY) {
            bar->SetVisible(1);
        }
    }
}
