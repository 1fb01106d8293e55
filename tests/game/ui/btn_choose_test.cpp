/*
 * Exercises a choice button: a bar with an arrow at either end that steps through a list of
 * entries. Input goes in through root_, to which parent_ is attached, and the outcome is read from
 * the current entry, the notes parent_ collected and the drawing calls the host recorded. The
 * focus is global state of CMirnWnd, so tests that depend on it set it themselves. Entries and
 * selection last from one table row to the next, so each row first restores its own start.
 */
#include "game/ui/btn_choose.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gui/mirn_button.h"
#include "platform/input/dik.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

using Notes = std::vector<std::pair<int32_t, int32_t>>;

constexpr int32_t kChoiceId = 5;

// A choice (id 5) at (100, 100, 300, 125) with the entries "Low", "Mid" and "High", between two
// plain buttons, in a parent that keeps its child order.
class ChoiceTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        parent_.SetLayoutRect(0, 0, 1024, 768);
        parent_.SetFlags(kGuiFixedOrder);
        before_.SetLayoutRect(100, 40, 164, 72);
        // The rectangle is set before OnCreate, which puts the two arrows at its ends: x 100 to
        // 125 and 275 to 300.
        choice_.SetLayoutRect(100, 100, 300, 125);
        choice_.OnCreate();
        after_.SetLayoutRect(100, 160, 164, 192);
        parent_.AddChild(&before_, 1);
        parent_.AddChild(&choice_, kChoiceId);
        parent_.AddChild(&after_, 2);
        parent_.Show();
        root_.Attach(parent_, 1);
        for (const char* text : {"Low", "Mid", "High"}) {
            ASSERT_NE(choice_.AddItem(text, 0, 0), nullptr);
        }
    }
    // The index of the current entry, -1 for none.
    int Current() const {
        const ChoiceItem* item = choice_.GetCurItem();
        if (item == nullptr) {
            return -1;
        }
        // 9 is an index no row expects, so an unknown text fails the comparison and is not taken
        // for a missing entry.
        return item->text == "Low" ? 0 : item->text == "Mid" ? 1 : item->text == "High" ? 2 : 9;
    }
    // Leaves the selection alone for -1, as there is no text to look for; to start without an
    // entry the caller has to empty the list first.
    void SelectIndex(int index) {
        const char* texts[] = {"Low", "Mid", "High"};
        if (index >= 0) {
            choice_.SelectByText(texts[index]);
        }
    }
    UiNoteWnd parent_;
    CMirnButton before_;
    CBtnChoose choice_;
    CMirnButton after_;
};

enum class Act { kLeftKey, kRightKey, kLeftArrow, kRightArrow, kEnter, kLeftKeyUp, kBarClick };

struct StepRow {
    const char* what;
    int start;  // -1: no current entry
    Act act;
    int after;
    Notes notes;
};

// GN_CHOICE tells of a step that was asked for, not of a change: Right at entry 2 stays at 2 and
// still sends {5, GN_CHOICE}. A receiver has to read the current entry to learn whether it moved.
const StepRow kStepRows[] = {
    {"Right on the last entry keeps it", 2, Act::kRightKey, 2, {{kChoiceId, GN_CHOICE}}},
    {"the right arrow on the last entry", 2, Act::kRightArrow, 2, {{kChoiceId, GN_CHOICE}}},
    {"Left on the first entry keeps it", 0, Act::kLeftKey, 0, {{kChoiceId, GN_CHOICE}}},
    {"the left arrow on the first entry", 0, Act::kLeftArrow, 0, {{kChoiceId, GN_CHOICE}}},
    {"Right steps on", 1, Act::kRightKey, 2, {{kChoiceId, GN_CHOICE}}},
    {"Left steps back", 1, Act::kLeftKey, 0, {{kChoiceId, GN_CHOICE}}},
    {"the right arrow steps on", 1, Act::kRightArrow, 2, {{kChoiceId, GN_CHOICE}}},
    {"the left arrow steps back", 1, Act::kLeftArrow, 0, {{kChoiceId, GN_CHOICE}}},
    {"no entry: Right changes nothing and still reports",
     -1,
     Act::kRightKey,
     -1,
     {{kChoiceId, GN_CHOICE}}},
    {"no entry: the left arrow likewise", -1, Act::kLeftArrow, -1, {{kChoiceId, GN_CHOICE}}},
    {"Enter does nothing", 1, Act::kEnter, 1, {}},
    {"a key-up does nothing", 1, Act::kLeftKeyUp, 1, {}},
    {"a release on the bar is a click and keeps the entry",
     1,
     Act::kBarClick,
     1,
     {{kChoiceId, GN_CLICK}}},
};

