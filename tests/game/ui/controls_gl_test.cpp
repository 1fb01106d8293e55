// The choice buttons, edit fields, level list box and sliders drawn for real on the offscreen
// OpenGL device; the picture is kept as artefacts/ui/controls.png for review.

#include <gtest/gtest.h>

#include <string>

#include "game/ui/btn_choose.h"
#include "game/ui/dlg_skin_wood.h"
#include "game/ui/edit_skin_wood.h"
#include "game/ui/list_box_level_choose.h"
#include "game/ui/slider.h"
#include "tests/game/ui/ui_gl_host.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

using ControlsGlTest = UiGlTest;

TEST_F(ControlsGlTest, SheetWithChoicesFieldsListAndSliders) {
    // An 800 x 600 sheet at (112, 84).
    UiLayout layout{112, 84, 800, 600, "Controls"};
    layout.controls = {
        {"CBtnChoose", 1, 40, 60, 240, 25, "resolution"},
        {"CBtnChoose", 2, 40, 110, 240, 25, "depth"},
        {"CEditSkinWood", 3, 40, 170, 240, 25, "plain"},
        {"CEditNumber", 4, 40, 220, 100, 25, "number"},
        {"CEditString", 5, 40, 270, 240, 25, "name"},
        {"CListBoxLevelChoose", 7, 360, 80, 360, 220, "levels"},
        {"CSlider", 8, 360, 380, 300, 25, "music"},
        {"CSlider", 9, 360, 440, 300, 25, "effects"},
    };
    CDlgSkinWood dialog;
    ASSERT_EQ(root_.Open(dialog, WriteUiLayout(dir_, "controls.vsc", layout)), S_OK);
    // The input box's field is made by its box, not by a layout.
    CEditInputBox box;
    box.SetLayoutRect(152, 404, 392, 429);
    box.SetOwner(&host_);
    box.SetFlags(box.GetFlags() | kGuiVisible);
    dialog.AddChild(&box, 6);
    root_.Rescale();

    auto* first = static_cast<CBtnChoose*>(dialog.GetChildById(1));
    auto* second = static_cast<CBtnChoose*>(dialog.GetChildById(2));
    first->AddItem("1024 x 768", 0, 0);
    first->SelectByData1(0);
    second->AddItem("32 Bit", 0, 32);
    second->SelectByData2(32);
    static_cast<CMirnEdit*>(dialog.GetChildById(3))->SetText("Laboratory");
    static_cast<CMirnEdit*>(dialog.GetChildById(4))->SetText("1234");
    static_cast<CMirnEdit*>(dialog.GetChildById(5))->SetText("M\xFCller");
    box.SetText("answer");
    auto* list = static_cast<CListBoxLevelChoose*>(dialog.GetChildById(7));
    for (int i = 1; i <= 12; ++i) {
        list->AddItem((std::to_string(i) + ". Experiment").c_str(), static_cast<uintptr_t>(i));
    }
    list->SetCurSel(list->GetItemAt(3));
    static_cast<CSlider*>(dialog.GetChildById(8))->SetValue(30);
    static_cast<CSlider*>(dialog.GetChildById(9))->SetValue(80);

    CMirnWnd::SetFocus(first);
    BeginPicture();
    // One window has the focus at a time: the string field is drawn again over itself with the
    // focus, so that the picture shows its caret too (running time 0: the caret is on).
    CMirnWnd* name = dialog.GetChildById(5);
    CMirnWnd::SetFocus(name);
    EXPECT_EQ(name->Render(&host_), S_OK);
    CMirnWnd::SetFocus(first);
    EndPicture();
    EXPECT_NE(host_.SavePicture("controls"), "");

    // The selected (fourth) row's bar, right of its text: rows of 16 from y 164.
    EXPECT_TRUE(ColourWithin(host_.At(112 + 700, 164 + 3 * 16 + 8), 0x679ABA, 4))
        << std::hex << host_.At(112 + 700, 164 + 3 * 16 + 8);
    // An unselected row shows the panel over the sheet instead.
    EXPECT_FALSE(ColourWithin(host_.At(112 + 700, 164 + 5 * 16 + 8), 0x679ABA, 40));
    // The focused choice glows: brighter 8 units above it than 8 above the other one.
    EXPECT_GT(UiBrightness(host_.At(272, 144 - 8)), UiBrightness(host_.At(272, 194 - 8)) + 20);
    // The caret of the string field stands behind its text.
    const FontMetrics* font = host_.menuFont->GetFont();
    ASSERT_NE(font, nullptr);
    const float tw = UiPainter::TextWidth(CMirnString("M\xFCller"), font, 0.5f);
    const uint32_t caret = host_.At(static_cast<int>(152 + tw + 4 + 1), 354 + 5 + 7);
    EXPECT_TRUE(ColourWithin(caret, 0xD1ECE2, 4)) << std::hex << caret;
}

}  // namespace
