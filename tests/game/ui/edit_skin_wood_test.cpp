/*
 * Drives four kinds of edit field with key, character and mouse messages and checks the text, the
 * focus, the notes that reach the parent and the drawn operations. The fixture puts one field
 * between two buttons under a parent that records notes, and swaps in a new field whenever a test
 * asks for another kind. A table replays key sequences against a starting text. The drawing tests
 * read the journal by index: background, text if there is one, three border pieces, then the caret
 * if it is shown.
 */
#include "game/ui/edit_skin_wood.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gui/mirn_button.h"
#include "platform/input/dik.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

using Notes = std::vector<std::pair<int32_t, int32_t>>;

constexpr int32_t kFieldId = 3;

enum class Kind { kSkinWood, kNumber, kString, kInputBox };

std::unique_ptr<CEditSkinWood> MakeField(Kind kind) {
    switch (kind) {
        case Kind::kSkinWood:
            return std::make_unique<CEditSkinWood>();
        case Kind::kNumber:
            return std::make_unique<CEditNumber>();
        case Kind::kString:
            return std::make_unique<CEditString>();
        case Kind::kInputBox:
            return std::make_unique<CEditInputBox>();
    }
    return nullptr;
}

// A key press and the character it types (UTF-8, as the input layer gets it; null for none).
struct Press {
    uint32_t key;
    const char* text;
};

// A field (id 3) at (50, 50, 250, 75) between two plain buttons.
class EditTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        parent_.SetLayoutRect(0, 0, 1024, 768);
        parent_.SetFlags(kGuiFixedOrder);
        before_.SetLayoutRect(50, 10, 100, 40);
        after_.SetLayoutRect(50, 100, 100, 130);
        for (CMirnWnd* button : {&before_, &after_}) {
            button->SetFlags(button->GetFlags() | kGuiVisible);
        }
        parent_.Show();
        root_.Attach(parent_, 1);
    }
    void TearDown() override {
        // The parent holds plain pointers to the fixture's members, so it lets go of them before
        // the base teardown and before their destructors run.
        parent_.DestroyChildren();
        UiKitTest::TearDown();
    }
    // Replaces the field by a new one of kind with text.
    CEditSkinWood& Make(Kind kind, const std::string& text) {
        // The old field leaves the parent before field_ is reassigned, which deletes it.
        // References returned by earlier calls are invalid from then on.
        parent_.DestroyChildren();
        field_ = MakeField(kind);
        field_->SetLayoutRect(50, 50, 250, 75);
        // SetText does not apply the length limit, which holds for typing, so a test can begin
        // with a text longer than the field would accept from the keyboard.
        field_->SetText(text.c_str());
        field_->SetOwner(&host_);
        field_->SetFlags(field_->GetFlags() | kGuiVisible);
        parent_.AddChild(&before_, 1);
        parent_.AddChild(field_.get(), kFieldId);
        parent_.AddChild(&after_, 2);
        root_.Rescale();
        return *field_;
    }
    UiNoteWnd parent_;
    CMirnButton before_;
    std::unique_ptr<CEditSkinWood> field_;
    CMirnButton after_;
};

enum class Focus { kField, kAfter };

struct KeyRow {
    const char* what;
    Kind kind;
    std::string before;
    std::vector<Press> keys;
    // Both texts are in the field's one-byte encoding, whereas a press carries UTF-8: C3 A9 goes
    // in and E9 is stored.
    std::string after;
    Notes notes;
    Focus focus;
    const char* target;  // the input box's target afterwards ("old" before); null: not set
};

// These lengths sit at the limits: 16 for the plain field, 32 for a string. They and the presses
// are defined ahead of the table because objects in one source file are initialised in order, and
// the table copies them.
const std::string k16(16, 'w');
const std::string k31(31, 's');
const std::string k32(32, 's');

const Press kOne{DIK_1, "1"}, kTwo{DIK_2, "2"}, kThree{DIK_3, "3"}, kFour{DIK_4, "4"},
    kFive{DIK_5, "5"}, kA{DIK_A, "a"}, kQ{DIK_Q, "Q"}, kX{DIK_X, "x"}, kMinus{DIK_MINUS, "-"},
    kPeriod{DIK_PERIOD, "."}, kUnderscore{DIK_MINUS, "_"}, kEAcute{DIK_2, "\xC3\xA9"},
    kSharpS{DIK_MINUS, "\xC3\x9F"}, kTab{DIK_TAB, "\t"}, kBack{DIK_BACK, "\b"},
    kEnter{DIK_RETURN, "\r"}, kShift{DIK_LSHIFT, nullptr};

