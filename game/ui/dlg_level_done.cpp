/*
 * Handles the buttons of the dialog shown after a solved experiment and the answer to the exit
 * question it can open. Asking to exit leaves two marks: the question code in the host and the
 * box's id in a class-wide static. The answer comes back through OnNotify, where the id leads it
 * to OnExitAnswer and the code in the host decides whether it still counts.
 */
#include "game/ui/dlg_level_done.h"

#include "game/ui/dlg_answer_box.h"
#include "game/ui/ui_host.h"
#include "game/ui/ui_skin.h"
#include "game/ui/wnd_desktop.h"

MIRN_IMPLEMENT_CLASS(CDlgLevelDone, CDlgSkinWood)

int32_t CDlgLevelDone::s_nExitQuestionId = 0;

CDlgLevelDone::CDlgLevelDone() {
    SetFlags(GetFlags() | kGuiDraggable | kGuiModal);
    Hide();
}

CDlgLevelDone::~CDlgLevelDone() {
    DeleteOpenAnswerBoxes(*this);
}

void CDlgLevelDone::OpenDialog() {
    Show();
    FocusFirstChild();
}

void CDlgLevelDone::CloseDialog() {
    Hide();
}

void CDlgLevelDone::OnNotify(int32_t id, int32_t code) {
    UiHost* host = AsUiHost(GetOwner());
    if (host == nullptr) {
        return;
    }
    if (code >= 0) {
        switch (id) {
            case kContinue:
                CloseDialog();
                host->GameLevelDoneContinue();
                break;
            case kWatchAgain:
                WatchAgain(*host);
                break;
            case kExit:
                AskExit(*host);
                break;
            default:
                break;
        }
    }
    // Checked after the table for every notification; a box's id never equals a child's, as
    // the dialog gives the box the id after its last child's.
    if (s_nExitQuestionId != 0 && id == s_nExitQuestionId) {
        OnExitAnswer(*host, code);
    }
}

void CDlgLevelDone::WatchAgain(UiHost& host) {
    // Set before the toggles, so that it is already in place when the second one starts the new
    // run.
    host.SetSkipStartSpeech(1);
    // Stopping puts the machine back to its state before the run; the second starts it anew.
    host.ToggleSimulation();
    host.ToggleSimulation();
    host.SetMainClock(0.0);
    host.SetCompleted(0);
    CloseDialog();
}

void CDlgLevelDone::AskExit(UiHost& host) {
    // OnExitAnswer compares this code again, so a question that replaces it in the meantime makes
    // a late Yes do nothing.
    host.SetQuestion(kExitQuestion);
    const CMirnString text = LookupUiTableText(&host, "want_to_exit_q");
    const CMirnString caption = LookupUiTableText(&host, "exit_q");
    const int32_t box = host.MessageBox(text.GetText(), caption.GetText(), this, kExitButtons);
    if (CWndDesktop* desktop = host.GetDesktop()) {
        desktop->SetPendingQuestion(box);
    }
    // A 0 stored here switches off the id test in OnNotify.
    s_nExitQuestionId = box;
}

void CDlgLevelDone::OnExitAnswer(UiHost& host, int32_t code) {
    // Answers are 0x80000000 plus the button's id: Yes arrives as 0x80000002 and is 2 after the
    // mask.
    const uint32_t answer = static_cast<uint32_t>(code) & 0x7FFFFFFFu;
    if ((answer != kUiAnswerYes && answer != kUiAnswerOk) || host.GetQuestion() != kExitQuestion) {
        return;
    }
    CloseDialog();
    host.ShowStartScreen();
}
