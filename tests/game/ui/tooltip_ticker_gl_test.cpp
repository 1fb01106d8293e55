// A text block, the hover tooltip and the message ticker drawn for real on the offscreen OpenGL
// device over a grey background; the picture is kept as artefacts/ui/tooltip_ticker.png for
// review.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/render/font_metrics.h"
#include "game/ui/hint_tooltip.h"
#include "game/ui/message_list.h"
#include "game/ui/text_block.h"
#include "tests/game/ui/ui_gl_host.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

constexpr uint32_t kGrey = 0x808080;

class TooltipTickerGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetUiTestState();
        ASSERT_EQ(host_.Created(), S_OK);
        ASSERT_EQ(host_.Loaded(), S_OK);
    }
    void TearDown() override { ResetUiTestState(); }

    // The brightest pixel of a rectangle.
    uint32_t BrightestColour(int x0, int y0, int x1, int y1) const {
        uint32_t best = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (UiBrightness(host_.At(x, y)) > UiBrightness(best)) {
                    best = host_.At(x, y);
                }
            }
        }
        return best;
    }

    GlUiHost host_;
};

TEST_F(TooltipTickerGlTest, TextBlockTooltipAndTickerOverGrey) {
    const FontMetrics* font = host_.menuFont->GetFont();
    const Texture* glyphs = host_.menuFontTexture->GetTexture();
    ASSERT_NE(font, nullptr);
    ASSERT_NE(glyphs, nullptr);
    IDirect3DDevice8* device = host_.Device();
    float scale[4];
    host_.GetGuiScale(scale);

    // A text block of a few lines in yellow at (100, 300), 300 x 200.
    TextBlock block;
    block.Layout(host_.device,
                 "The machine starts when every part is in place and the switch is on.", font, 0.5f,
                 0.5f, 0.0f, 2.0f, 300, 200);
    ASSERT_GE(block.GetLineCount(), 2u);

    // A two-line tooltip with the pointer near the right edge: it opens to the left.
    host_.AddStrings("crate\r\n{\r\nWooden crate\nHolds small parts\r\n}\r\n");
    HintTooltip tip(host_.strings);
    double clock = 0.0;
    tip.Update("crate_3", false, &clock);
    clock = 1.5;
    ASSERT_TRUE(tip.Update("crate_3", false, &clock));

    // Three ticker lines at the top left.
    MessageListView ticker(host_.device, host_.menuFont, host_.menuFontTexture, 10, 5.0f, &clock);
    ticker.Add("Laboratory saved", false);
    ticker.Add("Experiment reset", false);
    ticker.Add("Part limit reached", false);

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000 | kGrey, 1.0f, 0), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    const UiPainter paint(host_.device, 1.0f, 1.0f);
    paint.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    paint.BindTexture(glyphs);
    EXPECT_EQ(block.Draw(&host_, 100, 300, 0.0f, glyphs->GetWidth(), glyphs->GetHeight(), 0.5f,
                         0xFFFFFF00, 0.5f, 0.5f),
              S_OK);
    paint.BindTexture(nullptr);
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    tip.Draw(1000, 400, "", scale, host_.device, host_.menuFont, host_.menuFontTexture, 0.4f, 0.4f);
    ticker.Draw(0, 16, 16, scale);
    ASSERT_EQ(device->EndScene(), S_OK);
    ASSERT_EQ(host_.ReadBack(), S_OK);
    EXPECT_NE(host_.SavePicture("tooltip_ticker"), "");

    // The tooltip's box: left of the pointer, 48 below it, 24 high for its two lines.
    const std::string wide = "Holds small parts";
    const float w = Mirn3D::GetTextWidth(wide.c_str(), static_cast<uint32_t>(wide.size()) + 1, font,
                                         0.4f, 0.0f);
    const int left = static_cast<int>(1000 - w), top = 448;
    // Its rim, clear of the glyphs, darkens the grey under it (the OpenGL device reads a stage
    // without a texture as opaque white, so the quad's alpha does not reach the blend there).
    for (const auto& [x, y] : {std::pair{left - 2, top + 12}, std::pair{left + 10, top + 23}}) {
        EXPECT_LT(UiBrightness(host_.At(x, y)) + 100, UiBrightness(kGrey)) << x << ", " << y;
    }
    // Outside it the grey stays; to the right of the pointer nothing was drawn.
    EXPECT_TRUE(ColourWithin(host_.At(left - 8, top + 12), kGrey, 2));
    EXPECT_TRUE(ColourWithin(host_.At(1010, top + 12), kGrey, 2));
    // Its glyphs are bright on the dark box.
    EXPECT_GT(UiBrightness(BrightestColour(left, top - 4, 1000, top + 24)),
              UiBrightness(kGrey) + 96);

    // The ticker's glyphs are white; between its lines and right of them the grey stays.
    const uint32_t ink = BrightestColour(0, 16, 300, 16 + 3 * 16);
    EXPECT_TRUE(ColourWithin(ink, 0xFFFFFF, 8)) << std::hex << ink;
    EXPECT_TRUE(ColourWithin(host_.At(600, 30), kGrey, 2));
    // The text block's glyphs are yellow.
    const uint32_t yellow = BrightestColour(100, 300, 400, 300 + 40);
    EXPECT_TRUE(ColourWithin(yellow, 0xFFFF00, 12)) << std::hex << yellow;
}

}  // namespace