// A character outside the allowed set is refused without a note, while a character key that meets
// a full field gives GN_TEXT_FULL. Tab counts as such a key, so with 16 characters it reports
// before moving on, and with two it just moves. The input box differs: it keeps the focus on Tab
// and writes its text to the target after a key down even if nothing changed.
const KeyRow kKeyRows[] = {
    {"a number takes four digits and reports the fifth",
     Kind::kNumber,
     "",
     {kOne, kTwo, kThree, kFour, kFive},
     "1234",
     {{kFieldId, GN_TEXT_FULL}},
     Focus::kField,
     nullptr},
    {"letters never enter a number", Kind::kNumber, "1", {kA, kQ}, "1", {}, Focus::kField, nullptr},
    {"a string takes accented letters",
     Kind::kString,
     "",
     {kEAcute, kSharpS},
     "\xE9\xDF",
     {},
     Focus::kField,
     nullptr},
    {"a string refuses punctuation",
     Kind::kString,
     "ab",
     {kMinus, kPeriod, kUnderscore},
     "ab",
     {},
     Focus::kField,
     nullptr},
    {"a string takes its 32nd character",
     Kind::kString,
     k31,
     {kX},
     k31 + "x",
     {},
     Focus::kField,
     nullptr},
    {"a string refuses its 33rd",
     Kind::kString,
     k32,
     {kX},
     k32,
     {{kFieldId, GN_TEXT_FULL}},
     Focus::kField,
     nullptr},
    {"Tab on a full field reports, then moves the focus",
     Kind::kSkinWood,
     k16,
     {kTab},
     k16,
     {{kFieldId, GN_TEXT_FULL}},
     Focus::kAfter,
     nullptr},
    {"Tab moves the focus on", Kind::kSkinWood, "ab", {kTab}, "ab", {}, Focus::kAfter, nullptr},
    {"Backspace on an empty field",
     Kind::kSkinWood,
     "",
     {kBack},
     "",
     {{kFieldId, GN_BACK_EMPTY}},
     Focus::kField,
     nullptr},
    {"Backspace removes the last character",
     Kind::kString,
     "ab",
     {kBack},
     "a",
     {},
     Focus::kField,
     nullptr},
    {"Enter reports",
     Kind::kNumber,
     "12",
     {kEnter},
     "12",
     {{kFieldId, GN_RETURN}},
     Focus::kField,
     nullptr},
    {"a key without a character",
     Kind::kSkinWood,
     "ab",
     {kShift},
     "ab",
     {},
     Focus::kField,
     nullptr},
    {"the input box copies a typed character",
     Kind::kInputBox,
     "",
     {kA},
     "a",
     {},
     Focus::kField,
     "a"},
    {"the input box copies after a key that changed nothing",
     Kind::kInputBox,
     "ab",
     {kMinus},
     "ab",
     {},
     Focus::kField,
     "ab"},
    {"the input box keeps the focus on Tab",
     Kind::kInputBox,
     "ab",
     {kTab},
     "ab",
     {},
     Focus::kField,
     "ab"},
    {"the input box reports a full text and copies",
     Kind::kInputBox,
     "12345678",
     {kX},
     "12345678",
     {{kFieldId, GN_TEXT_FULL}},
     Focus::kField,
     "12345678"},
    {"the input box copies after Backspace",
     Kind::kInputBox,
     "ab",
     {kBack},
     "a",
     {},
     Focus::kField,
     "a"},
    {"the input box reports Enter and copies",
     Kind::kInputBox,
     "ab",
     {kEnter},
     "ab",
     {{kFieldId, GN_RETURN}},
     Focus::kField,
     "ab"},
};

TEST_F(EditTest, KeyTable) {
    for (const KeyRow& row : kKeyRows) {
        SCOPED_TRACE(row.what);
        CEditSkinWood& field = Make(row.kind, row.before);
        // The box keeps the address, so the string has to outlive the keys sent to it. Starting
        // from "old" tells a copy apart from no write at all.
        CMirnString target("old");
        if (row.kind == Kind::kInputBox) {
            static_cast<CEditInputBox&>(field).SetTarget(&target);
        }
        CMirnWnd::SetFocus(&field);
        // Notes pile up across rows in the shared parent. The clear comes after the focus change
        // so that only the keys are counted.
        parent_.notes.clear();
        for (const Press& press : row.keys) {
            root_.Key(press.key, press.text);
        }
        EXPECT_EQ(std::string(field.GetText().GetText()), row.after);
        EXPECT_EQ(parent_.notes, row.notes);
        EXPECT_TRUE(row.focus == Focus::kField ? field.IsFocused() : after_.IsFocused());
        if (row.target != nullptr) {
            EXPECT_EQ(std::string(target.GetText()), row.target);
        }
    }
}

