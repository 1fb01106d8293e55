#pragma once

#include <cstdint>

#include "engine/core/mirn_string.h"
#include "game/ui/dlg_skin_wood.h"

struct CMirnListBoxItem;
class CMirnEdit;
class CMirnListBox;

// The game's own file chooser in the wooden skin, used to import and export single experiments:
// it browses the fixed drives and their folders, shows the files of one extension and reports
// the chosen path to its parent (the desktop, as its child 9). A draggable, modal dialog, hidden
// until opened, whose controls come from "scripts/gui/fileopen.vsc".
//
// Paths are program paths (platform/win/paths.h): Windows-1252 text with "/" separators, drive
// letters such as "c:", no trailing "/". The folder is empty while the drive list is shown. The
// chosen path is the folder + "/" + the file name without extension; the receiver adds it.
//
// Children by id: 1 confirm (its caption set by each opening), 2 cancel, 5 the path line (the
// folder + "/", shown as it stands), 6 and 7 scroll the list up and down, 8 the list
// (CMirnListBox), 10 the name field (CMirnEdit). A child that is missing or of another class
// makes the step that needs it do nothing.
//
// List items carry their kind in the first data word: drives ("Data (D:)", "(C:)"), folders in
// brackets ("[..]" the parent) and files (without the filter's extension), sorted in that order,
// each group ignoring ASCII letter case.
class CDlgFileOpen : public CDlgSkinWood {
    MIRN_DECLARE_CLASS(CDlgFileOpen)

public:
    enum ControlId : int32_t {
        kConfirm = 1,
        kCancel = 2,
        kPathLine = 5,
        kScrollUp = 6,
        kScrollDown = 7,
        kList = 8,
        kNameField = 10,
    };
    enum ItemKind : uintptr_t {
        kDriveItem = 0,
        kFolderItem = 1,
        kFileItem = 2,
    };
    // The code of the report to the parent.
    static constexpr int32_t kReportChosen = 1;

    // Hidden, draggable and modal, with the empty filter (every file).
    CDlgFileOpen();

    // The controls are the layout's; nothing to make.
    void OnCreate() override {}

    // The extension filter without its dot ("pwe"); empty or null: every file. Kept until
    // changed.
    void SetExtension(const char* extension);
    const CMirnString& GetExtension() const { return m_strExtension; }

    // Opens the dialog: the caption (null keeps the dialog's name), the confirm button's label
    // (null: empty), the start folder and the name field's default text (null: empty). A folder
    // that is not an existing directory (or null) opens the drive list; a bare root of a known
    // drive ("c:") counts as one.
    void Open(const char* caption, const char* confirmLabel, const char* folder,
              const char* defaultName);

    // The folder shown (empty: the drive list); what the receiver stores after a report.
    const CMirnString& GetDirectory() const { return m_strFolder; }
    // The path the last report named: folder + "/" + name, without extension.
    const CMirnString& GetChosenPath() const { return m_strChosenPath; }

    // Fills the list with the drives (folder null or empty) or with the folder's entries, then
    // selects the first item. A folder that cannot be searched lists only "[..]".
    void ListFiles(const char* folder);
    // Kind first, then the texts ignoring ASCII letter case (as strcasecmp).
    static int32_t CompareItems(const CMirnListBoxItem* a, const CMirnListBoxItem* b);

    // Confirm, cancel, scroll, and the list's double clicks and presses; codes with bit 31 set
    // are ignored.
    void OnNotify(int32_t id, int32_t code) override;

private:
    CMirnListBox* List() const;
    CMirnEdit* NameField() const;
    // The path line shows text as it stands.
    void SetPathLine(const char* text);
    void ListDrives(CMirnListBox& list);
    void ListFolder(CMirnListBox& list, const char* folder);
    void OnDoubleClick();
    void OnPress();
    // Moves to the folder (empty: the drive list) and lists it.
    void EnterFolder(const CMirnString& folder);
    // Reports folder + "/" + name unless the name is empty or no plain file name; then hides.
    void Choose(const CMirnString& name);

    CMirnString m_strFolder{""};
    CMirnString m_strChosenPath{""};
    CMirnString m_strExtension{""};
};
