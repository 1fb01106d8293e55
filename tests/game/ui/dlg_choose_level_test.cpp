// The experiment choice on the recording device, opened from its layout over the kit's desktop
// with the game's side faked on a real in-memory laboratory: every button with and without a
// selection, the list's double click and Delete key, the delete question answered through the
// desktop, moving experiments, and import and export through the file-open dialog.

#include "game/ui/dlg_choose_level.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/gui/mirn_edit.h"
#include "game/ui/dlg_file_open.h"
#include "platform/input/dik.h"
#include "platform/win/drives.h"
#include "tests/game/ui/ui_level_dialogs_kit.h"

namespace {

using Calls = std::vector<std::string>;

class ChooseLevelTest : public LevelDialogTest {
protected:
    void SetUp() override {
        LevelDialogTest::SetUp();
        ASSERT_EQ(Load(dialog_, ChooseLevelDialogLayout(), "chooselevel.vsc"), S_OK);
        list_ = dialog_.GetList();
        ASSERT_NE(list_, nullptr);
        host_.experimentList = list_;
        host_.AddRecords({"Lever", "Seesaw", "Pulley", "Ramp", "Wheel", "Axle", "Wedge", "Screw",
                          "Gear", "Belt", "Spring", "Rope", "Chain", "Hook", "Block", "Crank"});
        // The game's opener: nMode 1, the list filled, shown with the focus on the first child.
        host_.nMode = 1;
        host_.FillExperimentList();
        dialog_.OpenDialog();
        host_.calls.clear();
    }

    ExperimentRecord* Record(int32_t index) { return host_.lab.GetRecord(index); }
    // Selects the item of the record at that index.
    void Select(int32_t index) {
        list_->SetCurSel(list_->FindItemByData(reinterpret_cast<uintptr_t>(Record(index))));
    }
    std::string SelectedText() const {
        const char* text = list_->GetCurSelText();
        return text != nullptr ? text : "(none)";
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < host_.lab.GetRecordCount(); ++i) {
            names.push_back(host_.lab.GetRecord(static_cast<int32_t>(i))->GetName());
        }
        return names;
    }
    // The message box the dialog opened on the desktop (its pending question).
    CDlgMessageBox* Question() const {
        return BoxUnder(desk_.desktop, desk_.desktop.GetPendingQuestion());
    }

    CDlgChooseLevel dialog_;
    CMirnListBox* list_ = nullptr;
};

TEST_F(ChooseLevelTest, IsARegisteredModalWoodDialogOpenedHidden) {
    EXPECT_EQ(CMirnClass::FindClass("CDlgChooseLevel"), CDlgChooseLevel::GetThisClass());
    EXPECT_EQ(CDlgChooseLevel::GetThisClass()->GetBase(), CDlgSkinWood::GetThisClass());
    CDlgChooseLevel fresh;
    EXPECT_FALSE(fresh.IsVisible());
    EXPECT_NE(fresh.GetFlags() & kGuiDraggable, 0u);
    EXPECT_NE(fresh.GetFlags() & kGuiModal, 0u);
    EXPECT_TRUE(dialog_.IsVisible());
    EXPECT_EQ(CMirnWnd::GetFocus(), dialog_.GetChildById(1));
    EXPECT_EQ(list_->GetItemText(list_->GetItemAt(1)), "2. Seesaw");
    // Without an owner nothing happens, whatever the id.
    dialog_.SetOwner(nullptr);
    for (int32_t id = 1; id <= 12; ++id) {
        dialog_.OnNotify(id, GN_CLICK);
    }
    EXPECT_TRUE(host_.calls.empty());
    EXPECT_TRUE(dialog_.IsVisible());
}

