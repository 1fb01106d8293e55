// The user interface's services as the game's start-up, frame loop and game actions use them:
// the desktop set up once, dialogs from layouts, questions answered by notification, the ticker
// and the tooltip fed every frame, and the game reading keys only while the desktop has the
// focus. The options dialog runs its sound settings at start-up and asks for the display-mode
// change. The level dialogs are made by name, constructed hidden, opened by the game (filled,
// shown, focused) and hand their buttons to the game's operations.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gui/mirn_list_box.h"
#include "engine/gui/mirn_memo_field.h"
#include "game/ui/btn_choose.h"
#include "game/ui/dlg_choose_level.h"
#include "game/ui/dlg_credits_menu.h"
#include "game/ui/dlg_file_open.h"
#include "game/ui/dlg_input_box.h"
#include "game/ui/dlg_lab_choose.h"
#include "game/ui/dlg_level_done.h"
#include "game/ui/dlg_level_property.h"
#include "game/ui/dlg_memo_box.h"
#include "game/ui/dlg_message_box.h"
#include "game/ui/dlg_option_menu.h"
#include "game/ui/dlg_start_level.h"
#include "game/ui/edit_skin_wood.h"
#include "game/ui/hint_tooltip.h"
#include "game/ui/message_list.h"
#include "game/ui/wnd_desktop.h"
#include "platform/input/dik.h"
#include "tests/game/ui/ui_desktop_kit.h"
#include "tests/game/ui/ui_level_dialogs_kit.h"
#include "tests/game/ui/ui_options_kit.h"

namespace {

using Calls = std::vector<std::string>;

// The experiment dialog's layout: Load (1), the list (3) and a control of a class the game does
// not have, which the loader skips.
UiLayout ChooseLevelLayout() {
    UiLayout layout{100, 100, 400, 300, "ChooseLevel"};
    layout.controls = {
        {"CBtnMessageBox", 1, 40, 240, 120, 32, "Load"},
        {"CMirnListBox", 3, 40, 40, 300, 64, "mo_experiment_list"},
        {"CNoSuchControl", 4, 40, 120, 60, 20, "lost"},
    };
    return layout;
}

class UiServicesTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        host_.AddStrings("mo_experiment_list\r\n{\r\nThe experiments of your laboratory\r\n}\r\n");
        // The start-up: the dialog from its layout, the desktop the focus window.
        CDlgSkinWood& choose = Choose();
        ASSERT_EQ(
            choose.LoadLayout(WriteUiLayout(dir_, "chooselevel.vsc", ChooseLevelLayout()).c_str()),
            S_OK);
        root_.Root().SetScale(host_.sx, host_.sy);
        desk_.TakeFocus();
        list_ = dynamic_cast<CMirnListBox*>(choose.GetChildById(3));
        ASSERT_NE(list_, nullptr);
    }

    CDlgSkinWood& Choose() { return desk_.dialogs[3]; }  // id 5

    // One frame of the game: input events were dispatched; the GUI updates, the ticker ages,
    // the tooltip follows the hover key, then the GUI and the on-screen display draw.
    void GameFrame(double dt) {
        ASSERT_EQ(root_.Frame(dt), S_OK);
        clock_ += dt;
        ticker_.Expire();
        const std::string key =
            host_.hovers.empty() || host_.hovers.back() == UiGameSideHost::kNoHover
                ? std::string()
                : host_.hovers.back();
        hintShown_ = hint_.Update(key.c_str(), !host_.buttons.empty(), &clock_);
        host_.Journal().Clear();
        root_.Root().Render(&host_);
        float scale[4];
        host_.GetGuiScale(scale);
        ticker_.Draw(0, 16, 16, scale);
        if (desk_.desktop.IsFocused()) {
            hint_.Draw(host_.mouseX, host_.mouseY, "", scale, host_.device, host_.menuFont,
                       host_.menuFontTexture, 0.4f, 0.4f);
        }
        ops_ = ReadUiOps(host_.Journal(), host_);
    }
    // The glyph count of the texts drawn white at that scale (the ticker's and the tooltip's).
    size_t WhiteTexts() const {
        size_t n = 0;
        for (const UiOp& op : OpsOf(ops_, UiOp::kText)) {
            n += op.colour == kUiWhite ? 1 : 0;
        }
        return n;
    }
    void ClickCentre(const CMirnWnd& window) {
        const GuiRect& r = window.GetScreenRect();
        root_.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    UiTestDesktop desk_{root_};
    CMirnListBox* list_ = nullptr;
    double clock_ = 0.0;
    MessageListView ticker_{host_.device, host_.menuFont, host_.menuFontTexture, 10, 5.0f, &clock_};
    HintTooltip hint_{host_.strings};
    bool hintShown_ = false;
    std::vector<UiOp> ops_;
    CMirnString name_;
};