TEST_F(EditTest, TheKindsLimits) {
    EXPECT_EQ(CEditNumber().GetMaxLength(), 4);
    EXPECT_EQ(CEditNumber().GetAllowedChars(), "1234567890");
    CEditString text;
    EXPECT_EQ(text.GetMaxLength(), 32);
    const CMirnString& set = text.GetAllowedChars();
    // The set is 63 default characters and 70 accented ones: six umlauts at 63 to 68, then 0xC0 at
    // index 69, from where 64 consecutive codes would end with 0xFF at 132.
    ASSERT_EQ(set.GetLength(), 133u);
    EXPECT_EQ(std::string(set.GetText(), 63), CMirnEdit::kDefaultAllowedChars);
    EXPECT_EQ(std::string(set.GetText() + 63, 7), "\xE4\xF6\xFC\xC4\xD6\xDC\xC0");
    // The cast keeps 0xFF from comparing as -1 where char is signed.
    EXPECT_EQ(static_cast<uint8_t>(set.GetText()[132]), 0xFF);
    CEditInputBox box;
    EXPECT_EQ(box.GetMaxLength(), 8);
    EXPECT_EQ(box.GetAllowedChars(), CMirnEdit::kDefaultAllowedChars);
    EXPECT_EQ(box.GetTarget(), nullptr);
    EXPECT_TRUE(box.HasFlag(kGuiFocusable));
}

TEST_F(EditTest, TheInputBoxTargetIsWrittenOnKeyDownsOnly) {
    auto& box = static_cast<CEditInputBox&>(Make(Kind::kInputBox, "ab"));
    CMirnString target("old");
    box.SetTarget(&target);
    CMirnWnd::SetFocus(&box);
    root_.Send(kGuiKeyUp, DIK_A);
    // A character message by itself neither writes the target nor enters the field: the Shift key
    // down that follows still copies "ab", not "aba".
    root_.Send(kGuiChar, 'a');
    EXPECT_EQ(target, "old");
    root_.Send(kGuiKeyDown, DIK_LSHIFT);
    EXPECT_EQ(target, "ab");
    // Without a target a key changes only the field.
    box.SetTarget(nullptr);
    root_.Key(DIK_X, "x");
    EXPECT_EQ(box.GetText(), "abx");
}

TEST_F(EditTest, AMouseMoveOverTheInputBoxFocusesIt) {
    CEditSkinWood& box = Make(Kind::kInputBox, "");
    CMirnWnd::SetFocus(&before_);
    root_.MoveTo(60, 300);  // beside it: nothing
    EXPECT_TRUE(before_.IsFocused());
    // Movement along either axis is enough by itself. The focus goes back to before_ each time, so
    // the second message is not credited with the first one's effect.
    for (uint32_t type : {kGuiMouseMoveX, kGuiMouseMoveY}) {
        CMirnWnd::SetFocus(&before_);
        host_.mouseX = 150;
        host_.mouseY = 60;
        root_.Send(type, 1);
        EXPECT_TRUE(box.IsFocused()) << type;
    }
    // The other kinds wait for a click.
    CEditSkinWood& plain = Make(Kind::kString, "");
    CMirnWnd::SetFocus(&before_);
    root_.MoveTo(160, 62);
    EXPECT_TRUE(before_.IsFocused());
    root_.Click(160, 62);
    EXPECT_TRUE(plain.IsFocused());
}

constexpr float kTol = 1e-3f;

TEST_F(EditTest, FieldTextAndBorder) {
    for (const Kind kind : {Kind::kSkinWood, Kind::kNumber, Kind::kString, Kind::kInputBox}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Make(kind, "12");
        const std::vector<UiOp> ops = Draw();
        const std::vector<UiOp> draws = DrawsOf(ops);
        ASSERT_EQ(draws.size(), 5u);
        const UiOp& field = draws[0];
        // The background is inset by 3 at the left, top and right and by 2 at the bottom: 200 - 6
        // = 194 wide, 25 - 5 = 20 high.
        EXPECT_NEAR(field.x, 53, kTol);
        EXPECT_NEAR(field.y, 53, kTol);
        EXPECT_NEAR(field.w, 194, kTol);
        EXPECT_NEAR(field.h, 20, kTol);
        EXPECT_EQ(field.colour, 0x80000000u);
        const UiOp& text = draws[1];
        EXPECT_EQ(text.kind, UiOp::kText);
        EXPECT_EQ(text.glyphs, 2u);
        EXPECT_NEAR(text.x, 54, kTol);
        EXPECT_NEAR(text.y, 51, kTol);
        EXPECT_NEAR(text.scaleX, 0.5f, kTol);
        EXPECT_EQ(text.colour, kUiLabelColour);
        const UiOp& middle = draws[2];
        EXPECT_EQ(middle.texture, "TEXTURE_GUI_CONTROL_BORDER_MIDDLE_H");
        // Two ends of 16 leave 200 - 32 = 168 for the middle, which puts the right end at 250 - 16
        // = 234.
        EXPECT_NEAR(middle.x, 66, kTol);
        EXPECT_NEAR(middle.w, 168, kTol);
        EXPECT_NEAR(middle.h, 25, kTol);
        EXPECT_NEAR(middle.u1, 5.625f, kTol);
        EXPECT_NEAR(middle.v1, 0.796875f, kTol);
        EXPECT_NEAR(draws[3].x, 50, kTol);
        EXPECT_NEAR(draws[4].x, 234, kTol);
        EXPECT_TRUE(ops[ops.size() - 2].Is(UiOp::kRenderState, D3DRS_ALPHABLENDENABLE, 0));
        EXPECT_EQ(ops.back().kind, UiOp::kTexture);
        EXPECT_EQ(ops.back().texture, "");
    }
}

