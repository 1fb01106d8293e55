/*
 * Passes what reaches the desktop on to the game host: button releases and key presses may
 * continue past a certificate, while OnNotify sorts reports into the file dialog's choice and the
 * answer to the pending question. The mode, game mode and input kind it branches on live in the
 * host and are read afresh for each event; only the ids of the two boxes are kept here.
 */
#include "game/ui/wnd_desktop.h"

#include "game/ui/dlg_file_open.h"
#include "game/ui/dlg_input_box.h"
#include "game/ui/ui_host.h"

MIRN_IMPLEMENT_CLASS(CWndDesktop, CMirnWnd)

namespace {

// What m_nInputKind is while the overwrite question of the input box is open.
constexpr int32_t kOverwriteQuestion = 1;
// nMode while a certificate is shown.
constexpr int32_t kCertificateShown = 3;

}  // namespace

CWndDesktop::~CWndDesktop() {
    // Runs before the base class destructor, while the child list it works on still exists.
    DeleteOpenAnswerBoxes(*this);
}

void CWndDesktop::ContinuePastCertificate() {
    UiHost* host = AsUiHost(GetOwner());
    if (host != nullptr && host->GetMode() == kCertificateShown) {
        // The mode is cleared before the next level starts, so a mode set by InitNextLevel would
        // not be overwritten.
        host->SetMode(0);
        host->InitNextLevel();
    }
}

void CWndDesktop::OnMouse(const GuiEvent& event) {
    if (event.type == kGuiButtonUp) {
        ContinuePastCertificate();
    } else if ((event.type == kGuiMouseMoveX || event.type == kGuiMouseMoveY) && !IsFocused()) {
        SetFocus(this);
    }
}

void CWndDesktop::OnKey(const GuiEvent& event) {
    if (event.type == kGuiKeyDown) {
        ContinuePastCertificate();
    }
}

void CWndDesktop::OnNotify(int32_t id, int32_t code) {
    UiHost* host = AsUiHost(GetOwner());
    if (host == nullptr) {
        return;
    }
    if (id == kFileDialogId && code >= 0) {
        OnFileChosen(*host);
        return;
    }
    // Answers carry bit 31; a control's report never does.
    if (code >= 0 || id != m_nPendingQuestion) {
        // An answer from any box other than the pending one is dropped here.
        return;
    }
    const bool campaign = host->GetGameMode() != 0;
    // Removes bit 31 and leaves the answer itself: a code of 0x80000000 | kUiAnswerYes selects the
    // Yes case. Several answer bits at once match no case.
    switch (static_cast<uint32_t>(code) & 0x7FFFFFFFu) {
        case kUiAnswerYes:
            if (campaign) {
                host->ShowStartScreen();
            } else {
                OnYes(*host);
            }
            break;
        case kUiAnswerNo:
            // The mode is reset before the host hears the answer, so OnQuestionResult runs with
            // mode 0 already set.
            host->SetMode(0);
            if (campaign) {
                break;
            }
            if (host->GetInputKind() == kOverwriteQuestion) {
                host->SetInputKind(0);
            } else {
                host->OnQuestionResult(false);
            }
            break;
        case kUiAnswerCancel:
            host->SetMode(0);
            break;
        default:
            break;
    }
}

void CWndDesktop::OnFileChosen(UiHost& host) {
    const CDlgFileOpen* dialog = host.GetDlgFileOpen();
    if (dialog == nullptr) {
        return;
    }
    const char* path = dialog->GetChosenPath().GetText();
    const char* key = host.GetLabKey();
    if (host.GetImport() == 1) {
        host.ImportExperiment(path != nullptr ? path : "", key != nullptr ? key : "");
    } else {
        host.ExportExperiment(path != nullptr ? path : "", key != nullptr ? key : "");
    }
    const char* folder = dialog->GetDirectory().GetText();
    // The folder is remembered whatever the import or export came to, since neither call's outcome
    // is looked at.
    host.SetIEPath(folder != nullptr ? folder : "");
}

void CWndDesktop::OnYes(UiHost& host) {
    if (host.GetInputKind() == kOverwriteQuestion) {
        if (!host.AcceptOverwrite()) {
            return;
        }
        // Reached only after a successful overwrite, and before the pending action runs, so that
        // action no longer finds the input box waiting.
        CloseOpenInputBox();
    }
    host.OnQuestionResult(true);
}

void CWndDesktop::CloseOpenInputBox() {
    CMirnWnd* child = GetChildById(m_nOpenInputBox);
    // The stored id can outlast its box. The cast gives null both for no child and for a child of
    // another class, so either case does nothing.
    if (dynamic_cast<CDlgInputBox*>(child) != nullptr) {
        child->OnNotify(kUiAnswerCancel, child->GetId());
    }
}
