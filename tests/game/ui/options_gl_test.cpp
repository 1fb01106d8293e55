// The options dialog drawn for real on the offscreen OpenGL device, opened from its layout with
// every entry filled; the picture is kept as artefacts/ui/options.png for review.

#include <gtest/gtest.h>

#include "game/ui/dlg_option_menu.h"
#include "tests/game/ui/ui_gl_host.h"
#include "tests/game/ui/ui_options_kit.h"

namespace {

using OptionsGlTest = UiGlTest;

TEST_F(OptionsGlTest, OpenedWithItsEntriesAndTheFocusGlow) {
    host_.AddStrings(OptionsStrings());
    host_.displayModes = {{480, 640}, {600, 800}, {768, 1024}};
    host_.SetOption(UiHost::Option::SoundFXVol, -2550);
    host_.SetOption(UiHost::Option::MusicGameVol, -1000);
    host_.SetOption(UiHost::Option::Music, 1);
    CDlgOptionMenu dialog;
    dialog.SetOwner(&host_);
    ASSERT_EQ(dialog.LoadLayout(WriteUiLayout(dir_, "optionmenu.vsc", OptionsLayout()).c_str()),
              S_OK);
    root_.Attach(dialog, 1);
    dialog.OpenDialog();
    ASSERT_EQ(CMirnWnd::GetFocus(), dialog.GetChildById(CDlgOptionMenu::kDisplayMode));

    DrawPicture();
    EXPECT_NE(host_.SavePicture("options"), "");

    // The focused display-mode choice (dialog at 112, 84; choice at 214, 96) glows: brighter 8
    // units above it than 8 above the effects choice beside it (594, 96).
    const int above = 84 + 96 - 8;
    EXPECT_GT(UiBrightness(host_.At(112 + 214 + 84, above)),
              UiBrightness(host_.At(112 + 594 + 84, above)) + 20);
}

}  // namespace
