/*
 * Checks a slider with a plain button above and below it by feeding keys and mouse moves in at the
 * kit's root window, then reading back the value, the notifications the parent got and the focus
 * window. Two more tests draw a frame and compare the recorded operations with positions worked
 * out from the layout. The expected figures fit a thumb 16 units wide in a slider of 216, so its
 * left edge travels 200 units and one step of the value moves it by 2.
 */
#include "game/ui/slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gui/mirn_button.h"
#include "platform/input/dik.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

using Notes = std::vector<std::pair<int32_t, int32_t>>;

constexpr int32_t kSliderId = 6;
constexpr float kTol = 1e-3f;

// A slider (id 6) at (100, 200, 316, 225) between two plain buttons.
class SliderTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        parent_.SetLayoutRect(0, 0, 1024, 768);
        parent_.SetFlags(kGuiFixedOrder);
        before_.SetLayoutRect(100, 100, 164, 132);
        slider_.SetLayoutRect(100, 200, 316, 225);
        after_.SetLayoutRect(100, 300, 164, 332);
        parent_.AddChild(&before_, 1);
        parent_.AddChild(&slider_, kSliderId);
        parent_.AddChild(&after_, 2);
        parent_.Show();
        root_.Attach(parent_, 1);
    }
    // Keeps the notifications of its children in notes, which the key test compares row by row.
    UiNoteWnd parent_;
    CMirnButton before_;
    CSlider slider_;
    CMirnButton after_;
};

TEST_F(SliderTest, ANewSliderRunsFrom0To100AndStandsAtTheLeft) {
    CSlider fresh;
    EXPECT_EQ(fresh.GetMinimum(), 0);
    EXPECT_EQ(fresh.GetMaximum(), 100);
    EXPECT_EQ(fresh.GetValue(), 0);
    EXPECT_EQ(slider_.GetThumbRect().left, 100);
    EXPECT_EQ(slider_.GetClass(), nullptr);  // built by its constructor
    EXPECT_TRUE(slider_.HasFlag(kGuiFocusable));
}

TEST_F(SliderTest, KeysStepTheValueAndMoveTheFocus) {
    enum Target { kSlider, kBefore, kAfter };
    const struct {
        const char* what;
        int32_t value;
        uint32_t key;
        int32_t after;
        Notes notes;
        Target focus;
    } rows[] = {
        {"Left at 0", 0, DIK_LEFT, 0, {}, kSlider},
        {"Right at 100", 100, DIK_RIGHT, 100, {}, kSlider},
        {"Left", 50, DIK_LEFT, 49, {{kSliderId, GN_ACTIVATE}}, kSlider},
        {"Right", 50, DIK_RIGHT, 51, {{kSliderId, GN_ACTIVATE}}, kSlider},
        {"Up", 50, DIK_UP, 50, {}, kBefore},
        {"Down", 50, DIK_DOWN, 50, {}, kAfter},
        {"Tab", 50, DIK_TAB, 50, {}, kAfter},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        slider_.SetValue(row.value);
        CMirnWnd::SetFocus(&slider_);
        // Cleared after SetValue and SetFocus, so that notes holds only what the key itself sent.
        // A key that leaves the value as it was, such as Left at 0, must send nothing.
        parent_.notes.clear();
        root_.Key(row.key, row.key == DIK_TAB ? "\t" : nullptr);
        EXPECT_EQ(slider_.GetValue(), row.after);
        EXPECT_EQ(parent_.notes, row.notes);
        // Stands in the order of Target, whose values index it.
        CMirnWnd* expected[] = {&slider_, &before_, &after_};
        EXPECT_EQ(CMirnWnd::GetFocus(), expected[row.focus]);
    }
}

TEST_F(SliderTest, AMouseMoveOverItFocusesItAndLeavingKeepsTheFocus) {
    CMirnWnd::SetFocus(&before_);
    // (500, 500) lies on the parent but on none of its three children, so moving there must leave
    // the focus where it was.
    root_.MoveTo(500, 500);
    EXPECT_TRUE(before_.IsFocused());
    root_.MoveTo(200, 210);
    EXPECT_TRUE(slider_.IsFocused());
    root_.MoveTo(500, 500);
    EXPECT_TRUE(slider_.IsFocused());
    // Dragging still works under the focus handling.
    root_.Press(208, 210);
    // 208 is the middle of the slider, (100 + 316) / 2. The value was still 0, with the thumb's
    // left edge at 100, so the press alone has to bring it to 50.
    EXPECT_EQ(slider_.GetValue(), 50);
    root_.Release();
}

