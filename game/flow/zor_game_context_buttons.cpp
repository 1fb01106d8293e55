// The context menu's buttons: each acts on the context element (picked up again at the cursor)
// or on the context connection, and only while the menu enabled it (VALN not 0).

#include "game/scene/object_tree_node.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

using level_nodes::NameContains;
using level_nodes::Named;

namespace {

constexpr int32_t kBarEntryBks = 6;
// The permission bit of an element that may have a goal target.
constexpr int32_t kValBTarget = 8;

}  // namespace

// Whatever was held is let go first, then the context element is picked up, because the actions
// below work on the selection. With a connection as context nothing is picked up. The level must
// exist.
void CZORGame::PressContextButton(const ObjectTreeNode* button) {
    EndHolding();
    m_pLevel->bChanged = 1;
    if (m_pContextElement != nullptr && m_pSelection != nullptr && m_pCursor != nullptr) {
        PickUpElement(m_pContextElement);
        // Keeps the grip where it was, so the element does not jump to the cursor: a selection at
        // (2, 1, 0) and a cursor at (1.8, 1.1, 0) give (0.2, -0.1, 0).
        m_pSelection->posRel = m_pSelection->pos - m_pCursor->pos;
        m_pSelection->savedPosition = m_pSelection->posRel;
    }
    const bool stopped = m_pLevel->m_bRunning == 0;
    if (Named(button, "mo_button_context_delete")) {
        DeleteContext();
    } else if (Named(button, "mo_button_context_flip")) {
        ApplyToSelection(kActionFlip, 1);
    } else if (NameContains(button, "mo_button_context_turn_")) {
        // One step counter-clockwise (rot z up) only for the _cc button.
        ApplyToSelection(kActionTurn, Named(button, "mo_button_context_turn_cc") ? 1 : 0);
    } else if (Named(button, "mo_button_context_lock")) {
        if (stopped) {
            LockContext();
        }
    } else if (Named(button, "mo_button_context_goal")) {
        ApplyToSelection(kActionGoal, 0);
    } else if (Named(button, "mo_button_context_target")) {
        if (stopped && m_bPlayMode == 0) {
            PickTargetForContext();
        }
    } else if (Named(button, "mo_button_context_on_off")) {
        ApplyToSelection(kActionSwitch, 0);
    }
}

// An element takes precedence and goes only while the level is stopped; a connection can be
// deleted while it runs.
void CZORGame::DeleteContext() {
    CZORLevel* level = m_pLevel.get();
    if (m_pContextElement != nullptr) {
        if (level->m_bRunning == 0) {
            DeleteSelection();
        }
    } else if (Connection* connection = m_pContextConnection) {
        // Forgotten before Disconnect, so the context never points at a connection that is gone.
        m_pContextConnection = nullptr;
        const ConnectionCounts counts = level->Disconnect(connection);
        if (m_bPlayMode != 0) {
            // In play mode the player gets the parts back by kind: counts of 0 belts, 1 cable and
            // 0 ropes return one cable dummy to the bar.
            level->AddDummiesToBar(static_cast<uint32_t>(counts.belts),
                                   static_cast<uint32_t>(counts.cables),
                                   static_cast<uint32_t>(counts.ropes));
            ArrangeBarAndForget();
        }
    }
    level->bChanged = 1;
    HideContextMenu();
}

void CZORGame::LockContext() {
    if (m_pContextElement == nullptr) {
        if (m_pContextConnection != nullptr) {
            // Any value other than 0 counts as unlocked and becomes 0; 0 becomes 1.
            m_pContextConnection->unlocked = m_pContextConnection->unlocked != 0 ? 0 : 1;
        }
        return;
    }
    for (ObjectTreeNode* held : level_nodes::ChildrenOf(m_pSelection)) {
        // Elements that sit under a bar entry keep their state.
        if (held->FindAncestorByBks(kBarEntryBks) == nullptr) {
            ToggleUnlocked(held);
        }
    }
}

void CZORGame::PickTargetForContext() {
    for (ObjectTreeNode* held : level_nodes::ChildrenOf(m_pSelection)) {
        // A valB of 24 (16 + 8) passes and 16 does not. Each match loses its old target, and with
        // several the last one is picked for. While m_pTargetPicking is set, OpenContextMenu keeps
        // the menu hidden.
        if ((held->valB & kValBTarget) != 0) {
            m_pTargetPicking = held;
            held->linkedMO = nullptr;
            held->connectedTo = -1;
            held->unlocked = 0;
        }
    }
}