TEST_F(UiServicesTest, ClassesAreMadeByNameAndTheDesktopIsSetUp) {
    for (CMirnClass* record : {CWndDesktop::GetThisClass(), CDlgMessageBox::GetThisClass(),
                               CDlgInputBox::GetThisClass(), CDlgFileOpen::GetThisClass()}) {
        SCOPED_TRACE(record->GetName());
        EXPECT_EQ(CMirnClass::FindClass(record->GetName()), record);
        std::unique_ptr<CMirnObject> made(record->CreateObject());
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsKindOf(CMirnWnd::GetThisClass()));
    }
    std::unique_ptr<CMirnObject> desktop(CWndDesktop::CreateInstance());
    EXPECT_EQ(desktop->GetClass(), CWndDesktop::GetThisClass());

    EXPECT_EQ(root_.Root().GetChildById(0), &desk_.desktop);
    EXPECT_EQ(desk_.desktop.GetName(), "Desktop");
    EXPECT_EQ(desk_.desktop.GetId(), 0);
    EXPECT_EQ(desk_.desktop.GetLastChildId(), 10);
    EXPECT_EQ(desk_.desktop.GetChildById(5), &Choose());
    EXPECT_EQ(desk_.desktop.GetChildById(4), nullptr);
    EXPECT_TRUE(desk_.desktop.IsFocused());
    // The layout's controls, the unknown one skipped.
    EXPECT_EQ(Choose().GetChildCount(), 2u);
    EXPECT_EQ(Choose().GetChildById(4), nullptr);
    EXPECT_EQ(Choose().GetLayoutRect(), (GuiRect{100, 100, 500, 400}));
    // A new GUI scale reaches every screen rectangle.
    host_.sx = 1.25f;
    host_.sy = 0.625f;
    root_.Root().SetScale(host_.sx, host_.sy);
    EXPECT_EQ(list_->GetScreenRect(), (GuiRect{175, 87, 550, 127}));
}

TEST_F(UiServicesTest, TheDeleteQuestionIsAnsweredThroughTheDesktop) {
    // The experiment choice lists the laboratory and opens.
    int records[3] = {};
    list_->ResetContent();
    list_->AddItem("1. Lever", reinterpret_cast<uintptr_t>(&records[0]));
    list_->AddItem("2. Seesaw", reinterpret_cast<uintptr_t>(&records[1]));
    list_->AddItem("3. Pulley", reinterpret_cast<uintptr_t>(&records[2]));
    list_->AddItem("4. Ramp", 0);
    list_->AddItem("5. Wheel", 0);
    Choose().Show();
    Choose().FocusFirstChild();
    EXPECT_FALSE(desk_.desktop.IsFocused());  // the game reads no keys now
    EXPECT_EQ(list_->Scroll(1), 1);
    EXPECT_EQ(list_->GetTopIndex(), 1u);
    list_->SetCurSel(list_->FindItemByData(reinterpret_cast<uintptr_t>(&records[1])));
    ASSERT_NE(list_->GetCurSel(), nullptr);
    EXPECT_EQ(list_->GetItemData(list_->GetCurSel()), reinterpret_cast<uintptr_t>(&records[1]));

    // Delete: the game asks, keeps the box's id, and carries on when the answer arrives.
    host_.nMode = 1;
    const int32_t question =
        host_.MessageBox("Delete experiment 'Seesaw'?", "Delete", &desk_.desktop,
                         kUiAnswerYes | kUiAnswerNo | kUiAnswerCancel);
    EXPECT_EQ(question, 11);
    desk_.desktop.SetPendingQuestion(question);
    GameFrame(0.02);
    EXPECT_TRUE(desk_.BoxOf<CDlgMessageBox>(question)->GetChildById(kUiAnswerYes)->IsFocused());
    root_.Key(DIK_RETURN);
    EXPECT_EQ(host_.calls, (Calls{"OnQuestionResult(yes)"}));
    EXPECT_EQ(desk_.desktop.GetChildById(question), nullptr);
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
    // The focus went back to the dialog; leaving it hides it and the desktop takes the keys.
    EXPECT_TRUE(Choose().GetChildById(1)->IsFocused());
    Choose().Hide();
    CMirnWnd::SetFocus(&desk_.desktop);
    GameFrame(0.02);
}

