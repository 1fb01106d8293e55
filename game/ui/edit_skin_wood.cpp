/*
 * Draws the one-line text fields and sets the limits of each kind. Render layers field, text,
 * border and caret, while typing itself stays with CMirnEdit. The key handlers run that base
 * handling first, so Tab focus and the input box's copy act on the text as already edited.
 */
#include "game/ui/edit_skin_wood.h"

#include <cmath>

#include "game/ui/ui_pieces.h"
#include "platform/input/dik.h"

MIRN_IMPLEMENT_CLASS(CEditSkinWood, CMirnEdit)
MIRN_IMPLEMENT_CLASS(CEditNumber, CEditSkinWood)
MIRN_IMPLEMENT_CLASS(CEditString, CEditSkinWood)

namespace {

enum EditKey : size_t {
    // The order must match the entries in EditSkin, which are looked up by these values.
    kBorder,
    kBorderMiddle,
};

// Shared by every kind of field.
UiSkinCache& EditSkin() {
    static UiSkinCache cache{
        {"TEXTURE_GUI_CONTROL_BORDER", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_CONTROL_BORDER_MIDDLE_H", UiSkinSource::kGuiGfx},
    };
    return cache;
}

bool CaretShown(double time) {
    // The phase comes from the running time, not from when the field got the focus: at 7.1 s the
    // remainder is 0.1 and the caret shows, at 7.3 s it is 0.3 and hidden.
    return std::fmod(time, CEditSkinWood::kBlinkPeriod) < CEditSkinWood::kBlinkOn;
}

}  // namespace

HRESULT CEditSkinWood::Render(GuiOwner* app) {
    UiSkinCache& skin = EditSkin();
    if (!skin.Take(AsUiHost(app))) {
        return E_FAIL;
    }
    UiHost* host = skin.GetHost();
    const UiPainter paint = UiPainter::ForHost(skin.GetDevice(), host);
    const GuiRect& rect = GetLayoutRect();
    const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
    // The menu font is fetched at every draw.
    const FontMetrics* font = nullptr;
    const Texture* glyphs = nullptr;
    const bool hasFont = FindUiMenuFont(host, &font, &glyphs);

    paint.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    DrawUiControlField(paint, rect);
    if (hasFont) {
        paint.BindTexture(glyphs);
        paint.Text(l + 4, t + 1, m_strText, font, glyphs, kUiLabelColour, kTextScale, kTextScale);
    }
    DrawUiControlBorder(paint, {skin.GetTexture(kBorder), skin.GetTexture(kBorderMiddle)}, rect);
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    paint.BindTexture(nullptr);

    if (IsFocused() && CaretShown(host->GetTotalTime())) {
        // Measured at the scale the text is drawn with, so the caret lands at its end: with l =
        // 100 and a width of 40 it stands at 144.
        const float w = UiPainter::TextWidth(m_strText, font, kTextScale);
        paint.Sprite(l + w + 4, t + 5, 2, 15, kUiLabelColour, 0, 0, 1, 1);
    }
    return S_OK;
}

void CEditSkinWood::OnKey(const GuiEvent& event) {
    CMirnEdit::OnKey(event);
    if (event.type == kGuiKeyDown && event.param == DIK_TAB && GetParent() != nullptr) {
        GetParent()->FocusNextChild();
    }
}

CEditNumber::CEditNumber() {
    SetMaxLength(kMaxLength);
    SetAllowedChars(kAllowedChars);
}

const CMirnString& CEditString::AllowedChars() {
    static const CMirnString chars = [] {
        CMirnString text(kDefaultAllowedChars);
        for (const unsigned char c : {0xE4, 0xF6, 0xFC, 0xC4, 0xD6, 0xDC}) {
            text += static_cast<char>(c);
        }
        // The counter is an int because an unsigned char would wrap from 0xFF to 0 and never end
        // the loop. This range contains the six umlauts again; the repeats do not widen the set.
        for (int c = 0xC0; c <= 0xFF; ++c) {
            text += static_cast<char>(c);
        }
        return text;
    }();
    return chars;
}

CEditString::CEditString() {
    SetMaxLength(kMaxLength);
    SetAllowedChars(AllowedChars());
}

CEditInputBox::CEditInputBox() {
    SetMaxLength(kInitialMaxLength);
}

void CEditInputBox::OnKey(const GuiEvent& event) {
    // Calls CMirnEdit directly, passing over CEditSkinWood's handler and with it the focus move on
    // Tab.
    CMirnEdit::OnKey(event);
    if (event.type == kGuiKeyDown && m_pTarget != nullptr) {
        *m_pTarget = m_strText;
    }
}

void CEditInputBox::OnMouse(const GuiEvent& event) {
    CEditSkinWood::OnMouse(event);
    FocusUiOnMouseMove(*this, event);
}
