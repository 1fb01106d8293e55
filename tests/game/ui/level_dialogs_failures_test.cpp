// The level dialogs with layouts that lack the child a step needs, or carry one of another
// class under its id: every notification and every opening runs, and what needs the child does
// nothing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ui/dlg_choose_level.h"
#include "game/ui/dlg_lab_choose.h"
#include "game/ui/dlg_level_done.h"
#include "game/ui/dlg_level_property.h"
#include "game/ui/dlg_memo_box.h"
#include "game/ui/dlg_start_level.h"
#include "tests/game/ui/ui_level_dialogs_kit.h"

namespace {

using Calls = std::vector<std::string>;
using LevelDialogsFailuresTest = LevelDialogTest;

// Every id from 0 to 13 with a click, a double click, the Delete key's report and an answer.
void NotifyEverything(CMirnWnd& dialog) {
    // Each id gets all five codes before the next id, 70 notifications in all, so later ones also
    // meet whatever state the earlier ones left, such as a closed dialog or an open question.
    for (int32_t id = 0; id <= 13; ++id) {
        for (int32_t code : std::initializer_list<int32_t>{
                 GN_CLICK, GN_DOUBLE_CLICK, GN_DELETE, GN_CHOICE, GuiAnswerCode(kUiAnswerYes)}) {
            dialog.OnNotify(id, code);
        }
    }
}

TEST_F(LevelDialogsFailuresTest, ChoiceDialogsWithoutTheirListDoNothingThatNeedsIt) {
    // A factory instead of a dialog, so that each row starts with a fresh object of its class.
    struct Row {
        const char* what;
        std::function<std::unique_ptr<CDlgListChoice>()> make;
        UiLayout layout;
    };
    const auto choose = [] { return std::make_unique<CDlgChooseLevel>(); };
    const auto lab = [] { return std::make_unique<CDlgLabChoose>(); };
    const auto start = [] { return std::make_unique<CDlgStartLevel>(); };
    // WithControl takes the control with the given id out of the layout for nullptr, or gives it
    // another class. Both forms must end in the same behaviour.
    const std::vector<Row> rows = {
        {"choose level, no list", choose, WithControl(ChooseLevelDialogLayout(), 3, nullptr)},
        {"choose level, a button as 3", choose,
         WithControl(ChooseLevelDialogLayout(), 3, "CBtnMessageBox")},
        {"lab choose, no list", lab, WithControl(ListChoiceLayout("LabChoose"), 3, nullptr)},
        {"lab choose, a button as 3", lab,
         WithControl(ListChoiceLayout("LabChoose"), 3, "CBtnMessageBox")},
        {"start level, no list", start, WithControl(ListChoiceLayout("StartLevel"), 3, nullptr)},
        {"start level, a button as 3", start,
         WithControl(ListChoiceLayout("StartLevel"), 3, "CBtnMessageBox")},
    };
    // Two records give a deletion something to remove; the count checked at the end of each row
    // shows that none went.
    host_.AddRecords({"a", "b"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<CDlgListChoice> dialog = row.make();
        ASSERT_EQ(Load(*dialog, row.layout), S_OK);
        // Null for the button too: a child counts as the list only if its class fits, not by its
        // id alone.
        EXPECT_EQ(dialog->GetList(), nullptr);
        host_.calls.clear();
        dialog->OpenDialog();
        for (int32_t id : {1, 4, 5, 6, 7, 8, 11, 12}) {
            // Opened again before each click, so that every id is tried on an open dialog. Not one
            // of these clicks may close it while the list is missing.
            dialog->OpenDialog();
            dialog->OnNotify(id, GN_CLICK);
            EXPECT_TRUE(dialog->IsVisible()) << id;
        }
        // Only what needs no list acts (choose level: none of those; 10 imports without a file
        // dialog: only m_bImport).
        EXPECT_EQ(host_.calls, Calls{});
        // No question may be left waiting either, as a later Yes would then act on a choice that
        // does not exist.
        EXPECT_EQ(desk_.desktop.GetPendingQuestion(), 0);
        NotifyEverything(*dialog);
        EXPECT_EQ(host_.lab.GetRecordCount(), 2u);
    }
}

TEST_F(LevelDialogsFailuresTest, MemoDialogsWithoutTheirMemoDoNothingThatNeedsIt) {
    struct Row {
        const char* what;
        // Chooses the class to build: CDlgLevelProperty if true, CDlgMemoBox otherwise.
        bool property;
        UiLayout layout;
    };
    const std::vector<Row> rows = {
        {"property, no memo", true, WithControl(LevelPropertyLayout(), 2, nullptr)},
        {"property, a list as 2", true, WithControl(LevelPropertyLayout(), 2, "CMirnListBox")},
        {"memo box, no memo", false, WithControl(MemoBoxLayout(), 2, nullptr)},
        {"memo box, a list as 2", false, WithControl(MemoBoxLayout(), 2, "CMirnListBox")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<CDlgMemoHolder> dialog;
        if (row.property) {
            dialog = std::make_unique<CDlgLevelProperty>();
        } else {
            dialog = std::make_unique<CDlgMemoBox>();
        }
        ASSERT_EQ(Load(*dialog, row.layout), S_OK);
        EXPECT_EQ(dialog->GetMemo(), nullptr);
        // All the setters run before the first opening and must accept the missing memo.
        dialog->SetMemoFont(host_.menuFont);
        dialog->SetMemoDevice(host_.device);
        dialog->SetMemoTextScale(0.5f, 0.5f, 0.0f);
        dialog->SetMemoLineHeight(20);
        dialog->SetMemoText("Task");
        dialog->SetMemoEditable(1);
        // The text set above is not kept anywhere but in the memo, so it reads back empty.
        EXPECT_EQ(dialog->GetMemoText(), "");
        // The property sheet is opened with a number, which the common base pointer does not
        // offer, hence the cast.
        if (auto* property = dynamic_cast<CDlgLevelProperty*>(dialog.get())) {
            property->OpenDialog(2);
        } else {
            dialog->OpenDialog();
        }
        dialog->OnNotify(3, GN_CLICK);
        dialog->OnNotify(4, GN_CLICK);
        EXPECT_TRUE(dialog->IsVisible());
        // Id 1 still closes the dialog, unlike 3 and 4 above; only the memo's text is lost, and
        // the host's task text stays empty.
        dialog->OnNotify(1, GN_CLICK);
        EXPECT_FALSE(dialog->IsVisible());
        EXPECT_EQ(host_.taskText, "");
        NotifyEverything(*dialog);
    }
}

TEST_F(LevelDialogsFailuresTest, ThePropertySheetWithoutItsValueOrChoice) {
    struct Row {
        const char* what;
        UiLayout layout;
        int32_t value;  // what OK takes
        Calls calls;    // of turning the choice
    };
    // Each missing child costs only its own part. Without the value field OK takes 0 although 17
    // was set, and the background still changes; without the choice nothing is called, but OK
    // still takes 17.
    const std::vector<Row> rows = {
        {"no value field", WithControl(LevelPropertyLayout(), 5, nullptr), 0, {"SetBackground(2)"}},
        {"a choice as 5",
         WithControl(LevelPropertyLayout(), 5, "CBtnChoose"),
         0,
         {"SetBackground(2)"}},
        {"no choice", WithControl(LevelPropertyLayout(), 7, nullptr), 17, {}},
        {"an edit as 7", WithControl(LevelPropertyLayout(), 7, "CEditNumber"), 17, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CDlgLevelProperty dialog;
        ASSERT_EQ(Load(dialog, row.layout), S_OK);
        host_.calls.clear();
        // A value that no row expects, so that a 0 found after OK must have been written by it.
        host_.levelValue = -1;
        dialog.SetNumberText(17);
        dialog.OpenDialog(2);
        // Comes before the click on OK, so the calls compared next are those of the opening and
        // the choice alone.
        dialog.OnNotify(CDlgLevelProperty::kBackground, GN_CHOICE);
        EXPECT_EQ(host_.calls, row.calls);
        dialog.OnNotify(1, GN_CLICK);
        EXPECT_EQ(host_.levelValue, row.value);
        NotifyEverything(dialog);
    }
}

TEST_F(LevelDialogsFailuresTest, LevelDoneWithoutItsPraiseLine) {
    CDlgLevelDone dialog;
    // Control 4 is the praise line; the next check confirms that it is gone before the dialog
    // opens.
    ASSERT_EQ(Load(dialog, WithControl(LevelDoneLayout(), 4, nullptr)), S_OK);
    EXPECT_EQ(dialog.GetChildById(CDlgLevelDone::kPraise), nullptr);
    dialog.OpenDialog();
    NotifyEverything(dialog);
    // Starts as a failure, so S_OK can only come from the draw itself.
    HRESULT drawn = E_FAIL;
    Draw(dialog, &drawn);
    EXPECT_EQ(drawn, S_OK);
    // The question was asked (id 3) and answered Yes through the notifications above.
    EXPECT_NE(CDlgLevelDone::GetExitQuestionId(), 0);
    // The id is read through the class, not the dialog. If that box is still a child of the
    // dialog, it is answered No by a click reported under the answer's own id.
    const int32_t box = CDlgLevelDone::GetExitQuestionId();
    if (CMirnWnd* open = dialog.GetChildById(box)) {
        open->OnNotify(kUiAnswerNo, GN_CLICK);
    }
}

}  // namespace