TEST_F(SliderTest, ThumbAndGlow) {
    slider_.SetValue(50);
    for (const bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        CMirnWnd::SetFocus(focused ? static_cast<CMirnWnd*>(&slider_) : &before_);
        const std::vector<UiOp> ops = Draw();
        const std::vector<UiOp> draws = DrawsOf(ops);
        ASSERT_EQ(draws.size(), focused ? 6u : 5u);
        // The first draw is inset by 3 units on both sides: 100 + 3 and 216 - 2 * 3.
        EXPECT_NEAR(draws[0].x, 103, kTol);
        EXPECT_NEAR(draws[0].w, 210, kTol);
        EXPECT_EQ(draws[0].colour, 0x80000000u);
        EXPECT_NEAR(draws[1].u1, (216 - 20) / 32.0f, kTol);
        const UiOp& thumb = draws[4];
        EXPECT_EQ(thumb.texture, "TEXTURE_GUI_CONTROL_BLUE");
        // At 50 the thumb's left edge is 100 + 200 * 50 / 100 = 200. The sprite sits 3 units
        // inside the 16 x 25 thumb, which gives (203, 203) and 10 x 19.
        EXPECT_NEAR(thumb.x, 203, kTol);
        EXPECT_NEAR(thumb.y, 203, kTol);
        EXPECT_NEAR(thumb.w, 10, kTol);
        EXPECT_NEAR(thumb.h, 19, kTol);
        EXPECT_NEAR(thumb.u1, 0.3125f, kTol);
        EXPECT_NEAR(thumb.v1, 0.609375f, kTol);
        EXPECT_EQ(thumb.colour, 0xFFFFFFFFu);
        if (focused) {
            const UiOp& glow = draws[5];
            EXPECT_EQ(glow.texture, kUiGlowKey);
            // The glow reaches 16 units past the slider on each side: 100 - 16, 200 - 16, 216 + 32
            // and 25 + 32.
            EXPECT_NEAR(glow.x, 84, kTol);
            EXPECT_NEAR(glow.y, 184, kTol);
            EXPECT_NEAR(glow.w, 248, kTol);
            EXPECT_NEAR(glow.h, 57, kTol);
            EXPECT_EQ(glow.colour, kUiGlowColour);
        }
        // The thumb is opaque; the frame ends with blending off and no texture.
        bool blending = true;
        // Replays the blend switch through the frame. It starts as on, so a thumb drawn before any
        // switch, or a frame that never turns blending off, fails.
        for (const UiOp& op : ops) {
            if (op.kind == UiOp::kRenderState && op.state == D3DRS_ALPHABLENDENABLE) {
                blending = op.value != 0;
            }
            if (op.kind == UiOp::kSprite && op.texture == "TEXTURE_GUI_CONTROL_BLUE") {
                EXPECT_FALSE(blending);
            }
        }
        EXPECT_FALSE(blending);
        EXPECT_TRUE(ops.back().kind == UiOp::kTexture && ops.back().texture.empty());
    }
}

TEST_F(SliderTest, TheThumbFollowsTheScale) {
    host_.sx = 1.5f;
    host_.sy = 0.5f;
    // The windows were attached in SetUp under the old scale, so the new one has to be passed on
    // to them before drawing.
    root_.Rescale();
    slider_.SetValue(100);
    const std::vector<UiOp> draws = DrawsOf(Draw());
    ASSERT_EQ(draws.size(), 5u);
    // Screen (150, 100, 474, 112), thumb 24 wide: left 450.
    EXPECT_NEAR(draws[4].x, 450 + 4.5f, kTol);
    EXPECT_NEAR(draws[4].y, 100 + 1.5f, kTol);
    // The 10 x 19 sprite of the unscaled slider, times 1.5 and 0.5.
    EXPECT_NEAR(draws[4].w, 15, kTol);
    EXPECT_NEAR(draws[4].h, 9.5f, kTol);
}

}  // namespace
