#include "game/ui/dlg_lab_choose.h"

#include "engine/gui/mirn_list_box.h"
#include "game/ui/ui_host.h"

MIRN_IMPLEMENT_CLASS(CDlgLabChoose, CDlgSkinWood)

void CDlgLabChoose::OnNotify(int32_t id, int32_t code) {
    UiHost* host = Host();
    // Answers of message boxes carry bit 31; they are not this dialog's.
    if (host == nullptr || code < 0 || SharedStep(id, code)) {
        return;
    }
    switch (id) {
        case kChoose:
            Choose(*host);
            break;
        case kClose:
            host->SetMode(0);
            CloseDialog();
            break;
        default:
            break;
    }
}

void CDlgLabChoose::Choose(UiHost& host) {
    const CMirnListBox* list = GetList();
    const char* name = list != nullptr ? list->GetCurSelText() : nullptr;
    if (name == nullptr) {
        return;
    }
    // The name is copied before the hide: the game may refill the list while loading.
    const CMirnString chosen(name);
    CloseDialog();
    host.SetLabNameGame(chosen.GetText());
    host.LoadGameLab();
}
