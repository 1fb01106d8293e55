// The laboratory choice and the start-level choice on the recording device, opened from their
// layouts over the kit's desktop with the game's side faked: choosing by button and by double
// click, cancelling, scrolling, and a start list whose items carry records of the campaign
// laboratory (or none).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/dlg_lab_choose.h"
#include "game/ui/dlg_start_level.h"
#include "platform/input/dik.h"
#include "tests/game/ui/ui_level_dialogs_kit.h"

namespace {

using Calls = std::vector<std::string>;

// The twelve names carry item data 0, so the row's text alone tells the dialog what was chosen.
// nMode goes to 4 after the dialog is open, which lets a test tell a path that leaves it alone
// from one that puts it back to 0.
class LabChooseTest : public LevelDialogTest {
protected:
    void SetUp() override {
        LevelDialogTest::SetUp();
        ASSERT_EQ(Load(dialog_, ListChoiceLayout("LabChoose"), "labchoose.vsc"), S_OK);
        list_ = dialog_.GetList();
        // A fatal failure here ends SetUp and the test body is skipped, so the tests may use list_
        // without checking it.
        ASSERT_NE(list_, nullptr);
        // The game's opener: the laboratory files listed, shown, nMode 4.
        for (const char* name : {"campaign", "my", "my.lab", "extra", "more", "last", "x1", "x2",
                                 "x3", "x4", "x5", "x6"}) {
            list_->AddItem(name, 0);
        }
        dialog_.OpenDialog();
        host_.nMode = 4;
    }

    CDlgLabChoose dialog_;
    CMirnListBox* list_ = nullptr;
};

TEST_F(LabChooseTest, ChoosingCopiesTheNameLoadsAndLeavesTheModeAtFour) {
    struct Row {
        const char* what;
        bool doubleClick;
    } rows[] = {{"button", false}, {"double click", true}};
    // A choice hides the dialog, so it is opened again for the second row. The recorded call and
    // the copied name are cleared as well, or the double click could pass on what the button left
    // behind.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host_.calls.clear();
        host_.LabNameGame.clear();
        dialog_.OpenDialog();
        if (row.doubleClick) {
            DoubleClickRow(*list_, 2);
        } else {
            // Rows count from 0: "campaign" is 0, "my" is 1 and "my.lab" is 2, so a selection one
            // row off would load "my".
            list_->SetCurSel(list_->GetItemAt(2));
            Press(dialog_, 1);
        }
        EXPECT_FALSE(dialog_.IsVisible());
        EXPECT_EQ(host_.LabNameGame, "my.lab");
        EXPECT_EQ(host_.calls, (Calls{"LoadGameLab(my.lab)"}));
        EXPECT_EQ(host_.nMode, 4);
    }
}