TEST_F(ChoiceTest, StepsStopAtTheEndsAndAlwaysReport) {
    for (const StepRow& row : kStepRows) {
        SCOPED_TRACE(row.what);
        // Drops the current entry of the previous row too. Without this a row that starts at -1
        // would inherit that entry, because SelectIndex(-1) selects nothing.
        choice_.RemoveAllItems();
        for (const char* text : {"Low", "Mid", "High"}) {
            choice_.AddItem(text, 0, 0);
        }
        SelectIndex(row.start);
        ASSERT_EQ(Current(), row.start);
        CMirnWnd::SetFocus(&choice_);
        // Cleared after the set-up, so row.notes covers the one input below and nothing from
        // filling, selecting or focusing.
        parent_.notes.clear();
        switch (row.act) {
            case Act::kLeftKey:
                root_.Key(DIK_LEFT);
                break;
            case Act::kRightKey:
                root_.Key(DIK_RIGHT);
                break;
            case Act::kLeftArrow:
                root_.Click(112, 112);
                break;
            case Act::kRightArrow:
                root_.Click(288, 112);
                break;
            case Act::kEnter:
                root_.Key(DIK_RETURN, "\r");
                break;
            case Act::kLeftKeyUp:
                root_.KeyUp(DIK_LEFT);
                break;
            case Act::kBarClick:
                root_.Click(200, 112);
                break;
        }
        EXPECT_EQ(Current(), row.after);
        EXPECT_EQ(parent_.notes, row.notes);
    }
}

// Entries 1 and 2 have the same text and data1, and entries 0 and 1 the same data2, so each kind
// of search meets a duplicate and has to stop at the first. The rows run on one list and reset
// only the selection.
TEST_F(ChoiceTest, SelectsPickTheFirstMatchAndKeepTheEntryWithoutOne) {
    // Pointer-sized data words: one differs from another only above bit 31.
    const uintptr_t wide = (sizeof(uintptr_t) > 4 ? (uintptr_t{1} << 40) : 0) + 16;
    choice_.RemoveAllItems();
    choice_.AddItem("640 x 480", 0, 16);
    choice_.AddItem("800 x 600", 1, 16);
    choice_.AddItem("800 x 600", 1, 32);
    choice_.AddItem(CMirnString(), 3, wide);  // an entry without text
    struct Row {
        const char* what;
        int start;
        void (*select)(CBtnChoose&);
        int after;
    };
    const Row rows[] = {
        {"text: the first equal one", 0, [](CBtnChoose& c) { c.SelectByText("800 x 600"); }, 1},
        {"data1: the first equal one", 0, [](CBtnChoose& c) { c.SelectByData1(1); }, 1},
        {"data2: the first equal one", 2, [](CBtnChoose& c) { c.SelectByData2(16); }, 0},
        {"text is case-sensitive", 2, [](CBtnChoose& c) { c.SelectByText("800 X 600"); }, 2},
        {"text is the whole text", 2, [](CBtnChoose& c) { c.SelectByText("800"); }, 2},
        {"a missing text equals the empty one", 0,
         [](CBtnChoose& c) { c.SelectByText(CMirnString()); }, 3},
        {"the empty text finds the entry without text", 0,
         [](CBtnChoose& c) { c.SelectByText(""); }, 3},
        {"no data1 match keeps the entry", 2, [](CBtnChoose& c) { c.SelectByData1(7); }, 2},
        {"no data2 match keeps the entry", 3, [](CBtnChoose& c) { c.SelectByData2(99); }, 3},
    };
    // Works from the data words because the text cannot tell entries 1 and 2 apart: data2 is 32
    // for entry 2 alone, and entries 0 and 1 carry their index in data1. The cast keeps the
    // deduced return type an int throughout.
    auto index = [&] {
        const ChoiceItem* item = choice_.GetCurItem();
        if (item == nullptr) {
            return -1;
        }
        if (item->data2 == wide) {
            return 3;
        }
        return item->data2 == 32 ? 2 : static_cast<int>(item->data1);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        choice_.SelectByData2(row.start == 0 ? 16 : row.start == 2 ? 32 : wide);
        ASSERT_EQ(index(), row.start);
        row.select(choice_);
        EXPECT_EQ(index(), row.after);
    }
    EXPECT_EQ(choice_.GetCurItem()->data2, wide);
    choice_.AddItem("more", 4, 0);  // adding keeps the current entry
    EXPECT_EQ(index(), 3);
    choice_.RemoveAllItems();
    EXPECT_EQ(choice_.GetCurItem(), nullptr);
    EXPECT_EQ(choice_.GetItemCount(), 0u);
}

