/*
 * Handles key-down events for a text that is edited only at its end. Backspace and Enter are
 * treated apart; other codes below 256 go to TypeKey, which translates, filters and appends. The
 * parent learns of the special cases through NotifyParent.
 */
#include "engine/gui/mirn_edit.h"

#include "platform/input/dik.h"

MIRN_IMPLEMENT_CLASS(CMirnEdit, CMirnWnd)

CMirnEdit::CMirnEdit() : m_strText(""), m_strAllowed(kDefaultAllowedChars) {
    SetFlags((GetFlags() & ~static_cast<uint32_t>(kGuiDraggable)) | kGuiFocusable);
}

void CMirnEdit::OnKey(const GuiEvent& event) {
    if (event.type != kGuiKeyDown) {
        return;
    }
    if (event.param == DIK_BACK) {
        Backspace();
    } else if (event.param == DIK_RETURN) {
        NotifyParent(GN_RETURN);
    } else if (event.param < 256) {
        TypeKey(event.param);
    }
}

void CMirnEdit::TypeKey(uint32_t scanCode) {
    // Every key counts here, also Shift or an arrow: a full text takes nothing more.
    if (static_cast<int64_t>(m_strText.GetLength()) >= m_nMaxLength) {
        NotifyParent(GN_TEXT_FULL);
        return;
    }
    uint8_t chars[2] = {0, 0};
    // Keys that do not give exactly one nonzero character are dropped.
    if (KeyToAscii(scanCode, chars) != 1 || chars[0] == 0) {
        return;
    }
    const char c = static_cast<char>(chars[0]);
    if (CMirnString::IsOneOf(c, m_strAllowed.GetText(), m_strAllowed.GetLength())) {
        m_strText += c;
    }
}

void CMirnEdit::Backspace() {
    if (m_strText.IsEmpty()) {
        NotifyParent(GN_BACK_EMPTY);
        return;
    }
    // The index is zero-based: for "abc" the character at 2 goes.
    m_strText.Delete(static_cast<int32_t>(m_strText.GetLength()) - 1, 1);
}
