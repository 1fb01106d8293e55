/*
 * Exercises the memo's editing, caret movement, scrolling and drawing through a recording host.
 * Put configures the one memo and gives it its text, PutCaret sets a position and derives line,
 * column and x from it, and keys or presses then go mostly through the root, as real input would.
 * The drawing tests run at an uneven scale, so that a mix-up of x and y shows in the numbers.
 * Several tests loop over a table with the same memo object, which means focus, scroll and caret
 * must be set anew for each case.
 */
#include "game/ui/memo.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "game/ui/list_box_level_choose.h"
#include "platform/input/dik.h"
#include "tests/engine/gui/gui_test_support.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

constexpr float kTol = 1e-4f;

// A memo set up as the game sets up both of its memos: the menu font, the device, a base line
// height of 20 and a base text scale of 0.5 by 0.5 with spacing 0. At scale 1 a character is 8
// pixels wide and a line 20 high.
class MemoTest : public UiKitTest {
protected:
    // The memo at layout (40, 60) of w x h design units under the root, holding text.
    void Put(const std::string& text, int32_t w = 200, int32_t h = 80, uint32_t editable = 0) {
        // Font, line height, text scale and width decide where lines break, so the text is set
        // last, when all of them are known.
        memo_.SetFont(host_.menuFont);
        memo_.SetDevice(host_.device);
        memo_.SetLineHeight(20);
        memo_.SetTextScale(0.5f, 0.5f, 0.0f);
        memo_.SetEditable(editable);
        memo_.SetLayoutRect(40, 60, 40 + w, 60 + h);
        memo_.Show();
        root_.Attach(memo_, 1);
        memo_.SetText(text.c_str());
    }
    void PutCaret(uint32_t position) {
        // The order matters: the position is the source, and the two calls after it bring the
        // caret's line, column and drawing place into step with it.
        memo_.SetCaretPosition(position);
        memo_.LocateCaret();
        memo_.UpdateCaret();
    }
    // The top line is held as a handle, not a number; IndexOfLine turns it into the index that the
    // tables list.
    int32_t TopIndex() const { return memo_.IndexOfLine(memo_.GetTopLine()); }
    std::string Text() const { return memo_.GetText().GetText(); }

    CMemo memo_;
};

// Nine short paragraphs: lines "0" to "5" at positions 0, 2, ..., 10 and the empty last line.
const char kSix[] = "0\n1\n2\n3\n4\n5";

