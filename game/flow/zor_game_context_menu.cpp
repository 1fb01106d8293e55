// The context menu of an element or a connection: opened once the mouse rests over one, closed
// once the cursor leaves it, its buttons enabled by what the element allows.

#include <cstring>

#include "engine/render/shader.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

using level_nodes::ChildrenOf;

constexpr char kContextButton[] = "mo_button_context_";
// The menu closes once the cursor is this much farther than its VALF from it.
constexpr float kCloseMargin = 0.3f;
// It opens after the mouse has rested strictly longer than this (seconds).
constexpr double kRestTime = 0.15;
// Where it may stand: in front of the table, not off its left or top edge.
constexpr float kMenuZ = -0.05f;
constexpr float kMenuMinX = -4.0f;
constexpr float kMenuMaxY = 2.9f;
// Where it may open: not over the parts bar, not below the table.
constexpr float kBarEdgeX = 3.15f;
constexpr float kTableBottomY = -2.2f;
// The element's permission bits (VALB).
constexpr uint8_t kMayLock = 4;
constexpr uint8_t kMayTarget = 8;
constexpr uint8_t kMaySwitch = 16;
constexpr uint8_t kMayGoal = 32;
constexpr uint8_t kMayTurn = 64;
constexpr uint8_t kMayFlip = 128;

struct ButtonLook {
    float first[3];
    float second[3];
};
constexpr ButtonLook kEnabledLook = {{1.0f, 0.8f, 0.0f}, {1.0f, 1.0f, 1.0f}};
constexpr ButtonLook kDisabledLook = {{0.6f, 0.6f, 0.6f}, {0.3f, 0.3f, 0.3f}};

bool Contains(const char* text, const char* part) {
    return text != nullptr && std::strstr(text, part) != nullptr;
}

bool Is(const ObjectTreeNode* node, const char* name) {
    return std::strcmp(node->GetName(), name) == 0;
}

// The pass's second colour (its ambient) in red, green and blue.
void SetPassColour(ShaderPass* pass, const float rgb[3]) {
    if (pass != nullptr) {
        pass->ambient[0].amplitude = rgb[0];
        pass->ambient[1].amplitude = rgb[1];
        pass->ambient[2].amplitude = rgb[2];
    }
}

// The button's VALN and the first two passes of its first object's shader.
void SetButton(ObjectTreeNode* button, bool enabled) {
    button->valN = enabled ? 1 : 0;
    Shader* shader = CZORGame::PrivateShaderOf(button->GetO(0));
    if (shader == nullptr) {
        return;
    }
    const ButtonLook& look = enabled ? kEnabledLook : kDisabledLook;
    SetPassColour(shader->GetPass(0), look.first);
    SetPassColour(shader->GetPass(1), look.second);
}

// Whether the button is ruled out for the element (may be null) in the mode.
bool Disabled(const ObjectTreeNode* button, const ObjectTreeNode* element, bool playMode) {
    const bool none = element == nullptr;
    const bool fixed = !none && element->fixed != 0;
    auto lacks = [element, none](uint8_t bit) { return none || (element->valB & bit) == 0; };
    if (Is(button, "mo_button_context_delete")) {
        return fixed;
    }
    if (Is(button, "mo_button_context_lock")) {
        return playMode || (!none && (element->valB & kMayLock) != 0);
    }
    if (Is(button, "mo_button_context_flip")) {
        return lacks(kMayFlip) || fixed;
    }
    if (Contains(button->GetName(), "mo_button_context_turn_")) {
        return lacks(kMayTurn) || fixed;
    }
    if (Is(button, "mo_button_context_goal")) {
        return lacks(kMayGoal) || playMode;
    }
    if (Is(button, "mo_button_context_target")) {
        return lacks(kMayTarget) || playMode;
    }
    if (Is(button, "mo_button_context_on_off")) {
        return lacks(kMaySwitch) || fixed || playMode;
    }
    return false;
}

}  // namespace

