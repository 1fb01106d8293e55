// The laboratory screen's buttons (scene nodes of kind 5): the editor face and the game face of
// the button board, the two switches, the parts bar's scroll buttons and Page Down / Page Up.
// The context menu's buttons are in zor_game_context_buttons.cpp.

#include <algorithm>

#include "game/flow/game.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/backgrounds.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/dlg_answer_box.h"
#include "game/ui/dlg_level_property.h"
#include "game/ui/dlg_option_menu.h"
#include "game/ui/wnd_desktop.h"
#include "platform/input/dik.h"

using level_nodes::NameContains;
using level_nodes::Named;

namespace {

constexpr int32_t kButtonBks = 5;
constexpr uint32_t kYesNo = kUiAnswerYes | kUiAnswerNo;
// The parts bar: its entries stand 0.9 apart, the view shows down to 1.4 below its top, which
// is 2.2; a scroll aims at most 0.5 ahead at 5.0 units per second.
constexpr float kEntryStep = 0.9f;
constexpr float kBarView = 1.4f;
constexpr float kBarTop = 2.2f;
constexpr float kScrollAhead = 0.5f;
constexpr float kScrollSpeed = 5.0f;
constexpr float kButtonPressedIn = 0.05f;

}  // namespace

// Serves the scroll keys first and the mouse after them. A mouse press acts once, through
// PressButton, while ScrollBar runs on every call for as long as the button is held.
void CZORGame::OnButton() {
    if (m_pLevel == nullptr || m_pHost == nullptr) {
        return;
    }
    // The bar's speed is dropped on each call and set again only by ScrollBar, so the bar stops
    // once neither key nor button asks for more.
    if (ObjectTreeNode* bar = m_pLevel->m_pBar) {
        bar->velocity = 0.0f;
    }
    // A pressed button springs back unless the press goes on this frame.
    for (ObjectTreeNode* button : {m_pScrollUp, m_pScrollDown}) {
        if (button != nullptr) {
            button->storedPosRel = button->savedPosition;
        }
    }
    if (m_pHost->IsKeyDown(DIK_NEXT)) {
        ScrollBar(m_pScrollDown);
    }
    if (m_pHost->IsKeyDown(DIK_PRIOR)) {
        ScrollBar(m_pScrollUp);
    }
    // An element under the pointer or a connection being drawn takes precedence over the buttons.
    if (!m_pHost->IsButtonDown(kMouseLeft) || m_pHoverElement != nullptr ||
        m_pHoverNode == nullptr || m_pPendingConnection != nullptr) {
        return;
    }
    ObjectTreeNode* button = ButtonOf(m_pHoverNode);
    if (button->bks != kButtonBks) {
        return;
    }
    // The held flag marks this press as handled. Without it the action would repeat on every call
    // while the mouse button stays down.
    if (m_bButtonHeld[kMouseLeft] == 0) {
        m_pGrabbed = nullptr;
        m_bButtonHeld[kMouseLeft] = 1;
        PressButton(button);
    }
    ScrollBar(button);
}

// The search starts at the parent, so a part of a button yields the button around it. A node
// without such an ancestor comes back itself, so the caller still has to check its kind.
ObjectTreeNode* CZORGame::ButtonOf(ObjectTreeNode* node) const {
    ObjectTreeNode* parent = node->GetParent();
    ObjectTreeNode* button = parent != nullptr ? parent->FindAncestorByBks(kButtonBks) : nullptr;
    return button != nullptr ? button : node;
}

// The face in use is asked first. A name it knows counts as handled even when a running experiment
// blocks the action, so only unknown names go on to the two switches and the context buttons. The
// switches are not blocked here, since the start/stop switch must work during a run.
void CZORGame::PressButton(ObjectTreeNode* button) {
    const bool acted = m_bPlayMode == 0 ? PressEditorButton(button) : PressGameButton(button);
    if (acted) {
        return;
    }
    if (Named(button, "mo_switch_start_stop")) {
        ToggleSimulation();
    } else if (Named(button, "mo_switch_editor_game")) {
        ToggleEditorGame();
    } else if (NameContains(button, "mo_button_context_") && button->valN != 0) {
        PressContextButton(button);
    }
}

bool CZORGame::PressEditorButton(ObjectTreeNode* button) {
    const bool stopped = m_pLevel->m_bRunning == 0;
    if (Named(button, "mo_button_clear")) {
        if (stopped) {
            m_nQuestion = kQuestionClear;
            AskDesktop("clearing_experiement_q", "clearing_q");
        }
    } else if (Named(button, "mo_button_load")) {
        if (stopped) {
            LeaveLevel(kLeaveToList);
        }
    } else if (Named(button, "mo_button_save")) {
        if (stopped) {
            EndHolding();
            SaveExperimentAs(0);
        }
    } else if (Named(button, "mo_button_options")) {
        if (stopped) {
            OpenOptions();
        }
    } else if (Named(button, "mo_button_rename")) {
        // The experiment list renames; this button has no action of its own.
    } else if (Named(button, "mo_button_level_properties")) {
        if (stopped) {
            OpenLevelProperties();
        }
    } else if (Named(button, "mo_button_exit")) {
        if (stopped) {
            AskToLeave();
        }
    } else if (NameContains(button, "mo_tab")) {
        const ObjectTreeNode* tabs = button->GetParent();
        // The tab's place among its siblings is the index of its bar. A tab without a parent gives
        // -1, which lowers every bar.
        SelectCatalogueBar(tabs != nullptr ? tabs->IndexOfChild(button) : -1);
    } else {
        return false;
    }
    return true;
}

