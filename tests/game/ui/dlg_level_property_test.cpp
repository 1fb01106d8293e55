// The level-property dialog and the memo box on the recording device, opened from their
// layouts over the kit's desktop: the memo forwarders, the background choice acting at once, the
// value field read like atoi within the 32-bit range, and the read-only task text.

#include "game/ui/dlg_level_property.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/mirn_edit.h"
#include "engine/gui/mirn_memo_field.h"
#include "game/ui/btn_choose.h"
#include "platform/input/dik.h"
#include "tests/game/ui/ui_level_dialogs_kit.h"

namespace {

using Calls = std::vector<std::string>;

// The memo set-up of the game's start: menu font, device, line height 20, text scale 0.5.
template <class Dialog>
void SetUpMemo(Dialog& dialog, UiTestHost& host) {
    dialog.SetMemoFont(host.menuFont);
    dialog.SetMemoDevice(host.device);
    dialog.SetMemoLineHeight(20);
    dialog.SetMemoTextScale(0.5f, 0.5f, 0.0f);
}

class LevelPropertyTest : public LevelDialogTest {
protected:
    void SetUp() override {
        LevelDialogTest::SetUp();
        ASSERT_EQ(Load(dialog_, LevelPropertyLayout(), "levelproperty.vsc"), S_OK);
        SetUpMemo(dialog_, host_);
        dialog_.SetMemoEditable(1);
        root_.Rescale();
    }
    // The game's opener.
    void Open(const char* task, int32_t value, int32_t background) {
        dialog_.SetMemoText(task);
        dialog_.SetNumberText(value);
        dialog_.OpenDialog(background);
        dialog_.SetMemoEditable(1);
        host_.calls.clear();
    }
    CBtnChoose& Choice() { return *dialog_.GetBackgroundChoice(); }
    std::string Shown() {
        const ChoiceItem* item = Choice().GetCurItem();
        return item != nullptr ? item->text.GetText() : "(none)";
    }

    CDlgLevelProperty dialog_;
};

TEST_F(LevelPropertyTest, OpeningOffersTheEightBackgroundsAndSelectsTheIndex) {
    EXPECT_EQ(CMirnClass::FindClass("CDlgLevelProperty"), CDlgLevelProperty::GetThisClass());
    EXPECT_EQ(CDlgLevelProperty::GetThisClass()->GetBase(), CDlgSkinWood::GetThisClass());
    EXPECT_FALSE(CDlgLevelProperty().IsVisible());
    Open("Lift the ball.", 30, 3);
    EXPECT_TRUE(dialog_.IsVisible());
    EXPECT_EQ(Shown(), "Wallpaper");
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < Choice().GetItemCount(); ++i) {
        Choice().SelectByData1(i);
        texts.push_back(Choice().GetCurItem()->text.GetText());
        EXPECT_EQ(Choice().GetCurItem()->data2, 0u);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Brick", "Sandstone", "Graph paper", "Wallpaper",
                                               "Metal", "Granite", "Cork", "Tiles"}));
    // Opened again (the list refilled, not doubled); the opener's 0 for an unknown background
    // shows "Brick" and changes nothing in the scene.
    Open("Lift the ball.", 30, 0);
    EXPECT_EQ(Choice().GetItemCount(), 8u);
    EXPECT_EQ(Shown(), "Brick");
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(LevelPropertyTest, TurningTheChoiceChangesTheBackgroundAtOnce) {
    Open("Task", 0, 1);
    KeyOn(*dialog_.GetBackgroundChoice(), DIK_RIGHT);
    EXPECT_EQ(host_.calls, (Calls{"SetBackground(2)"}));
    KeyOn(*dialog_.GetBackgroundChoice(), DIK_LEFT);
    KeyOn(*dialog_.GetBackgroundChoice(), DIK_LEFT);
    EXPECT_EQ(host_.calls, (Calls{"SetBackground(2)", "SetBackground(1)", "SetBackground(0)"}));
    // At the first entry a step left changes nothing, yet reports: the same background again.
    KeyOn(*dialog_.GetBackgroundChoice(), DIK_LEFT);
    EXPECT_EQ(host_.calls.back(), "SetBackground(0)");
    EXPECT_TRUE(dialog_.IsVisible());
}

TEST_F(LevelPropertyTest, AnIndexOutsideTheTableShowsNoEntryAndTheChoiceDoesNothing) {
    for (int32_t index : {9, -1, 8}) {
        SCOPED_TRACE(index);
        Open("Task", 0, index);
        EXPECT_EQ(Shown(), "(none)");
        KeyOn(*dialog_.GetBackgroundChoice(), DIK_RIGHT);
        dialog_.OnNotify(CDlgLevelProperty::kBackground, GN_CHOICE);
        EXPECT_TRUE(host_.calls.empty());
    }
}