// Runs one key per case and compares text, caret and top line. The memo is 80 high with lines of
// 20, so four lines show, and a caret on row 3 is at the bottom edge.
TEST_F(MemoTest, KeyTable) {
    struct Case {
        const char* why;
        uint32_t editable;
        const char* text;
        int scrolled;  // ScrollDown calls before the key
        uint32_t caret;
        uint32_t key;
        const char* typed;  // the character the key gives, null for none
        const char* after;
        uint32_t caretAfter;
        // An index of a line, not a character position.
        int32_t topAfter;
    };
    const Case cases[] = {
        {"read-only: typing changes nothing", 0, "abc", 0, 1, DIK_X, "x", "abc", 1, 0},
        {"read-only: Enter changes nothing", 0, "abc", 0, 1, DIK_RETURN, nullptr, "abc", 1, 0},
        {"read-only: Backspace changes nothing", 0, "abc", 0, 2, DIK_BACK, nullptr, "abc", 2, 0},
        {"read-only: Left moves", 0, "abc", 0, 1, DIK_LEFT, nullptr, "abc", 0, 0},
        {"read-only: Right moves", 0, "abc", 0, 1, DIK_RIGHT, nullptr, "abc", 2, 0},
        {"read-only: Down moves and scrolls", 0, kSix, 0, 6, DIK_DOWN, nullptr, kSix, 8, 1},
        {"read-only: Up moves and scrolls", 0, kSix, 2, 6, DIK_UP, nullptr, kSix, 4, 1},
        {"a character is inserted at the caret", 1, "abc", 0, 1, DIK_X, "x", "axbc", 2, 0},
        {"any character, also a blank", 1, "abc", 0, 3, DIK_SPACE, " ", "abc ", 4, 0},
        {"Enter: a line feed, the caret at the new line's start", 1, "abcd", 0, 2, DIK_RETURN,
         nullptr, "ab\ncd", 3, 0},
        {"Backspace removes before the caret", 1, "abc", 0, 2, DIK_BACK, nullptr, "ac", 1, 0},
        {"Backspace joins two lines", 1, "ab\ncd", 0, 3, DIK_BACK, nullptr, "abcd", 2, 0},
        {"Backspace at 0 changes nothing", 1, "abc", 0, 0, DIK_BACK, nullptr, "abc", 0, 0},
        {"Delete removes at the caret", 1, "abc", 0, 1, DIK_DELETE, nullptr, "ac", 1, 0},
        {"Delete at the end changes nothing", 1, "abc", 0, 3, DIK_DELETE, nullptr, "abc", 3, 0},
        {"Left at 0 changes nothing", 1, "abc", 0, 0, DIK_LEFT, nullptr, "abc", 0, 0},
        {"Right at the end changes nothing", 1, "abc", 0, 3, DIK_RIGHT, nullptr, "abc", 3, 0},
        {"Up from a long line's end: after the shorter line's last character", 0, "ab\nabcdef", 0,
         9, DIK_UP, nullptr, "ab\nabcdef", 2, 0},
        {"Down keeps the column's x", 0, "abcdef\nabcdefgh", 0, 3, DIK_DOWN, nullptr,
         "abcdef\nabcdefgh", 10, 0},
        {"Down onto the blank the layout added: the caret stops at the text's end", 0, "abcde\nab ",
         0, 5, DIK_DOWN, nullptr, "abcde\nab ", 9, 0},
        {"Up on the first line does nothing", 0, "abc", 0, 2, DIK_UP, nullptr, "abc", 2, 0},
        {"Down on the last line does nothing", 0, "ab\n", 0, 3, DIK_DOWN, nullptr, "ab\n", 3, 0},
        {"\"ab\": Down stays off the empty last line", 0, "ab", 0, 1, DIK_DOWN, nullptr, "ab", 1,
         0},
        {"\"ab\" and a line feed: Down enters it", 0, "ab\n", 0, 1, DIK_DOWN, nullptr, "ab\n", 3,
         0},
        {"a key leaving the caret on the first visible line scrolls up", 1, kSix, 2, 4, DIK_X, "x",
         "0\n1\nx2\n3\n4\n5", 5, 1},
        {"Left onto the line above the top line scrolls up", 0, kSix, 2, 4, DIK_LEFT, nullptr, kSix,
         3, 1},
        {"not above the first line", 0, kSix, 0, 1, DIK_LEFT, nullptr, kSix, 0, 0},
        {"a key leaving it just below the last visible line scrolls down", 0, kSix, 0, 7, DIK_RIGHT,
         nullptr, kSix, 8, 1},
        {"Delete of the last line feed before the caret line", 1, "a\nb", 0, 1, DIK_DELETE, nullptr,
         "ab", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Put(c.text, 200, 80, c.editable);
        for (int i = 0; i < c.scrolled; ++i) {
            memo_.ScrollDown();
        }
        PutCaret(c.caret);
        CMirnWnd::SetFocus(&memo_);
        root_.Key(c.key, c.typed);
        // Drops the typed character, so that it cannot reach a later case whose key gives none.
        PlatformResetKeyText();
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(memo_.GetCaretPosition(), c.caretAfter);
        EXPECT_EQ(TopIndex(), c.topAfter);
        // Line, column, x and row agree with the position.
        const CMirnMemoLine* line = CMirnMemoField::GetLine(memo_.LineAt(memo_.GetCaretLine()));
        // Stops here on a null line, since the next check reads through the pointer.
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->first + memo_.GetCaretColumn(), c.caretAfter);
        // A glyph is 16 wide at text scale 0.5, which makes 8 pixels a column.
        EXPECT_FLOAT_EQ(memo_.GetCaretX(), 8.0f * memo_.GetCaretColumn());
        EXPECT_EQ(memo_.GetCaretRow(), static_cast<int32_t>(memo_.GetCaretLine()) - c.topAfter);
        // Empties the root before the next case attaches the same memo again.
        root_.Root().DestroyChildren();
    }
}

TEST_F(MemoTest, EveryTypedCharacterIsKeptWithoutALimit) {
    Put("", 200, 80, 1);
    CMirnWnd::SetFocus(&memo_);
    for (int i = 0; i < 300; ++i) {
        root_.Key(DIK_A, "a");
    }
    EXPECT_EQ(Text(), std::string(300, 'a'));
    EXPECT_EQ(memo_.GetCaretPosition(), 300u);
    // 24 characters fit below 200 pixels: 12 full lines, one of 12 and the empty last line;
    // the caret ends the line of 12, which is in view.
    EXPECT_EQ(memo_.GetLineCount(), 14u);
    EXPECT_EQ(memo_.GetCaretLine(), 12u);
    EXPECT_GE(memo_.GetCaretRow(), 0);
    EXPECT_LT(memo_.GetCaretRow(), 4);
}

TEST_F(MemoTest, KeysOtherThanKeyDownAreIgnored) {
    Put("abc", 200, 80, 1);
    PutCaret(1);
    // Events are handed straight to the memo, because the kind of event is what matters here. The
    // memo is editable, so the unchanged text cannot be put down to read-only mode.
    memo_.OnKey(GuiEvent{kGuiKeyUp, DIK_BACK});
    memo_.OnKey(GuiEvent{kGuiChar, 'x'});
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(memo_.GetCaretPosition(), 1u);
}

