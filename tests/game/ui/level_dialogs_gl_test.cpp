// The seven level dialogs drawn for real on the offscreen OpenGL device, each opened from its
// layout with sample content; the pictures are kept as artefacts/ui/<dialog>.png for review.

#include <gtest/gtest.h>

#include <string>

#include "engine/gui/mirn_list_box.h"
#include "game/ui/dlg_choose_level.h"
#include "game/ui/dlg_credits_menu.h"
#include "game/ui/dlg_lab_choose.h"
#include "game/ui/dlg_level_done.h"
#include "game/ui/dlg_level_property.h"
#include "game/ui/dlg_memo_box.h"
#include "game/ui/dlg_start_level.h"
#include "tests/game/ui/ui_gl_host.h"
#include "tests/game/ui/ui_level_dialogs_kit.h"

namespace {

class LevelDialogsGlTest : public UiGlTest {
protected:
    void SetUp() override {
        UiGlTest::SetUp();
        host_.AddStrings(LevelDialogStrings());
    }
    void Load(CMirnDlg& dialog, const UiLayout& layout) {
        dialog.SetOwner(&host_);
        ASSERT_EQ(dialog.LoadLayout(WriteUiLayout(dir_, "dialog.vsc", layout).c_str()), S_OK);
        root_.Attach(dialog, 1);
    }
    // Draws, saves the picture and checks a pixel inside the frame, clear of the controls (dx
    // from the left, 50 above the bottom), for the background texture's colour (0x6A4A2A).
    void Check(const CMirnWnd& dialog, const std::string& name, int dx = 50) {
        DrawPicture();
        EXPECT_NE(host_.SavePicture(name), "");
        const GuiRect& r = dialog.GetScreenRect();
        EXPECT_TRUE(ColourWithin(host_.At(r.left + dx, r.bottom - 50), 0x6A4A2A, 8))
            << std::hex << host_.At(r.left + dx, r.bottom - 50);
    }
    // The memo set-up of the game's start.
    void SetUpMemo(CDlgMemoHolder& dialog) {
        dialog.SetMemoFont(host_.menuFont);
        dialog.SetMemoDevice(host_.device);
        dialog.SetMemoLineHeight(20);
        dialog.SetMemoTextScale(0.5f, 0.5f, 0.0f);
        root_.Rescale();
    }
    void FillList(CMirnListBox& list, const char* format, int count) {
        for (int i = 1; i <= count; ++i) {
            char text[64];
            std::snprintf(text, sizeof text, format, i);
            list.AddItem(text, 0);
        }
    }
};

TEST_F(LevelDialogsGlTest, ChooseLevel) {
    CDlgChooseLevel dialog;
    Load(dialog, ChooseLevelDialogLayout());
    FillList(*dialog.GetList(), "%d. Experiment", 14);
    dialog.GetList()->SetCurSel(dialog.GetList()->GetItemAt(2));
    dialog.OpenDialog();
    Check(dialog, "chooselevel");
}

TEST_F(LevelDialogsGlTest, LabChoose) {
    CDlgLabChoose dialog;
    Load(dialog, ListChoiceLayout("LabChoose"));
    FillList(*dialog.GetList(), "campaign%d", 3);
    dialog.OpenDialog();
    Check(dialog, "labchoose");
}

TEST_F(LevelDialogsGlTest, StartLevel) {
    CDlgStartLevel dialog;
    Load(dialog, ListChoiceLayout("StartLevel"));
    FillList(*dialog.GetList(), "%d. Level", 5);
    dialog.OpenDialog();
    Check(dialog, "startlevel");
}

TEST_F(LevelDialogsGlTest, LevelDone) {
    CDlgLevelDone dialog;
    Load(dialog, LevelDoneLayout());
    dialog.OpenDialog();
    Check(dialog, "leveldone");
}

TEST_F(LevelDialogsGlTest, LevelProperty) {
    CDlgLevelProperty dialog;
    Load(dialog, LevelPropertyLayout());
    SetUpMemo(dialog);
    dialog.SetMemoText("Bring the ball into the basket.\nUse the ramp and the seesaw.");
    dialog.SetNumberText(120);
    dialog.OpenDialog(3);
    dialog.SetMemoEditable(1);
    Check(dialog, "levelproperty");
}

TEST_F(LevelDialogsGlTest, MemoBox) {
    CDlgMemoBox dialog;
    Load(dialog, MemoBoxLayout());
    SetUpMemo(dialog);
    dialog.SetMemoText(
        "Light the candle so that the balloon rises and lifts the weight off the "
        "switch.\nThen the lamp goes on.");
    dialog.OpenDialog();
    dialog.SetMemoEditable(0);
    Check(dialog, "memobox", 250);
}

TEST_F(LevelDialogsGlTest, Credits) {
    CDlgCreditsMenu dialog;
    Load(dialog, CreditsLayout());
    dialog.OpenDialog();
    Check(dialog, "credits");
    // The logo covers its 80 x 80 square in its own colour (0xC0A060).
    const GuiRect& r = dialog.GetScreenRect();
    EXPECT_TRUE(ColourWithin(host_.At(r.left + 340, r.top + 280), 0xC0A060, 8))
        << std::hex << host_.At(r.left + 340, r.top + 280);
}

}  // namespace