TEST_F(UiServicesTest, RenameThroughTheInputBoxAndTheTicker) {
    int record = 0;
    list_->ResetContent();
    const PtrListPos item = list_->AddItem("1. Lever", reinterpret_cast<uintptr_t>(&record));
    Choose().Show();
    list_->SetCurSel(item);
    // The rename button: the game remembers the item and asks for the name.
    host_.m_nInputKind = 2;
    host_.m_pRenameItem = list_->GetCurSel();
    const int32_t id = host_.InputBox("rename", "New name?", &name_, 24, &desk_.desktop,
                                      kUiAnswerYes | kUiAnswerCancel, "Lever",
                                      CEditString::AllowedChars().GetText());
    EXPECT_EQ(id, 11);
    desk_.desktop.SetOpenInputBox(id);
    CDlgInputBox* box = desk_.BoxOf<CDlgInputBox>(id);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(name_, "Lever");
    const GuiRect& field = box->GetEdit()->GetScreenRect();
    root_.MoveTo(field.left + 5, field.top + 5);
    root_.Key(DIK_S, "s");
    EXPECT_EQ(name_, "Levers");
    // A taken name: the game tells the ticker (once), the box stays for another try.
    host_.renameTaken = true;
    root_.Key(DIK_RETURN);
    for (int i = 0; i < 2; ++i) {
        ticker_.Add("Experiment 'Levers' already exists", true);
    }
    EXPECT_EQ(ticker_.GetCount(), 1u);
    ASSERT_NE(desk_.BoxOf<CDlgInputBox>(id), nullptr);
    GameFrame(0.02);
    EXPECT_EQ(WhiteTexts(), 1u);  // the ticker's line; no tooltip while the box is open
    // Free now: the game renames the item and says so.
    host_.renameTaken = false;
    root_.Key(DIK_RETURN);
    EXPECT_EQ(host_.calls, (Calls{"AcceptRename(Levers)", "AcceptRename(Levers)"}));
    EXPECT_EQ(host_.renamedItem, item);
    CMirnListBox::GetItem(host_.renamedItem)->text = "1. Levers";
    ticker_.Add("Laboratory saved", true);
    EXPECT_EQ(desk_.desktop.notes.back(), std::make_pair(id, GuiAnswerCode(10)));
    EXPECT_EQ(list_->GetItemText(item), "1. Levers");
    // The notices leave one a frame once they are 5 seconds old.
    GameFrame(5.0);
    EXPECT_EQ(ticker_.GetCount(), 1u);
    GameFrame(0.02);
    EXPECT_EQ(ticker_.GetCount(), 0u);
}

TEST_F(UiServicesTest, TheTooltipFollowsTheHoverAndHidesUnderABox) {
    Choose().Show();
    CMirnWnd::SetFocus(&desk_.desktop);
    const GuiRect& r = list_->GetScreenRect();
    root_.MoveTo(r.left + 10, r.top + 10);  // the focus stays with the desktop: a list takes none
    ASSERT_EQ(host_.hovers.back(), "mo_experiment_list");
    for (int i = 0; i < 60; ++i) {
        GameFrame(0.02);
    }
    EXPECT_TRUE(hintShown_);
    EXPECT_STREQ(hint_.GetText(), "The experiments of your laboratory");
    EXPECT_GT(WhiteTexts(), 0u);
    // A box: nothing is pointed at, so the text goes.
    const int32_t box = host_.MessageBox("Sure?", "Question", &desk_.desktop, kUiAnswerOk);
    root_.MoveTo(r.left + 11, r.top + 11);
    GameFrame(0.02);
    EXPECT_FALSE(hintShown_);
    EXPECT_EQ(WhiteTexts(), 0u);
    ClickCentre(*desk_.desktop.GetChildById(box)->GetChildById(kUiAnswerOk));
    EXPECT_EQ(desk_.desktop.notes.back(), std::make_pair(box, GuiAnswerCode(kUiAnswerOk)));
}

