/*
 * Draws a dialog's wooden frame and title plate, then lets the window class draw the children over
 * them. RenderFrame hands the owner to the shared skin cache, turns the layout rectangle into
 * floats and passes one painter and one PieceDrawer through DrawBorders and DrawCaption. The
 * caption's end pieces rely on the clamped addressing that the corners set last, so the borders
 * have to come first.
 */
#include "game/ui/dlg_skin_wood.h"

#include "game/ui/ui_skin.h"

MIRN_IMPLEMENT_CLASS(CDlgSkinWood, CMirnDlg)

namespace {

// Indices into the class cache.
enum WoodKey : size_t {
    kBorderLeft,
    kBorderRight,
    kBorderTop,
    kBorderBottom,
    kTopLeft,
    kTopRight,
    kBackground,
    kCaption,
    kCaptionMiddle,
};

UiSkinCache& WoodSkin() {
    // The entries must keep WoodKey's order, since GetTexture takes the key as an index:
    // kBackground is 6 and picks the seventh entry.
    static UiSkinCache cache{
        {"TEXTURE_GUI_BORDER_LEFT", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_BORDER_RIGHT", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_BORDER_TOP", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_BORDER_BOTTOM", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_TOP_LEFT", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_TOP_RIGHT", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_TOP_BKGND", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_CAPTION", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_CAPTION_MIDDLE", UiSkinSource::kGuiGfx},
    };
    return cache;
}

constexpr float kCaptionScale = 0.6f;
constexpr uint32_t kCaptionColour = 0xFF808080;

// One textured piece of the frame, in design units.
struct Piece {
    WoodKey key;
    float x, y, w, h;
    float u0, v0, u1, v1;
};

// The frame's pieces bind their texture only when it differs from the one the previous piece
// bound; a piece without its texture is skipped.
class PieceDrawer {
public:
    PieceDrawer(const UiPainter& paint, const UiSkinCache& skin) : m_paint(paint), m_skin(skin) {}

