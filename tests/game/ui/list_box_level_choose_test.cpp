/*
 * Checks the level list box by drawing it into a recording host and reading back the sprites and
 * texts it issued, with no real device involved. The fixture hangs one list under a note-taking
 * parent, itself attached to a root that passes on scale changes and mouse input. Tests change the
 * host's scale or fill the list, draw, then compare rectangles, texture coordinates and colours
 * with worked numbers. The scale lives in the host, so a test that changes it calls Rescale before
 * it looks at the list.
 */
#include "game/ui/list_box_level_choose.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/ui/ui_test_kit.h"

namespace {

using Notes = std::vector<std::pair<int32_t, int32_t>>;

constexpr int32_t kListId = 4;
constexpr float kTol = 1e-3f;

// A list box (id 4) at (100, 100, 300, 200).
class LevelListTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        parent_.SetLayoutRect(0, 0, 1024, 768);
        list_.SetLayoutRect(100, 100, 300, 200);
        parent_.AddChild(&list_, kListId);
        parent_.Show();
        root_.Attach(parent_, 1);
    }
    void Fill(int count) {
        for (int i = 1; i <= count; ++i) {
            // The second argument counts from 1 while rows count from 0, so "Item 2" with value 2
            // sits at index 1.
            list_.AddItem(("Item " + std::to_string(i)).c_str(), static_cast<uintptr_t>(i));
        }
    }
    // Panel, frame and bar are all sprites, so the bar is told apart by its colour alone; this
    // works while the selection colour differs from the panel's and the frame's.
    std::vector<UiOp> Bars(const std::vector<UiOp>& draws) const {
        std::vector<UiOp> bars;
        for (const UiOp& op : draws) {
            if (op.kind == UiOp::kSprite && op.colour == CListBoxLevelChoose::kSelectionColour) {
                bars.push_back(op);
            }
        }
        return bars;
    }
    UiNoteWnd parent_;
    CListBoxLevelChoose list_;
};

// The height is 16 times the y scale, cut to an integer: 16 * 1.2 = 19.2 gives 19. The first row
// pair varies sx as well, to show that it has no influence.
TEST_F(LevelListTest, RowHeightFollowsTheYScaleTruncated) {
    const struct {
        float sx, sy;
        int32_t height;
    } rows[] = {{1.0f, 1.0f, 16}, {2.0f, 0.75f, 12}, {1.0f, 1.2f, 19}, {1.0f, 0.0f, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sy);
        host_.sx = row.sx;
        host_.sy = row.sy;
        root_.Rescale();
        EXPECT_EQ(list_.GetRowHeight(), row.height);
    }
}

// A frame piece as the journal should show it.
struct Piece {
    const char* texture;
    float x, y, w, h, u0, v0, u1, v1;
};

// The rectangle is 200 x 100, and the panel reaches 2 units past each side, hence 204 x 104. The
// edge textures repeat rather than stretch: 5.25 equals (200 - 32) / 32 and 2.125 equals (100 -
// 32) / 32.
TEST_F(LevelListTest, AnEmptyListDrawsThePanelAndTheFrame) {
    const Piece pieces[] = {
        {"", 98, 98, 204, 104, 0, 0, 1, 1},
        {"TEXTURE_GUI_BOX_BORDER_CORNERS", 97, 77, 16, 16, 0, 0, 0.5f, 0.5f},
        {"TEXTURE_GUI_BOX_BORDER_CORNERS", 287, 77, 16, 16, 0.5f, 0, 1, 0.5f},
        {"TEXTURE_GUI_BOX_BORDER_CORNERS", 97, 207, 16, 16, 0, 0.5f, 0.5f, 1},
        {"TEXTURE_GUI_BOX_BORDER_CORNERS", 287, 207, 16, 16, 0.5f, 0.5f, 1, 1},
        {"TEXTURE_GUI_BOX_BORDER_H", 113, 77, 174, 16, 0, 0, 5.25f, 0.5f},
        {"TEXTURE_GUI_BOX_BORDER_H", 113, 207, 174, 16, 0, 0.5f, 5.25f, 1},
        {"TEXTURE_GUI_BOX_BORDER_V", 97, 93, 16, 114, 0, 0, 0.5f, 2.125f},
        {"TEXTURE_GUI_BOX_BORDER_V", 287, 93, 16, 114, 0.5f, 0, 1, 2.125f},
    };
    const std::vector<UiOp> ops = Draw();
    const std::vector<UiOp> draws = DrawsOf(ops);
    ASSERT_EQ(draws.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const Piece& e = pieces[i];
        const UiOp& d = draws[i];
        EXPECT_EQ(d.texture, e.texture);
        EXPECT_NEAR(d.x, e.x, kTol);
        EXPECT_NEAR(d.y, e.y, kTol);
        EXPECT_NEAR(d.w, e.w, kTol);
        EXPECT_NEAR(d.h, e.h, kTol);
        EXPECT_NEAR(d.u0, e.u0, kTol);
        EXPECT_NEAR(d.v0, e.v0, kTol);
        EXPECT_NEAR(d.u1, e.u1, kTol);
        EXPECT_NEAR(d.v1, e.v1, kTol);
        // The panel comes first, in half-transparent black; the frame pieces are white, which
        // leaves their texture's colours unchanged.
        EXPECT_EQ(d.colour, i == 0 ? 0x80000000u : 0xFFFFFFFFu);
    }
    // The last operation unbinds the texture, so whatever is drawn next does not inherit the
    // frame's.
    EXPECT_TRUE(ops.back().kind == UiOp::kTexture && ops.back().texture.empty());
}

