// The wood frame and the controls of this library drawn for real on the offscreen OpenGL device;
// the picture is kept as artefacts/ui/frame_controls.png for review.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/render/font_metrics.h"
#include "game/ui/btn_message_box.h"
#include "game/ui/dlg_skin_wood.h"
#include "tests/game/ui/ui_gl_host.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

using FrameControlsGlTest = UiGlTest;

TEST_F(FrameControlsGlTest, SheetDialogWithCaptionLabelButtonsAndScrollButtons) {
    // A 600 x 400 sheet at (212, 184).
    UiLayout layout{212, 184, 600, 400, "Options"};
    layout.controls = {
        {"CStaticText", 1, 48, 64, 300, 20, "Choose one of the answers"},
        {"CBtnMessageBox", 2, 60, 320, 120, 32, "Yes"},
        {"CBtnMessageBox", 3, 240, 320, 120, 32, "No"},
        {"CBtnMessageBox", 4, 420, 320, 120, 32, "Cancel"},
        {"CBtnScroll", 5, 480, 96, 64, 32, "Up"},
        {"CBtnScroll", 6, 480, 200, 64, 32, "Down"},
    };
    CDlgSkinWood dialog;
    ASSERT_EQ(root_.Open(dialog, WriteUiLayout(dir_, "sheet.vsc", layout)), S_OK);
    ASSERT_EQ(dialog.GetChildCount(), 6u);
    CMirnWnd::SetFocus(dialog.GetChildById(3));
    DrawPicture();
    EXPECT_NE(host_.SavePicture("frame_controls"), "");

    // Inside the frame, clear of every control: the background texture's colour.
    EXPECT_TRUE(ColourWithin(host_.At(212 + 300, 184 + 160), 0x6A4A2A, 4));
    EXPECT_TRUE(ColourWithin(host_.At(212 + 100, 184 + 250), 0x6A4A2A, 4));
    // Outside it the clear colour stays.
    EXPECT_TRUE(ColourWithin(host_.At(100, 100), 0x102040, 2));

    // The caption plate and the darkest pixel under its glyphs.
    const FontMetrics* font = host_.menuFont->GetFont();
    ASSERT_NE(font, nullptr);
    const float tw = UiPainter::TextWidth(CMirnString("Options"), font, 0.6f);
    const float x0 = 212 + (600 - (tw + 32)) / 2 + 4;
    const uint32_t plate = host_.At(static_cast<int>(x0 + 7), 184 + 4);
    int darkest = UiBrightness(plate);
    for (int y = 184; y < 184 + 19; ++y) {
        for (int x = static_cast<int>(x0 + 12); x < static_cast<int>(x0 + 12 + tw); ++x) {
            darkest = std::min(darkest, UiBrightness(host_.At(x, y)));
        }
    }
    EXPECT_LT(darkest + 120, UiBrightness(plate)) << std::hex << plate;
    // The focused button glows: brighter above it than above an unfocused one.
    EXPECT_GT(UiBrightness(host_.At(212 + 300, 184 + 312)),
              UiBrightness(host_.At(212 + 120, 184 + 312)) + 20);
}

}  // namespace