TEST_F(LevelPropertyTest, OkTakesTheMemoTextAndTheValue) {
    struct Row {
        const char* typed;
        int32_t value;
    } rows[] = {
        {"12", 12},
        {"abc", 0},                   // no digits
        {"12x", 12},                  // the leading digits
        {"-5", -5},                   // a sign
        {"  +7", 7},                  // leading blanks and a plus
        {"", 0},                      // empty
        {"99999999999", 2147483647},  // clamped, not wrapped
        {"-99999999999", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        Open("Lift the ball.", 30, 0);
        dialog_.GetValueEdit()->SetText(row.typed);
        dialog_.SetMemoText("Lift the ball\nover the wall.");
        Press(dialog_, 1);
        EXPECT_EQ(host_.levelValue, row.value);
        EXPECT_EQ(host_.taskText, "Lift the ball\nover the wall.");
        EXPECT_FALSE(dialog_.IsVisible());
    }
}

TEST_F(LevelPropertyTest, TheValueIsWrittenInDecimalAndTheMemoIsTheTaskText) {
    for (int32_t value : {-42, 0, 2147483647, -2147483647 - 1}) {
        dialog_.SetNumberText(value);
        EXPECT_EQ(dialog_.GetValueEdit()->GetText(), std::to_string(value).c_str());
        EXPECT_EQ(dialog_.GetNumber(), value);
    }
    Open("Roll the barrel.", 5, 2);
    CMirnMemoField* memo = dialog_.GetMemo();
    EXPECT_EQ(memo->GetText(), "Roll the barrel.");
    EXPECT_EQ(dialog_.GetMemoText(), "Roll the barrel.");
    EXPECT_EQ(memo->GetFont(), host_.menuFont);
    EXPECT_EQ(memo->GetDevice(), host_.device);
    EXPECT_EQ(memo->GetBaseLineHeight(), 20);
    EXPECT_EQ(memo->GetBaseTextScaleX(), 0.5f);
    EXPECT_EQ(memo->IsEditable(), 1u);
    // The player types into the memo; OK takes it over.
    CMirnWnd::SetFocus(memo);
    root_.Key(DIK_A, "a");
    Press(dialog_, 1);
    EXPECT_EQ(host_.taskText, "aRoll the barrel.");
}

class MemoBoxTest : public LevelDialogTest {
protected:
    void SetUp() override {
        LevelDialogTest::SetUp();
        ASSERT_EQ(Load(dialog_, MemoBoxLayout(), "memobox.vsc"), S_OK);
        SetUpMemo(dialog_, host_);
        root_.Rescale();
    }
    // The game's opener at an experiment start.
    void Open(const CMirnString& task) {
        dialog_.SetMemoText(task);
        dialog_.OpenDialog();
        dialog_.SetMemoEditable(0);
    }
    uint32_t TopLine() { return static_cast<uint32_t>(memo().IndexOfLine(memo().GetTopLine())); }
    CMirnMemoField& memo() { return *dialog_.GetMemo(); }

    CDlgMemoBox dialog_;
};

TEST_F(MemoBoxTest, ShowsTheLatestTaskTextReadOnlyAndScrolls) {
    EXPECT_EQ(CMirnClass::FindClass("CDlgMemoBox"), CDlgMemoBox::GetThisClass());
    EXPECT_EQ(CDlgMemoBox::GetThisClass()->GetBase(), CDlgSkinWood::GetThisClass());
    Open("First task.");
    Open("Second task.");
    EXPECT_EQ(memo().GetText(), "Second task.");
    CMirnWnd::SetFocus(&memo());
    for (uint32_t key : {DIK_A, DIK_RETURN, DIK_BACK, DIK_DELETE}) {
        root_.Key(key, key == DIK_A ? "a" : nullptr);
    }
    EXPECT_EQ(memo().GetText(), "Second task.");

    std::string lines;
    for (int i = 0; i < 30; ++i) {
        lines += "line " + std::to_string(i) + "\n";
    }
    Open(lines.c_str());
    Press(dialog_, 4);
    Press(dialog_, 4);
    EXPECT_EQ(TopLine(), 2u);
    Press(dialog_, 3);
    EXPECT_EQ(TopLine(), 1u);
    dialog_.OnNotify(1, GuiAnswerCode(kUiAnswerOk));  // an answer is not the button
    EXPECT_TRUE(dialog_.IsVisible());
    Press(dialog_, 1);
    EXPECT_FALSE(dialog_.IsVisible());
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(MemoBoxTest, ALongTaskTextOpensAndScrolls) {
    std::string text;
    while (text.size() < 10000) {
        text += "word ";
    }
    text.resize(10000);
    Open(text.c_str());
    EXPECT_EQ(memo().GetText().GetLength(), 10000u);
    EXPECT_GT(memo().GetLineCount(), 50u);
    for (int i = 0; i < 2000; ++i) {
        Press(dialog_, 4);
    }
    // At the end: the last lines fill the memo and a further step changes nothing.
    const uint32_t top = TopLine();
    EXPECT_GT(top, 0u);
    EXPECT_GE(top + memo().GetVisibleLineCount(), memo().GetLineCount());
    Press(dialog_, 4);
    EXPECT_EQ(TopLine(), top);
    HRESULT drawn = E_FAIL;
    Draw(dialog_, &drawn);
    EXPECT_EQ(drawn, S_OK);
}

}  // namespace
