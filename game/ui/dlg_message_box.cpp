/*
 * Builds a message box, hands it to its receiver and turns a button press into an answer.
 * OpenMessageBox holds the box in a unique_ptr until Create has succeeded, then shows it and
 * returns the id.
 */
#include "game/ui/dlg_message_box.h"

#include <memory>

#include "game/ui/ui_host.h"

MIRN_IMPLEMENT_CLASS(CDlgMessageBox, CDlgSkinWood)

HRESULT CDlgMessageBox::Create(const char* text, const char* caption, CMirnWnd* receiver,
                               uint32_t buttons, UiHost* host) {
    const ButtonNames names{"Yes", "No", "OK", "Cancel"};
    const HRESULT result = Build(text, caption, receiver, buttons, host, kFixedHeight, names);
    if (FAILED(result)) {
        return result;
    }
    // Only a fully built box is adopted, so a failed build leaves the receiver without a new
    // child.
    Adopt(receiver);
    return S_OK;
}

void CDlgMessageBox::OnNotify(int32_t id, int32_t /*code*/) {
    if (GetOwner() == nullptr || !IsAnswerId(id)) {
        return;
    }
    CloseWithAnswer(id);
}

int32_t OpenMessageBox(UiHost* host, const char* text, const char* caption, CMirnWnd* receiver,
                       uint32_t buttons) {
    if (text == nullptr || receiver == nullptr) {
        return 0;
    }
    std::unique_ptr<CDlgMessageBox> box(
        static_cast<CDlgMessageBox*>(CDlgMessageBox::CreateInstance()));
    if (box == nullptr) {
        return 0;
    }
    // The owner has to be set before Create, which passes it on to the buttons.
    box->SetOwner(host);
    if (FAILED(box->Create(text, caption, receiver, buttons, host))) {
        return 0;
    }
    // From here the box frees itself when it closes.
    CDlgMessageBox* shown = box.release();
    shown->Show();
    shown->FocusFirstChild();
    return shown->GetId();
}