TEST_F(ChoiceTest, ArrowsAreAppendedWithTheirIdsNamesAndRectangles) {
    CBtnChoose made;
    made.SetLayoutRect(100, 100, 300, 125);
    // A value unlike the arrows' ids: they are added as 1 and 2 whatever the counter holds, and
    // the counter stays at 7.
    made.SetLastChildId(7);
    made.OnCreate();
    EXPECT_EQ(made.GetLastChildId(), 7);
    ASSERT_EQ(made.GetChildCount(), 2u);
    PtrListPos pos = made.GetChildren()->GetHeadPosition();
    CMirnWnd* left = made.GetChildren()->GetNextAs<CMirnWnd>(pos);
    CMirnWnd* right = made.GetChildren()->GetNextAs<CMirnWnd>(pos);
    EXPECT_EQ(left, made.GetArrow(0));
    EXPECT_EQ(right, made.GetArrow(1));
    EXPECT_EQ(left->GetClass(), CBtnChooseScroll::GetThisClass());
    EXPECT_EQ(left->GetId(), 1);
    EXPECT_EQ(left->GetName(), "\x96");
    // The arrows are squares with the bar's height of 25 as their side: the left one ends at 100 +
    // 25, the right one starts at 300 - 25.
    EXPECT_EQ(left->GetLayoutRect(), (GuiRect{100, 100, 125, 125}));
    EXPECT_EQ(right->GetId(), 2);
    EXPECT_EQ(right->GetName(), "+");
    EXPECT_EQ(right->GetLayoutRect(), (GuiRect{275, 100, 300, 125}));
    EXPECT_EQ(right->GetParent(), &made);
}

TEST_F(ChoiceTest, AChoiceFreesItsArrowsAndTheyLeaveItsList) {
    // The sanitizer build reports arrows that outlive their choice.
    auto made = std::make_unique<CBtnChoose>();
    made->SetLayoutRect(0, 0, 100, 25);
    made->OnCreate();
    made->OnCreate();  // a second call replaces the first arrows
    EXPECT_EQ(made->GetChildCount(), 2u);
    // The focus is kept outside the choice, so it has to be cleared when the focused arrow goes
    // away; otherwise GetFocus would return a freed window.
    CMirnWnd::SetFocus(made->GetArrow(1));
    made.reset();
    EXPECT_EQ(CMirnWnd::GetFocus(), nullptr);
}

