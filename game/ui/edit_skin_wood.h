#pragma once

#include <cstdint>

#include "engine/gui/mirn_edit.h"

// The game's one-line text fields: CMirnEdit (typing at the end of the text from an allowed set,
// a maximum length, GN_RETURN, GN_TEXT_FULL and GN_BACK_EMPTY) drawn in the control skin. The
// drawing is 25 units high whatever the rectangle: a translucent field (L + 3, T + 3) of
// (W - 6) x 20, the text at (L + 4, T + 1) in the menu font at half size, neither clipped nor
// scrolled, the border over it, and while focused a caret after the text that blinks with the
// running time (on for the first 0.25 s of every 0.5 s). A missing skin entry skips its piece,
// a missing menu font the text; the caret then stands at the text's start.
//
// CEditSkinWood moves the focus to the parent's next focus stop on Tab (after the edit's own
// handling, so a full field reports GN_TEXT_FULL first). The kinds differ in their limits:
// CEditNumber 4 digits; CEditString 32 characters of the space, ASCII letters and digits and
// every Windows-1252 letter from 0xC0 to 0xFF (no punctuation).
class CEditSkinWood : public CMirnEdit {
    MIRN_DECLARE_CLASS(CEditSkinWood)

public:
    CEditSkinWood() = default;

    // E_FAIL, with nothing drawn, without a UiHost (or device). Children are not drawn. Stage 0
    // ends without texture and with blending off.
    HRESULT Render(GuiOwner* app) override;
    void OnKey(const GuiEvent& event) override;

    static constexpr float kTextScale = 0.5f;
    // The caret's blink: on while the running time modulo kBlinkPeriod is below kBlinkOn.
    static constexpr double kBlinkPeriod = 0.5;
    static constexpr double kBlinkOn = 0.25;
};

class CEditNumber : public CEditSkinWood {
    MIRN_DECLARE_CLASS(CEditNumber)

public:
    CEditNumber();

    static constexpr int32_t kMaxLength = 4;
    static constexpr const char* kAllowedChars = "1234567890";
};

class CEditString : public CEditSkinWood {
    MIRN_DECLARE_CLASS(CEditString)

public:
    CEditString();

    static constexpr int32_t kMaxLength = 32;
    // The 133 allowed bytes: the edit's default set, the German umlauts, then 0xC0 to 0xFF.
    static const CMirnString& AllowedChars();
};

// The input box's field, made by the box itself (no registry record). It starts with 8
// characters of the edit's default set until the box sets its limits. After every key-down
// (also one that changed nothing) the target takes the field's text; Tab moves nothing here. A
// mouse move over the field takes the focus without a click.
class CEditInputBox : public CEditSkinWood {
public:
    CEditInputBox();

    static constexpr int32_t kInitialMaxLength = 8;

    // The string the text is copied into, owned by the box's creator; null (the default)
    // copies nothing.
    void SetTarget(CMirnString* target) { m_pTarget = target; }
    CMirnString* GetTarget() const { return m_pTarget; }

    void OnKey(const GuiEvent& event) override;
    void OnMouse(const GuiEvent& event) override;

private:
    CMirnString* m_pTarget = nullptr;
};