TEST_F(LevelListTest, ThePanelFollowsTheScreenRectangleAndTheScale) {
    host_.sx = 1.5f;
    host_.sy = 0.5f;
    root_.Rescale();
    const std::vector<UiOp> draws = DrawsOf(Draw());
    ASSERT_EQ(draws.size(), 9u);
    // Screen rectangle (150, 50, 450, 100), two units beyond it.
    EXPECT_NEAR(draws[0].x, 147, kTol);
    EXPECT_NEAR(draws[0].y, 49, kTol);
    EXPECT_NEAR(draws[0].w, 306, kTol);
    EXPECT_NEAR(draws[0].h, 52, kTol);
    EXPECT_NEAR(draws[1].x, 97 * 1.5f, kTol);
    EXPECT_NEAR(draws[1].y, 77 * 0.5f, kTol);
}

TEST_F(LevelListTest, OnlyTheSelectedRowGetsTheBar) {
    Fill(3);
    EXPECT_TRUE(Bars(DrawsOf(Draw())).empty());
    list_.SetCurSel(list_.GetItemAt(1));
    const std::vector<UiOp> draws = DrawsOf(Draw());
    const std::vector<UiOp> bars = Bars(draws);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_NEAR(bars[0].x, 100, kTol);
    EXPECT_NEAR(bars[0].y, 116, kTol);
    EXPECT_NEAR(bars[0].w, 200, kTol);
    EXPECT_NEAR(bars[0].h, 16, kTol);
    EXPECT_EQ(bars[0].texture, "");
    const std::vector<UiOp> texts = OpsOf(draws, UiOp::kText);
    ASSERT_EQ(texts.size(), 3u);
    for (size_t row = 0; row < 3; ++row) {
        EXPECT_NEAR(texts[row].x, 102, kTol);
        // Text starts 4 units above its row's top: row 1 begins at 116 and its text at 112.
        EXPECT_NEAR(texts[row].y, 96 + 16 * row, kTol);
        EXPECT_NEAR(texts[row].scaleX, 0.5f, kTol);
        EXPECT_EQ(texts[row].colour, kUiLabelColour);
        EXPECT_EQ(texts[row].glyphs, 6u);
    }
}

TEST_F(LevelListTest, RowsThatFitAreDrawnAndALongTextWhole) {
    Fill(12);  // six rows of 16 fit into 100
    EXPECT_EQ(OpsOf(Draw(), UiOp::kText).size(), 6u);
    list_.ResetContent();
    list_.AddItem(std::string(1000, 'x').c_str(), 0);
    const std::vector<UiOp> texts = OpsOf(Draw(), UiOp::kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].glyphs, 1000u);
}

TEST_F(LevelListTest, TheBaseBehaviourThroughTheDispatch) {
    Fill(3);
    // 120 lies 20 below the list's top, and 20 / 16 gives row 1.
    root_.Press(150, 120);  // the second row
    root_.Send(kGuiDoubleClick, 0);
    root_.Release();
    EXPECT_EQ(list_.GetCurSel(), list_.GetItemAt(1));
    EXPECT_EQ(parent_.notes, (Notes{{kListId, GN_PRESS}, {kListId, GN_DOUBLE_CLICK}}));
}

TEST_F(LevelListTest, WithoutAHostNeitherDrawingDraws) {
    Fill(1);
    CMirnListBoxItem item;
    item.text = "x";
    for (GuiOwner* owner : std::initializer_list<GuiOwner*>{nullptr}) {
        EXPECT_EQ(list_.Render(owner), E_FAIL);
        EXPECT_EQ(list_.DrawItem(owner, &item, GuiRect{0, 0, 10, 10}, 1), E_FAIL);
    }
    EXPECT_TRUE(host_.Journal().Calls().empty());
}

}  // namespace
