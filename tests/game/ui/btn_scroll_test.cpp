/*
 * Checks a scroll button, which sends a click when released early and repeats activations while it
 * is held longer. Press and Release work the mouse button, and Frame passes the given seconds,
 * which add up to the hold time while the button is pressed. Once that exceeds half a second, each
 * frame sends GN_ACTIVATE to parent_, whose notes the tests compare.
 */
#include "game/ui/btn_scroll.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gui/mirn_button.h"
#include "platform/input/dik.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

using Notes = std::vector<std::pair<int32_t, int32_t>>;

// A scroll button "Up" (id 7) at (100, 100), 64 x 32, between two plain buttons, in a parent
// that keeps its child order.
class ScrollButtonTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        parent_.SetLayoutRect(0, 0, 1024, 768);
        parent_.SetFlags(kGuiFixedOrder);  // as a dialog: a click does not reorder the children
        before_.SetLayoutRect(100, 40, 164, 72);
        scroll_.SetLayoutRect(100, 100, 164, 132);
        scroll_.SetName("Up");
        after_.SetLayoutRect(100, 160, 164, 192);
        parent_.AddChild(&before_, 1);
        parent_.AddChild(&scroll_, 7);
        parent_.AddChild(&after_, 2);
        parent_.Show();
        root_.Attach(parent_, 1);
    }
    // Counts the notes with one code from the scroll button, id 7, for tests where other notes may
    // stand beside them.
    int Count(int32_t code) const {
        int n = 0;
        for (const auto& note : parent_.notes) {
            n += note.first == 7 && note.second == code ? 1 : 0;
        }
        return n;
    }
    UiNoteWnd parent_;
    CMirnButton before_;
    CBtnScroll scroll_;
    CMirnButton after_;
};

TEST_F(ScrollButtonTest, ShortClickSendsOneClick) {
    root_.Press(120, 110);
    ASSERT_EQ(root_.Frames(10, 0.03), S_OK);  // 0.3 s
    root_.Release();
    EXPECT_EQ(parent_.notes, (Notes{{7, GN_CLICK}}));
}

TEST_F(ScrollButtonTest, HeldItRepeatsFromTheSeventeenthFrameAndTheReleaseSendsNoClick) {
    root_.Press(120, 110);
    for (int frame = 1; frame <= 20; ++frame) {
        ASSERT_EQ(root_.Frame(0.03), S_OK);
        // 16 frames give 0.48 s and the 17th 0.51, the first above 0.5. From then on each frame
        // sends one, so frame 20 has a count of 4.
        EXPECT_EQ(Count(GN_ACTIVATE), frame < 17 ? 0 : frame - 16) << "frame " << frame;
    }
    EXPECT_TRUE(scroll_.IsRepeating());
    root_.Release();
    EXPECT_EQ(Count(GN_CLICK), 0);
    EXPECT_FALSE(scroll_.IsRepeating());
    EXPECT_EQ(scroll_.GetHoldTime(), 0.0);
}

TEST_F(ScrollButtonTest, ExactlyHalfASecondIsNotYetARepeat) {
    root_.Press(120, 110);
    // 0.25 has no rounding error in binary, so the sum is exactly 0.5 and shows that the limit
    // itself does not repeat.
    root_.Frames(2, 0.25);
    EXPECT_EQ(scroll_.GetHoldTime(), 0.5);
    EXPECT_TRUE(parent_.notes.empty());
    root_.Frame(0.25);
    EXPECT_EQ(parent_.notes, (Notes{{7, GN_ACTIVATE}}));
}

TEST_F(ScrollButtonTest, LeavingStopsTheRepeatsButKeepsTheHoldTime) {
    root_.Press(120, 110);
    root_.Frames(15, 0.03);
    root_.MoveTo(300, 300);  // off the button, still held
    EXPECT_FALSE(scroll_.IsPressed());
    root_.Frames(10, 0.03);
    EXPECT_TRUE(parent_.notes.empty());
    EXPECT_NEAR(scroll_.GetHoldTime(), 0.45, 1e-9);
    // 0.45 s were held before leaving. Releasing off the button does not clear them, so the next
    // press goes on to 0.48 and then 0.51.
    root_.Release();
    root_.Press(120, 110);
    root_.Frame(0.03);
    EXPECT_TRUE(parent_.notes.empty());
    root_.Frame(0.03);  // 0.51: the kept hold time lets it repeat in the second frame
    EXPECT_EQ(parent_.notes, (Notes{{7, GN_ACTIVATE}}));
}

TEST_F(ScrollButtonTest, LosingTheFocusClearsPressed) {
    root_.Press(120, 110);
    EXPECT_TRUE(scroll_.IsPressed());
    CMirnWnd::SetFocus(&after_);
    root_.Frame(0.03);
    EXPECT_FALSE(scroll_.IsPressed());
    // 0.9 s more, enough for many repeats if the button still counted as pressed.
    root_.Frames(30, 0.03);
    EXPECT_TRUE(parent_.notes.empty());
}

TEST_F(ScrollButtonTest, UpAndDownMoveTheFocusAmongTheParentsChildren) {
    EXPECT_FALSE(scroll_.HasFlag(kGuiFocusable));
    root_.Click(120, 110);
    ASSERT_TRUE(scroll_.IsFocused());  // a click focuses it all the same
    root_.Key(DIK_DOWN);
    EXPECT_TRUE(after_.IsFocused());
    CMirnWnd::SetFocus(&scroll_);
    root_.Key(DIK_UP);
    EXPECT_TRUE(before_.IsFocused());
    CMirnWnd::SetFocus(&scroll_);
    root_.Key(DIK_RETURN, "\r");
    // Enter sends the same code as a repeat. Count skips other codes, so the click above does not
    // disturb the result.
    EXPECT_EQ(Count(GN_ACTIVATE), 1);
}

TEST_F(ScrollButtonTest, PlateAndLabel) {
    const std::vector<UiOp> ops = Draw();
    const std::vector<UiOp> draws = DrawsOf(ops);
    ASSERT_EQ(draws.size(), 2u);
    const UiOp& plate = draws[0];
    EXPECT_EQ(plate.texture, "TEXTURE_GUI_CONTROL_BLUE");
    EXPECT_FLOAT_EQ(plate.x, 100);
    EXPECT_FLOAT_EQ(plate.y, 100);
    EXPECT_FLOAT_EQ(plate.w, 64);
    EXPECT_FLOAT_EQ(plate.h, 32);
    // u grows with the width, 64 / 32 here, but v1 is the same for this 32 high plate as for the
    // 19 high plates of the choice's arrows.
    EXPECT_FLOAT_EQ(plate.u1, 2.0f);
    EXPECT_FLOAT_EQ(plate.v1, 0.609375f);
    const UiOp& label = draws[1];
    EXPECT_EQ(label.glyphs, 2u);
    EXPECT_FLOAT_EQ(label.x, 124);  // L + (64 - 16) / 2
    EXPECT_FLOAT_EQ(label.y, 99);   // T - 1
    EXPECT_FLOAT_EQ(label.scaleX, 0.5f);
    EXPECT_EQ(label.colour, 0xFFD1ECE2u);
    EXPECT_EQ(label.texture, "FONT_MENU_TEXTURE");
    EXPECT_EQ(ops[ops.size() - 2].texture, "");
    EXPECT_TRUE(ops.back().Is(UiOp::kRenderState, D3DRS_ALPHABLENDENABLE, 0));
}

}  // namespace
