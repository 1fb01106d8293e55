/*
 * Gives the toolkit slider its skin and its focus handling. Key and mouse events go to the base
 * class first and may then move the focus. Render layers field, border, thumb and, when focused, a
 * glow on top, with blending on for all but the thumb; the textures come from one static cache
 * shared by all sliders.
 */
#include "game/ui/slider.h"

#include "game/ui/ui_pieces.h"
#include "platform/input/dik.h"

MIRN_IMPLEMENT_CLASS(CSlider, CMirnSlider)

namespace {

// The order must match the cache entries below, which these values index.
enum SliderKey : size_t {
    kBorder,
    kBorderMiddle,
    kThumb,
    kGlow,
};

UiSkinCache& SliderSkin() {
    static UiSkinCache cache{
        {"TEXTURE_GUI_CONTROL_BORDER", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_CONTROL_BORDER_MIDDLE_H", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_CONTROL_BLUE", UiSkinSource::kGuiGfx},
        {kUiGlowKey, UiSkinSource::kGameGfx},
    };
    return cache;
}

// The thumb shows the blue texture's upper-left 10 x 39 of 32 x 64 texels.
constexpr float kThumbU = 0.3125f;
// The fractions are 10 / 32 and 39 / 64, so they depend on the texture's size.
constexpr float kThumbV = 0.609375f;

}  // namespace

CSlider::CSlider() {
    SetRange(kMinimum, kMaximum);
}

void CSlider::OnKey(const GuiEvent& event) {
    CMirnSlider::OnKey(event);
    CMirnWnd* parent = GetParent();
    // Key releases stop here, so a press and its release move the focus once, not twice.
    if (event.type != kGuiKeyDown || parent == nullptr) {
        return;
    }
    if (event.param == DIK_UP) {
        parent->FocusPrevChild();
    } else if (event.param == DIK_DOWN || event.param == DIK_TAB) {
        parent->FocusNextChild();
    }
}

void CSlider::OnMouse(const GuiEvent& event) {
    CMirnSlider::OnMouse(event);
    FocusUiOnMouseMove(*this, event);
}

HRESULT CSlider::Render(GuiOwner* app) {
    UiSkinCache& skin = SliderSkin();
    if (!skin.Take(AsUiHost(app))) {
        return E_FAIL;
    }
    const UiPainter paint = UiPainter::ForHost(skin.GetDevice(), skin.GetHost());
    const float sx = paint.GetScaleX(), sy = paint.GetScaleY();
    const GuiRect& rect = GetLayoutRect();

    paint.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    DrawUiControlField(paint, rect);
    DrawUiControlBorder(paint, {skin.GetTexture(kBorder), skin.GetTexture(kBorderMiddle)}, rect);
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);

    const Texture* thumb = skin.GetTexture(kThumb);
    if (thumb != nullptr) {
        // The thumb rectangle is in pixels.
        const GuiRect& at = GetThumbRect();
        const UiPainter pixels(skin.GetDevice(), 1, 1);
        // Still in design units, leaving 3 above and 3 below: a control 45 high gets a thumb of
        // 39, later multiplied by the scale.
        const float h = static_cast<float>(rect.Height()) - 6;
        paint.BindTexture(thumb);
        // The rectangle is in pixels already, so only the inset and the size are scaled; the
        // scaled painter would scale its position a second time.
        pixels.Sprite(static_cast<float>(at.left) + 3 * sx, static_cast<float>(at.top) + 3 * sy,
                      10 * sx, h * sy, 0, 0, kThumbU, kThumbV);
    }
    if (IsFocused()) {
        // Only the enable flag was switched off for the thumb, so the blend factors need not be
        // set again for the glow.
        paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        DrawUiFocusGlow(paint, skin.GetTexture(kGlow), rect);
        paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    }
    paint.BindTexture(nullptr);
    return S_OK;
}
