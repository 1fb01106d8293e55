#pragma once

#include <cstdint>

#include "game/ui/dlg_skin_wood.h"

class CMirnListBox;
class ExperimentRecord;
class UiHost;

// What the three choice dialogs (experiment, laboratory, start level) share: a wood-skinned
// dialog, draggable and modal, hidden after construction, built around the list box of its
// layout (child 3, a CMirnListBox or a class derived from it). The list's double click starts
// the choice as the dialog's own button 1 would; buttons 4 and 5 scroll the list one row up or
// down. Children are found by id at every use; a child that is missing or of another class
// makes the step that needs it do nothing.
//
// Not registered itself: each dialog registers under its own name with the base CDlgSkinWood.
class CDlgListChoice : public CDlgSkinWood {
public:
    enum ChildId : int32_t {
        kChoose = 1,
        kClose = 2,
        kList = 3,
        kScrollUp = 4,
        kScrollDown = 5,
    };

    // Hidden, draggable and modal.
    CDlgListChoice();

    // The children are the layout's; nothing to make.
    void OnCreate() override {}
    // Shows the dialog (modal) and focuses its first focusable child; the game fills the list
    // first.
    void OpenDialog() override;
    void CloseDialog() override;

    // Child 3 when it is a list box, else null.
    CMirnListBox* GetList() const;

protected:
    // The host behind the owner; null (every notification ignored) without one.
    UiHost* Host() const;
    // The selected item's first data word as an experiment record; null without a list, a
    // selection or a record.
    ExperimentRecord* SelectedRecord() const;
    // The steps the three share: buttons 4 and 5 scroll, the list's double click notifies the
    // dialog itself with id 1 and code 0; true when the notification was one of them.
    bool SharedStep(int32_t id, int32_t code);
};