// Each button (and the list's reports) without a selection: those that need an experiment do
// nothing, the others act.
TEST_F(ChooseLevelTest, WithoutASelectionOnlyTheButtonsThatNeedNoExperimentAct) {
    struct Row {
        const char* what;
        std::function<void()> act;
        Calls calls;
        bool staysOpen;
        int32_t mode;
        uint32_t top;  // the list's top row afterwards (2 before)
    };
    const std::vector<Row> rows = {
        {"start", [&] { Press(dialog_, 1); }, {}, true, 1, 2},
        {"close", [&] { Press(dialog_, 2); }, {"LeaveLevel(3)"}, false, 0, 2},
        {"scroll up", [&] { Press(dialog_, 4); }, {}, true, 1, 1},
        {"scroll down", [&] { Press(dialog_, 5); }, {}, true, 1, 3},
        {"delete", [&] { Press(dialog_, 6); }, {}, true, 1, 2},
        {"move up", [&] { Press(dialog_, 7); }, {}, true, 1, 2},
        {"move down", [&] { Press(dialog_, 8); }, {}, true, 1, 2},
        {"new", [&] { Press(dialog_, 9); }, {"LeaveLevel(2)"}, false, 1, 2},
        {"export", [&] { Press(dialog_, 11); }, {}, true, 1, 2},
        {"rename", [&] { Press(dialog_, 12); }, {}, true, 1, 2},
        {"delete key", [&] { KeyOn(*list_, DIK_DELETE); }, {}, true, 1, 2},
        // A press in the list selects; its report, like Enter's, does nothing more.
        {"enter in the list", [&] { KeyOn(*list_, DIK_RETURN); }, {}, true, 1, 2},
        {"an answer code on a button id",
         [&] { dialog_.OnNotify(2, GuiAnswerCode(2)); },
         {},
         true,
         1,
         2},
        {"an unknown id", [&] { dialog_.OnNotify(13, GN_CLICK); }, {}, true, 1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host_.calls.clear();
        host_.nMode = 1;
        host_.bChanged = 0;
        dialog_.OpenDialog();
        list_->SetCurSel(nullptr);
        list_->SetTopIndex(2);
        row.act();
        EXPECT_EQ(host_.calls, row.calls);
        EXPECT_EQ(dialog_.IsVisible(), row.staysOpen);
        EXPECT_EQ(host_.nMode, row.mode);
        EXPECT_EQ(list_->GetTopIndex(), row.top);
        EXPECT_EQ(desk_.desktop.GetPendingQuestion(), 0);
        EXPECT_EQ(host_.m_pSelectedRecord, nullptr);
        EXPECT_EQ(host_.bChanged, std::string(row.what) == "new" ? 1 : 0);
    }
}

TEST_F(ChooseLevelTest, StartTakesTheSelectedExperimentByButtonOrDoubleClick) {
    struct Row {
        const char* what;
        bool doubleClick;
    } rows[] = {{"button", false}, {"double click", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host_.calls.clear();
        host_.nMode = 1;
        dialog_.OpenDialog();
        list_->SetTopIndex(0);
        if (row.doubleClick) {
            DoubleClickRow(*list_, 2);
        } else {
            Select(2);
            Press(dialog_, 1);
        }
        EXPECT_EQ(host_.calls, (Calls{"LeaveLevel(1)"}));
        EXPECT_EQ(host_.m_pSelectedRecord, Record(2));
        EXPECT_EQ(host_.m_nLevelID, 2);
        EXPECT_EQ(host_.nMode, 0);
        EXPECT_FALSE(dialog_.IsVisible());
    }
    // A single press in the list only selects.
    host_.calls.clear();
    dialog_.OpenDialog();
    const GuiRect& r = list_->GetScreenRect();
    root_.Click(r.left + 10, r.top + 2 * list_->GetRowHeight() + 2);
    EXPECT_EQ(SelectedText(), "3. Pulley");
    EXPECT_TRUE(host_.calls.empty());
    EXPECT_TRUE(dialog_.IsVisible());
}

TEST_F(ChooseLevelTest, NewExperimentAndRenameGoToTheGame) {
    Press(dialog_, 9);
    EXPECT_EQ(host_.calls, (Calls{"LeaveLevel(2)"}));
    EXPECT_EQ(host_.bChanged, 1);
    EXPECT_EQ(host_.nMode, 1) << "the new experiment leaves nMode to the game";
    EXPECT_FALSE(dialog_.IsVisible());

    dialog_.OpenDialog();
    host_.calls.clear();
    Select(4);
    const PtrListPos item = list_->GetCurSel();
    Press(dialog_, 12);
    EXPECT_EQ(host_.calls, (Calls{"RenameExperiment"}));
    EXPECT_EQ(host_.renamedItem, item);
    EXPECT_TRUE(dialog_.IsVisible());
}

// The two ways to ask: the Delete key (our fixed texts) and button 6 (the table's).
TEST_F(ChooseLevelTest, DeleteAsksTheDesktopAndYesDeletesSavesAndRefills) {
    struct Row {
        const char* what;
        bool key;
        const char* text;
        const char* caption;
    } rows[] = {
        {"delete key", true, CDlgChooseLevel::kDeleteKeyText, CDlgChooseLevel::kDeleteKeyCaption},
        {"button 6", false, "Delete this experiment?", "Delete"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host_.calls.clear();
        const uint32_t before = host_.lab.GetRecordCount();
        Select(1);
        ExperimentRecord* const doomed = Record(1);
        if (row.key) {
            KeyOn(*list_, DIK_DELETE);
        } else {
            Press(dialog_, 6);
        }
        EXPECT_EQ(host_.m_pRecordToDelete, doomed);
        EXPECT_EQ(host_.m_nQuestion, CDlgChooseLevel::kDeleteQuestion);
        CDlgMessageBox* box = Question();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetName(), row.caption);
        EXPECT_EQ(box->GetText(), row.text);
        EXPECT_EQ(box->GetButtonMask(), 22u);
        EXPECT_TRUE(host_.calls.empty()) << "nothing happens before the answer";

        Answer(desk_.desktop, desk_.desktop.GetPendingQuestion(), kUiAnswerYes);
        EXPECT_EQ(host_.calls, (Calls{"OnQuestionResult(yes)", "SaveLab", "FillExperimentList"}));
        EXPECT_EQ(host_.lab.GetRecordCount(), before - 1);
        EXPECT_EQ(list_->GetItemCount(), before - 1);
        EXPECT_EQ(list_->GetCurSel(), nullptr);
        EXPECT_TRUE(dialog_.IsVisible());
    }
    EXPECT_EQ(list_->GetItemText(list_->GetItemAt(1)), "2. Ramp");
}

TEST_F(ChooseLevelTest, NoToTheDeleteQuestionChangesNothingAndCancelOnlyResetsTheMode) {
    for (uint32_t answer : {kUiAnswerNo, kUiAnswerCancel}) {
        SCOPED_TRACE(answer);
        host_.calls.clear();
        host_.nMode = 1;
        Select(3);
        Press(dialog_, 6);
        Answer(desk_.desktop, desk_.desktop.GetPendingQuestion(), answer);
        EXPECT_EQ(host_.calls, answer == kUiAnswerNo ? Calls{"OnQuestionResult(no)"} : Calls{});
        EXPECT_EQ(host_.lab.GetRecordCount(), 16u);
        EXPECT_EQ(host_.nMode, 0);
        EXPECT_EQ(SelectedText(), "4. Ramp");
        EXPECT_TRUE(dialog_.IsVisible());
    }
}

TEST_F(ChooseLevelTest, MovingKeepsTheItemOnItsScreenRowAndAlwaysRefillsAndSaves) {
    struct Row {
        const char* what;
        int32_t from;
        uint32_t top;
        int32_t button;
        const char* selected;  // afterwards
        uint32_t topAfter;
        const char* first;  // the first experiment afterwards
    } rows[] = {
        // Down: the item goes one row lower in the list and the list one row up under it.
        {"down", 5, 3, CDlgChooseLevel::kMoveDown, "7. Axle", 4, "Lever"},
        // Up keeps the top row; the item climbs one row on the screen.
        {"up", 5, 3, CDlgChooseLevel::kMoveUp, "5. Axle", 3, "Lever"},
        // The first cannot go up: the order stays, yet the list is refilled, reselected, saved.
        {"first up", 0, 0, CDlgChooseLevel::kMoveUp, "1. Lever", 0, "Lever"},
        // Up off the screen: the selection is made visible again.
        {"up past the top", 4, 4, CDlgChooseLevel::kMoveUp, "4. Wheel", 3, "Lever"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host_.lab.DeleteAll();
        host_.AddRecords({"Lever", "Seesaw", "Pulley", "Ramp", "Wheel", "Axle", "Wedge", "Screw",
                          "Gear", "Belt", "Spring", "Rope"});
        host_.FillExperimentList();
        host_.calls.clear();
        Select(row.from);
        list_->SetTopIndex(row.top);
        Press(dialog_, row.button);
        EXPECT_EQ(host_.calls, (Calls{"FillExperimentList", "SaveLab"}));
        EXPECT_EQ(SelectedText(), row.selected);
        EXPECT_EQ(list_->GetTopIndex(), row.topAfter);
        EXPECT_EQ(Names().front(), row.first);
        EXPECT_EQ(list_->GetItemCount(), 12u);
    }
}

// The file dialog reports to the desktop, not to this dialog; the two differ in the texts, the
// default name and m_bImport.
TEST_F(ChooseLevelTest, ImportAndExportOpenTheFileDialogOnExperimentFiles) {
    const TempFolder drive;
    ASSERT_TRUE(drive.Ok());
    PlatformSetDrive('c', drive.Root(), "Local", DRIVE_FIXED);
    CDlgFileOpen files;
    ASSERT_EQ(Load(files, FileOpenLayout(), "fileopen.vsc"), S_OK);
    host_.fileDialog = &files;
    host_.IEPath = "c:";
    struct Row {
        const char* what;
        int32_t button;
        int32_t selected;  // -1 none
        int32_t import;
        const char* caption;
        const char* confirm;
        const char* name;
    } rows[] = {
        {"import", CDlgChooseLevel::kImport, -1, 1, "Importing an experiment", "Import it", ""},
        {"export", CDlgChooseLevel::kExport, 2, 0, "Exporting an experiment", "Export it",
         "Pulley"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        files.Hide();
        files.SetExtension("");
        dialog_.OpenDialog();
        list_->SetCurSel(nullptr);
        if (row.selected >= 0) {
            Select(row.selected);
        }
        Press(dialog_, row.button);
        EXPECT_EQ(host_.m_bImport, row.import);
        EXPECT_TRUE(files.IsVisible());
        EXPECT_EQ(files.GetExtension(), CDlgChooseLevel::kExportExtension);
        EXPECT_EQ(files.GetName(), row.caption);
        EXPECT_EQ(files.GetChildById(CDlgFileOpen::kConfirm)->GetName(), row.confirm);
        EXPECT_EQ(files.GetDirectory(), "c:");
        const auto* field = dynamic_cast<CMirnEdit*>(files.GetChildById(CDlgFileOpen::kNameField));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetText(), row.name);
        EXPECT_TRUE(host_.calls.empty());
    }
    // Export needs an experiment; import does not.
    files.Hide();
    host_.m_bImport = 7;
    list_->SetCurSel(nullptr);
    Press(dialog_, CDlgChooseLevel::kExport);
    EXPECT_FALSE(files.IsVisible());
    EXPECT_EQ(host_.m_bImport, 7);
    PlatformResetDrives();
}

TEST_F(ChooseLevelTest, FiveHundredLongNamesFillAndScroll) {
    host_.lab.DeleteAll();
    const std::string longName(79, 'x');
    for (int i = 0; i < 500; ++i) {
        host_.lab.NewRecord(longName.c_str());
    }
    host_.FillExperimentList();
    EXPECT_EQ(list_->GetItemCount(), 500u);
    EXPECT_EQ(list_->GetItemText(list_->GetItemAt(499)), ("500. " + longName).c_str());
    list_->SetTopIndex(0);
    for (int i = 0; i < 600; ++i) {
        Press(dialog_, 5);
    }
    EXPECT_EQ(list_->GetTopIndex(), 500u - static_cast<uint32_t>(list_->GetFullRows()));
    Select(499);
    Press(dialog_, CDlgChooseLevel::kMoveDown);
    EXPECT_EQ(SelectedText(), "500. " + longName);
    HRESULT drawn = E_FAIL;
    Draw(dialog_, &drawn);
    EXPECT_EQ(drawn, S_OK);
}

}  // namespace
