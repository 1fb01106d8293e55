/*
 * Turns the dialog's button and list notifications into calls on the host. OnNotify filters out
 * what is not its own and then acts directly or through a helper, most of the record commands
 * doing nothing without a selection. Deleting takes two stages: AskDelete leaves the record and
 * the question with the host, and the desktop receives the answer later. Commands that leave the
 * dialog tell the host first and close the dialog last.
 */
#include "game/ui/dlg_choose_level.h"

#include "engine/core/lab_archive.h"
#include "engine/gui/mirn_list_box.h"
#include "game/ui/dlg_file_open.h"
#include "game/ui/ui_host.h"
#include "game/ui/ui_skin.h"
#include "game/ui/wnd_desktop.h"

MIRN_IMPLEMENT_CLASS(CDlgChooseLevel, CDlgSkinWood)

namespace {

// The LeaveLevel actions the buttons ask for.
constexpr int32_t kLeaveToLoad = 1;
constexpr int32_t kLeaveToNew = 2;
constexpr int32_t kLeaveToStartScreen = 3;

}  // namespace

void CDlgChooseLevel::OnNotify(int32_t id, int32_t code) {
    UiHost* host = Host();
    // Answers of message boxes carry bit 31; the desktop takes those.
    if (host == nullptr || code < 0 || SharedStep(id, code)) {
        return;
    }
    switch (id) {
        case kChoose:
            Start(*host);
            break;
        case kClose:
            host->LeaveLevel(kLeaveToStartScreen);
            host->SetMode(0);
            CloseDialog();
            break;
        case kList:
            // Other list codes, such as a plain click, do nothing here.
            if (code == GN_DELETE) {
                AskDelete(*host, kDeleteKeyText, kDeleteKeyCaption);
            }
            break;
        case kDelete:
            // The looked-up strings are temporaries that live until this call returns, so
            // AskDelete must not keep the pointers.
            AskDelete(*host, LookupUiTableText(host, "want_to_delete_level_q").GetText(),
                      LookupUiTableText(host, "delete_experiement_q").GetText());
            break;
        case kMoveUp:
        case kMoveDown:
            Move(*host, id == kMoveDown);
            break;
        case kNewExperiment:
            host->LeaveLevel(kLeaveToNew);
            host->SetChanged(1);
            CloseDialog();
            break;
        case kImport:
            OpenFileDialog(*host, true);
            break;
        case kExport:
            // Exporting needs a selected record; importing does not.
            if (SelectedRecord() != nullptr) {
                OpenFileDialog(*host, false);
            }
            break;
        case kRename:
            if (SelectedRecord() != nullptr) {
                host->RenameExperiment(GetList()->GetCurSel());
            }
            break;
        default:
            break;
    }
}

void CDlgChooseLevel::Start(UiHost& host) {
    ExperimentRecord* record = SelectedRecord();
    // Without a selection the dialog stays open and the host is left unchanged.
    if (record == nullptr) {
        return;
    }
    host.SetSelectedRecord(record);
    const LabArchive* lab = host.GetLab();
    // The record and its index are both set before the level is left for loading; without an
    // archive the index is -1.
    host.SetLevelID(lab != nullptr ? lab->IndexOf(record) : -1);
    host.LeaveLevel(kLeaveToLoad);
    host.SetMode(0);
    CloseDialog();
}

void CDlgChooseLevel::AskDelete(UiHost& host, const char* text, const char* caption) {
    ExperimentRecord* record = SelectedRecord();
    if (record == nullptr) {
        return;
    }
    // Nothing is deleted here. The record and the kind of question are stored before the box
    // opens, because the box does not block and its answer comes in a later notification.
    host.SetRecordToDelete(record);
    host.SetQuestion(kDeleteQuestion);
    CWndDesktop* desktop = host.GetDesktop();
    if (desktop == nullptr) {
        return;
    }
    desktop->SetPendingQuestion(host.MessageBox(text, caption, desktop, kDeleteButtons));
}

void CDlgChooseLevel::Move(UiHost& host, bool down) {
    ExperimentRecord* record = SelectedRecord();
    LabArchive* lab = host.GetLab();
    if (record == nullptr || lab == nullptr) {
        return;
    }
    // Read before the refill, which may replace the list together with its scroll position.
    const uint32_t top = GetList()->GetTopIndex();
    // The first record cannot go up nor the last down; the list is refilled and saved anyway.
    lab->MoveRecord(record, down);
    host.FillExperimentList();
    // The game's fill may have replaced the list; it is looked up again.
    CMirnListBox* list = GetList();
    if (list == nullptr) {
        return;
    }
    // The record has a new row after the move, so it is found again by its pointer, which the
    // items carry as data.
    list->SetCurSel(list->FindItemByData(reinterpret_cast<uintptr_t>(record)));
    host.SaveLab();
    // Moving down scrolls by one so the record keeps its place in view: with top 4, row 6 becomes
    // row 7 and top becomes 5. Moving up keeps the top, and EnsureVisible, called last, covers a
    // record that has passed the upper edge, such as row 4 becoming row 3 with top 4.
    list->SetTopIndex(down ? top + 1 : top);
    list->EnsureVisible();
}

void CDlgChooseLevel::OpenFileDialog(UiHost& host, bool import) {
    // The direction is set before the file dialog opens, since both directions share that dialog.
    host.SetImport(import ? 1 : 0);
    CDlgFileOpen* files = host.GetDlgFileOpen();
    if (files == nullptr) {
        return;
    }
    files->SetExtension(kExportExtension);
    // Held in locals so that the text pointers stay valid throughout Open.
    const CMirnString caption =
        LookupUiTableText(&host, import ? "Importing_experiment" : "Exporting_experiment");
    const CMirnString title = LookupUiTableText(&host, import ? "Import" : "Export");
    // An export passes the record's name along; an import passes null.
    const ExperimentRecord* record = import ? nullptr : SelectedRecord();
    files->Open(caption.GetText(), title.GetText(), host.GetIEPath(),
                record != nullptr ? record->GetName() : nullptr);
}