    void Draw(const Piece& piece) {
        const Texture* texture = m_skin.GetTexture(piece.key);
        if (texture == nullptr) {
            return;
        }
        // Null textures have already returned, so the first piece differs from the initial null
        // and binds.
        if (texture != m_pBound) {
            m_paint.BindTexture(texture);
            m_pBound = texture;
        }
        m_paint.Sprite(piece.x, piece.y, piece.w, piece.h, piece.u0, piece.v0, piece.u1, piece.v1);
    }

private:
    const UiPainter& m_paint;
    const UiSkinCache& m_skin;
    // Follows only the binds made in Draw. The caption's glyph texture is bound directly on the
    // painter and leaves this stale, so no piece may be drawn after it.
    const Texture* m_pBound = nullptr;
};

// The layout rectangle in floating point.
struct Frame {
    float l, t, r, b, w, h;
};

Frame FrameOf(const GuiRect& rect) {
    const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
    const float r = static_cast<float>(rect.right), b = static_cast<float>(rect.bottom);
    return Frame{l, t, r, b, r - l, b - t};
}

void DrawBorders(const UiPainter& paint, const Frame& f, PieceDrawer& pieces) {
    // The background repeats every 256 units, the borders every 64 along their length.
    pieces.Draw({kBackground, f.l + 8, f.t + 8, f.w - 16, f.h - 16, 0, 0, (f.w - 16) / 256,
                 (f.h - 16) / 256});
    paint.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    // U runs past 1 along the horizontal strips and must wrap, while V covers the texture once.
    // The strips leave out the corners: a frame 340 wide gets a top strip of 340 - 84 = 256 units,
    // four repeats.
    paint.SetStageState(D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    paint.SetStageState(D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    pieces.Draw({kBorderTop, f.l + 44, f.t, f.w - 84, 32, 0, 0, (f.w - 84) / 64, 1});
    pieces.Draw({kBorderBottom, f.l + 40, f.b - 32, f.w - 80, 32, 0, 0, (f.w - 80) / 64, 1});
    paint.SetStageState(D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    paint.SetStageState(D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    pieces.Draw({kBorderLeft, f.l, f.t + 44, 32, f.h - 84, 0, 0, 1, (f.h - 84) / 64});
    pieces.Draw({kBorderRight, f.r - 32, f.t + 40, 32, f.h - 80, 0, 0, 1, (f.h - 80) / 64});
    // Each corner texture holds two corners.
    paint.SetStageState(D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    paint.SetStageState(D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    // Corner spans keep the strips' scale of 64 units per texture: 44 / 64 = 0.6875, 40 / 64 =
    // 0.625, and 1 - 0.625 = 0.375 where the far corner begins.
    pieces.Draw({kTopLeft, f.l, f.t, 44, 44, 0, 0, 0.6875f, 0.6875f});
    pieces.Draw({kTopLeft, f.r - 40, f.b - 40, 40, 40, 0.375f, 0.375f, 1, 1});
    pieces.Draw({kTopRight, f.r - 40, f.t, 40, 40, 0.375f, 0, 1, 0.625f});
    pieces.Draw({kTopRight, f.l, f.b - 40, 40, 40, 0, 0.375f, 0.625f, 1});
}

void DrawCaption(const UiPainter& paint, const UiSkinCache& skin, const Frame& f,
                 const CMirnString& name, PieceDrawer& pieces) {
    const CMirnString caption = LookupUiText(skin.GetHost(), name);
    const float tw = UiPainter::TextWidth(caption, skin.GetFont(), kCaptionScale);
    const float plate = tw + 32;
    // The shift of 4 centres the text rather than the plate. With a frame at 0, 400 wide, and text
    // 100 wide, the plate is 132 and x0 is 138; the text, 12 further in, covers 150 to 250.
    const float x0 = f.l + (f.w - plate) / 2 + 4;
    pieces.Draw({kCaption, x0, f.t, 4, 32, 0, 0, 0.125f, 1});
    pieces.Draw({kCaption, x0 + plate - 12, f.t, 12, 32, 0.625f, 0, 1, 1});
    paint.SetStageState(D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    // The middle shows its texture 3.125 times across, whatever the plate's width.
    pieces.Draw({kCaptionMiddle, x0 + 4, f.t, plate - 16, 32, 0, 0, 3.125f, 1});
    // The glyphs darken the plate: destination times one minus the source colour.
    paint.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    // A source channel of 0x80 leaves about half of the wood's brightness, and black leaves it
    // unchanged.
    paint.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    if (skin.HasFont()) {
        paint.BindTexture(skin.GetFontTexture());
        paint.Text(x0 + 12, f.t, caption, skin.GetFont(), skin.GetFontTexture(), kCaptionColour,
                   kCaptionScale, kCaptionScale);
    }
}

}  // namespace

CDlgSkinWood::CDlgSkinWood() {
    SetOwner(nullptr);
}

HRESULT CDlgSkinWood::Render(GuiOwner* app) {
    const HRESULT result = RenderFrame(app);
    // A failed frame also keeps the children from being drawn.
    if (FAILED(result)) {
        return result;
    }
    CMirnWnd::Render(app);
    return S_OK;
}

int32_t CDlgSkinWood::HitTest(int32_t x, int32_t y) {
    return CMirnWnd::HitTest(x, y);
}

HRESULT CDlgSkinWood::RenderFrame(GuiOwner* app) {
    UiSkinCache& skin = WoodSkin();
    if (!skin.Take(AsUiHost(app))) {
        return E_FAIL;
    }
    const UiPainter paint = UiPainter::ForHost(skin.GetDevice(), skin.GetHost());
    const Frame frame = FrameOf(GetLayoutRect());
    PieceDrawer pieces(paint, skin);
    DrawBorders(paint, frame, pieces);
    DrawCaption(paint, skin, frame, GetName(), pieces);
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    // V is still clamped from the corners here, so both directions are set back for whatever draws
    // next.
    paint.SetStageState(D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    paint.SetStageState(D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    paint.BindTexture(nullptr);
    return S_OK;
}
