// The start/stop lever and the editor/game switch, clicked through real picking: a run's start
// and stop in the player's laboratory and in the campaign, the lock on a scored solution, and
// the try-out of an edited experiment in play mode and back.

#include <gtest/gtest.h>

#include <string>

#include "game/flow/digit_counter.h"
#include "game/simulation/game_host.h"
#include "game/ui/dlg_level_done.h"
#include "tests/game/flow/button_lab.h"
#include "tests/game/flow/campaign_kit.h"

namespace {

constexpr float kLeverRunning = -1.5707964f;

using button_lab::BytesOf;
using button_lab::SceneTextOf;

class ModeSwitch : public ButtonLabTest {
protected:
    ObjectTreeNode* Lever() { return Live("mo_switch_start_stop")->GetChild(0); }
    bool Running() { return Level().m_bRunning != 0; }
    bool ElementCountShown() {
        return Zor().m_pCounters[static_cast<int32_t>(GameCounter::kElementCount)]->IsShown() != 0;
    }
    // A click on the lever, the run's state checked right after the press.
    void ClickLever() { ClickButton("mo_switch_start_stop"); }
};

TEST_F(ModeSwitch, TheLeverStartsAndStopsTheRun) {
    ASSERT_EQ(StartButtons(), S_OK);
    Place("tmo_box", 0.0f, 1.0f);
    ClickButton("mo_switch_editor_game");
    ASSERT_EQ(Zor().m_bPlayMode, 1);
    Zor().m_pCounters[static_cast<int32_t>(GameCounter::kElementCount)]->Show(1);

    // The start: the lever down to -pi/2, the main time from 0 again, the element count hidden,
    // the time left kept.
    Hover(NodePixel(ButtonNode("mo_switch_start_stop")));
    ASSERT_GT(game().GetMainTime(), 0.0);
    Level().m_dTimeLeft = 42.0;
    game().Button(game().frames + 1, 0, true);
    Step();
    EXPECT_TRUE(Running());
    EXPECT_FLOAT_EQ(Lever()->rot.z, kLeverRunning);
    EXPECT_EQ(game().GetMainTime(), 0.0);
    EXPECT_FALSE(ElementCountShown());
    EXPECT_NEAR(Level().m_dTimeLeft, 42.0, 0.05);  // the countdown of the frame's steps
    Release();

    // The stop of a solved experiment of the player's laboratory: the machine as the run found
    // it (its snapshot), not the record prepared at the switch; the lever back at 0.
    Place("tmo_crate", 1.5f, 1.0f);
    Level().bCompleted = 1;
    const std::string snapshot = SceneTextOf(BytesOf(Level().m_pSnapshot.get()));
    ClickLever();
    EXPECT_FALSE(Running());
    EXPECT_EQ(Lever()->rot.z, 0.0f);
    EXPECT_EQ(Level().bCompleted, 0);
    EXPECT_EQ(SceneTextOf(LevelBytes()), snapshot);
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_box"), 1);
    EXPECT_EQ(Live("mo_gui_menu_context")->visible, 0);
}

TEST_F(ModeSwitch, AStoppedCampaignSolutionGoesBackToThePreparedRecordAndAScoredOneLocks) {
    ASSERT_EQ(StartButtons(), S_OK);
    CampaignLab lab;
    lab.experiments = TinyExperiments(game(), 1);
    ASSERT_TRUE(lab.Write(game().GetLabNameGame()));
    Zor().ShowStartScreen();
    Zor().StartCampaign(0);
    game().GetDlgMemoBox()->CloseDialog();
    FocusDesktop();
    Settle();
    // The experiment as handed over: its prepared record with the locked elements fixed.
    const std::string handedOver = SceneTextOf(LevelBytes());
    ASSERT_FALSE(handedOver.empty());
    // The player adds a part before the run.
    Place("tmo_box", 0.0f, 1.0f);
    ASSERT_NE(SceneTextOf(LevelBytes()), handedOver);

    ClickLever();
    ASSERT_TRUE(Running());
    // Scored: the lever does nothing.
    Level().m_nLevelCompletedTries = 1;
    ClickLever();
    EXPECT_TRUE(Running());
    EXPECT_FLOAT_EQ(Lever()->rot.z, kLeverRunning);

    // Solved but not scored: the stop puts the experiment back as it was handed over.
    Level().m_nLevelCompletedTries = 0;
    Level().bCompleted = 1;
    ClickLever();
    EXPECT_FALSE(Running());
    EXPECT_EQ(Level().bCompleted, 0);
    EXPECT_EQ(SceneTextOf(LevelBytes()), handedOver);
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_box"), 0);
}

TEST_F(ModeSwitch, TheEditorGameSwitchTriesTheExperimentOutAndBringsItBack) {
    ASSERT_EQ(StartButtons(), S_OK);
    ObjectTreeNode* loose = Place("tmo_box", 0.0f, 1.0f);
    loose->unlocked = 1;
    Place("tmo_crate", 1.5f, 1.0f);
    Level().m_nTimeValue = 77;
    Level().m_pBar->storedPosRel.y = 1.0f;  // on its way down (a glide target is not saved)
    const std::string edited = LevelBytes();
    ObjectTreeNode* lever = Zor().m_pSwitchEditorGame->GetChild(0);

    // Into play mode: the edited experiment kept, the loose box in the bar, the crate fixed.
    Settle();
    Press(NodePixel(ButtonNode("mo_switch_editor_game")));
    ASSERT_EQ(Zor().m_bPlayMode, 1);
    EXPECT_EQ(Level().m_dTimeLeft, 77.0);
    Release();
    EXPECT_EQ(RecordBytes(Level().m_pPrepared.get()), edited);
    EXPECT_EQ(CountMessages(Zor().Text("no_goal_defined")), 1);
    EXPECT_FLOAT_EQ(Level().m_pBar->posRel.y, 2.2f);
    EXPECT_FLOAT_EQ(Level().m_pBar->storedPosRel.y, 2.2f);
    EXPECT_FLOAT_EQ(Zor().m_pSwitchEditorGame->valF, 1.0f);
    EXPECT_FLOAT_EQ(lever->angularVelocity.y, -10.0f);
    EXPECT_FLOAT_EQ(Zor().m_pButtonBoard->angularVelocity.x, 7.5f);
    EXPECT_FALSE(ElementCountShown());
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_box"), 0);
    EXPECT_EQ(CountIn(Level().m_pBar, "tmo_box"), 1);
    ObjectTreeNode* crate = Level().m_pElements->FindChild("tmo_crate", 0);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->fixed, 1);