TEST_F(UiServicesTest, DialogsAreDraggedOnlyWhenTheGameAllowsIt) {
    Choose().Show();
    for (int32_t allow : {0, 1}) {
        SCOPED_TRACE(allow);
        host_.allowDrag = allow;
        host_.dragAsks = 0;
        const GuiRect before = Choose().GetLayoutRect();
        root_.Press(110, 380);  // the frame, clear of the controls
        root_.MoveTo(140, 390);
        root_.Release();
        EXPECT_GT(host_.dragAsks, 0);
        const GuiRect after = Choose().GetLayoutRect();
        EXPECT_EQ(after.left - before.left, allow != 0 ? 30 : 0);
        EXPECT_EQ(after.top - before.top, allow != 0 ? 10 : 0);
    }
}

// The options dialog as the game uses it: its sound settings run once at start-up so that the
// stored options take effect (the theme, or CD track 1 for "Music" 2), and applying a new
// display size from it calls the application's display-mode change.
TEST_F(UiServicesTest, TheOptionsApplyTheSoundAtStartUpAndAskForTheDisplayModeChange) {
    OptionsSound sound(dir_);
    ASSERT_TRUE(sound.Ready());
    sound.Attach(host_);
    host_.AddStrings(OptionsStrings());
    host_.displayModes = {{480, 640}, {600, 800}};
    *host_.device->GetDisplaySettings() = DisplaySettings{640, 480, 32, 0, 0, 0, 0};
    CDlgOptionMenu options;
    options.SetOwner(&host_);
    ASSERT_EQ(options.LoadLayout(WriteUiLayout(dir_, "optionmenu.vsc", OptionsLayout()).c_str()),
              S_OK);
    host_.SetOption(UiHost::Option::Music, 1);
    options.ApplySoundSettings();
    EXPECT_TRUE(sound.Theme().IsPlaying());
    host_.SetOption(UiHost::Option::Music, 2);
    options.ApplySoundSettings();
    EXPECT_FALSE(sound.Theme().IsPlaying());
    EXPECT_TRUE(sound.Disc().IsPlaying());
    EXPECT_EQ(host_.cdTrack, 1);

    // Opened over the desktop, which gives up the keys; a larger size, then OK.
    desk_.desktop.AddChild(&options, 4);
    root_.Rescale();
    options.OpenDialog();
    EXPECT_FALSE(desk_.desktop.IsFocused());
    CMirnWnd::SetFocus(options.GetChildById(CDlgOptionMenu::kDisplayMode));
    root_.Key(DIK_RIGHT);
    ClickCentre(*options.GetChildById(CDlgOptionMenu::kOk));
    EXPECT_EQ(host_.modeChanges, (std::vector<std::vector<int32_t>>{{800, 600, 32, 0, 0, 0}}));
    EXPECT_FALSE(options.IsVisible());
    EXPECT_TRUE(desk_.desktop.IsFocused());
}

