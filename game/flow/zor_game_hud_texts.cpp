// The on-screen display's texts: the start screen's laboratory name and version, the
// laboratory's title line, and the element tooltip. The texts stand in the scene facing the
// camera, in the menu font of the GUI's graphics.

#include <cstdio>
#include <cstring>

#include "engine/core/lab_archive.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "game/flow/game.h"
#include "game/flow/world_text.h"
#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/hint_tooltip.h"

namespace {

// The start screen: the laboratory's name ending at x 1.6, the version ending at x 2.0.
constexpr float kLabNameRight = 1.6f;
constexpr float kLabNameY = 0.85f;
constexpr float kLabNameScale = 0.004f;
// Drawn with ONE/ONE blending, so this grey is added to the picture and its alpha byte has no
// effect.
constexpr uint32_t kLabNameColour = 0xFFA0A0A0;
constexpr char kVersionText[] = "V1.01";
constexpr float kVersionRight = 2.0f;
constexpr float kVersionY = 1.7f;
constexpr float kVersionScale = 0.0025f;
// The laboratory: the title centred on x -0.85 above the table.
constexpr float kTitleCentre = -0.85f;
constexpr float kTitleY = 3.25f;
constexpr float kTitleZ = 0.01f;
constexpr float kTitleScale = 0.005f;
// Alpha 0xA0 is 160 of 255, so under SRCALPHA/INVSRCALPHA the text covers about 63% of what lies
// behind it.
constexpr uint32_t kTranslucentWhite = 0xA0FFFFFF;
// A longer title is cut by snprintf to 159 characters and the terminator.
constexpr size_t kTitleSize = 160;

// The tooltip's text scale and line factor.
constexpr float kTooltipTextScale = 0.4f;
constexpr float kTooltipLineFactor = 0.4f;
// Room for the line break, the brackets, the slash and two 32-bit numbers of up to 11 characters
// each: 27 bytes at most with the terminator.
constexpr size_t kTooltipExtraSize = 32;

// Leaves blending switched on; the caller has to switch it off when its texts are done.
void SetBlend(IDirect3DDevice8* d3d, uint32_t source, uint32_t destination) {
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d3d->SetRenderState(D3DRS_SRCBLEND, source);
    d3d->SetRenderState(D3DRS_DESTBLEND, destination);
}

}  // namespace

// The record index counts from 0 and the title from 1: index 2 of 12 records gives "name (3/12)".
// Without a current record, or with one the laboratory doesn't find, a dash takes the number's
// place: "name (-/12)".
void CZORGame::FormatTitle(char* out, size_t size) const {
    const char* name = m_pLevel != nullptr ? m_pLevel->m_szName : "";
    const uint32_t count = m_pLab != nullptr ? m_pLab->GetRecordCount() : 0;
    const ExperimentRecord* current = m_pLab != nullptr ? m_pLab->GetCurrentRecord() : nullptr;
    const int32_t index = current != nullptr ? m_pLab->IndexOf(current) : -1;
    if (index >= 0) {
        std::snprintf(out, size, "%s (%d/%u)", name, index + 1, count);
    } else {
        std::snprintf(out, size, "%s (-/%u)", name, count);
    }
}

void CZORGame::DrawHudTexts() {
    Game* app = Game::Instance();
    const GfxEntry* fontEntry = app->GetMenuFont();
    const GfxEntry* glyphEntry = app->GetMenuFontTexture();
    const FontMetrics* font = fontEntry != nullptr ? fontEntry->GetFont() : nullptr;
    const Texture* glyphs = glyphEntry != nullptr ? glyphEntry->GetTexture() : nullptr;
    // Leaves before any render state is touched, so a missing font changes nothing on the device.
    if (font == nullptr || glyphs == nullptr) {
        return;
    }
    IDirect3DDevice8* d3d = m_pDevice->GetDevice();
    d3d->SetRenderState(D3DRS_LIGHTING, 0);
    d3d->SetTexture(0, glyphs->GetTexture());
    const WorldText text(m_pDevice, font, glyphs);
    if (m_bStartScreen != 0) {
        const char* lab = app->GetLabNameGame();
        SetBlend(d3d, D3DBLEND_ONE, D3DBLEND_ONE);
        // Print gets the left edge, so the measured width is taken off the right one: a name 0.5
        // wide starts at x 1.1. Width and Print must use the same scale.
        text.Print(lab, kLabNameRight - text.Width(lab, kLabNameScale), kLabNameY, 0.0f,
                   kLabNameScale, kLabNameColour);
        SetBlend(d3d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        text.Print(kVersionText, kVersionRight - text.Width(kVersionText, kVersionScale), kVersionY,
                   0.0f, kVersionScale, kTranslucentWhite);
    } else {
        char title[kTitleSize] = {};
        FormatTitle(title, sizeof title);
        SetBlend(d3d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        // Half the width to each side: a title 1.0 wide runs from x -1.35 to -0.35.
        text.Print(title, kTitleCentre - text.Width(title, kTitleScale) / 2.0f, kTitleY, kTitleZ,
                   kTitleScale, kTranslucentWhite);
    }
    // Depth testing stays off on return; whatever is drawn next and needs it must enable it.
    d3d->SetRenderState(D3DRS_ZENABLE, 0);
    d3d->SetRenderState(D3DRS_LIGHTING, 1);
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d3d->SetTexture(0, nullptr);
}

void CZORGame::DrawTooltip() {
    Game* app = Game::Instance();
    // The null tests come first because the later conditions call through these pointers.
    if (app == nullptr || m_pTooltip == nullptr || m_pHost == nullptr || !m_pHost->HasFocus() ||
        app->GetOptionValue(GameOption::ToolTips) == 0 || CertificateShown()) {
        return;
    }
    // Stays empty unless an element has the context in the editor; then it adds a second line such
    // as "(2/5)", placed against limit.
    char extra[kTooltipExtraSize] = {};
    if (m_bPlayMode == 0 && m_pContextElement != nullptr) {
        std::snprintf(extra, sizeof extra, "\n(%d/%d)", m_nTooltipPlaced, m_nTooltipLimit);
    }
    float scale[4] = {};
    app->GetGuiScale(scale);
    m_pTooltip->Draw(app->GetMouseX(), app->GetMouseY(), extra, scale, m_pDevice,
                     app->GetMenuFont(), app->GetMenuFontTexture(), kTooltipTextScale,
                     kTooltipLineFactor);
}