    // While a run is on the switch does nothing.
    ClickLever();
    ASSERT_TRUE(Running());
    ClickButton("mo_switch_editor_game");
    EXPECT_EQ(Zor().m_bPlayMode, 1);
    ClickLever();
    ASSERT_FALSE(Running());

    // Back into the editor: the edited experiment byte for byte.
    ClickButton("mo_switch_editor_game");
    ASSERT_EQ(Zor().m_bPlayMode, 0);
    EXPECT_EQ(LevelBytes(), edited);
    EXPECT_FLOAT_EQ(Zor().m_pSwitchEditorGame->valF, 0.0f);
    EXPECT_FLOAT_EQ(lever->angularVelocity.y, 10.0f);
    EXPECT_FLOAT_EQ(Zor().m_pButtonBoard->angularVelocity.x, -7.5f);

    // A second try-out does not repeat the newest notice.
    ClickButton("mo_switch_editor_game");
    EXPECT_EQ(Zor().m_bPlayMode, 1);
    EXPECT_EQ(CountMessages(Zor().Text("no_goal_defined")), 1);
}

// The level-done dialog's watch-again: the scored run stops (past the lever's lock) and a new
// run starts from the machine as it was before.
class WatchAgain : public StartedFlowTest {};

TEST_F(WatchAgain, StopsTheScoredRunAndStartsANewOne) {
    StartGame();
    CampaignLab lab;
    lab.experiments = TinyExperiments(game(), 2);
    ASSERT_TRUE(lab.Write(game().GetLabNameGame()));
    zor()->ShowStartScreen();
    zor()->StartCampaign(0);
    game().GetDlgMemoBox()->CloseDialog();
    CZORLevel* level = zor()->m_pLevel.get();
    Frame();
    zor()->ToggleSimulation();
    ASSERT_EQ(level->m_bRunning, 1);
    const std::string before = BytesOf(level->m_pSnapshot.get());
    level->GoalReached(nullptr, kGoalOwn, 1);
    ASSERT_EQ(level->m_nLevelCompletedTries, 1);
    ASSERT_TRUE(game().GetDlgLevelDone()->IsVisible());
    zor()->ToggleSimulation();  // the lever's stop is locked now
    ASSERT_EQ(level->m_bRunning, 1);

    // The player had rested the mouse on an element: the restore replaces every element.
    ASSERT_GT(level->m_pElements->GetChildCount(), 0u);
    zor()->m_pContextElement = level->m_pElements->GetChild(0);

    game().GetDlgLevelDone()->OnNotify(CDlgLevelDone::kWatchAgain, 0);
    EXPECT_EQ(zor()->m_pContextElement, nullptr);
    Frame();  // the update reads the context; nothing may point into the old machine
    EXPECT_EQ(level->m_bRunning, 1);
    EXPECT_EQ(level->bCompleted, 0);
    EXPECT_EQ(BytesOf(level->m_pSnapshot.get()), before);
    EXPECT_FALSE(game().GetDlgLevelDone()->IsVisible());
}

}  // namespace
