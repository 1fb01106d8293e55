// The laboratory screen's buttons clicked through real picking: the editor face, the game face,
// the context menu's buttons, and the parts bar scrolled by Page Down and the scroll buttons.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/gui/mirn_memo_field.h"
#include "game/ui/dlg_level_property.h"
#include "game/ui/dlg_memo_box.h"
#include "game/ui/dlg_option_menu.h"
#include "platform/input/physical_key.h"
#include "tests/game/flow/button_lab.h"

namespace {

constexpr float kTurnStep = 3.14159265f / 16.0f;
constexpr float kTwoPi = 6.2831855f;

class LabButtons : public ButtonLabTest {
protected:
    // Whether the window is the dialog or one of its children.
    static bool Within(const CMirnWnd* window, const CMirnWnd* dialog) {
        for (; window != nullptr; window = window->GetParent()) {
            if (window == dialog) {
                return true;
            }
        }
        return false;
    }
    // The run started or stopped with the lever.
    void Lever() { ClickButton("mo_switch_start_stop"); }
    // The angle in [0, 2 pi).
    static float Angle(float a) {
        const float r = std::fmod(a, kTwoPi);
        return r < 0.0f ? r + kTwoPi : r;
    }
};

TEST_F(LabButtons, TheEditorFace) {
    ASSERT_EQ(StartButtons(), S_OK);
    Place("tmo_box", 0.0f, 1.0f);

    // Clear: nothing asked while the run is on; stopped, the question and Yes clears.
    Lever();
    ASSERT_EQ(Level().m_bRunning, 1);
    ClickButton("mo_button_clear");
    EXPECT_EQ(Question(), nullptr);
    EXPECT_EQ(Zor().m_nQuestion, 0);
    Lever();
    ASSERT_EQ(Level().m_bRunning, 0);
    ClickButton("mo_button_clear");
    ASSERT_NE(Question(), nullptr);
    EXPECT_STREQ(Question()->GetText().GetText(), Zor().Text("clearing_experiement_q"));
    EXPECT_EQ(Zor().m_nQuestion, 11);
    Level().bChanged = 0;
    Answer(true);
    EXPECT_EQ(Question(), nullptr);
    EXPECT_EQ(Level().m_pElements->GetChildCount(), 0u);
    EXPECT_EQ(Level().bChanged, 1);

    // Rename has no action; options opens the options dialog.
    ClickButton("mo_button_rename");
    EXPECT_EQ(Question(), nullptr);
    EXPECT_TRUE(game().GetDesktop()->IsFocused());
    ClickButton("mo_button_options");
    EXPECT_TRUE(game().GetDlgOptionMenu()->IsVisible());
    game().GetDlgOptionMenu()->CloseDialog();
    FocusDesktop();

    // The level properties: the task, editable (the test layout has the memo and OK only).
    Level().m_strTask = CMirnString("Lift it");
    Level().m_nTimeValue = 55;
    Level().SetBackground(3);
    Level().bChanged = 0;
    ClickButton("mo_button_level_properties");
    CDlgLevelProperty* properties = game().GetDlgLevelProperty();
    ASSERT_TRUE(properties->IsVisible());
    EXPECT_STREQ(properties->GetMemoText().GetText(), "Lift it");
    EXPECT_NE(properties->GetMemo()->IsEditable(), 0u);
    EXPECT_EQ(Level().bChanged, 1);
    properties->CloseDialog();
    FocusDesktop();

    // The exit of the player's laboratory asks; No stays.
    ClickButton("mo_button_exit");
    ASSERT_NE(Question(), nullptr);
    EXPECT_STREQ(Question()->GetText().GetText(), Zor().Text("want_to_leave_your_lab_q"));
    EXPECT_EQ(Zor().m_nQuestion, 9);
    Answer(false);
    EXPECT_EQ(Zor().m_bStartScreen, 0);

    // A tab raises the catalogue bar of its place among the tabs.
    ClickButton("mo_tab_gears");
    EXPECT_EQ(Zor().m_nCatalogueBar, 1);
    ClickButton("mo_tab_blocks");
    EXPECT_EQ(Zor().m_nCatalogueBar, 0);
}

TEST_F(LabButtons, TheGameFace) {
    ASSERT_EQ(StartButtons(), S_OK);
    Place("tmo_crate", 1.5f, 1.0f);
    Level().m_strTask = CMirnString("Ring the bell");
    ClickButton("mo_switch_editor_game");
    ASSERT_EQ(Zor().m_bPlayMode, 1);
    WaitForBoard();
    const std::string handedOver = LevelBytes();

    // Reset: the player's part gone, the time left kept, the notice posted.
    Place("tmo_box", 0.0f, 1.0f);
    Level().m_dTimeLeft = 12.5;
    ClickButton("mo_button_reset", true);
    EXPECT_EQ(LevelBytes(), handedOver);
    EXPECT_NEAR(Level().m_dTimeLeft, 12.5, 0.1);  // less the countdown of the click's frames
    EXPECT_EQ(CountMessages(Zor().Text("experiment_reset")), 1);

    // While the run is on the game face does nothing.
    Lever();
    ClickButton("mo_button_reset", true);
    ClickButton("mo_button_instructions", true);
    EXPECT_EQ(CountMessages(Zor().Text("experiment_reset")), 1);
    EXPECT_FALSE(game().GetDlgMemoBox()->IsVisible());
    Lever();

    // The instructions: the task text, read-only, with the focus.
    ClickButton("mo_button_instructions", true);
    CDlgMemoBox* memo = game().GetDlgMemoBox();
    ASSERT_TRUE(memo->IsVisible());
    EXPECT_STREQ(memo->GetMemoText().GetText(), "Ring the bell");
    EXPECT_EQ(memo->GetMemo()->IsEditable(), 0u);
    EXPECT_TRUE(Within(CMirnWnd::GetFocus(), memo));
    memo->CloseDialog();
    FocusDesktop();

    // The editor face's buttons do nothing in play mode; the game face's exit asks.
    ClickButton("mo_button_clear");
    EXPECT_EQ(Question(), nullptr);
    ClickButton("mo_button_exit_game", true);
    ASSERT_NE(Question(), nullptr);
    EXPECT_EQ(Zor().m_nQuestion, 9);
    Answer(false);
}

TEST_F(LabButtons, TheContextButtons) {
    ASSERT_EQ(StartButtons(), S_OK);
    ObjectTreeNode* box = Place("tmo_box", 0.8f, 1.0f);
    box->valB |= 64 | 8;  // may turn, may have a target

    // Disabled (VALN 0): nothing, not even the changed flag.
    OpenContext(box, nullptr, {"mo_button_context_turn_x"});
    Level().bChanged = 0;
    ClickButton("mo_button_context_turn_x");
    EXPECT_EQ(box->rot.z, 0.0f);
    EXPECT_EQ(Level().bChanged, 0);

    // The turn buttons: clockwise (rot z down) but for exactly "..._turn_cc".
    OpenContext(box, nullptr);
    ClickButton("mo_button_context_turn_x");
    EXPECT_NEAR(Angle(box->rot.z), kTwoPi - kTurnStep, 1e-4);
    EXPECT_EQ(Level().bChanged, 1);
    EXPECT_EQ(box->GetParent(), Zor().m_pSelection);  // picked up again at the cursor
    ClickButton("mo_button_context_turn_cc");
    ClickButton("mo_button_context_turn_cc");
    EXPECT_NEAR(Angle(box->rot.z), kTurnStep, 1e-4);

    // Lock toggles UNLOCKED; target waits for the target's click.
    const int32_t unlocked = box->unlocked;
    ClickButton("mo_button_context_lock");
    EXPECT_NE(box->unlocked, unlocked);
    ClickButton("mo_button_context_target");
    EXPECT_EQ(Zor().m_pTargetPicking, box);
    EXPECT_EQ(box->connectedTo, -1);
    EXPECT_EQ(box->unlocked, 0);
    Zor().m_pTargetPicking = nullptr;
    // Waiting for the target's click hid the menu: it opens again.
    EXPECT_EQ(Live("mo_gui_menu_context")->visible, 0);
    OpenContext(box, nullptr);

    // Delete: the element goes, the menu hides.
    ClickButton("mo_button_context_delete");
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_box"), 0);
    EXPECT_EQ(CountIn(Zor().m_pSelection, "tmo_box"), 0);
    EXPECT_EQ(Live("mo_gui_menu_context")->visible, 0);
}

TEST_F(LabButtons, ThePartsBarScrolls) {
    ASSERT_EQ(StartButtons(), S_OK);
    ObjectTreeNode* bar = Level().m_pBar;
    auto barY = [&]() { return bar->pos.y; };
    for (const char* name : {"tmo_box", "tmo_crate", "tmo_pipe_left", "tmo_pipe_right",
                             "tmo_gear_left", "tmo_gear_right"}) {
        AddToBar(name, 1);
    }
    ASSERT_EQ(bar->GetChildCount(), 6u);
    ASSERT_FLOAT_EQ(barY(), 2.2f);

    // Page Down held: 5.0 units per second of the scene's clock up to (6 - 1) x 0.9 - 1.4.
    Key(PK_PAGEDOWN, true);
    Steps(2);
    const float y0 = barY();
    const double t0 = game().GetMainTime();
    Steps(3);
    EXPECT_NEAR((barY() - y0) / (game().GetMainTime() - t0), 5.0, 1e-3);
    Steps(10);
    EXPECT_NEAR(barY(), 3.1f, 1e-4);
    Steps(3);
    EXPECT_NEAR(barY(), 3.1f, 1e-4);
    Key(PK_PAGEDOWN, false);
    Step();

    // The scroll-up button held glides it back and stops at 2.2.
    Press(NodePixel(ButtonNode("mo_button_scroll_up")));
    Steps(15);
    EXPECT_NEAR(barY(), 2.2f, 1e-4);
    Release();

    // Released halfway, the bar stays where it was.
    Key(PK_PAGEDOWN, true);
    Steps(4);
    Key(PK_PAGEDOWN, false);
    Step();
    const float stopped = barY();
    Steps(5);
    EXPECT_EQ(barY(), stopped);
    EXPECT_GT(stopped, 2.2f);

    // With one entry the limit is -1.4, below the top: Page Down leaves the bar.
    Level().DeleteElements(bar);
    AddToBar("tmo_box", 1);
    bar->posRel.y = bar->storedPosRel.y = 2.2f;
    Settle();
    Key(PK_PAGEDOWN, true);
    Steps(5);
    EXPECT_FLOAT_EQ(barY(), 2.2f);
    Key(PK_PAGEDOWN, false);
    Step();
}

}  // namespace
