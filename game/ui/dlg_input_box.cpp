/*
 * Asks for a line of text in a box with an edit field and passes the result to the host.
 * OpenInputBox builds the box through Create and shows it; OnNotify then handles the buttons and
 * the Return key. Yes and Return go through Accept, where the host's input kind selects renaming
 * or saving under a new name, and the host may refuse and keep the box open.
 */
#include "game/ui/dlg_input_box.h"

#include <new>

#include "engine/core/string_table.h"
#include "game/ui/edit_skin_wood.h"
#include "game/ui/ui_host.h"

MIRN_IMPLEMENT_CLASS(CDlgInputBox, CDlgSkinWood)

namespace {

// The string table's text under key, or the key itself.
CMirnString TableText(UiHost* host, const char* key) {
    const StringTable* table = host != nullptr ? host->GetStringTable() : nullptr;
    const char* text = table != nullptr ? table->Lookup(key) : nullptr;
    // A missing table or entry falls back to the key, so a button still reads "Yes" or "Cancel".
    return text != nullptr ? text : key;
}

}  // namespace

CDlgInputBox::CDlgInputBox() = default;

CDlgInputBox::~CDlgInputBox() = default;

HRESULT CDlgInputBox::Create(const char* text, CMirnString* target, int32_t maxLength,
                             CMirnWnd* receiver, uint32_t buttons, const char* caption,
                             const char* allowedChars, const char* initialText, UiHost* host) {
    const ButtonNames names{TableText(host, "Yes"), TableText(host, "No"), "OK",
                            TableText(host, "Cancel")};
    const HRESULT result = Build(text, caption, receiver, buttons, host, kFixedHeight, names);
    if (FAILED(result)) {
        return result;
    }
    m_pEdit.reset(new (std::nothrow) CEditInputBox());
    if (m_pEdit == nullptr) {
        return E_FAIL;
    }
    m_pEdit->SetTarget(target);
    m_pEdit->SetText(initialText != nullptr ? initialText : "");
    m_pEdit->SetName("Edit");
    m_pEdit->SetMaxLength(maxLength);
    if (allowedChars != nullptr) {
        m_pEdit->SetAllowedChars(allowedChars);
    }
    const GuiRect& box = GetLayoutRect();
    // The field hangs from the button row and is inset equally at both sides, so Build has to run
    // first.
    const int32_t top = GuiTrunc(GetButtonTop() - kEditAboveButtons);
    const int32_t left = GuiAdd(box.left, static_cast<int32_t>(kEditInset));
    const int32_t right = GuiAdd(box.left, GuiTrunc(kBoxWidth - kEditInset));
    const int32_t bottom = GuiAdd(top, static_cast<int32_t>(kEditHeight));
    m_pEdit->SetLayoutRect(left, top, right, bottom);
    m_pEdit->SetScreenRect(left, top, right, bottom);
    m_pEdit->OnCreate();
    m_pEdit->SetOwner(GetOwner());
    AddChild(m_pEdit.get(), kEditId);
    // Reached only when nothing has failed, so a box that OpenInputBox throws away was never
    // adopted here.
    Adopt(receiver);
    return S_OK;
}

void CDlgInputBox::OnNotify(int32_t id, int32_t code) {
    UiHost* host = AsUiHost(GetOwner());
    if (host == nullptr) {
        return;
    }
    switch (id) {
        case kUiAnswerYes:
            Accept(*host, id);
            break;
        case kEditId:
            if (code == GN_RETURN) {
                Accept(*host, id);
            }
            break;
        case kUiAnswerNo:
            // Input kind 2 is the rename, which gets no negative result on No; the box just
            // closes.
            if (host->GetInputKind() != 2) {
                host->OnQuestionResult(false);
            }
            CloseWithAnswer(id);
            break;
        case kUiAnswerOk:
        case kUiAnswerCancel:
            CloseWithAnswer(id);
            break;
        default:
            break;
    }
}

void CDlgInputBox::Accept(UiHost& host, int32_t childId) {
    if (m_pEdit == nullptr) {
        return;
    }
    const int32_t length = m_pEdit->GetMaxLength();
    // Cuts the text to the field's maximum. A maximum of zero or less gives an empty name, which
    // leaves the box open.
    const CMirnString name = m_pEdit->GetText().Mid(0, length > 0 ? length : 0);
    if (name.IsEmpty()) {
        return;
    }
    const bool close = host.GetInputKind() == 2 ? host.AcceptRename(name, host.GetRenameItem())
                                                : host.AcceptSaveAs(name);
    if (close) {
        // The answer carries the id of the control that confirmed: Yes, or the edit field after
        // Return.
        CloseWithAnswer(childId);
    }
}

// Returns the shown box's id, or 0 when a required pointer is null or building fails. The host may
// be null here. The target receives the initial text before the box is built, so it changes even
// if building then fails.
int32_t OpenInputBox(UiHost* host, const char* caption, const char* text, CMirnString* target,
                     int32_t maxLength, CMirnWnd* receiver, uint32_t buttons,
                     const char* initialText, const char* allowedChars) {
    if (caption == nullptr || text == nullptr || target == nullptr || receiver == nullptr ||
        initialText == nullptr || allowedChars == nullptr) {
        return 0;
    }
    *target = initialText;
    std::unique_ptr<CDlgInputBox> box(static_cast<CDlgInputBox*>(CDlgInputBox::CreateInstance()));
    if (box == nullptr) {
        return 0;
    }
    // Comes before Create, which hands the box's owner on to the edit field.
    box->SetOwner(host);
    if (FAILED(box->Create(text, target, maxLength, receiver, buttons, caption, allowedChars,
                           initialText, host))) {
        return 0;
    }
    // From here the box frees itself when it closes.
    CDlgInputBox* shown = box.release();
    shown->Show();
    shown->FocusFirstChild();
    return shown->GetId();
}