TEST_F(LabChooseTest, WithoutASelectionChooseDoesNothingAndCancelResetsTheMode) {
    list_->SetCurSel(nullptr);
    Press(dialog_, 1);
    // Enter on the list is a second way to choose, and it too must do nothing while no row is
    // selected.
    KeyOn(*list_, DIK_RETURN);
    dialog_.OnNotify(1, GuiAnswerCode(kUiAnswerYes));  // an answer is not a click
    EXPECT_TRUE(host_.calls.empty());
    EXPECT_TRUE(dialog_.IsVisible());
    EXPECT_EQ(host_.nMode, 4);
    Press(dialog_, 2);
    EXPECT_EQ(host_.nMode, 0);
    EXPECT_FALSE(dialog_.IsVisible());
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(LabChooseTest, TheScrollButtonsMoveTheListOneRow) {
    const int32_t rows = list_->GetFullRows();
    // With all twelve rows in view there would be nothing to scroll and the indexes below could
    // not be reached.
    ASSERT_LT(rows, 12);
    Press(dialog_, 5);
    Press(dialog_, 5);
    EXPECT_EQ(list_->GetTopIndex(), 2u);
    Press(dialog_, 4);
    EXPECT_EQ(list_->GetTopIndex(), 1u);
    // Twenty steps are more than the list has rows, so the top index must stop where the last full
    // page begins. With 5 full rows, for example, that is 12 - 5 = 7.
    for (int i = 0; i < 20; ++i) {
        Press(dialog_, 5);
    }
    EXPECT_EQ(list_->GetTopIndex(), static_cast<uint32_t>(12 - rows));
    EXPECT_TRUE(dialog_.IsVisible());
}

class StartLevelTest : public LevelDialogTest {
protected:
    void SetUp() override {
        LevelDialogTest::SetUp();
        ASSERT_EQ(Load(dialog_, ListChoiceLayout("StartLevel"), "startlevel.vsc"), S_OK);
        list_ = dialog_.GetList();
        ASSERT_NE(list_, nullptr);
        // The campaign laboratory with the second experiment locked: "1. a" and "3. c".
        host_.AddRecords({"a", "b", "c"});
        // The item data is the record's address, and the row differs from the record's place: "3.
        // c" is row 1 but record 2. A dialog that passed on the row would start the campaign at 1
        // instead of 2.
        list_->AddItem("1. a", reinterpret_cast<uintptr_t>(host_.lab.GetRecord(0)));
        list_->AddItem("3. c", reinterpret_cast<uintptr_t>(host_.lab.GetRecord(2)));
        list_->AddItem("no record", 0);
        dialog_.OpenDialog();
    }

    CDlgStartLevel dialog_;
    CMirnListBox* list_ = nullptr;
};

TEST_F(StartLevelTest, StartBeginsTheCampaignAtTheRecordsPlaceInTheLaboratory) {
    struct Row {
        const char* what;
        int32_t row;
        bool doubleClick;
        Calls calls;
        bool open;
    } rows[] = {
        {"3. c by button", 1, false, {"StartCampaign(2)"}, false},
        {"1. a by double click", 0, true, {"StartCampaign(0)"}, false},
        {"an item without a record", 2, false, {}, true},
        {"no selection", -1, false, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host_.calls.clear();
        dialog_.OpenDialog();
        // Row -1 stands for no selection. The selection is set on each pass because the list keeps
        // its state when the dialog is opened again.
        list_->SetCurSel(row.row >= 0 ? list_->GetItemAt(row.row) : nullptr);
        if (row.doubleClick) {
            DoubleClickRow(*list_, row.row);
        } else {
            Press(dialog_, 1);
        }
        EXPECT_EQ(host_.calls, row.calls);
        EXPECT_EQ(dialog_.IsVisible(), row.open);
    }
    EXPECT_EQ(host_.nMode, 0) << "the start level leaves nMode alone";
}

TEST_F(StartLevelTest, ARecordTheLaboratoryNoLongerHoldsStartsNothing) {
    host_.lab.DeleteRecord(host_.lab.GetRecord(2));
    // The item still carries the deleted record's address; the dialog only compares it.
    list_->ResetContent();
    // After the deletion and this addition the laboratory may again have a record at index 2, so
    // the dialog has to search by address and not trust a position.
    host_.AddRecords({"d"});
    int stranger = 0;
    // The address of a local int cannot equal that of a record in the laboratory, whatever memory
    // "d" was given, so the search must fail.
    list_->AddItem("9. gone", reinterpret_cast<uintptr_t>(&stranger));
    // With a row selected, the missing record is the reason that nothing starts, not a missing
    // selection.
    list_->SelectFirst();
    Press(dialog_, 1);
    EXPECT_TRUE(host_.calls.empty());
    EXPECT_TRUE(dialog_.IsVisible());
}

TEST_F(StartLevelTest, CancelHidesAndTheScrollButtonsScroll) {
    // Three rows from the set-up and thirty more make 33, enough for the list to scroll.
    for (int i = 0; i < 30; ++i) {
        list_->AddItem("more", 0);
    }
    Press(dialog_, 5);
    EXPECT_EQ(list_->GetTopIndex(), 1u);
    Press(dialog_, 4);
    EXPECT_EQ(list_->GetTopIndex(), 0u);
    Press(dialog_, 2);
    EXPECT_FALSE(dialog_.IsVisible());
    EXPECT_TRUE(host_.calls.empty());
}

}  // namespace
