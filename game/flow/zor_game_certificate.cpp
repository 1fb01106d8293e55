// The certificate sheet: three blocks of camera-facing text on the sheet model, printed in the
// menu font so that the text darkens the paper beneath it.

#include <cstring>

#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "game/flow/game.h"
#include "game/flow/world_text.h"
#include "game/simulation/zor_game.h"
#include "platform/gfx/d3d8.h"

namespace {

constexpr uint32_t kSheetColour = 0xFFC0C0C0;
constexpr float kSheetZ = 0.01f;
constexpr float kSmallScale = 0.005f;
constexpr float kKeyScale = 0.01f;
constexpr float kFirstLineY = 1.5f;
constexpr float kLineStep = 0.2f;
constexpr float kFooterY = -1.5f;

// The lines of a text cut at each line feed (a CR before it dropped), at most kCertificateLines
// of at most kCertificateLineSize - 1 characters each; the rest of the text is not drawn.
struct SheetLines {
    char text[CZORGame::kCertificateLines][CZORGame::kCertificateLineSize] = {};
    int32_t count = 0;

    explicit SheetLines(const char* source) {
        const char* p = source != nullptr ? source : "";
        while (count < CZORGame::kCertificateLines) {
            const char* end = std::strchr(p, '\n');
            size_t length = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
            const size_t next = length;
            if (length > 0 && p[length - 1] == '\r') {
                --length;
            }
            if (length >= CZORGame::kCertificateLineSize) {
                length = CZORGame::kCertificateLineSize - 1;
            }
            std::memcpy(text[count], p, length);
            text[count][length] = '\0';
            ++count;
            if (end == nullptr) {
                break;
            }
            p += next + 1;
        }
    }
};

// The sheet's lines in its colour and plane; a centred line is centred on x 0.
void PrintLine(const WorldText& text, const char* line, float x, float y, float scale) {
    text.Print(line, x, y, kSheetZ, scale, kSheetColour);
}
void PrintCentred(const WorldText& text, const char* line, float y, float scale) {
    PrintLine(text, line, -text.Width(line, scale) / 2.0f, y, scale);
}

}  // namespace

void CZORGame::DrawCertificate(const char* key) {
    Game* app = Game::Instance();
    const GfxEntry* fontEntry = app != nullptr ? app->GetMenuFont() : nullptr;
    const GfxEntry* glyphEntry = app != nullptr ? app->GetMenuFontTexture() : nullptr;
    const FontMetrics* font = fontEntry != nullptr ? fontEntry->GetFont() : nullptr;
    const Texture* glyphs = glyphEntry != nullptr ? glyphEntry->GetTexture() : nullptr;
    IDirect3DDevice8* d3d = m_pDevice != nullptr ? m_pDevice->GetDevice() : nullptr;
    if (font == nullptr || glyphs == nullptr || d3d == nullptr) {
        return;
    }
    d3d->SetRenderState(D3DRS_LIGHTING, 0);
    d3d->SetRenderState(D3DRS_ZENABLE, 0);
    d3d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d3d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    d3d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    d3d->SetTexture(0, glyphs->GetTexture());

    const WorldText printer(m_pDevice, font, glyphs);
    const SheetLines header(Text("certificate_common_1"));
    float widest = 0.0f;
    for (int32_t i = 0; i < header.count; ++i) {
        const float w = printer.Width(header.text[i], kSmallScale);
        widest = w > widest ? w : widest;
    }
    for (int32_t i = 0; i < header.count; ++i) {
        PrintLine(printer, header.text[i], -widest / 2.0f,
                  kFirstLineY - kLineStep * static_cast<float>(i), kSmallScale);
    }
    PrintCentred(printer, Text(key != nullptr ? key : ""), 0.0f, kKeyScale);
    PrintCentred(printer, Text("certificate_common_2"), kFooterY, kSmallScale);

    d3d->SetTexture(0, nullptr);
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d3d->SetRenderState(D3DRS_ZENABLE, 1);
    d3d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    d3d->SetRenderState(D3DRS_LIGHTING, 1);
}
