/*
 * Checks a message box button by what it draws, which keys and mouse moves shift the focus, and
 * what its parent is told. A Look holds the values that differ between the states, and ExpectLook
 * compares them and the fixed geometry of the first button with one recorded frame. Three buttons
 * stand in one box because the focus moves between siblings; box_ collects their notes.
 */
#include "game/ui/btn_message_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/input/dik.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

constexpr float kTol = 1e-4f;
using Notes = std::vector<std::pair<int32_t, int32_t>>;

// Three buttons in a box, 120 wide, the first at (200, 300); ids 1, 2 and 4.
class MessageButtonTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        box_.SetLayoutRect(0, 0, 1024, 768);
        box_.SetFlags(kGuiFixedOrder);  // as the boxes: a click does not reorder the buttons
        const char* names[] = {"yes", "no", "cancel"};
        const int32_t ids[] = {1, 2, 4};
        for (int i = 0; i < 3; ++i) {
            buttons_[i].SetName(names[i]);
            // The buttons start at y 300, 340 and 380 and are 32 high, so (250, 350) hits the
            // second and (250, 390) the third.
            buttons_[i].SetLayoutRect(200, 300 + 40 * i, 320, 332 + 40 * i);
            box_.AddChild(&buttons_[i], ids[i]);
        }
        box_.Show();
        root_.Attach(box_, 1);
    }
    UiNoteWnd box_;
    CBtnMessageBox buttons_[3];
};

// What one look draws for the first button ("yes": 3 glyphs, tw 28.8).
struct Look {
    const char* why;
    const char* middle;
    const char* ends;
    float middleU0;
    float labelX, labelY;
    bool glow;
};

void ExpectLook(const std::vector<UiOp>& ops, const Look& look) {
    SCOPED_TRACE(look.why);
    const std::vector<UiOp> draws = DrawsOf(ops);
    // Four pieces (middle, two ends, label) and the glow as a fifth. A wrong count returns from
    // here, before draws is indexed, but the calling test goes on.
    ASSERT_EQ(draws.size(), look.glow ? 5u : 4u);
    const UiOp& middle = draws[0];
    EXPECT_EQ(middle.texture, look.middle);
    // The ends take 16 each: the middle starts at 200 + 16 and is 120 - 32 wide, and the right end
    // starts at 320 - 16.
    EXPECT_NEAR(middle.x, 216, kTol);
    EXPECT_NEAR(middle.y, 300, kTol);
    EXPECT_NEAR(middle.w, 88, kTol);
    EXPECT_NEAR(middle.h, 32, kTol);
    EXPECT_NEAR(middle.u0, look.middleU0, kTol);
    EXPECT_NEAR(middle.u1, 3.125f, kTol);  // (W - 20) / 32
    EXPECT_EQ(draws[1].texture, look.ends);
    EXPECT_NEAR(draws[1].x, 200, kTol);
    EXPECT_NEAR(draws[1].w, 16, kTol);
    EXPECT_NEAR(draws[1].u1, 0.5f, kTol);
    EXPECT_EQ(draws[2].texture, look.ends);
    EXPECT_NEAR(draws[2].x, 304, kTol);
    EXPECT_NEAR(draws[2].u0, 0.5f, kTol);
    EXPECT_NEAR(draws[2].h, 32, kTol);
    const UiOp& label = draws[3];
    EXPECT_EQ(label.kind, UiOp::kText);
    EXPECT_EQ(label.glyphs, 3u);
    EXPECT_NEAR(label.x, look.labelX, kTol);
    EXPECT_NEAR(label.y, look.labelY, kTol);
    EXPECT_NEAR(label.scaleX, 0.6f, kTol);
    EXPECT_EQ(label.colour, 0xFFD1ECE2u);
    if (!look.glow) {
        return;
    }
    const UiOp& glow = draws[4];
    EXPECT_EQ(glow.texture, "data/textures/light_glow.tga");
    EXPECT_NEAR(glow.x, 184, kTol);
    EXPECT_NEAR(glow.y, 284, kTol);
    EXPECT_NEAR(glow.w, 152, kTol);
    EXPECT_NEAR(glow.h, 64, kTol);
    EXPECT_EQ(glow.colour, 0xFF606060u);
    // Additive for the glow only.
    bool additive = false;
    // Looks for the destination factor ONE in the calls before the glow. The glow is recognised by
    // its x of 184, which no other sprite of the button has.
    for (const UiOp& op : ops) {
        if (op.kind == UiOp::kSprite && op.x == glow.x) {
            break;
        }
        additive = op.Is(UiOp::kRenderState, D3DRS_DESTBLEND, D3DBLEND_ONE) || additive;
    }
    EXPECT_TRUE(additive);
}

// The label sits 2 left of centred: 200 + (120 - 28.8) / 2 - 2 = 243.6.
const Look kNormal{"normal", "TEXTURE_GUI_BUTTON_MIDDLE", "TEXTURE_GUI_BUTTON", 0, 243.6f, 301,
                   false};
