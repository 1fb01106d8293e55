#pragma once

#include <cstdint>

#include "engine/gui/mirn_wnd.h"

// The one-line edit field: typed characters from an allowed set are appended at the end,
// Backspace removes from the end. It reports a full text, Backspace on an empty text and Enter.
class CMirnEdit : public CMirnWnd {
    MIRN_DECLARE_CLASS(CMirnEdit)

public:
    static constexpr const char* kDefaultAllowedChars =
        " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
    static constexpr int32_t kDefaultMaxLength = 16;

    CMirnEdit();

    void SetText(const CMirnString& text) { m_strText = text; }
    const CMirnString& GetText() const { return m_strText; }
    void SetAllowedChars(const CMirnString& chars) { m_strAllowed = chars; }
    const CMirnString& GetAllowedChars() const { return m_strAllowed; }
    void SetMaxLength(int32_t length) { m_nMaxLength = length; }
    int32_t GetMaxLength() const { return m_nMaxLength; }

    void OnKey(const GuiEvent& event) override;

protected:
    CMirnString m_strText;
    CMirnString m_strAllowed;
    int32_t m_nMaxLength = kDefaultMaxLength;

private:
    void TypeKey(uint32_t scanCode);
    void Backspace();
};