void CZORGame::CloseContextMenu() {
    if (m_pContextMenu == nullptr || m_pCursor == nullptr ||
        (m_pContextElement == nullptr && m_pContextConnection == nullptr)) {
        return;
    }
    const D3DXVECTOR3 d = m_pCursor->pos - m_pContextMenu->pos;
    if (!(D3DXVec3Length(&d) > m_pContextMenu->valF + kCloseMargin)) {
        return;
    }
    const bool same = m_pContextElement != nullptr ? m_pHoverElement == m_pContextElement
                                                   : m_pHoverConnection == m_pContextConnection;
    if (same) {
        return;
    }
    HideContextMenu();
    m_pContextElement = nullptr;
    m_pContextConnection = nullptr;
}

void CZORGame::OpenContextMenu() {
    if (m_pContextMenu == nullptr || m_pCursor == nullptr) {
        return;
    }
    const bool overButton =
        m_pHoverNode != nullptr && Contains(m_pHoverNode->GetName(), kContextButton);
    const bool may = m_bStartScreen == 0 && (!m_pHost->IsButtonDown(kMouseLeft) || overButton) &&
                     m_pPendingConnection == nullptr && m_pHost->HasFocus() && !HoldsFromBar() &&
                     m_pTargetPicking == nullptr;
    if (!may) {
        HideContextMenu();
        return;
    }
    if (m_pContextMenu->visible != 0 ||
        (m_pHoverElement == nullptr && m_pHoverConnection == nullptr) ||
        !(m_pHost->GetGameTime() - m_dLastMouseMove > kRestTime)) {
        return;
    }
    if (m_pHoverConnection != nullptr) {
        const Connection* c = m_pHoverConnection;
        const bool locked = (c->fromTag != nullptr && c->fromTag->lock != 0) ||
                            (c->toTag != nullptr && c->toTag->lock != 0);
        m_pContextConnection = locked ? nullptr : m_pHoverConnection;
        m_pContextElement = nullptr;
        if (locked) {
            return;
        }
    } else {
        m_pContextElement = m_pHoverElement;
        const char* name = m_pHoverElement->GetName();
        m_nTooltipPlaced = m_pLevel->CountElementsNamed(name, false);
        const ObjectTreeNode* entry =
            m_pElementBars != nullptr ? m_pElementBars->FindChild(name, 0) : nullptr;
        if (entry != nullptr) {
            m_nTooltipLimit = entry->count;
        }
    }
    ShowContextMenu(m_pCursor->pos, m_pContextElement, m_pContextConnection);
}

void CZORGame::ForgetLockedContext() {
    if (m_bPlayMode == 0) {
        return;
    }
    if (m_pContextElement != nullptr && m_pContextElement->unlocked == 0) {
        m_pContextElement = nullptr;
    }
    if (m_pContextConnection != nullptr && m_pContextConnection->unlocked == 0) {
        m_pContextConnection = nullptr;
    }
}

void CZORGame::ShowContextMenu(const D3DXVECTOR3& position, ObjectTreeNode* element,
                               Connection* connection) {
    if (m_pContextMenu == nullptr || (element == nullptr && connection == nullptr) ||
        (element != nullptr && element->fixed != 0) || m_pLevel->m_bRunning != 0 ||
        position.x > kBarEdgeX || !(position.y > kTableBottomY)) {
        return;
    }
    ObjectTreeNode* menu = m_pContextMenu;
    if (menu->visible != 0) {
        HideContextMenu();
        return;
    }
    menu->SetVisible(1);
    D3DXVECTOR3 at(position.x, position.y, kMenuZ);
    if (at.x < kMenuMinX) {
        at.x = kMenuMinX;
    }
    if (at.y > kMenuMaxY) {
        at.y = kMenuMaxY;
    }
    // At rest where it is put, whether it stands absolute or relative to its parent.
    menu->pos = at;
    menu->storedPos = at;
    if (menu->usesPosRel != 0 && menu->GetParent() != nullptr) {
        menu->posRel = at - menu->GetParent()->pos;
        menu->storedPosRel = menu->posRel;
    }
    const bool playMode = m_bPlayMode != 0;
    for (ObjectTreeNode* button : ChildrenOf(menu)) {
        SetButton(button, true);
        if (Disabled(button, element, playMode)) {
            SetButton(button, false);
        }
    }
    m_pWorld->GetLiveTree()->UpdateTransforms(nullptr);
}
