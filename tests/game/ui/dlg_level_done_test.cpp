// The level-done dialog on the recording device, opened from its layout over the kit's desktop:
// going on, watching the run again, and the exit question it asks and answers itself.

#include "game/ui/dlg_level_done.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/ui/ui_level_dialogs_kit.h"

namespace {

using Calls = std::vector<std::string>;

class LevelDoneTest : public LevelDialogTest {
protected:
    void SetUp() override {
        LevelDialogTest::SetUp();
        ASSERT_EQ(Load(dialog_, LevelDoneLayout(), "leveldone.vsc"), S_OK);
        dialog_.OpenDialog();
    }
    // Asks the exit question; the box's id.
    int32_t AskExit() {
        Press(dialog_, CDlgLevelDone::kExit);
        return CDlgLevelDone::GetExitQuestionId();
    }

    CDlgLevelDone dialog_;
};

TEST_F(LevelDoneTest, IsARegisteredModalWoodDialogWithItsPraiseLine) {
    EXPECT_EQ(CMirnClass::FindClass("CDlgLevelDone"), CDlgLevelDone::GetThisClass());
    EXPECT_EQ(CDlgLevelDone::GetThisClass()->GetBase(), CDlgSkinWood::GetThisClass());
    CDlgLevelDone fresh;
    EXPECT_FALSE(fresh.IsVisible());
    EXPECT_EQ(fresh.GetFlags() & (kGuiDraggable | kGuiModal), kGuiDraggable | kGuiModal);
    EXPECT_TRUE(dialog_.IsVisible());
    EXPECT_EQ(CMirnWnd::GetFocus(), dialog_.GetChildById(1));
    // The goal handling names the praise line.
    dialog_.GetChildById(CDlgLevelDone::kPraise)->SetName("level_done_0");
    const std::vector<UiOp> ops = Draw();
    bool praised = false;
    for (const UiOp& op : OpsOf(ops, UiOp::kText)) {
        praised = praised || op.glyphs == std::string("Well done!").size();
    }
    EXPECT_TRUE(praised);
}

TEST_F(LevelDoneTest, ContinueAndWatchAgain) {
    Press(dialog_, CDlgLevelDone::kContinue);
    EXPECT_FALSE(dialog_.IsVisible());
    EXPECT_EQ(host_.calls, (Calls{"GameLevelDoneContinue"}));

    host_.calls.clear();
    dialog_.OpenDialog();
    host_.bCompleted = 1;
    Press(dialog_, CDlgLevelDone::kWatchAgain);
    EXPECT_EQ(host_.calls, (Calls{"ToggleSimulation", "ToggleSimulation"}));
    EXPECT_EQ(host_.m_bSkipStartSpeech, 1);
    EXPECT_EQ(host_.mainClock, 0.0);
    EXPECT_EQ(host_.bCompleted, 0);
    EXPECT_FALSE(dialog_.IsVisible());
    // Answers (bit 31) on the button ids are not clicks.
    host_.calls.clear();
    dialog_.OpenDialog();
    dialog_.OnNotify(1, GuiAnswerCode(kUiAnswerYes));
    dialog_.OnNotify(2, GuiAnswerCode(kUiAnswerYes));
    EXPECT_TRUE(host_.calls.empty());
    EXPECT_TRUE(dialog_.IsVisible());
}

TEST_F(LevelDoneTest, TheExitQuestionIsAskedToTheDialogItself) {
    const int32_t box = AskExit();
    EXPECT_EQ(host_.m_nQuestion, CDlgLevelDone::kExitQuestion);
    CDlgMessageBox* question = BoxUnder(dialog_, box);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetParent(), &dialog_);
    EXPECT_EQ(question->GetText(), "Leave the campaign?");
    EXPECT_EQ(question->GetName(), "Leave");
    EXPECT_EQ(question->GetButtonMask(), 6u);
    EXPECT_EQ(desk_.desktop.GetPendingQuestion(), box);
    // The box takes the id after the dialog's last child, never one of theirs.
    for (int32_t id = 1; id <= 4; ++id) {
        EXPECT_NE(box, id);
    }
    EXPECT_EQ(BoxUnder(dialog_, box), dialog_.GetChildById(box));
    Answer(dialog_, box, kUiAnswerNo);
    EXPECT_TRUE(dialog_.IsVisible());
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(LevelDoneTest, YesLeavesForTheStartScreenOnlyWhileTheQuestionIsStillPending) {
    struct Row {
        const char* what;
        int32_t questionMeanwhile;  // 0: none asked meanwhile
        uint32_t answer;
        Calls calls;
        bool open;
    } rows[] = {
        {"yes", 0, kUiAnswerYes, {"ShowStartScreen"}, false},
        {"no", 0, kUiAnswerNo, {}, true},
        {"yes after another question", 7, kUiAnswerYes, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host_.calls.clear();
        dialog_.OpenDialog();
        const int32_t box = AskExit();
        if (row.questionMeanwhile != 0) {
            host_.m_nQuestion = row.questionMeanwhile;
        }
        Answer(dialog_, box, row.answer);
        EXPECT_EQ(host_.calls, row.calls);
        EXPECT_EQ(dialog_.IsVisible(), row.open);
    }
    // OK counts as Yes; the id is the class-wide one.
    dialog_.OpenDialog();
    host_.m_nQuestion = CDlgLevelDone::kExitQuestion;
    host_.calls.clear();
    CDlgLevelDone other;
    other.SetOwner(&host_);
    other.OnNotify(CDlgLevelDone::GetExitQuestionId(), GuiAnswerCode(kUiAnswerOk));
    EXPECT_EQ(host_.calls, (Calls{"ShowStartScreen"}));
}

}  // namespace
