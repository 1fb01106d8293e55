/*
 * Checks the text block in two halves: Layout breaks a text into lines for a box, and Draw later
 * puts those lines on the device. The layout tests need no device and use a made-up font with
 * round widths, so that each break can be worked out by hand. The drawing tests lay out once with
 * the kit's font and read the recorded text operations. Draw takes its own scale, and the block
 * keeps the vertical one afterwards. CountLines is held against Layout, since both must break a
 * text alike.
 */
#include "game/ui/text_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/font_metrics.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

constexpr float kTol = 1e-3f;

// A font of line height 10 whose printable glyphs are 10 wide, codes below 32 of width 0 and
// 'i' 2 wide (a narrow glyph, as proportional fonts have).
FontMetrics TenFont() {
    FontMetrics font;
    for (uint32_t code = 0; code < 256; ++code) {
        // Width 0 for the control codes means that a line feed inside a word takes no room.
        GlyphRecord& g = font.Glyph(static_cast<uint8_t>(code));
        g.height = 10;
        g.width = code < 32 ? 0 : code == 'i' ? 2 : 10;
    }
    return font;
}

std::vector<std::string> LinesOf(const TextBlock& block) {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < block.GetLineCount(); ++i) {
        const TextBlock::Line* line = block.GetLine(i);
        // Built from pointer and length, so the line's text needs no terminator. GetLine gives
        // null when there is no such line, which the loop bound rules out here.
        lines.emplace_back(line->text, line->length);
    }
    return lines;
}

TEST(TextBlockLayoutTest, BreaksWordsIntoTheBox) {
    const FontMetrics font = TenFont();
    struct Case {
        const char* text;
        float width, height, gap;
        std::vector<std::string> lines;
        const char* why;
    };
    // Widths at scale 1: "aaa " takes 40, so "b" ends at 50 and fits, while "bb" would end at 60
    // and starts a line. After the cut "abcde" at 50 the narrow "i" would still fit into 55, yet
    // it has to start its own line. Heights with gap 2: lines begin at 0, 12 and 24, so the third
    // needs 34. That limit is inclusive, whereas the first line needs a box strictly higher than
    // 10.
    const Case cases[] = {
        {"", 100, 100, 0, {}, "an empty text gives no lines"},
        {nullptr, 100, 100, 0, {}, "a null text gives no lines"},
        {"a b", 0, 100, 0, {}, "a width of 0 gives no lines"},
        {"a b", -5, 100, 0, {}, "a negative width gives no lines"},
        {"a b", 100, 0, 0, {}, "a height of 0 gives no lines"},
        {"a b", 100, 10, 0, {}, "a box exactly one line high gives no lines"},
        {"a b", 100, 10.5f, 0, {"a b "}, "a box just above one line keeps one"},
        {"   ", 100, 100, 0, {}, "blanks only give no lines"},
        {"a    b  c", 100, 100, 0, {"a b c "}, "runs of blanks count as one separator"},
        {"a\nb c", 100, 100, 0, {"a\nb c "}, "a line feed stays inside its word"},
        {"aaa b", 50, 100, 0, {"aaa b "}, "a word that just fits joins; its blank may pass"},
        {"aaa bb", 50, 100, 0, {"aaa ", "bb "}, "a word wider than what is left starts a line"},
        {"abcdefghijkl", 55, 100, 0, {"abcde"}, "a word wider than the box is cut to it"},
        {"abcdefghijkl mn", 55, 100, 0, {"abcde", "mn "}, "the cut rest does not go on"},
        {"abcdefgh i", 55, 100, 0, {"abcde", "i "}, "nothing sticks to a cut word"},
        {"aa bb cc dd", 30, 30, 2, {"aa ", "bb "}, "30 high, gap 2: two lines, the rest gone"},
        {"aa bb cc dd", 30, 34, 2, {"aa ", "bb ", "cc "}, "34 high: the third line fits"},
        {"aa bb cc dd", 30, 33.9f, 2, {"aa ", "bb "}, "33.9 high: it does not"},
    };
    TextBlock block;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The same block serves every row, so a layout that yields nothing must also drop the
        // lines of the row before.
        block.Layout(nullptr, c.text, &font, 1.0f, 1.0f, 0.0f, c.gap, c.width, c.height);
        EXPECT_EQ(LinesOf(block), c.lines);
    }
}

