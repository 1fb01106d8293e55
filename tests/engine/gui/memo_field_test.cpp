/*
 * Checks how a memo field breaks its text into lines, places the caret, scrolls and answers mouse
 * presses. Setting the text lays it out into a list of lines, each with the index of its first
 * character; caret, top line and mouse hits are all worked out against that list. A change of
 * font, scale or raw text leaves the list as it was until LayoutLines runs. The fixture's font
 * makes each printable character 8 pixels wide and each row 20 high, so the expected numbers
 * follow by simple multiplication.
 */
#include "engine/gui/mirn_memo_field.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/mirn_object.h"
#include "engine/gui/gui_classes.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/gui/gui_test_support.h"
#include "tests/engine/gui/test_font_file.h"

namespace {

using Lines = std::vector<std::pair<std::string, uint32_t>>;

// The field as the game sets it up: line height 20 and text scale 0.5 by 0.5 at GUI scale 1,
// so that the test font's 16-texel glyphs are 8 pixels wide (codes below 32 have width 0).
class MemoFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGuiState();
        ASSERT_TRUE(dir_.Ok());
        // The kit's synthetic font: printable glyphs 16 texels wide, codes below 32 of width 0.
        ASSERT_TRUE(WriteTestFontMetrics(dir_.Path("memo.fnt"),
                                         [](uint32_t code) { return code < 32 ? 0u : 16u; }));
        ASSERT_EQ(font_.Load(dir_.Path("memo.fnt").c_str(), kGfxFont, &device_), S_OK);
    }
    void TearDown() override { ResetGuiState(); }

    // A field at (10, 20) of w x h pixels holding text.
    CMirnMemoField& Field(int32_t w, int32_t h, const std::string& text) {
        // The new field replaces the one from the previous call, so a reference returned earlier
        // is dead after this.
        field_ = std::make_unique<Exposed>();
        field_->SetOwner(&owner_);
        field_->SetFont(&font_);
        field_->SetDevice(&device_);
        field_->SetLineHeight(20);
        field_->SetTextScale(0.5f, 0.5f, 0.0f);
        Place(*field_, 10, 20, 10 + w, 20 + h);
        // OnScale derives the current line height and text scale from the base values set above.
        // It does not lay out the text, so it has to come before SetText, as do the font and the
        // rectangle.
        field_->OnScale(1.0f, 1.0f);
        field_->SetText(text.c_str());
        return *field_;
    }

    static Lines LinesOf(const CMirnMemoField& field) {
        Lines out;
        for (PtrListPos pos = field.GetLines().GetHeadPosition(); pos != nullptr;) {
            const CMirnMemoLine* line = field.GetLines().GetNextAs<CMirnMemoLine>(pos);
            // The second value is the index in the whole text, which shows the characters that
            // belong to no line: a gap between one line's end and the next line's start is a line
            // feed or a dropped blank.
            out.emplace_back(line->text.GetText(), line->first);
        }
        return out;
    }

    static std::string TopText(const CMirnMemoField& field) {
        const CMirnMemoLine* top = CMirnMemoField::GetLine(field.GetTopLine());
        return top != nullptr ? top->text.GetText() : "<none>";
    }

    // Caret at position, located and updated.
    static void PutCaret(CMirnMemoField& field, uint32_t position) {
        field.SetCaretPosition(position);
        field.LocateCaret();
        field.UpdateCaret();
    }

    void Press(int32_t x, int32_t y, int32_t button = 0) {
        // OnMouse is called directly, without a hit test by a parent, so a press outside the
        // field's rectangle reaches it as well. The event holds only the button; the field reads
        // the position from the owner.
        owner_.MoveMouse(x, y);
        field_->OnMouse(Ev(kGuiButtonDown, button));
    }

    // Lets a test change the text as an owner that edits it does.
    class Exposed : public CMirnMemoField {
    public:
        // Writes the text without a layout, so the old lines stay until the test calls
        // LayoutLines.
        void Replace(const char* text) { m_strText = text; }
    };

    TempFolder dir_;
    Mirn3D device_;
    GfxEntry font_;
    TestOwner owner_;
    // Declared last and so destroyed first, before the font, device and owner it was given.
    std::unique_ptr<Exposed> field_;
};

