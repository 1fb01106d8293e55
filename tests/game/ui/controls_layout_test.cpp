// The controls of this issue made by name from a layout, with rectangles no layout should give:
// drawn as computed, clicked and typed into without a crash.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/btn_choose.h"
#include "game/ui/dlg_skin_wood.h"
#include "game/ui/edit_skin_wood.h"
#include "game/ui/list_box_level_choose.h"
#include "game/ui/slider.h"
#include "platform/input/dik.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

// Adds nothing to UiKitTest; root_, dir_ and Draw() are inherited from it.
class ControlsLayoutTest : public UiKitTest {};

// The sheet starts at (100, 100), so a control's screen position is its layout position plus 100:
// the narrow choice at (20, 40) covers x 120 to 160 and y 140 to 165. The checks on one recorded
// drawing come first, because the presses and keys at the end may change the same controls.
TEST_F(ControlsLayoutTest, EveryClassByNameAndOddRectanglesDrawAndClick) {
    UiLayout layout{100, 100, 500, 400, "Odd"};
    layout.controls = {
        {"CBtnChoose", 1, 20, 40, 40, 25, "narrow"},            // arrows overlap
        {"CListBoxLevelChoose", 2, 20, 100, 200, 0, "flat"},    // no rows
        {"CListBoxLevelChoose", 3, 250, 100, 20, 20, "small"},  // negative u and v
        {"CEditSkinWood", 4, 20, 150, 10, 25, "e"},             // narrower than its border
        {"CEditNumber", 5, 20, 200, 60, 25, "n"},
        {"CEditString", 6, 20, 250, 80, 25, "s"},
        {"CSlider", 7, 20, 300, 8, 25, "thin"},  // narrower than its thumb
        {"CSlider", 8, 120, 300, 0, 0, "none"},
        {"CBtnChoose", 9, 300, 40, 0, 0, "empty"},
    };
    CDlgSkinWood dialog;
    ASSERT_EQ(root_.Open(dialog, WriteUiLayout(dir_, "odd.vsc", layout)), S_OK);
    ASSERT_EQ(dialog.GetChildCount(), layout.controls.size());
    // In layout order. The ids run from 1 to 9 without a gap, so id - 1 is the index here; a new
    // control needs its name here and a higher loop limit.
    const char* classes[] = {"CBtnChoose",
                             "CListBoxLevelChoose",
                             "CListBoxLevelChoose",
                             "CEditSkinWood",
                             "CEditNumber",
                             "CEditString",
                             "CSlider",
                             "CSlider",
                             "CBtnChoose"};
    for (int id = 1; id <= 9; ++id) {
        CMirnWnd* control = dialog.GetChildById(id);
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->GetClass()->GetName(), classes[id - 1]);
    }
    auto* choice = static_cast<CBtnChoose*>(dialog.GetChildById(1));
    // These two children belong to the choice, not to the dialog, whose last id stays 9.
    ASSERT_EQ(choice->GetChildCount(), 2u);
    EXPECT_EQ(dialog.GetLastChildId(), 9);
    choice->AddItem("one", 1, 0);
    choice->SelectByData1(1);
    auto* small = static_cast<CListBoxLevelChoose*>(dialog.GetChildById(3));
    small->AddItem("row", 0);
    small->SetCurSel(small->GetItemAt(0));
    static_cast<CListBoxLevelChoose*>(dialog.GetChildById(2))->AddItem("hidden", 0);

    const std::vector<UiOp> draws = DrawsOf(Draw());
    // The narrow choice's arrows: the right plate (at 120 + 15 + 3) before the left (123).
    std::vector<float> plates;
    // The plates lie 3 below the choice's top edge, 140 + 3. The limit on x leaves out control 9,
    // the empty choice at x 400 with the same top edge.
    for (const UiOp& op : draws) {
        if (op.kind == UiOp::kSprite && op.texture == "TEXTURE_GUI_CONTROL_BLUE" && op.y == 143 &&
            op.x < 300) {
            plates.push_back(op.x);
        }
    }
    EXPECT_EQ(plates, (std::vector<float>{138, 123}));
    // The small box's edges tile backwards: u (20 - 32) / 32.
    bool negative = false;
    for (const UiOp& op : draws) {
        // -12 / 32 is exactly -0.375 in a float, so comparing with == is reliable.
        negative = negative || (op.texture == "TEXTURE_GUI_BOX_BORDER_H" && op.u1 == -0.375f);
    }
    EXPECT_TRUE(negative);
    // The flat box draws no row.
    for (const UiOp& op : OpsOf(draws, UiOp::kText)) {
        // The recorded text is told by its glyph count: "hidden" has six letters, the added items
        // "one" and "row" three.
        EXPECT_NE(op.glyphs, 6u);
    }

    // Some points lie on edges: x 128 is the thin slider's 120 + 8, and (220, 400) and (400, 140)
    // are the corners of controls without any area.
    const std::vector<std::pair<int, int>> points = {
        {125, 152}, {135, 152}, {155, 152}, {150, 200}, {360, 210}, {125, 262},
        {150, 312}, {124, 412}, {128, 412}, {220, 400}, {400, 140}, {360, 205}};
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        // The button stays down through a frame and three keys, so keyboard input also arrives
        // during a press; the release is followed by another frame and a drawing.
        root_.Press(x, y);
        root_.Frame(0.03);
        root_.Key(DIK_LEFT);
        root_.Key(DIK_1, "1");
        root_.Key(DIK_RIGHT);
        root_.Release();
        EXPECT_EQ(root_.Frame(0.03), S_OK);
        Draw();
    }
}

}  // namespace
