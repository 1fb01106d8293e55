/*
 * Runs a HintTooltip against the kit's host with a hand-set clock and checks when its text
 * appears, where the box lands and which device operations a draw issues. Update takes the key
 * under the mouse and decides whether a text shows; Draw then places and paints it, so a test must
 * step the clock through Update before a draw yields anything. The fixture wraps both calls and
 * turns the host's journal into a list of operations. The pointer position is taken by the first
 * draw after a key change and kept until the next change.
 */
#include "game/ui/hint_tooltip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/game/ui/ui_test_kit.h"

namespace {

constexpr float kTol = 1e-3f;

// One string table entry: the key on its own line, then the text between braces on lines of their
// own. Entries can be joined with +, since each ends with a line break.
std::string Entry(const std::string& key, const std::string& text) {
    return key + "\r\n{\r\n" + text + "\r\n}\r\n";
}

// A tooltip over the kit's host. "crate" is the text of every crate: "Wooden crate", 12 glyphs,
// 76.8 pixels at text scale 0.4 and GUI scale 1 (the zero glyph adds nothing); "pair" has two
// lines.
class HintTooltipTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        host_.AddStrings(Entry("crate", "Wooden crate") + Entry("pair", "First line\nSecond"));
    }
    // Sets the clock to t before the update, which reads it through the pointer. Tests may jump in
    // either direction.
    bool At(double t, const char* key, bool force = false) {
        clock_ = t;
        return tip_.Update(key, force, &clock_);
    }
    // Shows key's text: a change at t = 0, shown at t = 2; the next draw latches.
    void Show(const char* key) {
        // The empty key first makes the next update a change even if key was already showing, so a
        // test can call this repeatedly and get a fresh position each time.
        At(0.0, "");
        At(0.0, key);
        ASSERT_TRUE(At(2.0, key));
    }
    std::vector<UiOp> DrawAt(int32_t x, int32_t y, const char* extra = "") {
        // Clearing first limits the result to the operations of this one draw.
        host_.Journal().Clear();
        float scale[4];
        host_.GetGuiScale(scale);
        // The text scale 0.4 is multiplied by the GUI scale: at sx = 1.25 a glyph is drawn at 0.5.
        tip_.Draw(x, y, extra, scale, host_.device, host_.menuFont, host_.menuFontTexture, 0.4f,
                  0.4f);
        return ReadUiOps(host_.Journal(), host_);
    }
    UiOp Box(int32_t x, int32_t y, const char* extra = "") {
        // Expects exactly one sprite, the box behind the text. With none, an empty UiOp comes
        // back, so the caller's checks fail without indexing an empty vector.
        const std::vector<UiOp> sprites = OpsOf(DrawAt(x, y, extra), UiOp::kSprite);
        EXPECT_EQ(sprites.size(), 1u);
        return sprites.empty() ? UiOp{} : sprites[0];
    }

    double clock_ = 0.0;
    // Built before SetUp adds the entries, so the tooltip has to find texts added to the table
    // after its construction.
    HintTooltip tip_{host_.strings};
};