// The level dialogs under the desktop as the game holds them (here with the ids 21 to 27, the
// stand-ins keeping 1 to 10), laid out at start-up and each opened by the game.
class UiLevelServicesTest : public UiServicesTest {
protected:
    void SetUp() override {
        UiServicesTest::SetUp();
        host_.AddStrings(LevelDialogStrings());
        CDlgLevelDone::ResetExitQuestionId();
    }
    void TearDown() override {
        CDlgLevelDone::ResetExitQuestionId();
        UiServicesTest::TearDown();
    }
    void Load(CMirnDlg& dialog, const UiLayout& layout, int32_t id) {
        dialog.SetOwner(&host_);
        ASSERT_EQ(dialog.LoadLayout(WriteUiLayout(dir_, "level.vsc", layout).c_str()), S_OK);
        desk_.desktop.AddChild(&dialog, id);
        root_.Rescale();
    }
    // The memo set-up of the game's start.
    template <class Dialog>
    void SetUpMemo(Dialog& dialog) {
        dialog.SetMemoFont(host_.menuFont);
        dialog.SetMemoDevice(host_.device);
        dialog.SetMemoLineHeight(20);
        dialog.SetMemoTextScale(0.5f, 0.5f, 0.0f);
    }

    CDlgChooseLevel choose_;
    CDlgLabChoose labs_;
    CDlgStartLevel start_;
    CDlgLevelDone done_;
    CDlgLevelProperty property_;
    CDlgMemoBox memo_;
    CDlgCreditsMenu credits_;
};

TEST_F(UiLevelServicesTest, LevelDialogsAreMadeByNameHiddenAndOpenShownWithTheFocus) {
    struct Row {
        CDlgSkinWood* dialog;
        CMirnClass* record;
        UiLayout layout;
    };
    const std::vector<Row> rows = {
        {&choose_, CDlgChooseLevel::GetThisClass(), ChooseLevelDialogLayout()},
        {&labs_, CDlgLabChoose::GetThisClass(), ListChoiceLayout("LabChoose")},
        {&start_, CDlgStartLevel::GetThisClass(), ListChoiceLayout("StartLevel")},
        {&done_, CDlgLevelDone::GetThisClass(), LevelDoneLayout()},
        {&property_, CDlgLevelProperty::GetThisClass(), LevelPropertyLayout()},
        {&memo_, CDlgMemoBox::GetThisClass(), MemoBoxLayout()},
        {&credits_, CDlgCreditsMenu::GetThisClass(), CreditsLayout()},
    };
    int32_t id = 21;
    for (const Row& row : rows) {
        CMirnClass* record = row.record;
        SCOPED_TRACE(record->GetName());
        EXPECT_EQ(CMirnClass::FindClass(record->GetName()), record);
        std::unique_ptr<CMirnObject> made(record->CreateObject());
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsKindOf(CDlgSkinWood::GetThisClass()));
        EXPECT_EQ(made->GetClass(), record);
        EXPECT_EQ(made->GetClass(), record);
        EXPECT_FALSE(static_cast<CMirnWnd*>(made.get())->IsVisible());
        Load(*row.dialog, row.layout, id++);
        EXPECT_FALSE(row.dialog->IsVisible());
        if (row.dialog == &property_) {
            property_.OpenDialog(0);
        } else {
            row.dialog->OpenDialog();
        }
        EXPECT_TRUE(row.dialog->IsVisible());
        EXPECT_FALSE(desk_.desktop.IsFocused()) << "the game reads no keys while it is open";
        ASSERT_NE(CMirnWnd::GetFocus(), nullptr);
        ASSERT_NE(CMirnWnd::GetFocus(), nullptr);
        EXPECT_EQ(CMirnWnd::GetFocus()->GetParent(), row.dialog);
        row.dialog->CloseDialog();
        EXPECT_FALSE(row.dialog->IsVisible());
    }
    // The credits' first button ends the program.
    credits_.OpenDialog();
    ClickCentre(*credits_.GetChildById(CDlgCreditsMenu::kQuit));
    EXPECT_EQ(host_.calls, (Calls{"Quit"}));
}