const Look kFocused{"focused", "TEXTURE_GUI_BUTTON_MIDDLE", "TEXTURE_GUI_BUTTON", 0, 243.6f, 301,
                    true};
// Pressed moves the label by 2 to the right and down, and starts the middle at u -3/32 with u1
// unchanged.
const Look kPressed{"pressed",
                    "TEXTURE_GUI_BUTTON_PRESSED_MIDDLE",
                    "TEXTURE_GUI_BUTTON_PRESSED",
                    -0.09375f,
                    245.6f,
                    303,
                    true};

// The steps build on one another, so their order matters. The pressed look takes both, the button
// held and the mouse over it; the focus, and with it the glow, survives leaving and release.
TEST_F(MessageButtonTest, Looks) {
    HRESULT result = E_FAIL;
    ExpectLook(Draw(buttons_[0], &result), kNormal);
    EXPECT_EQ(result, S_OK);
    CMirnWnd::SetFocus(&buttons_[0]);
    ExpectLook(Draw(buttons_[0], &result), kFocused);
    root_.Press(250, 310);
    ExpectLook(Draw(buttons_[0], &result), kPressed);
    root_.MoveTo(600, 600);  // held, but off the button
    ExpectLook(Draw(buttons_[0], &result), kFocused);
    root_.MoveTo(250, 310);
    ExpectLook(Draw(buttons_[0], &result), kPressed);
    root_.Release();
    ExpectLook(Draw(buttons_[0], &result), kFocused);
    // Afterwards no texture and blending off.
    const std::vector<UiOp> ops = Draw(buttons_[0], &result);
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[ops.size() - 2].texture, "");
    EXPECT_TRUE(ops.back().Is(UiOp::kRenderState, D3DRS_ALPHABLENDENABLE, 0));
}

TEST_F(MessageButtonTest, AlwaysThirtyTwoHighFromTheTopEdge) {
    buttons_[0].SetLayoutRect(200, 300, 320, 350);
    HRESULT result = E_FAIL;
    const std::vector<UiOp> draws = DrawsOf(Draw(buttons_[0], &result));
    ASSERT_EQ(draws.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(draws[i].y, 300, kTol);
        EXPECT_NEAR(draws[i].h, 32, kTol);
    }
}

TEST_F(MessageButtonTest, ArrowsAndTabMoveTheFocusAndWrap) {
    struct Case {
        int from;
        uint32_t key;
        bool up;  // a key-up instead of a key-down
        int to;
    };
    // Up from 0 wraps to 2 and Down from 2 to 0; Tab goes on like Down. The key-up rows expect the
    // focus to stay, so one key stroke moves it once.
    const Case cases[] = {
        {0, DIK_UP, false, 2},  {2, DIK_DOWN, false, 0}, {0, DIK_DOWN, false, 1},
        {1, DIK_TAB, false, 2}, {1, DIK_UP, false, 0},   {0, DIK_UP, true, 0},
        {2, DIK_DOWN, true, 2}, {1, DIK_TAB, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key << (c.up ? " up" : ""));
        CMirnWnd::SetFocus(&buttons_[c.from]);
        root_.Send(c.up ? kGuiKeyUp : kGuiKeyDown, static_cast<int32_t>(c.key));
        EXPECT_TRUE(buttons_[c.to].IsFocused());
    }
}

TEST_F(MessageButtonTest, EnterAndLeftReleaseReachTheParentWithTheId) {
    CMirnWnd::SetFocus(&buttons_[1]);
    root_.Key(DIK_RETURN, "\r");
    root_.Click(250, 390);  // the third button
    EXPECT_EQ(box_.notes, (Notes{{2, GN_ACTIVATE}, {4, GN_CLICK}}));
}

TEST_F(MessageButtonTest, MouseMoveOverAButtonFocusesIt) {
    CMirnWnd::SetFocus(&buttons_[0]);
    root_.MoveTo(250, 350);
    EXPECT_TRUE(buttons_[1].IsFocused());
    root_.MoveTo(600, 600);  // off every button: the focus stays
    EXPECT_TRUE(buttons_[1].IsFocused());
}

TEST_F(MessageButtonTest, MissingMenuFontGivesEFailAndDrawsNothingEveryFrame) {
    host_.menuFontTexture = nullptr;
    for (int frame = 0; frame < 2; ++frame) {
        // Starts as S_OK, so E_FAIL can only come from Draw. The second frame shows that the
        // failure is reported again and not just the first time.
        HRESULT result = S_OK;
        EXPECT_TRUE(Draw(buttons_[0], &result).empty());
        EXPECT_EQ(result, E_FAIL);
    }
    // The scale and the focus flag are there although no frame was ever drawn.
    EXPECT_FLOAT_EQ(buttons_[0].GetTextScaleX(), 0.6f);
    EXPECT_FLOAT_EQ(buttons_[0].GetTextScaleY(), 0.6f);
    EXPECT_EQ(buttons_[0].GetFlags() & kGuiFocusable, static_cast<uint32_t>(kGuiFocusable));
}

}  // namespace