TEST_F(HintTooltipTest, ShowsOnlyAfterMoreThanOneSecondOnTheSameKey) {
    struct Step {
        double t;
        const char* key;
        bool force;
        bool shown;
        const char* why;
    };
    // The steps share one tooltip and run in order, each building on the hover start the earlier
    // ones left. For example, the last held frame at 4.5 makes 5.4 too early (0.9 s) and 5.6 late
    // enough (1.1 s).
    const Step steps[] = {
        {2.0, "crate", false, false, "a new key starts the hover at 2.0"},
        {2.5, "crate", false, false, "half a second"},
        {3.0, "crate", false, false, "exactly one second shows nothing"},
        {3.02, "crate", false, true, "the next frame shows it"},
        {3.04, "crate", true, false, "a held button hides it and restarts"},
        {4.5, "crate", true, false, "and keeps it hidden while held"},
        {5.4, "crate", false, false, "released: the delay counts from the last held frame"},
        {5.6, "crate", false, true, "more than a second after it"},
        {5.7, "crate_17", false, false, "another key restarts"},
        {6.8, "crate_17", false, true, "and an instance name finds its kind's text"},
        {6.9, "", false, false, "nothing under the mouse"},
        {9.0, "", false, false, "an empty key never shows"},
        {9.1, "barrel", false, false, "a key without a text"},
        {11.0, "barrel", false, false, "shows nothing however long"},
        {11.1, nullptr, false, false, "a null key is no key"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        EXPECT_EQ(At(s.t, s.key, s.force), s.shown);
        // GetText is non-null exactly in the steps where Update returns true.
        EXPECT_EQ(tip_.GetText() != nullptr, s.shown);
    }
    EXPECT_STREQ(tip_.GetKey(), "");
    // Without a string table nothing ever shows.
    HintTooltip without(nullptr);
    EXPECT_FALSE(without.Update("crate", false, &clock_));
    clock_ += 5.0;
    EXPECT_FALSE(without.Update("crate", false, &clock_));
}

TEST_F(HintTooltipTest, PositionLatchedAtTheFirstDrawAfterAChange) {
    Show("crate");
    // IsLatched is true while a position is still to be taken; the draw below takes it and turns
    // the flag off.
    EXPECT_TRUE(tip_.IsLatched());
    const UiOp first = Box(100, 100);
    EXPECT_NEAR(first.x, 96, kTol);       // 4 left of the pointer
    EXPECT_NEAR(first.y, 148 - 2, kTol);  // 48 below it, 2 above the text box
    EXPECT_FALSE(tip_.IsLatched());
    // Moving within the same key keeps the box where it appeared.
    ASSERT_TRUE(At(2.5, "crate"));
    const UiOp moved = Box(300, 250);
    EXPECT_NEAR(moved.x, 96, kTol);
    EXPECT_NEAR(moved.y, 146, kTol);
    // Another key: the delay and the position start again.
    ASSERT_FALSE(At(2.6, "pair"));
    // A draw during the delay paints nothing and does not fix the position: the box below appears
    // at the later pointer, 320, 260.
    EXPECT_TRUE(DrawAt(300, 250).empty());
    ASSERT_FALSE(At(3.6, "pair"));
    ASSERT_TRUE(At(3.7, "pair"));
    const UiOp fresh = Box(320, 260);
    EXPECT_NEAR(fresh.x, 316, kTol);
    EXPECT_NEAR(fresh.y, 306, kTol);
    EXPECT_EQ(tip_.GetX(), 320);
    EXPECT_EQ(tip_.GetY(), 260);
}

TEST_F(HintTooltipTest, BoxFlipsAtTheScaledScreenEdges) {
    // 12 glyphs of 16 pixels at text scale 0.4 give 76.8. The rim is not part of it, and the edge
    // tests below work without the rim too.
    const float w = 12 * 16 * 0.4f;  // "Wooden crate" at GUI scale 1
    struct Case {
        float sx, sy;
        int32_t x, y;
        float left, top;  // the box's top-left corner before its rim
        const char* why;
    };
    // Unflipped, the top is y + 48 * sy; flipped, it is y less the box height of 12 * sy. For y =
    // 740 at scale 1, 788 + 12 passes 768, so the top becomes 740 - 12 = 728. The screen limits
    // scale as well: 1024 * 1.25 = 1280 and 768 * 0.75 = 576.
    const Case cases[] = {
        {1, 1, 100, 100, 100, 148, "below and right of the pointer"},
        {1, 1, 1000, 100, 1000 - w, 148, "past 1024: to the left"},
        {1, 1, 100, 740, 100, 728, "past 768: above, the box top at 728"},
        {1, 1, 1000, 740, 1000 - w, 728, "both"},
        {1, 1, 947, 708, 947, 756, "1023.8 and 768: just inside both edges"},
        {1.25f, 0.75f, 1180, 530, 1180, 566, "1276 and 575: inside 1280 and 576"},
        {1.25f, 0.75f, 1190, 532, 1190 - 1.25f * w, 523, "1286 and 577: both flip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        host_.sx = c.sx;
        host_.sy = c.sy;
        Show("crate");
        const std::vector<UiOp> ops = DrawAt(c.x, c.y);
        const std::vector<UiOp> sprites = OpsOf(ops, UiOp::kSprite);
        const std::vector<UiOp> texts = OpsOf(ops, UiOp::kText);
        ASSERT_EQ(sprites.size(), 1u);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NEAR(sprites[0].x, c.left - 4 * c.sx, kTol);
        EXPECT_NEAR(sprites[0].y, c.top - 2 * c.sy, kTol);
        // The rim adds 4 * sx at each side and 2 * sy above and below, whether or not the box
        // flipped.
        EXPECT_NEAR(sprites[0].w, c.sx * w + 8 * c.sx, kTol);
        EXPECT_NEAR(sprites[0].h, 12 * c.sy + 4 * c.sy, kTol);
        EXPECT_NEAR(texts[0].x, c.left, kTol);
        EXPECT_NEAR(texts[0].y, c.top - 4 * c.sy, kTol);
        EXPECT_NEAR(texts[0].scaleX, 0.4f * c.sx, kTol);
        EXPECT_NEAR(texts[0].scaleY, 0.4f * c.sy, kTol);
    }
}

TEST_F(HintTooltipTest, LinesOfTextAndExtraTextInABoxTwelveTimesSyALine) {
    host_.sx = 1.25f;
    host_.sy = 0.75f;
    Show("pair");
    // The extra text is appended to the entry's own, so its leading line break puts "(3/5)" on a
    // third line.
    const std::vector<UiOp> ops = DrawAt(200, 100, "\n(3/5)");
    const std::vector<UiOp> sprites = OpsOf(ops, UiOp::kSprite);
    const std::vector<UiOp> texts = OpsOf(ops, UiOp::kText);
    ASSERT_EQ(sprites.size(), 1u);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NEAR(sprites[0].h, 12 * 3 * 0.75f + 4 * 0.75f, kTol);          // by sy, not sx
    EXPECT_NEAR(sprites[0].w, 10 * 16 * 0.4f * 1.25f + 8 * 1.25f, kTol);  // the widest line
    EXPECT_EQ(sprites[0].colour, 0x80101010u);
    EXPECT_EQ(sprites[0].texture, "");
    EXPECT_NEAR(sprites[0].u0, 0, kTol);
    EXPECT_NEAR(sprites[0].v1, 1, kTol);
    const uint32_t glyphs[] = {11, 7, 6};  // each with its zero glyph
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_NEAR(texts[i].x, 200, kTol);
        // Text starts at 100 + 48 * 0.75 = 136, raised by 4 * 0.75 = 3. Lines advance by 0.4 * 28
        // * 0.75 = 8.4, while the box grows by 12 * 0.75 = 9 a line.
        EXPECT_NEAR(texts[i].y, 136 - 3 + 0.4f * 28 * 0.75f * static_cast<float>(i), kTol);
        EXPECT_EQ(texts[i].glyphs, glyphs[i]);
        EXPECT_EQ(texts[i].colour, kUiWhite);
        EXPECT_EQ(texts[i].texture, "FONT_MENU_TEXTURE");
    }
}

TEST_F(HintTooltipTest, DepthOffAndBlendingOnDuringTheDrawSwitchedBackAfter) {
    Show("crate");
    const std::vector<UiOp> ops = DrawAt(100, 100);
    const UiOp::Kind rs = UiOp::kRenderState;
    // The exact count matters as much as the order: one box and one line of text take 13
    // operations, and an extra state change fails here.
    ASSERT_EQ(ops.size(), 13u);
    EXPECT_TRUE(ops[0].Is(rs, D3DRS_ZENABLE, 0));
    EXPECT_TRUE(ops[1].Is(rs, D3DRS_ZWRITEENABLE, 0));
    EXPECT_TRUE(ops[2].Is(rs, D3DRS_ALPHABLENDENABLE, 1));
    EXPECT_TRUE(ops[3].Is(rs, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
    EXPECT_TRUE(ops[4].Is(rs, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
    // The box is drawn with no texture bound, so its colour alone fills it; the font texture is
    // bound only for the text and released after it.
    EXPECT_EQ(ops[5].kind, UiOp::kTexture);
    EXPECT_EQ(ops[5].texture, "");
    EXPECT_EQ(ops[6].kind, UiOp::kSprite);
    EXPECT_EQ(ops[7].kind, UiOp::kTexture);
    EXPECT_EQ(ops[7].texture, "FONT_MENU_TEXTURE");
    EXPECT_EQ(ops[8].kind, UiOp::kText);
    EXPECT_EQ(ops[9].kind, UiOp::kTexture);
    EXPECT_EQ(ops[9].texture, "");
    EXPECT_TRUE(ops[10].Is(rs, D3DRS_ALPHABLENDENABLE, 0));
    EXPECT_TRUE(ops[11].Is(rs, D3DRS_ZENABLE, 1));
    EXPECT_TRUE(ops[12].Is(rs, D3DRS_ZWRITEENABLE, 1));
}

TEST_F(HintTooltipTest, TextsBeyondTheLimitsAreCutNeverOverrun) {
    std::string lines15, wide(400, 'w'), huge;
    for (int i = 0; i < 15; ++i) {
        lines15 += (i > 0 ? "\n" : "") + std::string("line ") + std::to_string(i);
    }
    for (int i = 0; i < 5; ++i) {
        huge += std::string(399, static_cast<char>('a' + i)) + "\n";  // 2000 characters
    }
    host_.AddStrings(Entry("fifteen", lines15) + Entry("wide", wide) + Entry("huge", huge));
    struct Case {
        const char* key;
        std::vector<uint32_t> glyphs;  // per line, zero glyph included
        const char* why;
    };
    // The huge text has lines of 399 characters plus a break. Two of them use 800 of the 1023
    // characters, leaving 223 for the third; with the zero glyph that is 224. The first two are
    // cut to 255, giving 256 each.
    const Case cases[] = {
        {"fifteen", {7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, "15 lines: the first 10"},
        {"wide", {256}, "a 400-character line: its first 255"},
        {"huge", {256, 256, 224}, "2000 characters: the first 1023, each line cut to 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Show(c.key);
        const std::vector<UiOp> texts = OpsOf(DrawAt(100, 100), UiOp::kText);
        std::vector<uint32_t> glyphs;
        for (const UiOp& t : texts) {
            glyphs.push_back(t.glyphs);
        }
        EXPECT_EQ(glyphs, c.glyphs);
    }

    // A 200-character key is kept and compared cut to 127: resting on it does not restart.
    const std::string longKey = "crate" + std::string(195, 'k');
    // If the full key were compared with the stored 127 characters, every update would look like a
    // change and the hover would restart without end. The start staying at 10.0 shows that it does
    // not.
    ASSERT_FALSE(At(10.0, longKey.c_str()));
    EXPECT_EQ(std::strlen(tip_.GetKey()), 127u);
    ASSERT_FALSE(At(10.5, longKey.c_str()));
    EXPECT_EQ(tip_.GetHoverStart(), 10.0);
    EXPECT_TRUE(At(11.1, longKey.c_str()));
}

TEST_F(HintTooltipTest, NothingDrawnWithoutTextDeviceOrFont) {
    EXPECT_TRUE(DrawAt(100, 100).empty());  // no text yet
    Show("crate");
    Mirn3D* const device = host_.device;
    GfxEntry* const font = host_.menuFont;
    GfxEntry* const glyphs = host_.menuFontTexture;
    struct Case {
        Mirn3D* device;
        GfxEntry* font;
        GfxEntry* glyphs;
        const char* why;
    };
    const Case cases[] = {
        {nullptr, font, glyphs, "no device"},
        {device, nullptr, glyphs, "no font entry"},
        {device, font, nullptr, "no font texture entry"},
        {device, glyphs, font, "entries of the wrong kinds"},
    };
    // The text stays showing throughout, so each empty result comes from the argument swapped in
    // that row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        host_.device = c.device;
        host_.menuFont = c.font;
        host_.menuFontTexture = c.glyphs;
        EXPECT_TRUE(DrawAt(100, 100).empty());
    }
    host_.device = device;
    host_.menuFont = font;
    host_.menuFontTexture = glyphs;
    // With the right entries back the same tooltip draws again, which shows that the text was
    // still there during the rows above.
    EXPECT_FALSE(DrawAt(100, 100).empty());
}

}  // namespace
