// The controller's per-frame update: the mouse steps (the cursor, the hover, the laboratory's
// buttons, the mouse-move time, the press, hold and release dispatch with the Delete key over the
// parts bar, the button latches). The other steps (the professor, the furniture, the keys, the
// context menu, the tooltip, the animations) come with the key bindings.

#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/input/dik.h"

namespace {

constexpr int32_t kElementBks = 1;

}  // namespace

void CZORGame::Update(double /*dt*/) {
    ++m_nFrameUpdates;
    if (m_pHost == nullptr || m_pHost->IsPaused() || m_pLevel == nullptr) {
        return;
    }
    // Steps 2 to 5 (the lamp, the professor, the menu speech) come with the mode switches.
    DragOnPlane();
    if (m_bStartScreen == 0) {
        UpdateBarVisibility();
    }
    UpdateHover();
    // Step 13: the laboratory's buttons.
    if (m_pHost->HasFocus()) {
        OnButton();
    }
    int32_t x = 0;
    int32_t y = 0;
    m_pHost->GetMousePos(&x, &y);
    if (x != m_nLastMouseX || y != m_nLastMouseY) {
        m_dLastMouseMove = m_pHost->GetGameTime();
        m_nLastMouseX = x;
        m_nLastMouseY = y;
    }
    if (m_pLevel->m_bRunning == 0) {
        const uint32_t held = m_pSelection != nullptr ? m_pSelection->GetChildCount() : 0;
        if (held == 1 && m_pSourceGroup != m_pLevel->m_pElements) {
            SnapElement();
        }
        if (held >= 1) {
            LimitConnectionStretch();
        }
        if (m_pHost->HasFocus()) {
            DeleteOverBar();
            DispatchMouseButtons();
            if (m_pHost->IsButtonDown(kMouseMiddle)) {
                m_bButtonHeld[kMouseMiddle] = 1;
            }
        }
        if (m_pPendingConnection != nullptr) {
            UpdateConnectionPreview();
        }
    }
    for (int32_t button = kMouseLeft; button <= kMouseMiddle; ++button) {
        if (m_bButtonHeld[button] != 0 && !m_pHost->IsButtonDown(button)) {
            m_bButtonHeld[button] = 0;
        }
    }
    // The key edge: the last key is forgotten once it is up, so that it fires again.
    if (m_nLastKey != 0 && !m_pHost->IsKeyDown(static_cast<uint8_t>(m_nLastKey))) {
        m_nLastKey = 0;
    }
}

void CZORGame::UpdateHover() {
    ObjectTree* live = m_pWorld->GetLiveTree();
    m_pPickedObject = live->GetObjectManager()->Pick(&m_vPickOrigin, &m_vPickDir);
    m_pHoverNode = m_pPickedObject != nullptr ? m_pPickedObject->GetOwner() : nullptr;
    m_pHoverElement =
        m_pHoverNode != nullptr ? m_pHoverNode->FindAncestorByBks(kElementBks) : nullptr;
    if (m_pHoverNode != nullptr && m_pContextMenu != nullptr &&
        m_pHoverNode->GetParent() == m_pContextMenu) {
        return;
    }
    const D3DXVECTOR3 cursor = m_pCursor != nullptr ? m_pCursor->pos : D3DXVECTOR3(0, 0, 0);
    if (m_pHoverElement == nullptr && m_pSelection != nullptr) {
        m_pHoverElement = m_pLevel->FindFuzeNear(m_pSelection, cursor);
    }
    m_pHoverConnection = m_pLevel->PickConnection(cursor);
    if (m_pHoverElement == nullptr && m_pLevel->m_pElements != nullptr) {
        m_pHoverElement = m_pLevel->FindFuzeNear(m_pLevel->m_pElements, cursor);
    }
}

void CZORGame::DeleteOverBar() {
    ObjectTreeNode* entry = m_pHoverElement;
    if (m_bPlayMode != 0 || HoldsAny() || IsCursorOverBar() == 0 || entry == nullptr ||
        m_pLevel->m_pBar == nullptr || entry->GetParent() != m_pLevel->m_pBar) {
        return;
    }
    if (!m_pHost->IsKeyDown(DIK_DELETE) || m_nLastKey == DIK_DELETE) {
        return;
    }
    m_nLastKey = DIK_DELETE;
    if (entry->count != 1) {
        --entry->count;
        return;
    }
    m_pLevel->DeleteElement(m_pLevel->m_pBar, entry);
    m_pGrabbed = nullptr;
    m_bRubberBand = 0;
    m_pLevel->bChanged = 1;
    ArrangeBarAndForget();
}

void CZORGame::DispatchMouseButtons() {
    for (const int32_t button : {kMouseLeft, kMouseRight}) {
        if (!m_pHost->IsButtonDown(button)) {
            continue;
        }
        m_dLastActivity = m_pHost->GetGameTime();
        if (m_bButtonHeld[button] == 0) {
            const int32_t other = button == kMouseLeft ? kMouseRight : kMouseLeft;
            if (!m_pHost->IsButtonDown(other)) {
                OnMouse(button);
            }
        } else {
            OnMouseHeld(button);
        }
        m_bButtonHeld[button] = 1;
    }
    if (!m_pHost->IsButtonDown(kMouseLeft) && !m_pHost->IsButtonDown(kMouseRight)) {
        OnMouseUp();
    }
}
