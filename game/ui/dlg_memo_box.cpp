/*
 * Wraps the memo field of a dialog: set-up calls, text and scrolling are passed to the child,
 * which is looked up afresh each time. A dialog built on it calls ScrollStep first in its OnNotify
 * and treats only the remaining ids itself, as the plain memo box does with its OK button.
 */
#include "game/ui/dlg_memo_box.h"

#include "engine/gui/mirn_memo_field.h"
#include "game/ui/ui_host.h"

MIRN_IMPLEMENT_CLASS(CDlgMemoBox, CDlgSkinWood)

CDlgMemoHolder::CDlgMemoHolder() {
    SetFlags(GetFlags() | kGuiDraggable | kGuiModal);
    Hide();
}

void CDlgMemoHolder::OpenDialog() {
    Show();
    FocusFirstChild();
}

void CDlgMemoHolder::CloseDialog() {
    Hide();
}

CMirnMemoField* CDlgMemoHolder::GetMemo() const {
    return dynamic_cast<CMirnMemoField*>(GetChildById(kMemo));
}

UiHost* CDlgMemoHolder::Host() const {
    return AsUiHost(GetOwner());
}

void CDlgMemoHolder::SetMemoFont(GfxEntry* font) {
    if (CMirnMemoField* memo = GetMemo()) {
        memo->SetFont(font);
    }
}

void CDlgMemoHolder::SetMemoDevice(Mirn3D* device) {
    if (CMirnMemoField* memo = GetMemo()) {
        memo->SetDevice(device);
    }
}

void CDlgMemoHolder::SetMemoTextScale(float sx, float sy, float spacing) {
    if (CMirnMemoField* memo = GetMemo()) {
        memo->SetTextScale(sx, sy, spacing);
    }
}

void CDlgMemoHolder::SetMemoLineHeight(int32_t height) {
    if (CMirnMemoField* memo = GetMemo()) {
        memo->SetLineHeight(height);
    }
}

void CDlgMemoHolder::SetMemoText(const CMirnString& text) {
    if (CMirnMemoField* memo = GetMemo()) {
        memo->SetText(text);
    }
}

void CDlgMemoHolder::SetMemoEditable(uint32_t editable) {
    if (CMirnMemoField* memo = GetMemo()) {
        memo->SetEditable(editable);
    }
}

const CMirnString& CDlgMemoHolder::GetMemoText() const {
    // Static because the function returns a reference, which has to outlive the call when there is
    // no memo.
    static const CMirnString kNone("");
    const CMirnMemoField* memo = GetMemo();
    return memo != nullptr ? memo->GetText() : kNone;
}

bool CDlgMemoHolder::ScrollStep(int32_t id) {
    if (id != kScrollUp && id != kScrollDown) {
        return false;
    }
    if (CMirnMemoField* memo = GetMemo()) {
        if (id == kScrollDown) {
            memo->ScrollDown();
        } else {
            memo->ScrollUp();
        }
    }
    // True even without a memo: the id was a scroll button, so the caller must not treat it
    // further.
    return true;
}

void CDlgMemoBox::OnNotify(int32_t id, int32_t code) {
    // Answers of message boxes carry bit 31; they are not this dialog's.
    if (Host() == nullptr || code < 0 || ScrollStep(id)) {
        return;
    }
    if (id == kOk) {
        CloseDialog();
    }
}