TEST_F(ChoiceTest, TabMovesTheFocusOnAndMovesOverTheChoiceTakeIt) {
    CMirnWnd::SetFocus(&choice_);
    root_.Key(DIK_TAB, "\t");
    EXPECT_TRUE(after_.IsFocused());

    // Each type is sent alone, with the focus put back on before_, so either has to move the focus
    // without help from the other.
    for (uint32_t type : {kGuiMouseMoveX, kGuiMouseMoveY}) {
        SCOPED_TRACE(type);
        CMirnWnd::SetFocus(&before_);
        host_.mouseX = 200;
        host_.mouseY = 112;
        root_.Send(type, 1);
        EXPECT_TRUE(choice_.IsFocused());
    }
}

// The focus must end on the choice and not on the arrow under the mouse, since Left and Right step
// the entry while the choice has the focus.
TEST_F(ChoiceTest, EveryEventOverAnArrowGivesTheFocusToTheChoice) {
    const uint32_t types[] = {kGuiMouseMoveX, kGuiMouseMoveY,  kGuiButtonDown,
                              kGuiButtonUp,   kGuiDoubleClick, kGuiWheel};
    for (const int x : {112, 288}) {
        for (uint32_t type : types) {
            SCOPED_TRACE(testing::Message() << x << " type " << type);
            CMirnWnd::SetFocus(&before_);
            host_.mouseX = x;
            host_.mouseY = 112;
            root_.Send(type, 0);
            EXPECT_TRUE(choice_.IsFocused());
        }
    }
}

constexpr float kTol = 1e-3f;

void ExpectRect(const UiOp& op, float x, float y, float w, float h) {
    EXPECT_NEAR(op.x, x, kTol);
    EXPECT_NEAR(op.y, y, kTol);
    EXPECT_NEAR(op.w, w, kTol);
    EXPECT_NEAR(op.h, h, kTol);
}

