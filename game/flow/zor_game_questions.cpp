// The start-screen notes, leaving an experiment, deleting one, and the answers to the questions
// asked before (m_nQuestion).

#include "engine/core/lab_archive.h"
#include "game/flow/game.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/dlg_choose_level.h"
#include "game/ui/dlg_credits_menu.h"
#include "game/ui/dlg_lab_choose.h"
#include "game/ui/dlg_option_menu.h"
#include "game/ui/dlg_start_level.h"

using level_nodes::Named;

namespace {

// nMode after the laboratory choice opened: the next click on the start screen only clears it.
constexpr int32_t kModeLabChoice = 4;

}  // namespace

// OnMouseReleased passes the node under the cursor here; one that matches none of the notes does
// nothing.
void CZORGame::OnStartScreenNote(ObjectTreeNode* note) {
    Game* app = Game::Instance();
    if (note == nullptr || app == nullptr) {
        return;
    }
    if (Named(note, "mo_startscreen_note_new_game")) {
        // A campaign needs a laboratory with at least one record, otherwise the click has no
        // effect.
        if (m_pLab != nullptr && m_pLab->GetRecordCount() > 0) {
            m_bNewGame = 1;
            StartCampaign(0);
        }
    } else if (Named(note, "mo_startscreen_note_start_level")) {
        // The list is filled first, and the dialog opens only when there is a level to choose.
        if (FillStartLevelList() > 0) {
            m_bNewGame = 0;
            app->GetDlgStartLevel()->OpenDialog();
        }
    } else if (Named(note, "mo_startscreen_note_choose_lab")) {
        ListLabs();
        app->GetDlgLabChoose()->OpenDialog();
        nMode = kModeLabChoice;
    } else if (Named(note, "mo_startscreen_note_editor")) {
        // Any result other than 1 keeps the player on the start screen.
        if (OpenEditorLab() == 1) {
            EnterEditorLab();
            OpenChooseLevel();
        }
    } else if (Named(note, "mo_startscreen_note_options")) {
        app->GetDlgOptionMenu()->OpenDialog();
    } else if (Named(note, "mo_startscreen_note_quit")) {
        app->GetDlgCreditsMenu()->OpenDialog();
    }
}

// The record must not be used after this call. Lists showing it are not refreshed here, so
// OnQuestionResult calls FillExperimentList afterwards.
void CZORGame::DeleteExperiment(ExperimentRecord* record) {
    if (record == nullptr || m_pLab == nullptr) {
        return;
    }
    // No held element may stay with the experiment whose record goes.
    if (record == m_pLab->GetCurrentRecord()) {
        EndHolding();
    }
    // The laboratory is saved at once, so the deletion does not wait for a later save.
    m_pLab->DeleteRecord(record);
    SaveLab();
    m_pHost->AddMessage(Text("experiment_deleted"));
}

// Returns true when unsaved changes sent the action through SaveExperimentAs, false when the
// action has already been carried out. The action codes double as question numbers in
// OnQuestionResult, which carries on after the answer.
bool CZORGame::LeaveLevel(int32_t action) {
    // The press that led here must not act again in the next frames.
    m_pHost->GetMousePos(&m_nPressX, &m_nPressY);
    // Equal band and press points make an empty rubber band, so a following release collects
    // nothing.
    m_nBandX = m_nPressX;
    m_nBandY = m_nPressY;
    if (m_pCursor != nullptr) {
        m_vPressCursor = m_pCursor->pos;
    }
    for (uint8_t& held : m_bButtonHeld) {
        held = 1;
    }
    if (m_pLevel->bChanged != 0) {
        SaveExperimentAs(action);
        return true;
    }
    DoLeaveAction(action);
    return false;
}

// Carries the action out without asking about changes; LeaveLevel or OnQuestionResult must have
// settled that before. An unknown code does nothing.
void CZORGame::DoLeaveAction(int32_t action) {
    switch (action) {
        case kLeaveToLoad:
            LoadExperiment(m_pSelectedRecord);
            nMode = 0;
            break;
        case kLeaveToNew:
            // A half-made connection is ended first, while the experiment it belongs to is still
            // there.
            if (m_pPendingConnection != nullptr) {
                CancelConnection();
            }
            m_pLevel->NewExperiment();
            break;
        case kLeaveToStartScreen:
        case kLeaveToStartScreenToo:
            ShowStartScreen();
            break;
        case kLeaveToList:
            OpenChooseLevel();
            break;
        default:
            break;
    }
}

void CZORGame::SaveLevelToLab() {
    m_pLevel->SaveToLab();
}

void CZORGame::HideChooseLevel() {
    if (Game* app = Game::Instance()) {
        app->GetDlgChooseLevel()->CloseDialog();
    }
}

// For the leaving questions "yes" means save first and "no" means leave without saving: the action
// follows either way. For deleting, leaving the laboratory and clearing, "no" does nothing.
void CZORGame::OnQuestionResult(uint8_t yes) {
    if (GameMode == 1 || m_pLevel == nullptr) {
        return;
    }
    switch (m_nQuestion) {
        case 0:
            break;
        case kLeaveToLoad:
            if (yes != 0) {
                // Saving has to come before LoadExperiment, which puts the selected record in
                // place of the experiment being saved.
                SaveLevelToLab();
                nMode = 0;
                LoadExperiment(m_pSelectedRecord);
                HideChooseLevel();
            } else {
                HideChooseLevel();
                LoadExperiment(m_pSelectedRecord);
            }
            break;
        case kLeaveToNew:
        case kLeaveToStartScreen:
        case kLeaveToStartScreenToo:
            if (yes != 0) {
                SaveLevelToLab();
            } else {
                HideChooseLevel();
            }
            // The question number is the action code itself, so it is passed on unchanged.
            DoLeaveAction(m_nQuestion);
            break;
        case kLeaveToList:
            if (yes != 0) {
                SaveLevelToLab();
            } else if (m_pLevel->m_bNew != 0) {
                // A new experiment that was never saved leaves no record behind.
                DeleteExperiment(m_pLab->GetCurrentRecord());
                // The list is refilled before it is opened below, so the deleted record no longer
                // appears in it.
                FillExperimentList();
            }
            DoLeaveAction(kLeaveToList);
            break;
        case kQuestionDelete:
            if (yes != 0) {
                DeleteExperiment(m_pRecordToDelete);
                FillExperimentList();
            }
            break;
        case kQuestionLeaveLab:
            if (yes != 0) {
                // This goes through the check for changes again, so a "yes" here can still lead to
                // SaveExperimentAs before the start screen appears.
                LeaveLevel(kLeaveToStartScreen);
            }
            break;
        case kQuestionClear:
            if (yes != 0) {
                // An emptied experiment differs from its saved record, so leaving it must go
                // through SaveExperimentAs too.
                m_pLevel->bChanged = 1;
                m_pLevel->Clear();
            }
            break;
        default:
            // For other numbers "yes" only forgets the question, and "no" leaves it standing.
            if (yes != 0) {
                m_nQuestion = 0;
            }
            break;
    }
}
