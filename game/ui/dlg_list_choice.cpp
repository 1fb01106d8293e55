/*
 * Gives list-based dialogs their common opening, closing, lookup and scrolling; a derived OnNotify
 * calls SharedStep first and handles only what it declines.
 */
#include "game/ui/dlg_list_choice.h"

#include "engine/core/lab_archive.h"
#include "engine/gui/mirn_list_box.h"
#include "game/ui/ui_host.h"

CDlgListChoice::CDlgListChoice() {
    SetFlags(GetFlags() | kGuiDraggable | kGuiModal);
    Hide();
}

void CDlgListChoice::OpenDialog() {
    Show();
    FocusFirstChild();
}

void CDlgListChoice::CloseDialog() {
    Hide();
}

CMirnListBox* CDlgListChoice::GetList() const {
    return dynamic_cast<CMirnListBox*>(GetChildById(kList));
}

UiHost* CDlgListChoice::Host() const {
    return AsUiHost(GetOwner());
}

ExperimentRecord* CDlgListChoice::SelectedRecord() const {
    const CMirnListBox* list = GetList();
    if (list == nullptr || list->GetCurSel() == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<ExperimentRecord*>(list->GetItemData(list->GetCurSel()));
}

bool CDlgListChoice::SharedStep(int32_t id, int32_t code) {
    if (id == kList && code == GN_DOUBLE_CLICK) {
        // The call is virtual, so the derived dialog's own choice runs. It enters SharedStep again
        // with id 1, which matches neither the list nor a scroll button, so the recursion ends
        // there.
        OnNotify(kChoose, GN_ACTIVATE);
        return true;
    }
    if (id != kScrollUp && id != kScrollDown) {
        return false;
    }
    if (CMirnListBox* list = GetList()) {
        list->Scroll(id == kScrollDown ? 1 : 0);
    }
    return true;
}
