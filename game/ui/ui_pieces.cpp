/*
 * Shared drawing pieces of the skinned controls and boxes, plus the rule that gives a window the
 * focus under the mouse. The pieces keep no state; each takes a painter, the textures and a
 * rectangle, and leaves out a part whose texture is null. They do change device state: the field
 * and the frame switch the alpha source to the diffuse colour and back to the texture, and the
 * glow ends on the ordinary alpha factors, so the order of calls matters to whatever is drawn
 * next.
 */
#include "game/ui/ui_pieces.h"

namespace {

constexpr uint32_t kShadowColour = 0x80000000;
constexpr float kControlHeight = 25;
// The control skin shows its textures' upper 51 of 64 rows.
constexpr float kControlBottomV = 0.796875f;

struct Box {
    float l, t, r, b, w, h;
};

Box BoxOf(const GuiRect& rect) {
    const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
    const float r = static_cast<float>(rect.right), b = static_cast<float>(rect.bottom);
    return {l, t, r, b, r - l, b - t};
}

}  // namespace

void FocusUiOnMouseMove(CMirnWnd& window, const GuiEvent& event) {
    const bool move = event.type == kGuiMouseMoveX || event.type == kGuiMouseMoveY;
    // A window that already has the focus leaves at once, so SetFocus is not repeated on every
    // mouse move.
    if (window.IsFocused() || !move || window.GetOwner() == nullptr) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    window.GetOwner()->GetGuiMousePos(&x, &y);
    if (window.HitTest(x, y) == 2) {
        CMirnWnd::SetFocus(&window);
    }
}

void DrawUiCentredLabel(const UiPainter& paint, const UiSkinCache& skin, const CMirnString& text,
                        const GuiRect& layout, float y, float scale) {
    if (!skin.HasFont()) {
        return;
    }
    const Box box = BoxOf(layout);
    const float tw = UiPainter::TextWidth(text, skin.GetFont(), scale);
    paint.BindTexture(skin.GetFontTexture());
    // Half the spare width goes to the left: a text of 60 in a box of 100 starts 20 in. A text of
    // 120 starts at -10 and sticks out equally on both sides.
    paint.Text(box.l + (box.w - tw) / 2, y, text, skin.GetFont(), skin.GetFontTexture(),
               kUiLabelColour, scale, scale);
}

void DrawUiControlField(const UiPainter& paint, const GuiRect& layout) {
    const Box box = BoxOf(layout);
    // Alpha now comes from the colour alone, 128/255 or about half, whatever texture is still
    // bound.
    paint.SetStageState(D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    paint.Sprite(box.l + 3, box.t + 3, box.w - 6, 20, kShadowColour, 0, 0, 1, 1);
    paint.SetStageState(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

void DrawUiControlBorder(const UiPainter& paint, const UiControlBorderSkin& skin,
                         const GuiRect& layout) {
    const Box box = BoxOf(layout);
    if (skin.middle != nullptr) {
        paint.BindTexture(skin.middle);
        // The right-hand u passes 1 on wide controls, so the pattern repeats instead of
        // stretching: a width of 84 gives (84 - 20) / 32 = 2 copies.
        paint.Sprite(box.l + 16, box.t, box.w - 32, kControlHeight, 0, 0, (box.w - 20) / 32,
                     kControlBottomV);
    }
    if (skin.ends != nullptr) {
        paint.BindTexture(skin.ends);
        paint.Sprite(box.l, box.t, 16, kControlHeight, 0, 0, 0.5f, kControlBottomV);
        paint.Sprite(box.r - 16, box.t, 16, kControlHeight, 0.5f, 0, 1, kControlBottomV);
    }
}

void DrawUiFocusGlow(const UiPainter& paint, const Texture* glow, const GuiRect& layout) {
    const Box box = BoxOf(layout);
    // Source and screen are simply added, so the glow can only brighten. Just the factors are set;
    // blending itself must already be on.
    paint.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    paint.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    if (glow != nullptr) {
        paint.BindTexture(glow);
        paint.Sprite(box.l - 16, box.t - 16, box.w + 32, box.h + 32, kUiGlowColour, 0, 0, 1, 1);
    }
    paint.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    paint.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void DrawUiBoxFrame(const UiPainter& paint, const UiBoxFrameSkin& skin, const GuiRect& screen,
                    const GuiRect& layout) {
    const float sx = paint.GetScaleX(), sy = paint.GetScaleY();
    const Box s = BoxOf(screen);
    // The screen rectangle is in pixels already, so this painter scales by 1 and the margin is
    // scaled by hand: at a scale of 1.5 the shadow reaches 3 pixels past each side.
    const UiPainter pixels(paint.GetDevice(), 1, 1);
    paint.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    paint.SetStageState(D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    pixels.Sprite(s.l - 2 * sx, s.t - 2 * sy, s.w + 4 * sx, s.h + 4 * sy, kShadowColour, 0, 0, 1,
                  1);
    paint.SetStageState(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);

    const Box l = BoxOf(layout);
    if (skin.corners != nullptr) {
        paint.BindTexture(skin.corners);
        // Corners lie 3 units outside the sides and 23 above and below the layout. Being 16 in
        // size, they end 13 inside the sides and 7 outside the top and bottom, which is where the
        // edge strips start.
        paint.Sprite(l.l - 3, l.t - 23, 16, 16, 0, 0, 0.5f, 0.5f);
        paint.Sprite(l.r - 13, l.t - 23, 16, 16, 0.5f, 0, 1, 0.5f);
        paint.Sprite(l.l - 3, l.b + 7, 16, 16, 0, 0.5f, 0.5f, 1);
        paint.Sprite(l.r - 13, l.b + 7, 16, 16, 0.5f, 0.5f, 1, 1);
    }
    // Counts of pattern repeats along the edges: a layout 352 wide gives (352 - 32) / 32 = 10.
    const float across = (l.w - 32) / 32, down = (l.h - 32) / 32;
    if (skin.horizontal != nullptr) {
        paint.BindTexture(skin.horizontal);
        paint.Sprite(l.l + 13, l.t - 23, l.w - 26, 16, 0, 0, across, 0.5f);
        paint.Sprite(l.l + 13, l.b + 7, l.w - 26, 16, 0, 0.5f, across, 1);
    }
    if (skin.vertical != nullptr) {
        paint.BindTexture(skin.vertical);
        paint.Sprite(l.l - 3, l.t - 7, 16, l.h + 14, 0, 0, 0.5f, down);
        paint.Sprite(l.r - 13, l.t - 7, 16, l.h + 14, 0.5f, 0, 1, down);
    }
}