TEST(TextBlockLayoutTest, KeepsItsFieldsForTheBoxItWasLaidOutFor) {
    const FontMetrics font = TenFont();
    TextBlock block;
    EXPECT_EQ(block.GetFont(), nullptr);
    EXPECT_EQ(block.GetScaleX(), 1.0f);
    EXPECT_EQ(block.GetScaleY(), 1.0f);
    block.Layout(nullptr, "one two", &font, 0.5f, 2.0f, 1.0f, 3.0f, 200, 100);
    EXPECT_EQ(block.GetFont(), &font);
    EXPECT_EQ(block.GetScaleX(), 0.5f);
    EXPECT_EQ(block.GetScaleY(), 2.0f);
    EXPECT_EQ(block.GetSpacing(), 1.0f);
    EXPECT_EQ(block.GetLineGap(), 3.0f);
    EXPECT_EQ(block.GetWidth(), 200.0f);
    EXPECT_EQ(block.GetHeight(), 100.0f);
    // Line height 10 times the vertical scale of 2; the gap is not part of it.
    EXPECT_EQ(block.GetLineHeight(), 20.0f);
    EXPECT_EQ(block.GetLineCount(), 1u);

    // A box no taller than a line takes the line height and keeps the rest.
    block.Layout(nullptr, "one two", &font, 1.0f, 1.0f, 0.0f, 0.0f, 300, 10);
    EXPECT_EQ(block.GetLineCount(), 0u);
    EXPECT_EQ(block.GetLineHeight(), 10.0f);
    // Still the width of the earlier layout, not 300: after a box that is too low, the getters do
    // not all describe the last call.
    EXPECT_EQ(block.GetWidth(), 200.0f);
    // Without a font nothing is laid out and no line height taken.
    block.Layout(nullptr, "one two", &font, 0.5f, 2.0f, 1.0f, 3.0f, 200, 100);
    block.Layout(nullptr, "one two", nullptr, 1.0f, 1.0f, 0.0f, 0.0f, 300, 300);
    // The old lines go, but the line height stays at the 20 of the call just before.
    EXPECT_EQ(block.GetLineCount(), 0u);
    EXPECT_EQ(block.GetLineHeight(), 20.0f);
    block.Clear();
    EXPECT_EQ(block.GetLineCount(), 0u);
    EXPECT_EQ(block.GetLine(0), nullptr);
}

TEST(TextBlockLayoutTest, CountInAnUnlimitedBoxEqualsWhatATallBoxKeeps) {
    const FontMetrics font = TenFont();
    std::string many;
    for (int i = 0; i < 300; ++i) {
        // Every seventh word is followed by three blanks, which must count as one separator in
        // both functions.
        many += "word" + std::to_string(i) + (i % 7 == 0 ? "   " : " ");
    }
    // 80 glyphs of 10 are far wider than the box of 95, so this text covers a cut word followed by
    // others.
    const std::string cut = std::string(80, 'x') + " tail end";
    const char* texts[] = {"", "one", "aa bb cc dd", "a\nb c d e f", many.c_str(), cut.c_str()};
    TextBlock block;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        for (const float spacing : {0.0f, 2.0f}) {
            // The height is large enough for every line of these texts, so only the width limits
            // the layout. Spacing 2 makes a glyph take 12 instead of 10 and moves the breaks.
            block.Layout(nullptr, text, &font, 1.0f, 1.0f, spacing, 2.0f, 95, 1e7f);
            EXPECT_EQ(TextBlock::CountLines(text, &font, 1.0f, spacing, 95), block.GetLineCount());
        }
    }
    // One word a line; with no height to stop it, the count is 4 where the 30 high box above kept
    // two.
    EXPECT_EQ(TextBlock::CountLines("aa bb cc dd", &font, 1.0f, 0.0f, 30), 4u);
    EXPECT_EQ(TextBlock::CountLines(nullptr, &font, 1.0f, 0.0f, 30), 0u);
    EXPECT_EQ(TextBlock::CountLines("aa", nullptr, 1.0f, 0.0f, 30), 0u);
    EXPECT_EQ(TextBlock::CountLines("aa", &font, 1.0f, 0.0f, 0), 0u);
}

// Drawing with the kit's synthetic font (16 x 32 glyphs) on the recording device.
class TextBlockDrawTest : public UiKitTest {
protected:
    const FontMetrics* Font() const { return host_.menuFont->GetFont(); }
    std::vector<UiOp> DrawBlock(float x, float y, float angle, float sx, float sy) {
        // Cleared first, so that the result holds the text operations of this one Draw. The call
        // must give S_OK even when nothing is drawn.
        host_.Journal().Clear();
        EXPECT_EQ(block_.Draw(&host_, x, y, angle, 256, 512, 0.25f, 0xFF102030, sx, sy), S_OK);
        return OpsOf(ReadUiOps(host_.Journal(), host_), UiOp::kText);
    }
    TextBlock block_;
};

