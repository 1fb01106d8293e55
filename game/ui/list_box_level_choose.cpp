/*
 * Paints a list box in two levels: Render draws the panel and frame and then starts the rows
 * through DrawItems, while DrawItem paints a single row from a pixel rectangle. Frame and rows
 * take their resources from separate static caches, each shared by all instances. Both levels end
 * with blending off and no texture, the state in which a row's selection bar is drawn.
 */
#include "game/ui/list_box_level_choose.h"

#include "game/ui/ui_pieces.h"

MIRN_IMPLEMENT_CLASS(CListBoxLevelChoose, CMirnListBox)

namespace {

// These values index the cache entries below, so both lists must keep the same order.
enum FrameKey : size_t {
    kCorners,
    kHorizontal,
    kVertical,
};

UiSkinCache& FrameSkin() {
    static UiSkinCache cache{
        {"TEXTURE_GUI_BOX_BORDER_CORNERS", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_BOX_BORDER_H", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_BOX_BORDER_V", UiSkinSource::kGuiGfx},
    };
    return cache;
}

// The rows keep a cache of their own: the host, its device and the menu font.
UiSkinCache& RowSkin() {
    static UiSkinCache cache{};
    return cache;
}

constexpr float kRowTextScale = 0.5f;

}  // namespace

void CListBoxLevelChoose::OnScale(float /*sx*/, float sy) {
    // The fraction is dropped: a scale of 0.8 gives 12.8 and so rows of 12 pixels.
    SetRowHeight(GuiTrunc(static_cast<double>(sy) * kDefaultRowHeight));
}

HRESULT CListBoxLevelChoose::Render(GuiOwner* app) {
    UiSkinCache& skin = FrameSkin();
    if (!skin.Take(AsUiHost(app))) {
        return E_FAIL;
    }
    const UiPainter paint = UiPainter::ForHost(skin.GetDevice(), skin.GetHost());
    DrawUiBoxFrame(
        paint,
        {skin.GetTexture(kCorners), skin.GetTexture(kHorizontal), skin.GetTexture(kVertical)},
        GetScreenRect(), GetLayoutRect());
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    paint.BindTexture(nullptr);
    return FAILED(DrawItems(app)) ? E_FAIL : S_OK;
}

HRESULT CListBoxLevelChoose::DrawItem(GuiOwner* app, CMirnListBoxItem* item, const GuiRect& row,
                                      int32_t selected) {
    UiSkinCache& skin = RowSkin();
    if (!skin.Take(AsUiHost(app))) {
        return E_FAIL;
    }
    const UiPainter scaled = UiPainter::ForHost(skin.GetDevice(), skin.GetHost());
    const float sx = scaled.GetScaleX(), sy = scaled.GetScaleY();
    // The row comes in pixels.
    const UiPainter paint(skin.GetDevice(), 1, 1);
    const float l = static_cast<float>(row.left), t = static_cast<float>(row.top);
    // Drawn before blending is turned on, which keeps the bar opaque and puts it beneath the text.
    if (selected != 0) {
        paint.Sprite(l, t, static_cast<float>(row.Width()), static_cast<float>(row.Height()),
                     kSelectionColour, 0, 0, 1, 1);
    }
    paint.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    if (skin.HasFont() && item != nullptr) {
        paint.BindTexture(skin.GetFontTexture());
        // The offsets are scaled by hand because this painter works at scale 1: a row at (100,
        // 200) with both scales 1.5 puts its text at (103, 194).
        paint.Text(l + 2 * sx, t - 4 * sy, item->text, skin.GetFont(), skin.GetFontTexture(),
                   kUiLabelColour, kRowTextScale * sx, kRowTextScale * sy);
    }
    paint.BindTexture(nullptr);
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    return S_OK;
}