TEST_F(MemoTest, APressThroughTheRootFocusesAndPlacesTheCaret) {
    Put("aaaa\nbbbb");
    root_.Press(40 + 17, 60 + 25);  // row 1, nearer column 2
    EXPECT_TRUE(memo_.IsFocused());
    EXPECT_EQ(memo_.GetCaretPosition(), 7u);
}

TEST_F(MemoTest, AMemoLowerThanALineIgnoresPresses) {
    Put("abcdef", 200, 5);
    PutCaret(3);
    // The press is inside the memo, near column 0, so a caret that reacted would leave position 3.
    root_.Press(41, 61);
    EXPECT_EQ(memo_.GetCaretPosition(), 3u);
}

// Drawing at GUI scale (1.25, 0.75): screen rectangle (50, 45)-(300, 105), lines 15 high,
// text scale 0.625 by 0.375, four whole lines.
class MemoDrawTest : public MemoTest {
protected:
    void SetUp() override {
        MemoTest::SetUp();
        // Set before a test calls Put, so the memo is attached with this scale already in the
        // host.
        host_.sx = 1.25f;
        host_.sy = 0.75f;
    }
    std::vector<UiOp> Render(HRESULT* result) { return Draw(memo_, result); }
};

TEST_F(MemoDrawTest, VisibleLinesFromTheTopLineInWhiteAtTheMemosScale) {
    Put("a\nbb\nccc\ndddd\neeeee");  // six lines with the empty last one
    ASSERT_EQ(memo_.GetLineCount(), 6u);
    ASSERT_EQ(memo_.GetVisibleLineCount(), 4u);
    memo_.ScrollDown();
    HRESULT result = E_FAIL;
    const std::vector<UiOp> texts = OpsOf(Render(&result), UiOp::kText);
    EXPECT_EQ(result, S_OK);
    ASSERT_EQ(texts.size(), 4u);
    for (uint32_t row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(texts[row].glyphs, row + 2) << "lines 1 to 4";
        EXPECT_NEAR(texts[row].x, 50, kTol);
        EXPECT_NEAR(texts[row].y, 45 + 15.0f * row, kTol);
        EXPECT_EQ(texts[row].colour, kUiWhite);
        EXPECT_NEAR(texts[row].scaleX, 0.625f, kTol);
        EXPECT_NEAR(texts[row].scaleY, 0.375f, kTol);
        EXPECT_EQ(texts[row].texture, "FONT_MENU_TEXTURE");
    }
}

// The ops up to and including the last sprite or text.
std::vector<UiOp> UpToLastDraw(const std::vector<UiOp>& ops) {
    // Cuts off the state changes that follow the last draw, leaving what leads up to the drawn
    // pieces. Without a draw the end stays 0 and the result is empty.
    size_t end = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].kind == UiOp::kSprite || ops[i].kind == UiOp::kText) {
            end = i + 1;
        }
    }
    return std::vector<UiOp>(ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(end));
}

// Names, states and colours must match exactly, while coordinates may differ by rounding within
// kTol.
void ExpectSameOp(const UiOp& a, const UiOp& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.texture, b.texture);
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.colour, b.colour);
    for (const auto& [x, y] : {std::pair{a.x, b.x},
                               {a.y, b.y},
                               {a.w, b.w},
                               {a.h, b.h},
                               {a.u0, b.u0},
                               {a.v0, b.v0},
                               {a.u1, b.u1},
                               {a.v1, b.v1}}) {
        EXPECT_NEAR(x, y, kTol);
    }
}

TEST_F(MemoDrawTest, PanelAndFrameAreTheLevelListBoxesForTheSameRectangle) {
    Put("");  // no lines and no focus: the box alone
    HRESULT result = E_FAIL;
    const std::vector<UiOp> memo = UpToLastDraw(Render(&result));
    ASSERT_EQ(result, S_OK);
    // This list is not under the root, so it gets owner and scale by hand. Its layout rectangle
    // equals the one Put builds by default: 40 + 200 = 240 and 60 + 80 = 140.
    CListBoxLevelChoose list;
    list.SetLayoutRect(40, 60, 240, 140);
    list.SetOwner(&host_);
    list.SetScale(host_.sx, host_.sy);
    HRESULT listResult = E_FAIL;
    const std::vector<UiOp> box = UpToLastDraw(Draw(list, &listResult));
    ASSERT_EQ(listResult, S_OK);
    ASSERT_EQ(DrawsOf(memo).size(), 9u) << "the panel and eight frame pieces";
    ASSERT_EQ(memo.size(), box.size());
    for (size_t i = 0; i < memo.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameOp(memo[i], box[i]);
    }
    // Lines come after the box.
    Put("abc");
    const std::vector<UiOp> ops = Render(&result);
    const std::vector<UiOp> draws = DrawsOf(ops);
    ASSERT_EQ(draws.size(), 10u);
    EXPECT_EQ(draws.back().kind, UiOp::kText);
    root_.Root().DestroyChildren();
}

