/*
 * Draws a three-piece button with a fitted label and an additive glow, and adds focus handling to
 * the base button's mouse and key handling. Render first takes the shared skin cache, which
 * supplies host, device, textures and font, then asks IsPressedLook for the look and passes the
 * answer to the piece, label and glow steps. The look is not stored, so it follows the focus and
 * the mouse from draw to draw. Both event handlers run the base class first and then deal with the
 * focus.
 */
#include "game/ui/btn_message_box.h"

#include "engine/render/font_metrics.h"
#include "game/ui/ui_skin.h"
#include "platform/input/dik.h"

MIRN_IMPLEMENT_CLASS(CBtnMessageBox, CMirnButton)

namespace {

// These values index the cache's texture list, so their order must match the keys in ButtonSkin.
enum ButtonKey : size_t {
    kButton,
    kButtonPressed,
    kButtonMiddle,
    kButtonPressedMiddle,
    kGlow,
};

// Built at the first call and shared by every button of the class, so one lookup serves them all.
UiSkinCache& ButtonSkin() {
    static UiSkinCache cache{
        {"TEXTURE_GUI_BUTTON", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_BUTTON_PRESSED", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_BUTTON_MIDDLE", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_BUTTON_PRESSED_MIDDLE", UiSkinSource::kGuiGfx},
        {kUiGlowKey, UiSkinSource::kGameGfx},
    };
    return cache;
}

constexpr float kButtonHeight = 32;
// The room a label leaves at each end of the button, in design units, together.
constexpr float kLabelMargin = 16;

// The three pieces of one look; the middle relies on wrap addressing, which the frame restores.
void DrawPieces(const UiPainter& paint, const UiSkinCache& skin, const GuiRect& rect,
                bool pressed) {
    const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
    const float r = static_cast<float>(rect.right), w = r - l;
    // The middle fills what the two 16-unit ends leave free. A button 120 wide gets a middle 88
    // wide, with u running from 0 to (120 - 20) / 32 = 3.125, so the texture repeats about three
    // times. A missing texture drops its piece and the rest is still drawn.
    const Texture* middle = skin.GetTexture(pressed ? kButtonPressedMiddle : kButtonMiddle);
    if (middle != nullptr) {
        paint.BindTexture(middle);
        // Pressed, the middle's texture moves 3 units right.
        paint.Sprite(l + 16, t, w - 32, kButtonHeight, pressed ? -0.09375f : 0.0f, 0, (w - 20) / 32,
                     1);
    }
    const Texture* ends = skin.GetTexture(pressed ? kButtonPressed : kButton);
    if (ends != nullptr) {
        paint.BindTexture(ends);
        // One texture holds both ends: its left half is the left end, its right half the right
        // end.
        paint.Sprite(l, t, 16, kButtonHeight, 0, 0, 0.5f, 1);
        paint.Sprite(r - 16, t, 16, kButtonHeight, 0.5f, 0, 1, 1);
    }
}

void DrawGlow(const UiPainter& paint, const UiSkinCache& skin, const GuiRect& rect) {
    // One plus one adds the glow to what is already drawn, so black texels change nothing. The
    // usual alpha blend is put back below.
    paint.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    paint.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const Texture* glow = skin.GetTexture(kGlow);
    if (glow != nullptr) {
        const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
        const float w = static_cast<float>(rect.right) - l;
        paint.BindTexture(glow);
        // The glow reaches 16 units past the button on each side: a 120 x 32 button gets a 152 x
        // 64 glow.
        paint.Sprite(l - 16, t - 16, w + 32, 64, kUiGlowColour, 0, 0, 1, 1);
    }
    paint.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    paint.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

}  // namespace

void CBtnMessageBox::OnMouse(const GuiEvent& event) {
    CMirnButton::OnMouse(event);
    const bool move = event.type == kGuiMouseMoveX || event.type == kGuiMouseMoveY;
    // Without the focus test each move over the button would set the focus again.
    if (move && !IsFocused()) {
        SetFocus(this);
    }
}

void CBtnMessageBox::OnKey(const GuiEvent& event) {
    CMirnButton::OnKey(event);
    CMirnWnd* parent = GetParent();
    if (event.type != kGuiKeyDown || parent == nullptr) {
        return;
    }
    if (event.param == DIK_TAB || event.param == DIK_DOWN) {
        parent->FocusNextChild();
    } else if (event.param == DIK_UP) {
        parent->FocusPrevChild();
    }
}

// The host must not be null; Render calls this after Take has succeeded. Dragging off the button
// with the mouse button held brings back the normal look, and dragging back on restores the
// pressed one.
bool CBtnMessageBox::IsPressedLook(const UiHost* host) {
    if (!IsFocused() || !host->IsGuiMouseButtonDown(0)) {
        return false;
    }
    int32_t x = 0;
    int32_t y = 0;
    host->GetGuiMousePos(&x, &y);
    return HitTest(x, y) == 2;
}

HRESULT CBtnMessageBox::Render(GuiOwner* app) {
    UiSkinCache& skin = ButtonSkin();
    if (!skin.Take(AsUiHost(app)) || !skin.HasFont()) {
        return E_FAIL;
    }
    UiHost* host = skin.GetHost();
    const UiPainter paint = UiPainter::ForHost(skin.GetDevice(), host);
    const GuiRect& rect = GetLayoutRect();
    const bool pressed = IsPressedLook(host);

    paint.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    DrawPieces(paint, skin, rect, pressed);

    const CMirnString label = LookupUiText(host, GetName());
    const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
    const float w = static_cast<float>(rect.right) - l;
    // The label keeps clear of the rounded ends.
    const float fit =
        UiPainter::FitScale(label, skin.GetFont(), m_fTextScaleX, w - kLabelMargin) / m_fTextScaleX;
    const float scaleX = m_fTextScaleX * fit, scaleY = m_fTextScaleY * fit;
    const float tw = UiPainter::TextWidth(label, skin.GetFont(), scaleX);
    const float offset = pressed ? 2.0f : 0.0f;
    // A smaller label keeps the middle of its line where the full-size one has it.
    const float drop = (1 - fit) * skin.GetFont()->LineHeight() * m_fTextScaleY / 2;
    paint.BindTexture(skin.GetFontTexture());
    paint.Text(l + (w - tw) / 2 - 2 + offset, t + 1 + drop + offset, label, skin.GetFont(),
               skin.GetFontTexture(), kUiLabelColour, scaleX, scaleY);

    // Drawn after the label, so the glow brightens the text as well.
    if (pressed || IsFocused()) {
        DrawGlow(paint, skin, rect);
    }
    paint.BindTexture(nullptr);
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    return S_OK;
}
