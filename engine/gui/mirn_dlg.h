#pragma once

#include <cstdint>

#include "engine/gui/mirn_wnd.h"

class ValueScript;

// The base of every dialog: dragged by its frame, keeps the order of its controls, a Tab stop.
// LoadLayout builds it from a layout file (a value script): the first section describes the
// dialog ("RectX", "RectY", "RectW", "RectH", "Name"), every further section one control made by
// the class named in its "Class" key, with its "ID" and a rectangle relative to the dialog.
//
// The dialog owns the controls its layouts made and frees them when it goes.
class CMirnDlg : public CMirnWnd {
    MIRN_DECLARE_CLASS(CMirnDlg)

public:
    static constexpr uint32_t kDialogFlags = kGuiDraggable | kGuiFixedOrder | kGuiFocusable;

    CMirnDlg();
    ~CMirnDlg() override;

    // S_OK, or E_FAIL when the file cannot be read or holds no section (the dialog is then
    // unchanged). A control section that cannot be used is skipped. The owner must be set
    // first: the controls take it. An unreadable or empty file, and a class that is not
    // registered or is no window, each write one log line naming the file.
    HRESULT LoadLayout(const char* fileName);
    // The same on sections already read (ValueScript objects, in file order).
    HRESULT BuildFromSections(const PtrList& sections);
    // Applies the dialog's own section.
    HRESULT ReadOwnSection(ValueScript& section);
    // Makes one control; E_FAIL when the section names no window class, has no usable id, or
    // the control cannot be made.
    HRESULT CreateControl(ValueScript& section);

private:
    // The controls the layouts made.
    PtrList m_ownedControls{8};
    // The file being loaded, for the log lines; null outside LoadLayout.
    const char* m_pLayoutFile = nullptr;
};
