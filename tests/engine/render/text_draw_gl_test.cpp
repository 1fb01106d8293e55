/*
 * Renders two lines of text through the real drawing path and checks the resulting pixels against
 * a layout computed separately in the test. A font is built into temporary files, loaded back as
 * texture and metrics, and drawn with alpha blending over a dark blue background. The picture is
 * then read back, saved as a PNG and scanned twice: once for ink within the glyph cells and once
 * for ink outside them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/font_metrics.h"
#include "engine/render/gfx_handler.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_gl_fixture.h"
#include "tools/font_builder.h"

namespace {

// Adds nothing of its own; the device, the picture and the pixel access come from the base
// fixture.
class TextDrawGlTest : public RenderGlTest {};

// Text in a font made by the font builder, drawn for real: ink only inside the glyph cells.
// The picture is kept as build/artefacts/text_gl.png for a person to look at.
TEST_F(TextDrawGlTest, InkLiesInsideTheGlyphCells) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    BuiltFont built;
    std::string error;
    ASSERT_TRUE(
        BuildFont({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 32, 512}, &built, &error))
        << error;
    ASSERT_TRUE(WriteBuiltFont(built, dir.Path("menu.tga"), dir.Path("menu.fnt"), &error)) << error;
    Texture texture;
    ASSERT_EQ(texture.Create(&gpu_, dir.Path("menu.tga").c_str()), S_OK);
    FontMetrics* font = nullptr;
    ASSERT_EQ(gpu_.LoadFont(dir.Path("menu.fnt").c_str(), &font), S_OK);
    // LoadFont hands over a raw pointer. Taking ownership here frees the font even when a later
    // ASSERT leaves the test early.
    std::unique_ptr<FontMetrics> owner(font);

    device_->SetTexture(0, texture.GetTexture());
    // Texture and vertex colour are multiplied, and the resulting alpha blends over the
    // background, so transparent texels leave the background visible.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The two \xE9 characters lie above 127, where a signed char is negative; the layout loop
    // therefore casts to uint8_t before looking up a glyph.
    const char text[] = "Zor \xE9t\xE9\nAgW 1.5";
    const uint32_t length = sizeof text - 1;
    const D3DXVECTOR3 at(12, 20, 0.5f);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000040, 1.0f, 0), S_OK);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    ASSERT_EQ(gpu_.DrawText2D(&at, text, length, font, texture.GetWidth(), texture.GetHeight(),
                              0xFFFFFF80, 1, 1, 2),
              S_OK);
    ASSERT_EQ(device_->EndScene(), S_OK);
    ReadBack();

    const std::string artefacts = std::string(ZOR_BUILD_DIR) + "/artefacts";
    std::filesystem::create_directories(artefacts);
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (size_t i = 0; i < picture_.size(); ++i) {
        // Pixels are packed with red in bits 16 to 23, green below it and blue lowest; alpha is
        // dropped. The background 0xFF000040 becomes the bytes 00, 00, 40.
        rgb[3 * i] = static_cast<uint8_t>(picture_[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(picture_[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(picture_[i]);
    }
    EXPECT_NE(stbi_write_png((artefacts + "/text_gl.png").c_str(), kWidth, kHeight, 3, rgb.data(),
                             kWidth * 3),
              0);

    // The screen rectangles of the glyph cells, laid out as the text drawing does.
    struct Cell {
        // Right and bottom are exclusive, as both scans below assume.
        int left, top, right, bottom;
    };
    std::vector<Cell> cells;
    float penX = at.x, top = at.y;
    const float lineHeight = font->LineHeight();
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t code = static_cast<uint8_t>(text[i]);
        if (code == '\n') {
            penX = at.x;
            top += lineHeight;
            continue;
        }
        const float width = font->Glyph(code).width;
        // A space moves the pen but gets no cell, since it has no ink to find. Of the 15
        // characters, two spaces and the newline drop out, leaving 12 cells.
        if (code != ' ') {
            cells.push_back({static_cast<int>(penX), static_cast<int>(top),
                             static_cast<int>(penX + width), static_cast<int>(top + lineHeight)});
        }
        // The gap of 2 belongs to no cell, so ink in it counts as stray.
        penX += width + 2;
    }
    // Red separates text from background: the text colour has full red and the clear colour none.
    // Faint edge pixels with red up to 0x20 do not count as ink.
    const auto inked = [this](int x, int y) { return (At(x, y) & 0xFF0000) > 0x200000; };
    for (const Cell& c : cells) {
        int ink = 0;
        for (int y = c.top; y < c.bottom; ++y) {
            for (int x = c.left; x < c.right; ++x) {
                ink += inked(x, y) ? 1 : 0;
            }
        }
        // The bar is low because the full stop has a cell as well.
        EXPECT_GT(ink, 10) << "no ink in the cell at " << c.left << ", " << c.top;
    }
    int stray = 0;
    for (int y = 0; y < static_cast<int>(kHeight); ++y) {
        for (int x = 0; x < static_cast<int>(kWidth); ++x) {
            bool inside = false;
            for (const Cell& c : cells) {
                inside = inside || (x >= c.left && x < c.right && y >= c.top && y < c.bottom);
            }
            stray += (!inside && inked(x, y)) ? 1 : 0;
        }
    }
    EXPECT_EQ(stray, 0);
    EXPECT_TRUE(ColourWithin(At(300, 200), 0x000040, 1));  // the background stays
}

}  // namespace