bool CZORGame::PressGameButton(const ObjectTreeNode* button) {
    const bool stopped = m_pLevel->m_bRunning == 0;
    if (Named(button, "mo_button_reset")) {
        if (stopped) {
            ResetExperiment();
        }
    } else if (Named(button, "mo_button_options")) {
        if (stopped) {
            OpenOptions();
        }
    } else if (Named(button, "mo_button_instructions")) {
        if (stopped) {
            ShowTaskText();
        }
    } else if (Named(button, "mo_button_exit_game")) {
        if (stopped) {
            AskToLeave();
        }
    } else {
        return false;
    }
    return true;
}

// Opens the box without waiting for the answer, which goes through the desktop. Callers that use
// m_nQuestion set it before this call, so it is in place when the box opens.
void CZORGame::AskDesktop(const char* textKey, const char* captionKey) {
    Game* app = Game::Instance();
    if (app == nullptr) {
        return;
    }
    CWndDesktop* desktop = app->GetDesktop();
    desktop->SetPendingQuestion(app->MessageBox(Text(textKey), Text(captionKey), desktop, kYesNo));
}

void CZORGame::AskToLeave() {
    if (GameMode == 0) {
        m_nQuestion = kQuestionLeaveLab;
        AskDesktop("want_to_leave_your_lab_q", "exit_q");
    } else {
        // The desktop answers Yes in the campaign with the start screen itself.
        AskDesktop("want_to_exit_q", "exit_q");
    }
}

void CZORGame::OpenOptions() {
    if (Game* app = Game::Instance()) {
        app->GetDlgOptionMenu()->OpenDialog();
    }
}

// Puts back the prepared copy that InitLevel saved and repeats the steps that InitLevel runs after
// saving it, apart from arranging the bar.
void CZORGame::ResetExperiment() {
    CZORLevel* level = m_pLevel.get();
    // Taken before the restore and written back after PrepareForPlay, so a reset does not win back
    // time: with 40 seconds left, the player still has 40 afterwards.
    const double timeLeft = level->m_dTimeLeft;
    if (level->m_pPrepared != nullptr) {
        level->Restore(level->m_pPrepared.get());
    }
    level->PrepareForPlay();
    level->m_dTimeLeft = timeLeft;
    level->FixLockedElements();
    level->HideZones();
    m_pHost->AddMessage(Text("experiment_reset"));
}

void CZORGame::OpenLevelProperties() {
    Game* app = Game::Instance();
    if (app == nullptr) {
        return;
    }
    if (m_pPendingConnection != nullptr) {
        CancelConnection();
    }
    CDlgLevelProperty* dialog = app->GetDlgLevelProperty();
    dialog->SetMemoText(m_pLevel->m_strTask);
    dialog->SetMemoEditable(1);
    dialog->SetNumberText(m_pLevel->m_nTimeValue);
    const ObjectTreeNode* background =
        m_pGameGroup != nullptr ? m_pGameGroup->FindChild("mo_background", 0) : nullptr;
    const ObjectTreeNode* wall = background != nullptr ? background->GetChild(0) : nullptr;
    // The present background is recognised by the name of the group's first child. An unknown or
    // missing one opens the dialog on kind 0.
    const int32_t kind = wall != nullptr ? BackgroundKindOf(wall->GetName()) : -1;
    dialog->OpenDialog(kind >= 0 ? kind : 0);
    m_pLevel->bChanged = 1;
}

void CZORGame::ScrollBar(ObjectTreeNode* button) {
    CZORLevel* level = m_pLevel.get();
    ObjectTreeNode* bar = level != nullptr ? level->m_pBar : nullptr;
    // Tested here as well as in OnButton, because OnButton calls this after PressButton, whose
    // action may have started the experiment or changed the screen.
    if (button == nullptr || bar == nullptr || level->m_bRunning != 0 || m_bStartScreen != 0) {
        return;
    }
    const int32_t n = static_cast<int32_t>(bar->GetChildCount());
    if (button == m_pScrollDown) {
        if (n != 0) {
            // The distance still to go until the last entry is in view. With 6 entries and the bar
            // at 2.2 it is 4.5 - 1.4 - 2.2 = 0.9, so the target moves 0.5 ahead; with 4 entries it
            // is -0.9 and the bar stays.
            const float d = static_cast<float>(n - 1) * kEntryStep - kBarView - bar->pos.y;
            if (d > 0.0f) {
                bar->storedPosRel.y = bar->posRel.y + std::min(d, kScrollAhead);
                bar->velocity = kScrollSpeed;
            }
        }
    } else if (button == m_pScrollUp) {
        if (n != 0) {
            // The way back ends at the top position: from 2.5 the target is 2.2, not 2.0.
            bar->storedPosRel.y = std::max(bar->posRel.y - kScrollAhead, kBarTop);
            bar->velocity = kScrollSpeed;
        }
    } else {
        return;
    }
    // Measured from the saved position, not the present one, so that holding the button does not
    // push it deeper on each call.
    button->storedPosRel.z = button->savedPosition.z + kButtonPressedIn;
}