TEST_F(ChoiceTest, BarLabelGlowAndArrowsOfAFocusedChoice) {
    choice_.SelectByText("Mid");
    CMirnWnd::SetFocus(&choice_);
    EXPECT_EQ(choice_.GetArrow(0)->GetScreenRect(), (GuiRect{100, 100, 125, 125}));
    EXPECT_EQ(choice_.GetArrow(1)->GetScreenRect(), (GuiRect{275, 100, 300, 125}));
    const std::vector<UiOp> ops = Draw();
    const std::vector<UiOp> draws = DrawsOf(ops);
    // Shadow, middle, two ends, label, glow; then the right arrow's plate and label, then the
    // left one's (the head of the child list comes last).
    ASSERT_EQ(draws.size(), 10u);
    // The shadow is 3 in from the left, top and right and 2 from the bottom: 100 + 3, 200 - 6 and
    // 25 - 5.
    ExpectRect(draws[0], 103, 103, 194, 20);
    EXPECT_EQ(draws[0].colour, 0x80000000u);
    // The middle leaves 16 at either side for the ends: 100 + 16 and 200 - 32. Its u1 of 5.625 is
    // (200 - 20) / 32.
    ExpectRect(draws[1], 116, 100, 168, 25);
    EXPECT_EQ(draws[1].texture, "TEXTURE_GUI_CONTROL_BORDER_MIDDLE_H");
    EXPECT_NEAR(draws[1].u1, 5.625f, kTol);
    EXPECT_NEAR(draws[1].v1, 0.796875f, kTol);
    ExpectRect(draws[2], 100, 100, 16, 25);
    EXPECT_EQ(draws[2].texture, "TEXTURE_GUI_CONTROL_BORDER");
    EXPECT_NEAR(draws[2].u1, 0.5f, kTol);
    ExpectRect(draws[3], 284, 100, 16, 25);
    EXPECT_NEAR(draws[3].u0, 0.5f, kTol);
    const UiOp& label = draws[4];
    EXPECT_EQ(label.kind, UiOp::kText);
    EXPECT_EQ(label.glyphs, 3u);
    EXPECT_NEAR(label.x, 188, kTol);  // 100 + (200 - 24) / 2
    EXPECT_NEAR(label.y, 101, kTol);
    EXPECT_NEAR(label.scaleX, 0.5f, kTol);
    EXPECT_EQ(label.colour, kUiLabelColour);
    // The glow reaches 16 beyond the bar on each side, so 32 is added to both 200 and 25.
    ExpectRect(draws[5], 84, 84, 232, 57);
    EXPECT_EQ(draws[5].texture, kUiGlowKey);
    EXPECT_EQ(draws[5].colour, kUiGlowColour);
    // The name follows its plate, hence plate + 1. The plate is inset by 3, so x - 3 is the
    // arrow's own left edge: for the right arrow 275 + (25 - 9.6) / 2 = 282.7.
    for (const auto& [plate, x] : {std::pair{6, 278.0f}, std::pair{8, 103.0f}}) {
        ExpectRect(draws[plate], x, 103, 19, 19);
        EXPECT_EQ(draws[plate].texture, "TEXTURE_GUI_CONTROL_BLUE");
        EXPECT_NEAR(draws[plate].u1, 0.609375f, kTol);
        EXPECT_NEAR(draws[plate].v1, 0.609375f, kTol);
        const UiOp& name = draws[plate + 1];
        EXPECT_EQ(name.glyphs, 1u);
        EXPECT_NEAR(name.x, x - 3 + (25 - 9.6f) / 2, kTol);
        EXPECT_NEAR(name.y, 99, kTol);
        EXPECT_NEAR(name.scaleX, 0.6f, kTol);
    }

    // The shadow's alpha comes from its colour, for that quad only; the glow is additive.
    size_t shadow = 0, glow = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].kind == UiOp::kSprite && ops[i].colour == 0x80000000u) {
            shadow = i;
        }
        if (ops[i].kind == UiOp::kSprite && ops[i].texture == kUiGlowKey) {
            glow = i;
        }
    }
    // 0 would mean that no shadow was found, and shadow - 1 would then wrap round to a huge index.
    ASSERT_GT(shadow, 0u);
    EXPECT_TRUE(ops[shadow - 1].Is(UiOp::kStageState, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE));
    EXPECT_TRUE(ops[shadow + 1].Is(UiOp::kStageState, D3DTSS_ALPHAARG1, D3DTA_TEXTURE));
    // The fixed distances pin the order: both blend factors, one more call, then the glow quad.
    EXPECT_TRUE(ops[glow - 3].Is(UiOp::kRenderState, D3DRS_SRCBLEND, D3DBLEND_ONE));
    EXPECT_TRUE(ops[glow - 2].Is(UiOp::kRenderState, D3DRS_DESTBLEND, D3DBLEND_ONE));
    EXPECT_TRUE(ops.back().Is(UiOp::kRenderState, D3DRS_ALPHABLENDENABLE, 0));
}

TEST_F(ChoiceTest, WithoutAnEntryOrFocusTheBarHasNoLabelAndNoGlow) {
    const std::vector<UiOp> draws = DrawsOf(Draw());
    ASSERT_EQ(draws.size(), 8u);                      // shadow, three bar pieces, two arrows
    EXPECT_EQ(OpsOf(draws, UiOp::kText).size(), 2u);  // the arrows' names only
    for (const UiOp& op : draws) {
        EXPECT_NE(op.texture, kUiGlowKey);
    }
}

// The font and its texture are left out one at a time, as either alone must stop the drawing. The
// empty journal shows that this is found out before the first recorded call, so no half-drawn bar
// remains.
TEST_F(ChoiceTest, AMissingMenuFontGivesEFailWithNothingDrawn) {
    for (const char* omit : {"FONT_MENU_FONT", "FONT_MENU_TEXTURE"}) {
        SCOPED_TRACE(omit);
        UiSkinOptions options;
        options.omit = {omit};
        RecordingUiHost host(options);
        choice_.SelectByText("Mid");
        EXPECT_EQ(choice_.Render(&host), E_FAIL);
        EXPECT_TRUE(host.Journal().Calls().empty());
    }
    EXPECT_EQ(choice_.Render(nullptr), E_FAIL);
}

}  // namespace
