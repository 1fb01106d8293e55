// The message box and the input box drawn for real on the offscreen OpenGL device; the pictures
// are kept as artefacts/ui/message_box.png and artefacts/ui/input_box.png for review.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/ui/dlg_input_box.h"
#include "game/ui/dlg_message_box.h"
#include "game/ui/edit_skin_wood.h"
#include "tests/game/ui/ui_desktop_kit.h"
#include "tests/game/ui/ui_gl_host.h"

namespace {

class AnswerBoxesGlTest : public UiGlTest {
protected:
    void SetUp() override {
        UiGlTest::SetUp();
        desk_.TakeFocus();
    }
    // The darkest or the brightest pixel of the rectangle [x0, x1) x [y0, y1).
    int Extreme(int x0, int y0, int x1, int y1, bool brightest) const {
        int found = brightest ? 0 : 3 * 255;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const int b = UiBrightness(host_.At(x, y));
                found = brightest ? std::max(found, b) : std::min(found, b);
            }
        }
        return found;
    }
    // The darkest pixel of the box's first text line, where the glyphs are.
    int DarkestInText(const CDlgAnswerBox& box, int width) const {
        const GuiRect& r = box.GetLayoutRect();
        return Extreme(r.left + 30, r.top + 30, r.left + 30 + width, r.top + 46, false);
    }
    // Above a button, where the focused one's glow lies.
    int AboveButton(const CMirnWnd& box, int32_t id) const {
        const GuiRect& r = box.GetChildById(id)->GetLayoutRect();
        return UiBrightness(host_.At((r.left + r.right) / 2, r.top - 6));
    }

    UiTestDesktop desk_{root_};
    CMirnString name_;
};

TEST_F(AnswerBoxesGlTest, MessageBoxWithThreeButtonsOneFocused) {
    const int32_t id = host_.MessageBox("Do you want to save the experiment before you leave it?",
                                        "Leave", &desk_.desktop, 22);
    CDlgMessageBox* box = desk_.BoxOf<CDlgMessageBox>(id);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetChildCount(), 3u);
    CMirnWnd::SetFocus(box->GetChildById(4));
    DrawPicture();
    EXPECT_NE(host_.SavePicture("message_box"), "");

    const GuiRect& r = box->GetLayoutRect();
    // The wood beside the text, below its one line and above the buttons.
    const int wood = UiBrightness(host_.At(r.left + 230, r.top + 60));
    EXPECT_TRUE(ColourWithin(host_.At(r.left + 230, r.top + 60), 0x6A4A2A, 6));
    EXPECT_LT(DarkestInText(*box, 200) + 100, wood);
    EXPECT_GT(AboveButton(*box, 4), AboveButton(*box, 2) + 20);
    EXPECT_GT(AboveButton(*box, 4), AboveButton(*box, 16) + 20);
    // Outside the box the background stays.
    EXPECT_TRUE(ColourWithin(host_.At(100, 100), 0x102040, 2));
}

TEST_F(AnswerBoxesGlTest, InputBoxWithANameAndItsCaret) {
    const int32_t id =
        host_.InputBox("Save as", "Save the experiment as?", &name_, 24, &desk_.desktop, 22,
                       "Bridge over the river", CMirnEdit::kDefaultAllowedChars);
    CDlgInputBox* box = desk_.BoxOf<CDlgInputBox>(id);
    ASSERT_NE(box, nullptr);
    CEditInputBox* edit = box->GetEdit();
    CMirnWnd::SetFocus(edit);
    host_.time = 0.1;  // the caret is on for the first quarter of every half second
    DrawPicture();
    EXPECT_NE(host_.SavePicture("input_box"), "");

    const GuiRect& r = box->GetLayoutRect();
    const int wood = UiBrightness(host_.At(r.left + 230, r.top + 60));
    EXPECT_LT(DarkestInText(*box, 150) + 100, wood);
    // The caret stands after the name in the label colour, brighter than the field beside it.
    const float tw = UiPainter::TextWidth(edit->GetText(), host_.menuFont->GetFont(), 0.5f);
    const GuiRect& f = edit->GetLayoutRect();
    const int caretX = f.left + static_cast<int>(tw) + 5;
    // The name's glyphs are light on the dark field.
    EXPECT_GT(Extreme(f.left + 4, f.top + 2, caretX - 2, f.top + 18, true),
              UiBrightness(host_.At(caretX + 20, f.top + 12)) + 200);
    EXPECT_GT(UiBrightness(host_.At(caretX, f.top + 12)),
              UiBrightness(host_.At(caretX + 20, f.top + 12)) + 100);
    // The focus is on the field: no button glows.
    EXPECT_NEAR(AboveButton(*box, 2), AboveButton(*box, 4), 6);
}

}  // namespace