TEST_F(EditTest, TheCaretBlinksWhileFocused) {
    CEditSkinWood& field = Make(Kind::kString, "");
    // The times jump back and forth, so visibility must come from the clock reading alone. They
    // fit a half-second cycle: shown at 0 and 0.1, hidden at 0.25 and 0.3, shown again at 0.5.
    const struct {
        double time;
        bool focused;
        bool shown;
    } rows[] = {
        {0.0, true, true}, {0.5, true, true},   {0.25, true, false}, {0.3, true, false},
        {0.1, true, true}, {0.0, false, false}, {0.5, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.time << (row.focused ? " focused" : ""));
        host_.time = row.time;
        CMirnWnd::SetFocus(row.focused ? static_cast<CMirnWnd*>(&field) : &before_);
        const std::vector<UiOp> ops = Draw();
        const std::vector<UiOp> draws = DrawsOf(ops);
        ASSERT_EQ(draws.size(), row.shown ? 5u : 4u);  // no text: field, border, caret
        if (!row.shown) {
            continue;
        }
        const UiOp& caret = draws.back();
        EXPECT_NEAR(caret.x, 54, kTol);
        EXPECT_NEAR(caret.y, 55, kTol);
        EXPECT_NEAR(caret.w, 2, kTol);
        EXPECT_NEAR(caret.h, 15, kTol);
        EXPECT_EQ(caret.colour, kUiLabelColour);
        EXPECT_EQ(caret.texture, "");
        // Turning blending off is followed by two more operations, the unbind and the caret, so
        // the caret is a solid bar without texture.
        EXPECT_TRUE(ops[ops.size() - 3].Is(UiOp::kRenderState, D3DRS_ALPHABLENDENABLE, 0));
    }
    // After text the caret stands behind it: 3 glyphs of 8 units.
    field.SetText("abc");
    host_.time = 0;
    CMirnWnd::SetFocus(&field);
    EXPECT_NEAR(DrawsOf(Draw()).back().x, 78, kTol);
}

TEST_F(EditTest, ALongTextIsDrawnWholeAndRefusesTyping) {
    // At 8 units a glyph the text is 1600 wide in a field of 200, and still no glyph is cut.
    const std::string text(200, 'z');
    CEditSkinWood& field = Make(Kind::kString, text);
    CMirnWnd::SetFocus(&field);
    const std::vector<UiOp> texts = OpsOf(Draw(), UiOp::kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].glyphs, 200u);
    root_.Key(DIK_A, "a");
    EXPECT_EQ(field.GetText().GetLength(), 200u);
    EXPECT_EQ(parent_.notes, (Notes{{kFieldId, GN_TEXT_FULL}}));
}

TEST_F(EditTest, TheScaleAppliesAndTheHeightIsAlways25) {
    // The scale is set before Make, whose Rescale applies it.
    host_.sx = 1.25f;
    host_.sy = 0.75f;
    CEditSkinWood& field = Make(Kind::kNumber, "");
    field.SetLayoutRect(50, 50, 250, 150);  // 100 high: drawn 25 high all the same
    const std::vector<UiOp> draws = DrawsOf(Draw());
    // Empty and unfocused, the field draws neither text nor caret, so the border begins at index
    // 1.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_NEAR(draws[0].x, 53 * 1.25f, kTol);
    EXPECT_NEAR(draws[0].h, 20 * 0.75f, kTol);
    EXPECT_NEAR(draws[1].h, 25 * 0.75f, kTol);
    EXPECT_NEAR(draws[2].h, 25 * 0.75f, kTol);
}

}  // namespace
