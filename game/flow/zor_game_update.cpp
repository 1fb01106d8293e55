// The controller's per-frame update: the order of its steps, and the mouse steps (the cursor, the
// hover, the mouse-move time, the press, hold and release dispatch with the Delete key over the
// parts bar, the button latches) and the tooltip's key. The other steps have files of their own
// (zor_game_keys.cpp, zor_game_context_menu.cpp, zor_game_professor.cpp,
// zor_game_furniture.cpp, zor_game_element_effects.cpp).

#include "engine/core/ptr_list.h"
#include "game/flow/game.h"
#include "game/flow/start_screen_lamp.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/hint_tooltip.h"
#include "game/ui/message_list.h"
#include "platform/input/dik.h"

namespace {

constexpr int32_t kElementBks = 1;

// The tooltip's key of a hovered connection by its kind; null for another kind.
const char* ConnectionKey(uint8_t kind) {
    switch (kind) {
        case kTagTypePower:
            return "fixed_cable";
        case kTagTypeBelt:
            return "fixed_belt";
        case kTagTypeRope:
            return "fixed_rope";
        default:
            return nullptr;
    }
}

}  // namespace

// Later steps read what earlier ones leave: UpdateHover sets the hovered element, node and
// connection that the tooltip and DeleteOverBar use, and the button latches are cleared only after
// the mouse steps have read them.
void CZORGame::Update(double dt) {
    ++m_nFrameUpdates;
    if (m_pHost == nullptr || m_pHost->IsPaused() || m_pLevel == nullptr) {
        return;
    }
    if (m_bStartScreen != 0 && m_pLamp != nullptr) {
        m_pLamp->SyncFromPhysics();
    }
    UpdateProfessorVisibility();
    if (m_bStartScreen == 0) {
        UpdateProfessor(dt);
    } else {
        UpdateMenuSpeech();
    }
    DragOnPlane();
    if (m_bStartScreen == 0) {
        UpdateFurniture();
    }
    if (m_pHost->HasFocus()) {
        OnKeys();
    }
    UpdateHover();
    CloseContextMenu();
    OpenContextMenu();
    ForgetLockedContext();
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
    UpdateTooltipKey();
    // Editing steps run only while the level stands still; connections, messages, latches and
    // effects go on in both states.
    if (m_pLevel->m_bRunning == 0) {
        // The count is taken once, before SnapElement, and a missing selection counts as 0. One
        // held element is snapped unless it came from the level's own element group; the stretch
        // limit applies to one or more.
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
            // DispatchMouseButtons handles left and right only, so the middle button gets its
            // latch here and no press or hold call.
            if (m_pHost->IsButtonDown(kMouseMiddle)) {
                m_bButtonHeld[kMouseMiddle] = 1;
            }
        }
        if (m_pPendingConnection != nullptr) {
            UpdateConnectionPreview();
        }
        // The fuze being laid ends at the cursor, wherever the mouse went this frame.
        if (m_pFuzeDrawn != nullptr) {
            PtrList laid(1);
            if (laid.AddTail(m_pFuzeDrawn) != nullptr) {
                m_pLevel->RefreshFuzePaths(&laid);
            }
        }
    }
    if (m_pConnections != nullptr) {
        m_pConnections->UpdateAll(m_pLevel->m_bRunning);
    }
    // The ticker's oldest line goes once it has been shown its lifetime.
    if (m_pMessages != nullptr) {
        m_pMessages->Expire();
    }
    // This runs without regard to focus or a running level, so a button let go while no dispatch
    // takes place still loses its latch and its next press counts as new.
    for (int32_t button = kMouseLeft; button <= kMouseMiddle; ++button) {
        if (m_bButtonHeld[button] != 0 && !m_pHost->IsButtonDown(button)) {
            m_bButtonHeld[button] = 0;
        }
    }
    UpdateEffects(dt);
    ClampSwitchLever(dt);
    // The key edge: the last key is forgotten once it is up, so that it fires again.
    if (m_nLastKey != 0 && !m_pHost->IsKeyDown(static_cast<uint8_t>(m_nLastKey))) {
        m_nLastKey = 0;
    }
}

void CZORGame::UpdateTooltipKey() {
    const char* key = "";
    if (m_pHoverElement != nullptr) {
        key = m_pHoverElement->GetName();
    } else if (m_pHoverNode != nullptr) {
        key = m_pHoverNode->GetName();
    }
    // A connection of a known kind wins over the element or node: over a belt the key is
    // fixed_belt. While a connection is pending the name found above stays, as it does when
    // ConnectionKey gives null.
    if (m_pPendingConnection == nullptr && m_pHoverConnection != nullptr) {
        if (const char* fixed = ConnectionKey(m_pHoverConnection->kind)) {
            key = fixed;
        }
    }
    const Game* app = Game::Instance();
    if (m_pTooltip == nullptr || app == nullptr || app->GetOptionValue(GameOption::ToolTips) == 0) {
        return;
    }
    const bool force = m_pHost->IsButtonDown(kMouseLeft) || m_pHost->IsButtonDown(kMouseRight) ||
                       m_pHost->IsButtonDown(kMouseMiddle);
    const double now = m_pHost->GetGameTime();
    m_pTooltip->Update(key, force, &now);
}

void CZORGame::UpdateHover() {
    ObjectTree* live = m_pWorld->GetLiveTree();
    m_pPickedObject = live->GetObjectManager()->Pick(&m_vPickOrigin, &m_vPickDir);
    m_pHoverNode = m_pPickedObject != nullptr ? m_pPickedObject->GetOwner() : nullptr;
    m_pHoverElement =
        m_pHoverNode != nullptr ? m_pHoverNode->FindAncestorByBks(kElementBks) : nullptr;
    // Over an entry of the open context menu the search stops here: no fuze is looked for, and
    // m_pHoverConnection keeps its value from an earlier frame.
    if (m_pHoverNode != nullptr && m_pContextMenu != nullptr &&
        m_pHoverNode->GetParent() == m_pContextMenu) {
        return;
    }
    const D3DXVECTOR3 cursor = m_pCursor != nullptr ? m_pCursor->pos : D3DXVECTOR3(0, 0, 0);
    // The ray found no element, so a fuze near the cursor may stand in. The selection is asked
    // first; the level's own elements are tried below only if that gave nothing.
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
    // m_nLastKey makes one press of Delete remove one item: it is set below, and Update clears it
    // once the key is up.
    if (!m_pHost->IsKeyDown(DIK_DELETE) || m_nLastKey == DIK_DELETE) {
        return;
    }
    m_nLastKey = DIK_DELETE;
    // A stack shrinks by one per press and the entry goes with the last item: from 3 the count
    // becomes 2, then 1, and the third press deletes the entry.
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
        // The first frame down is a press, later ones are a hold. With the other button down too,
        // OnMouse is skipped but the latch is still set, so the next frame goes to OnMouseHeld.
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
    // This tests a state, not an edge: OnMouseUp is called on each dispatched frame with both
    // buttons up, so it has to bear repeated calls.
    if (!m_pHost->IsButtonDown(kMouseLeft) && !m_pHost->IsButtonDown(kMouseRight)) {
        OnMouseUp();
    }
}