TEST_F(TextBlockDrawTest, LinesStandAtTheirRowsAtAngleZero) {
    // Glyphs 8 wide at scale 0.5: three lines of "aaaa bbbb cccc" in 48 units; line height 16.
    block_.Layout(host_.device, "aaaa bbbb cccc", Font(), 0.5f, 0.5f, 0.0f, 2.0f, 48, 200);
    // "aaaa " takes 40 units and the next word would end at 72, past 48, so each line holds one
    // word and its blank: 5 glyphs.
    ASSERT_EQ(block_.GetLineCount(), 3u);
    struct Case {
        float guiY, sy;
        float step;
        const char* why;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 16 * 1.0f + 2 * 0.5f, "GUI scale 1: line height plus gap times sy"},
        {0.75f, 0.5f, 16 * 0.75f + 2 * 0.5f, "GUI scale 0.75: the line height scales"},
        {0.75f, 1.0f, 16 * 0.75f + 2 * 1.0f, "the gap scales with the draw's sy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Only the host's scale changes between rows, not the layout. The steps come to 17, 13 and
        // 14; in the last one the line height is still the 16 of the layout, although sy has
        // doubled.
        host_.sy = c.guiY;
        const std::vector<UiOp> texts = DrawBlock(100, 50, 0.0f, 0.5f, c.sy);
        ASSERT_EQ(texts.size(), 3u);
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_NEAR(texts[i].x, 100, kTol);
            EXPECT_NEAR(texts[i].y, 50 + c.step * static_cast<float>(i), kTol);
            EXPECT_EQ(texts[i].glyphs, 5u);
            EXPECT_EQ(texts[i].colour, 0xFF102030u);
            EXPECT_NEAR(texts[i].scaleX, 0.5f, kTol);
            EXPECT_NEAR(texts[i].scaleY, c.sy, kTol);
        }
        // Draw leaves its own vertical scale in the block, replacing the one given to Layout.
        EXPECT_EQ(block_.GetScaleY(), c.sy);
    }
}

TEST_F(TextBlockDrawTest, TurnedAboutTheBoxCentre) {
    block_.Layout(host_.device, "aaaa", Font(), 0.5f, 0.5f, 0.0f, 0.0f, 48, 200);
    // Half a turn: the first glyph's top-left corner (0, 0) goes to (48, 200) from the box's
    // corner.
    const std::vector<UiOp> texts = DrawBlock(100, 50, 3.14159265f, 0.5f, 0.5f);
    ASSERT_EQ(texts.size(), 1u);
    // The centre is that of the 48 x 200 box, (124, 150), not of the single line in it, so (100,
    // 50) turns to (148, 250).
    EXPECT_NEAR(texts[0].x, 148, kTol);
    EXPECT_NEAR(texts[0].y, 250, kTol);
}

TEST_F(TextBlockDrawTest, NothingWithoutAnApplicationDeviceOrLayout) {
    EXPECT_TRUE(DrawBlock(0, 0, 0.0f, 1.0f, 1.0f).empty());  // never laid out
    // From here the block holds a line, so the draws below come out empty for want of a host or
    // device and not of text.
    block_.Layout(host_.device, "aaaa", Font(), 0.5f, 0.5f, 0.0f, 0.0f, 48, 200);
    EXPECT_EQ(block_.Draw(nullptr, 0, 0, 0.0f, 256, 512, 0.5f, kUiWhite, 1.0f, 1.0f), S_OK);
    host_.device = nullptr;
    EXPECT_TRUE(DrawBlock(0, 0, 0.0f, 1.0f, 1.0f).empty());
}

TEST_F(TextBlockDrawTest, TenThousandCharactersLayOutAndDraw) {
    std::string words, word(10000, 'w');
    for (int i = 0; words.size() < 10000; ++i) {
        // Words are 1 to 13 letters long, at most 104 units at 8 a glyph, so none is cut in the
        // width of 400.
        words += std::string(static_cast<size_t>(1 + i % 13), static_cast<char>('a' + i % 26));
        words += i % 17 == 0 ? "\n " : " ";
    }
    block_.Layout(host_.device, words.c_str(), Font(), 0.5f, 0.5f, 0.0f, 2.0f, 400, 300);
    // The gap is scaled as well, 16 + 2 * 0.5 = 17 a line. An 18th line would have only 300 - 17 *
    // 17 = 11 units left, less than its 16.
    EXPECT_EQ(block_.GetLineCount(), 17u);  // 300 high, 17 a line: 300 - 16 * 17 >= 16
    EXPECT_EQ(DrawBlock(10, 10, 0.0f, 0.5f, 0.5f).size(), 17u);
    EXPECT_GT(TextBlock::CountLines(words.c_str(), Font(), 0.5f, 0.0f, 400), 17u);

    block_.Layout(host_.device, word.c_str(), Font(), 0.5f, 0.5f, 0.0f, 2.0f, 400, 300);
    ASSERT_EQ(block_.GetLineCount(), 1u);
    // 400 / 8 = 50 glyphs fit, and the other 9950 are dropped, not carried on to a second line.
    EXPECT_EQ(block_.GetLine(0)->length, 50u);
    EXPECT_EQ(DrawBlock(10, 10, 0.0f, 0.5f, 0.5f).size(), 1u);
}

}  // namespace
