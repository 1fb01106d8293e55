#pragma once

#include <cstdint>

#include "game/ui/dlg_list_choice.h"

class ExperimentRecord;

// The experiment choice of the player's own laboratory (window id 5 under the desktop, layout
// "scripts/gui/chooselevel.vsc"): start, create, delete, reorder, rename, import and export
// experiments. The list (child 3) holds one item per experiment, "%d. %s" (position from 1,
// name), first data word the experiment record; the game fills it (FillExperimentList) and
// opens the dialog. Every button calls the game at once; its questions answer to the desktop.
//
// Notifications, only with an owner that is a UiHost; codes with bit 31 set (answers) and
// unknown ids are ignored, button ids act on any code. "Selected" needs a list with a selected
// item whose record is not null:
//   1 selected: m_pSelectedRecord, m_nLevelID (its index in the laboratory), LeaveLevel (1),
//     nMode 0, hide.  2: LeaveLevel (3), nMode 0, hide.
//   3 (the list): a double click is 1; the Delete key asks the delete question (fixed English
//     texts); anything else nothing.
//   4, 5: scroll up, down.  6 selected: the delete question with the table texts of
//     "want_to_delete_level_q" and "delete_experiement_q".
//   7, 8 selected: the record one place up or down (whatever the laboratory answers), the list
//     refilled, the record's item selected again, the laboratory saved, the top row kept (up) or
//     one lower (down, so that the item stays on its screen row), the selection made visible.
//   9: LeaveLevel (2), the experiment flagged as changed, hide (nMode stays).
//   10: import: m_bImport 1, the file dialog on "pwe" with the texts of "Importing_experiment"
//     and "Import", the "IEPath" folder and no name.  11 selected: export: m_bImport 0, the texts
//     of "Exporting_experiment" and "Export", "IEPath" and the experiment's name.
//   12 selected: RenameExperiment on the item.
// The delete question: m_pRecordToDelete, m_nQuestion 7, a message box with Yes, No and Cancel
// to the desktop, whose pending question id becomes the box's id.
class CDlgChooseLevel : public CDlgListChoice {
    MIRN_DECLARE_CLASS(CDlgChooseLevel)

public:
    enum ButtonId : int32_t {
        kDelete = 6,
        kMoveUp = 7,
        kMoveDown = 8,
        kNewExperiment = 9,
        kImport = 10,
        kExport = 11,
        kRename = 12,
    };
    // The question code of the delete question (m_nQuestion).
    static constexpr int32_t kDeleteQuestion = 7;
    // The buttons of the delete question: Yes, No and Cancel.
    static constexpr uint32_t kDeleteButtons = 2 + 4 + 16;
    // The delete key's question, ours in place of a string-table text.
    static constexpr const char* kDeleteKeyText =
        "Do you really want to delete this experiment? It cannot be brought back.";
    static constexpr const char* kDeleteKeyCaption = "Delete experiment?";
    // The file dialog's filter of exported experiments.
    static constexpr const char* kExportExtension = "pwe";

    CDlgChooseLevel() = default;

    void OnNotify(int32_t id, int32_t code) override;

private:
    void Start(UiHost& host);
    void AskDelete(UiHost& host, const char* text, const char* caption);
    void Move(UiHost& host, bool down);
    void OpenFileDialog(UiHost& host, bool import);
};