TEST_F(UiLevelServicesTest, TheMemoDialogsAsTheGameSetsThemUp) {
    Load(memo_, MemoBoxLayout(), 21);
    Load(property_, LevelPropertyLayout(), 22);
    SetUpMemo(memo_);
    SetUpMemo(property_);
    property_.SetMemoEditable(1);
    root_.Rescale();
    for (CDlgMemoHolder* dialog :
         {static_cast<CDlgMemoHolder*>(&memo_), static_cast<CDlgMemoHolder*>(&property_)}) {
        const CMirnMemoField* memo = dialog->GetMemo();
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->GetFont(), host_.menuFont);
        EXPECT_EQ(memo->GetDevice(), host_.device);
        EXPECT_EQ(memo->GetLineHeight(), 20);
        EXPECT_EQ(memo->GetTextScaleX(), 0.5f);
        EXPECT_EQ(memo->GetTextScaleY(), 0.5f);
    }
    // An experiment starts: the memo box shows its task, read-only.
    memo_.SetMemoText("Ring the bell.");
    memo_.OpenDialog();
    memo_.SetMemoEditable(0);
    EXPECT_EQ(memo_.GetMemo()->IsEditable(), 0u);
    ClickCentre(*memo_.GetChildById(CDlgMemoBox::kOk));
    EXPECT_TRUE(desk_.desktop.IsFocused());
    // The editor's property sheet: task, value, background 5; the choice acts at once.
    property_.SetMemoText("Ring the bell.");
    property_.SetNumberText(45);
    property_.OpenDialog(5);
    property_.SetMemoEditable(1);
    EXPECT_EQ(property_.GetBackgroundChoice()->GetCurItem()->text, "Granite");
    CMirnWnd::SetFocus(property_.GetBackgroundChoice());
    root_.Key(DIK_RIGHT);
    EXPECT_EQ(host_.calls, (Calls{"SetBackground(6)"}));
    ClickCentre(*property_.GetChildById(CDlgLevelProperty::kOk));
    EXPECT_EQ(host_.taskText, "Ring the bell.");
    EXPECT_EQ(host_.levelValue, 45);
}

TEST_F(UiLevelServicesTest, TheChoiceDialogsAndLevelDoneHandTheirButtonsToTheGame) {
    Load(choose_, ChooseLevelDialogLayout(), 21);
    Load(labs_, ListChoiceLayout("LabChoose"), 22);
    Load(start_, ListChoiceLayout("StartLevel"), 23);
    Load(done_, LevelDoneLayout(), 24);
    host_.AddRecords({"Lever", "Seesaw"});
    // The experiment choice: the game fills it, the player starts the second experiment.
    host_.experimentList = choose_.GetList();
    host_.nMode = 1;
    choose_.OpenDialog();
    host_.FillExperimentList();
    choose_.GetList()->SetCurSel(choose_.GetList()->GetItemAt(1));
    ClickCentre(*choose_.GetChildById(1));
    EXPECT_EQ(host_.m_pSelectedRecord, host_.lab.GetRecord(1));
    EXPECT_EQ(host_.m_nLevelID, 1);
    EXPECT_EQ(host_.nMode, 0);
    // The laboratory choice and the start level.
    labs_.GetList()->AddItem("campaign", 0);
    labs_.OpenDialog();
    labs_.GetList()->SelectFirst();
    ClickCentre(*labs_.GetChildById(1));
    start_.GetList()->AddItem("2. Seesaw", reinterpret_cast<uintptr_t>(host_.lab.GetRecord(1)));
    start_.OpenDialog();
    start_.GetList()->SelectFirst();
    ClickCentre(*start_.GetChildById(1));
    EXPECT_EQ(host_.calls, (Calls{"FillExperimentList", "LeaveLevel(1)", "LoadGameLab(campaign)",
                                  "StartCampaign(1)"}));
    // A solved campaign experiment: the goal handling names the praise line and opens the
    // dialog; its exit question comes back to the dialog itself.
    host_.calls.clear();
    host_.GameMode = 1;
    done_.OpenDialog();
    done_.GetChildById(CDlgLevelDone::kPraise)->SetName("level_done_0");
    ClickCentre(*done_.GetChildById(CDlgLevelDone::kExit));
    const int32_t box = CDlgLevelDone::GetExitQuestionId();
    ASSERT_NE(done_.GetChildById(box), nullptr);
    EXPECT_EQ(desk_.desktop.GetPendingQuestion(), box);
    ClickCentre(*done_.GetChildById(box)->GetChildById(kUiAnswerYes));
    EXPECT_EQ(host_.calls, (Calls{"ShowStartScreen"}));
    EXPECT_FALSE(done_.IsVisible());
    EXPECT_TRUE(desk_.desktop.IsFocused());
}

}  // namespace