TEST_F(MemoFieldTest, StartsUnflaggedForDraggingFocusableAndWithItsDefaults) {
    // FindClass can only find the record once the toolkit classes are registered.
    RegisterEngineGuiClasses();
    const CMirnClass* record = CMirnClass::FindClass("CMirnMemoField");
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->GetBase(), nullptr);
    EXPECT_STREQ(record->GetBase()->GetName(), "CMirnWnd");
    // The object created from the record belongs to the caller, so it is held by a smart pointer
    // from the start.
    std::unique_ptr<CMirnObject> object(record->CreateObject());
    auto* field = dynamic_cast<CMirnMemoField*>(object.get());
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->HasFlag(kGuiDraggable));
    EXPECT_TRUE(field->HasFlag(kGuiFocusable));
    // A field made from its class record has these values until it is set up; the fixture's Field
    // replaces them with 20 and 0.5.
    EXPECT_EQ(field->GetLineHeight(), 10);
    EXPECT_EQ(field->GetBaseLineHeight(), 10);
    EXPECT_FLOAT_EQ(field->GetTextScaleX(), 0.3f);
    EXPECT_FLOAT_EQ(field->GetBaseTextScaleY(), 0.3f);
    EXPECT_EQ(field->GetLineCount(), 0u);
    EXPECT_EQ(field->GetTopLine(), nullptr);
    EXPECT_EQ(field->IsEditable(), 0u);
}

