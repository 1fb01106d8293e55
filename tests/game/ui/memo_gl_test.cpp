// The skinned memos drawn for real on the offscreen OpenGL device; the picture is kept as
// artefacts/ui/memo.png for review.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/ui/dlg_skin_wood.h"
#include "game/ui/memo.h"
#include "tests/game/ui/ui_gl_host.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

class MemoGlTest : public UiGlTest {
protected:
    // The game's set-up of a memo, then its text.
    CMemo* SetUpMemo(CMirnWnd* window, const char* text, uint32_t editable) {
        auto* memo = dynamic_cast<CMemo*>(window);
        if (memo != nullptr) {
            memo->SetFont(host_.menuFont);
            memo->SetDevice(host_.device);
            memo->SetLineHeight(20);
            memo->SetTextScale(0.5f, 0.5f, 0.0f);
            memo->SetEditable(editable);
            root_.Rescale();  // the line height and text scale take effect with the scale
            memo->SetText(text);
        }
        return memo;
    }
};

TEST_F(MemoGlTest, ReadOnlyMemoOfThreeParagraphsAndAnEditableOneWithItsCaret) {
    // A 700 x 560 sheet at (162, 104).
    UiLayout layout{162, 104, 700, 560, "Task"};
    layout.controls = {
        {"CMemo", 2, 40, 70, 620, 240, "task"},
        {"CMemo", 3, 40, 380, 620, 120, "description"},
    };
    CDlgSkinWood dialog;
    ASSERT_EQ(root_.Open(dialog, WriteUiLayout(dir_, "memo.vsc", layout)), S_OK);
    CMemo* task = SetUpMemo(dialog.GetChildById(2),
                            "Bring the ball into the basket.\n\nThe domino row starts when the "
                            "candle burns the rope; a board carries the ball over the gap to "
                            "the goal.\nYou may use every element of the shelf.",
                            0);
    CMemo* description = SetUpMemo(dialog.GetChildById(3), "Type the description", 1);
    ASSERT_NE(task, nullptr);
    ASSERT_NE(description, nullptr);
    EXPECT_GE(task->GetLineCount(), 5u) << "three paragraphs, the long one wrapped";
    CMirnWnd::SetFocus(description);
    // The caret after the text.
    description->SetCaretPosition(description->GetText().GetLength());
    description->LocateCaret();
    description->UpdateCaret();
    host_.time = 0.0;  // the caret's on phase
    DrawPicture();
    EXPECT_NE(host_.SavePicture("memo"), "");

    const GuiRect& s = description->GetScreenRect();
    const int x = s.left + static_cast<int>(description->GetCaretX()) + 1;
    const int y0 = s.top + description->GetCaretRow() * 20 + 2;
    for (int y = y0 + 1; y < y0 + 19; ++y) {
        EXPECT_TRUE(ColourWithin(host_.At(x, y), 0xFFFFFF, 8))
            << y << " " << std::hex << host_.At(x, y);
    }
    // The read-only memo's first line is drawn in white: some pixel of its glyphs is bright.
    const GuiRect& t = task->GetScreenRect();
    int brightest = 0;
    for (int yy = t.top; yy < t.top + 20; ++yy) {
        for (int xx = t.left; xx < t.left + 200; ++xx) {
            brightest = std::max(brightest, UiBrightness(host_.At(xx, yy)));
        }
    }
    EXPECT_GT(brightest, 600);

    // Without the focus the caret's column shows no caret.
    CMirnWnd::SetFocus(nullptr);
    DrawPicture();
    EXPECT_FALSE(ColourWithin(host_.At(x, y0 + 10), 0xFFFFFF, 40))
        << std::hex << host_.At(x, y0 + 10);
}

}  // namespace