// The screen height is 10 * 0.75 = 7.5, less than a line of 15, so no whole line fits. The top
// line is drawn all the same, and "def" is not.
TEST_F(MemoDrawTest, AMemoLowerThanALineStillDrawsItsTopLine) {
    Put("abc\ndef", 200, 10);
    ASSERT_EQ(memo_.GetVisibleLineCount(), 0u);
    HRESULT result = E_FAIL;
    const std::vector<UiOp> texts = OpsOf(Render(&result), UiOp::kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].glyphs, 3u);
}

TEST_F(MemoDrawTest, CaretWhileFocusedOnTheBlinkPhaseAlsoReadOnly) {
    struct Case {
        const char* why;
        uint32_t editable;
        bool focused;
        double time;
        bool shown;
    };
    // The caret blinks with a period of half a second and shows in the first half of it: 10.2 is
    // 0.2 into a period, 7.49 is 0.49 into one.
    const Case cases[] = {
        {"focused, first quarter second", 1, true, 0.1, true},
        {"focused, read-only", 0, true, 10.2, true},
        {"focused, second quarter second", 1, true, 0.3, false},
        {"focused, late in the period", 0, true, 7.49, false},
        {"not focused", 1, false, 0.1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Put("aaaa\nbbbb\ncccc", 200, 80, c.editable);
        memo_.ScrollDown();
        PutCaret(12);  // line 2, column 2: row 1
        CMirnWnd::SetFocus(c.focused ? &memo_ : nullptr);
        host_.time = c.time;
        HRESULT result = E_FAIL;
        const std::vector<UiOp> ops = Render(&result);
        const std::vector<UiOp> sprites = OpsOf(ops, UiOp::kSprite);
        // The frame is white but textured, and the panel is untextured but not white, so a last
        // sprite that is both white and untextured is the caret.
        const bool caret =
            !sprites.empty() && sprites.back().colour == kUiWhite && sprites.back().texture.empty();
        EXPECT_EQ(caret, c.shown);
        // Leaves the case also when the check above has failed, because the last sprite would then
        // not be a caret to measure.
        if (!caret || !c.shown) {
            root_.Root().DestroyChildren();
            continue;
        }
        const UiOp& quad = sprites.back();
        EXPECT_NEAR(quad.x, 50 + memo_.GetCaretX(), kTol);
        EXPECT_NEAR(memo_.GetCaretX(), 2 * 8 * 1.25f, kTol);
        // The caret starts 2 below its row's top: 45 + 15 + 2 = 62.
        EXPECT_NEAR(quad.y, 45 + 1 * 15 + 2, kTol);
        EXPECT_NEAR(quad.w, 2 * 1.25f, kTol);
        EXPECT_NEAR(quad.h, 15, kTol);
        EXPECT_NEAR(quad.u1, 1, kTol);
        // Drawn without blending or texture.
        bool blending = true;
        for (const UiOp& op : ops) {
            if (op.kind == UiOp::kRenderState && op.state == D3DRS_ALPHABLENDENABLE) {
                blending = op.value != 0;
            }
        }
        EXPECT_FALSE(blending);
        root_.Root().DestroyChildren();
    }
}

TEST_F(MemoDrawTest, NoApplicationOrDeviceDrawsNothing) {
    Put("abc");
    HRESULT first = E_FAIL;
    Render(&first);
    ASSERT_EQ(first, S_OK);
    EXPECT_EQ(memo_.Render(nullptr), E_FAIL);
    // An owner that is not null but is not the game's host either; it must be refused just like
    // null.
    TestOwner plain;
    EXPECT_EQ(memo_.Render(&plain), E_FAIL);
    host_.device = nullptr;  // after a draw that filled the class cache
    // Starts as success, so E_FAIL must really come from this draw.
    HRESULT result = S_OK;
    EXPECT_TRUE(Render(&result).empty());
    EXPECT_EQ(result, E_FAIL);
}

TEST_F(MemoDrawTest, WithoutItsFontTheLinesAreLeftOut) {
    Put("abc");
    memo_.SetFont(nullptr);
    CMirnWnd::SetFocus(&memo_);
    HRESULT result = E_FAIL;
    const std::vector<UiOp> ops = Render(&result);
    // A missing font leaves the lines out but is no failure, unlike a missing device.
    EXPECT_EQ(result, S_OK);
    EXPECT_TRUE(OpsOf(ops, UiOp::kText).empty());
    EXPECT_FALSE(OpsOf(ops, UiOp::kSprite).empty()) << "the caret is still drawn";
}

}  // namespace