TEST_F(MemoFieldTest, LayoutTable) {
    struct Case {
        const char* why;
        int32_t width;
        const char* text;
        Lines lines;
    };
    // A line must stay below the width, not just reach it. At width 100 a long word is cut after
    // 12 characters (96 pixels, 13 would be 104); at width 96 only 11 fit, since 12 * 8 is 96
    // itself. In "aaaaa bbbbbb cc" the two words take 96 pixels but 104 with the blank after them,
    // so the line breaks at index 5 and the next starts at 6. A final blank is doubled, so "ab "
    // of length 3 gives a line of 4 characters. At width 0 each line still takes one character, or
    // the layout would never end.
    const Case cases[] = {
        {"a narrow paragraph is one line, then the empty last line at the length",
         1000,
         "ab",
         {{"ab", 0}, {"", 2}}},
        {"a final line feed starts no paragraph", 1000, "ab\n", {{"ab", 0}, {"", 3}}},
        {"two words reach the width: the first alone, the blank in no line",
         100,
         "aaaaa bbbbbb cc",
         {{"aaaaa", 0}, {"bbbbbb cc", 6}, {"", 15}}},
        {"an over-wide word is cut to its longest beginning below the width",
         100,
         "abcdefghijklmnop",
         {{"abcdefghijkl", 0}, {"mnop", 12}, {"", 16}}},
        {"a paragraph exactly as wide as the field wraps",
         96,
         "abcdefghijkl",
         {{"abcdefghijk", 0}, {"l", 11}, {"", 12}}},
        {"a final blank gets one more instead of the empty line", 1000, "ab ", {{"ab  ", 0}}},
        {"a final blank after a wrap", 100, "aaaaa bbbbbb ", {{"aaaaa", 0}, {"bbbbbb  ", 6}}},
        {"an empty paragraph is one empty line",
         1000,
         "a\n\nb",
         {{"a", 0}, {"", 2}, {"b", 3}, {"", 4}}},
        {"a field of width 0 takes one character a line",
         0,
         "ab\n\ncd",
         {{"a", 0}, {"b", 1}, {"", 3}, {"c", 4}, {"d", 5}, {"", 6}}},
        {"an empty text has no lines", 1000, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const CMirnMemoField& field = Field(c.width, 80, c.text);
        EXPECT_EQ(LinesOf(field), c.lines);
        EXPECT_EQ(field.GetTopLine(), field.GetLines().GetHeadPosition());
        // Counts the rows that fit, 80 / 20 = 4, even when there are fewer lines, as for "ab" with
        // two. Only a field without any lines reports 0.
        EXPECT_EQ(field.GetVisibleLineCount(), c.lines.empty() ? 0u : 4u);
    }
}

TEST_F(MemoFieldTest, CaretTable) {
    struct Case {
        const char* why;
        int32_t width;
        const char* text;
        uint32_t position;
        uint32_t line, column;
        float x;
    };
    const Case cases[] = {
        {"the end of the text stays on its line before the empty one", 1000, "ab", 2, 0, 2, 16},
        {"after a final line feed: the empty line", 1000, "ab\n", 3, 1, 0, 0},
        {"the blank in no line ends the first line", 100, "aaaaa bbbbbb cc", 5, 0, 5, 40},
        {"the word after it starts the second", 100, "aaaaa bbbbbb cc", 6, 1, 0, 0},
        {"the end before the empty last line", 100, "aaaaa bbbbbb cc", 15, 1, 9, 72},
        {"a shared position goes to the later line", 100, "abcdefghijklmnop", 12, 1, 0, 0},
        {"the empty paragraph's line", 1000, "a\n\nb", 2, 1, 0, 0},
        {"the end of a line before an empty one", 1000, "a\n\nb", 1, 0, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CMirnMemoField& field = Field(c.width, 80, c.text);
        PutCaret(field, c.position);
        EXPECT_EQ(field.GetCaretLine(), c.line);
        EXPECT_EQ(field.GetCaretColumn(), c.column);
        EXPECT_FLOAT_EQ(field.GetCaretX(), c.x);
        // The row counts from the top line; nothing is scrolled here, so it equals the line index.
        EXPECT_EQ(field.GetCaretRow(), static_cast<int32_t>(c.line));
    }
}

TEST_F(MemoFieldTest, ScrollingKeepsTheLastPageFullAndSurvivesALayoutByIndex) {
    // Nine short paragraphs and the empty last line: ten lines, four visible.
    CMirnMemoField& field = Field(200, 80, "0\n1\n2\n3\n4\n5\n6\n7\n8");
    ASSERT_EQ(field.GetLineCount(), 10u);
    ASSERT_EQ(field.GetVisibleLineCount(), 4u);
    field.ScrollUp();
    EXPECT_EQ(field.IndexOfLine(field.GetTopLine()), 0) << "up at the first line stays";
    for (int i = 0; i < 6; ++i) {
        field.ScrollDown();
    }
    ASSERT_EQ(field.IndexOfLine(field.GetTopLine()), 6);
    // A step down is taken while at least as many lines remain from the top line as are visible.
    // From index 6 there are 10 - 6 = 4, so it moves to 7; from 7 there are 3, so it stays.
    field.ScrollDown();
    EXPECT_EQ(field.IndexOfLine(field.GetTopLine()), 7) << "four lines remained from 6";
    field.ScrollDown();
    EXPECT_EQ(field.IndexOfLine(field.GetTopLine()), 7) << "three remain from 7";
    field.ScrollUp();
    EXPECT_EQ(field.IndexOfLine(field.GetTopLine()), 6);

    // Ten paragraphs and the empty last line make eleven lines, so index 6 still exists and now
    // holds "g".
    field_->Replace("a\nb\nc\nd\ne\nf\ng\nh\ni\nj");
    field.LayoutLines();
    EXPECT_EQ(TopText(field), "g") << "the top line is kept by its index";
    // Only four lines come out of this text, so index 6 is gone. The top line becomes null instead
    // of moving to the nearest line.
    field_->Replace("a\nb\nc");
    field.LayoutLines();
    EXPECT_EQ(field.GetTopLine(), nullptr) << "fewer lines remain";
    EXPECT_EQ(field.IndexOfLine(nullptr), -1);
    // With four lines the valid indexes are 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(field.LineAt(4), nullptr);
    EXPECT_EQ(field.LineAt(-1), nullptr);
    field.ScrollDown();
    field.ScrollUp();
    EXPECT_EQ(field.GetTopLine(), nullptr) << "no top line: scrolling finds nothing to move";
}

TEST_F(MemoFieldTest, ALayoutAfterAnEmptyTextShowsTheFirstLine) {
    // An owner that types into an empty field lays the new text out: it is shown from its
    // first line, not hidden for want of a top line.
    CMirnMemoField& field = Field(200, 80, "");
    ASSERT_EQ(field.GetTopLine(), nullptr);
    // The top line is null here too, as after the shortened text above, but this time there were
    // no lines before. That is what makes the layout start at the first line.
    field_->Replace("x");
    field.LayoutLines();
    EXPECT_EQ(TopText(field), "x");
}

TEST_F(MemoFieldTest, ScaleSetsLineHeightAndTextScaleWithoutANewLayout) {
    CMirnMemoField& field = Field(100, 80, "aaaaa bbbbbb cc");
    field.OnScale(2.0f, 0.75f);
    EXPECT_EQ(field.GetLineHeight(), 15);
    EXPECT_FLOAT_EQ(field.GetTextScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(field.GetTextScaleY(), 0.375f);
    EXPECT_EQ(field.GetLineCount(), 3u) << "the lines wait for the next layout";
    // The scale applies to the base height and not to the current one: 20 * 1.2 = 24, where 15 *
    // 1.2 would give 18.
    field.OnScale(1.0f, 1.2f);
    EXPECT_EQ(field.GetLineHeight(), 24);
}

TEST_F(MemoFieldTest, MouseTable) {
    // The field at (10, 20), 200 wide; rows of 20 pixels. Caret before each press: 1.
    struct Case {
        const char* why;
        const char* text;
        int32_t height;
        int32_t x, y;
        int32_t button;
        uint32_t position;
    };
    // Offsets count from the field's corner. At y 40 the offset is 20, which still belongs to row
    // 0; at 41 it is row 1, whose line starts at 5, so column 2 gives 7. The x offsets 11, 12 and
    // 13 lie between columns at 8 and 16: 11 is nearer to 8, 13 to 16, and the tie at 12 goes to
    // the earlier. An ignored press leaves the caret at 1.
    const Case cases[] = {
        {"on the boundary between rows: the upper row", "aaaa\nbbbb\ncccc", 80, 26, 40, 0, 2},
        {"just below it: the lower row", "aaaa\nbbbb\ncccc", 80, 26, 41, 0, 7},
        {"between two characters: the nearer column", "aaaa", 80, 10 + 8 + 3, 30, 0, 1},
        {"nearer to the next one", "aaaa", 80, 10 + 8 + 5, 30, 0, 2},
        {"equal distances: the earlier column", "aaaa", 80, 10 + 8 + 4, 30, 0, 1},
        {"left of the field: column 0", "aaaa", 80, 0, 30, 0, 0},
        {"right of the line: after its last character", "aaaa", 80, 190, 30, 0, 4},
        {"column 0 of a last line with the added blank: its first character", "ab ", 80, 10, 30, 0,
         0},
        {"right of that line: the text's end, not past it", "ab ", 80, 190, 30, 0, 3},
        {"the strip below the last whole row", "a\nb\nc\nd\ne", 90, 12, 20 + 85, 0, 1},
        {"a row below the last line", "ab", 80, 12, 20 + 70, 0, 1},
        {"the right button", "aaaa", 80, 26, 30, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CMirnMemoField& field = Field(200, c.height, c.text);
        PutCaret(field, 1);
        Press(c.x, c.y, c.button);
        EXPECT_EQ(field.GetCaretPosition(), c.position);
        // Matters for "ab ", whose line has four characters for a text of three: column 4 must not
        // become position 4.
        EXPECT_LE(field.GetCaretPosition(), field.GetText().GetLength());
    }
}

TEST_F(MemoFieldTest, PressOnAScrolledFieldPlacesCaretLineColumnXAndRow) {
    CMirnMemoField& field = Field(200, 40, "aaaa\nbbbb\ncccc");
    field.ScrollDown();
    Press(10 + 24, 20 + 30);  // row 1 of the view: line 2
    EXPECT_EQ(field.GetCaretLine(), 2u);
    EXPECT_EQ(field.GetCaretColumn(), 3u);
    EXPECT_EQ(field.GetCaretPosition(), 13u);
    EXPECT_FLOAT_EQ(field.GetCaretX(), 24.0f);
    EXPECT_EQ(field.GetCaretRow(), 1);
}

TEST_F(MemoFieldTest, BadInputLaysOutAndKeepsTheCaretInTheText) {
    struct Case {
        const char* why;
        int32_t width;
        int32_t height;
        std::string text;
        bool font;
        uint32_t lines;
    };
    // The counts include the empty last line. 50 000 characters at 12 a line need 4167 lines, so
    // 4168; 1 000 line feeds are as many empty paragraphs, so 1001. Without a font 300 characters
    // measure 0 and stay on one line. The height has no influence on the number of lines.
    const Case cases[] = {
        {"a field of width 0", 0, 80, "abc def", true, 8},
        {"a field of negative width", -50, 80, "abc", true, 4},
        {"no font: every width is 0", 100, 80, std::string(300, 'a'), false, 2},
        {"no font and no width", 0, 80, "ab cd", false, 6},
        {"1 000 line feeds", 100, 80, std::string(1000, '\n'), true, 1001},
        {"50 000 characters without blanks", 100, 80, std::string(50000, 'x'), true, 4168},
        {"a field lower than a line", 100, 5, "abc", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CMirnMemoField& field = Field(c.width, c.height, c.text);
        if (!c.font) {
            field.SetFont(nullptr);
            // Field already laid the text out with the font, so the lines have to be made again
            // without it.
            field.LayoutLines();
        }
        EXPECT_EQ(field.GetLineCount(), c.lines);
        // Far beyond the longest text, so the position has to be brought back to the text's
        // length.
        PutCaret(field, 100000);
        EXPECT_EQ(field.GetCaretPosition(), c.text.size());
        EXPECT_LT(field.GetCaretLine(), field.GetLineCount());
        Press(12, 22);
        // Only a bound is checked, since a field with no visible row ignores the press and keeps
        // the caret at the end.
        EXPECT_LE(field.GetCaretPosition(), c.text.size());
    }
}

TEST_F(MemoFieldTest, AFieldLowerThanALineIgnoresPresses) {
    CMirnMemoField& field = Field(200, 5, "abcdef");
    EXPECT_EQ(field.GetVisibleLineCount(), 0u);
    PutCaret(field, 3);
    // The point is inside the field, but 5 / 20 leaves no whole row to hit, so the caret stays at
    // 3.
    Press(10, 21);
    EXPECT_EQ(field.GetCaretPosition(), 3u);
}

TEST_F(MemoFieldTest, ALineHeightOfZeroShowsNoLines) {
    CMirnMemoField& field = Field(200, 80, "abc");
    // The line height becomes 20 * 0 = 0, by which the field's height cannot be divided; the count
    // of visible lines has to come out as 0.
    field.OnScale(1.0f, 0.0f);
    field.LayoutLines();
    EXPECT_EQ(field.GetVisibleLineCount(), 0u);
}

}  // namespace
