/*
 * Checks how a text label draws: where its text lands under a GUI scale, which render states
 * surround it, and whether its name is shown as it stands or used as a key into the host's
 * strings. Each test attaches the label through Place and then draws a frame or clicks on it.
 */
#include "game/ui/static_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/ui/ui_test_kit.h"

namespace {

constexpr float kTol = 1e-4f;

class StaticTextTest : public UiKitTest {
protected:
    // A dialog-less label at (40, 60) under the root.
    void Place(const char* name) {
        // The name is also what the label shows when no string is found for it.
        label_.SetName(name);
        label_.SetLayoutRect(40, 60, 240, 80);
        label_.Show();
        root_.Attach(label_, 1);
    }
    CStaticText label_;
};

TEST_F(StaticTextTest, DrawnAtTheScaledCornerAtHalfSize) {
    host_.sx = 1.25f;
    host_.sy = 0.75f;
    Place("Label");
    const std::vector<UiOp> ops = Draw();
    const std::vector<UiOp> texts = OpsOf(ops, UiOp::kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NEAR(texts[0].x, 50, kTol);
    // One unit is added to the top before scaling: (60 + 1) * 0.75 = 45.75, while the left edge is
    // plainly 40 * 1.25 = 50.
    EXPECT_NEAR(texts[0].y, 45.75f, kTol);
    EXPECT_NEAR(texts[0].scaleX, 0.625f, kTol);
    EXPECT_NEAR(texts[0].scaleY, 0.375f, kTol);
    EXPECT_EQ(texts[0].colour, 0xFFC0C0C0u);
    EXPECT_EQ(texts[0].texture, "FONT_MENU_TEXTURE");
    // Blend ZERO / INVSRCCOLOR before; no texture and blending off after, factors left.
    const UiOp::Kind rs = UiOp::kRenderState;
    // The exact count rules out further state changes. With these factors the text darkens what is
    // behind it: where the source is 0xC0, 63/255 or about a quarter of the background stays.
    ASSERT_EQ(ops.size(), 7u);
    EXPECT_TRUE(ops[0].Is(rs, D3DRS_ALPHABLENDENABLE, 1));
    EXPECT_TRUE(ops[1].Is(rs, D3DRS_SRCBLEND, D3DBLEND_ZERO));
    EXPECT_TRUE(ops[2].Is(rs, D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR));
    EXPECT_EQ(ops[3].kind, UiOp::kTexture);
    EXPECT_EQ(ops[4].kind, UiOp::kText);
    EXPECT_EQ(ops[5].kind, UiOp::kTexture);
    EXPECT_EQ(ops[5].texture, "");
    EXPECT_TRUE(ops[6].Is(rs, D3DRS_ALPHABLENDENABLE, 0));
}

TEST_F(StaticTextTest, TextLookedUpAtEveryDrawUnlessLiteral) {
    host_.AddStrings("Music\r\n{\r\nSound and music\r\n}\r\n");
    struct Case {
        const char* name;
        bool literal;
        uint32_t glyphs;
        const char* why;
    };
    const Case cases[] = {
        {"Music", false, 15, "a key: its text"},
        {"no key here", false, 11, "no key: the name"},
        {"c:/Music/", true, 9, "literal: the folder as it stands"},
        {"c:/Music/", false, 15, "not literal: the substring rule finds \"Music\""},
    };
    Place("");
    for (const Case& c : cases) {
        // The label is attached once and only its name and flag change, so a text kept from an
        // earlier draw would show up as a wrong glyph count. "Sound and music" has 15 characters.
        SCOPED_TRACE(c.why);
        label_.SetName(c.name);
        label_.SetLiteral(c.literal);
        const std::vector<UiOp> texts = OpsOf(Draw(), UiOp::kText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].glyphs, c.glyphs);
    }
    EXPECT_FALSE(CStaticText().IsLiteral());
}

TEST_F(StaticTextTest, NotFocusableButAClickFocusesIt) {
    Place("Label");
    EXPECT_FALSE(label_.HasFlag(kGuiFocusable));
    // The point lies inside the label, 40 to 240 by 60 to 80; the missing flag does not keep the
    // mouse from focusing it.
    root_.Click(50, 70);
    EXPECT_TRUE(label_.IsFocused());
}

}  // namespace
