/*
 * Draws a label in one pass: it picks the text, prints it if the host has a menu font, and leaves
 * the stage untextured and unblended even when no font was found.
 */
#include "game/ui/static_text.h"

#include "game/ui/ui_skin.h"

MIRN_IMPLEMENT_CLASS(CStaticText, CMirnWnd)

namespace {

constexpr uint32_t kStaticColour = 0xFFC0C0C0;
constexpr float kStaticScale = 0.5f;

}  // namespace

HRESULT CStaticText::Render(GuiOwner* app) {
    UiHost* host = AsUiHost(app);
    Mirn3D* device = host != nullptr ? host->GetMirn3D() : nullptr;
    if (device == nullptr) {
        return E_FAIL;
    }
    const UiPainter paint = UiPainter::ForHost(device, host);
    // The source itself adds nothing; the screen keeps one minus the source colour, so a source of
    // 0xC0 leaves 1 - 192/255, about a quarter.
    paint.Blend(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
    const CMirnString text = m_bLiteral ? GetName() : LookupUiText(host, GetName());
    const FontMetrics* font = nullptr;
    const Texture* glyphs = nullptr;
    if (FindUiMenuFont(host, &font, &glyphs)) {
        paint.BindTexture(glyphs);
        const GuiRect& rect = GetLayoutRect();
        paint.Text(static_cast<float>(rect.left), static_cast<float>(rect.top) + 1, text, font,
                   glyphs, kStaticColour, kStaticScale, kStaticScale);
    }
    paint.BindTexture(nullptr);
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    return S_OK;
}
