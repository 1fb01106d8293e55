/*
 * Checks how reported goals add up to a solved experiment and what the solution then triggers.
 * GoalLab builds an experiment with two goals, one of each kind, and Solve reports both, so that
 * the second report completes it. The tests then read the level's counters, the score and lab
 * archive in the game object, and the messages, sounds and saves recorded by the host. The
 * GameMode passed to GoalLab decides the outcome: 0 gives a ticker message, 1 gives the dialog,
 * score, unlocking and save.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/lab_archive.h"
#include "engine/core/string_table.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// Each entry is a key followed by its text in braces. The ticker uses task_solved, and the
// campaign dialog shows one of the three level_done texts.
constexpr const char* kTexts =
    "task_solved\r\n{\r\nSolved!\r\n}\r\nlevel_done_0\r\n{\r\nDone A\r\n}\r\n"
    "level_done_1\r\n{\r\nDone B\r\n}\r\nlevel_done_2\r\n{\r\nDone C\r\n}\r\n";

// A lab with one GOAL element and one element with a linked MO, goals counted, the campaign
// laboratory holding three records of which the first is current and unlocked.
struct GoalLab {
    explicit GoalLab(uint8_t campaign) {
        const std::string texts = kTexts;
        lab.game->m_StringTable.AddFromText(texts.data(), static_cast<uint32_t>(texts.size()));
        lab.game->GameMode = campaign;
        ObjectTreeNode* crate = lab.AddTemplate(
            TemplateSpec("tmo_crate").Object(ObjectSpec().Box({0, 0, 0}, {0.1f, 0.1f, 0.1f})));
        own = lab.Place(crate, {0, 0, 0});
        // The crate's own goal, reported as kGoalOwn and remembered in goalReached.
        own->goal = 1;
        linked = lab.Place(crate, {1, 0, 0});
        // A linked MO makes the second kind of goal, reported as kGoalLinked and remembered in
        // secondGoal.
        linked->linkedMO = own;
        // The count must come after both marks are set; it is the number of reports needed for the
        // solution, here 2.
        level().m_nGoalCount = level().CountGoals();
        LabArchive& archive = *lab.game->m_pLab;
        for (const char* name : {"one", "two", "three"}) {
            archive.NewRecord(name);
        }
        archive.GetRecord(0)->SetType(1);
        archive.SetCurrentRecord(archive.GetRecord(0));
        level().m_nTimeValue = 100;
        level().m_nTimeAllowance = 100;
        level().m_dTimeLeft = 37.6;
    }
    CZORLevel& level() { return lab.Level(); }
    // Both goals reported; the result of the second report.
    int32_t Solve() {
        level().GoalReached(own, kGoalOwn, 0);
        return level().GoalReached(linked, kGoalLinked, 0);
    }

    Lab lab;
    ObjectTreeNode* own = nullptr;
    ObjectTreeNode* linked = nullptr;
};

// Counting also resets the reached flags, which makes it the way to prepare the same elements for
// another solution.
TEST(Goals, CountGoalsCountsBothKindsAndClearsTheFlags) {
    GoalLab g(1);
    g.own->goalReached = 1;
    g.linked->secondGoal = 1;
    EXPECT_EQ(g.level().CountGoals(), 2);
    EXPECT_EQ(g.own->goalReached, 0);
    EXPECT_EQ(g.linked->secondGoal, 0);
}

TEST(Goals, EachGoalCountsOnceAndTheLastSolves) {
    GoalLab g(0);
    // The result is 1 when the report counted and 0 when it was ignored, as for the repeated
    // report below.
    EXPECT_EQ(g.level().GoalReached(g.own, kGoalOwn, 0), 1);
    EXPECT_EQ(g.level().bCompleted, 0);
    EXPECT_EQ(g.level().GoalReached(g.own, kGoalOwn, 0), 0);
    // The wrong kind for the element counts nothing.
    EXPECT_EQ(g.level().GoalReached(g.own, kGoalLinked, 0), 0);
    EXPECT_EQ(g.level().m_nGoalsReached, 1);
    EXPECT_EQ(g.level().GoalReached(g.linked, kGoalLinked, 0), 1);
    EXPECT_EQ(g.level().bCompleted, 1);
    // After the solution nothing counts.
    g.level().m_nGoalsReached = 0;
    // With the counter and this flag cleared, bCompleted is the only thing left that can refuse
    // the report.
    g.linked->secondGoal = 0;
    EXPECT_EQ(g.level().GoalReached(g.linked, kGoalLinked, 0), 0);
    EXPECT_EQ(g.level().m_nGoalsReached, 0);
}

// The last argument forces the solution. With no element there is no goal to count, so the result
// is 0 even though the level is completed.
TEST(Goals, ForcedSolutionWithoutAGoalReturnsZeroButSolves) {
    GoalLab g(0);
    EXPECT_EQ(g.level().GoalReached(nullptr, kGoalOwn, 1), 0);
    EXPECT_EQ(g.level().bCompleted, 1);
}

TEST(Goals, OutsideTheCampaignOnlyTheTickerTellsOfIt) {
    GoalLab g(0);
    g.lab.AddToBar(g.own, 3);
    EXPECT_EQ(g.Solve(), 1);
    EXPECT_EQ(g.lab.host.messages, std::vector<std::string>{"Solved!"});
    // Each part left in the bar is worth 50, so 3 parts make 150. The bonus is worked out here
    // too, but the total score stays 0.
    EXPECT_EQ(g.level().m_nPartBonus, 150);
    EXPECT_TRUE(g.lab.host.levelDoneTexts.empty());
    EXPECT_TRUE(g.lab.host.saves.empty());
    EXPECT_TRUE(g.lab.host.resultSounds.empty());
    EXPECT_EQ(g.lab.game->m_nScoreTotal, 0u);
    EXPECT_EQ(g.level().m_nTimeValue, 100);
    EXPECT_EQ(g.lab.game->m_pLab->GetRecord(1)->GetType(), 0);
}

TEST(Goals, ScoreAndResultSoundFollowTheTimeLeft) {
    struct Case {
        const char* what;
        int32_t allowance;
        double timeLeft;
        int32_t barParts;
        uint32_t added;
        int32_t sound;  // -1: none
    };
    // The score added is the whole seconds left plus 50 per part in the bar: 37.6 s and 3 parts
    // give 37 + 150 = 187, and 5 s with 1 part give 55.
    const Case cases[] = {
        {"the worked example", 100, 37.6, 3, 187, 3},
        {"the whole allowance left", 100, 100.0, 0, 100, -1},
        {"no time left", 100, 0.0, 0, 0, 4},
        {"no allowance: no comment and no fault", 0, 5.0, 1, 55, -1},
    };
    for (const Case& c : cases) {
        GoalLab g(1);
        g.level().m_nTimeAllowance = c.allowance;
        g.level().m_dTimeLeft = c.timeLeft;
        if (c.barParts > 0) {
            g.lab.AddToBar(g.own, c.barParts);
        }
        // A total that is not zero shows that the points are added to it and do not replace it.
        g.lab.game->m_nScoreTotal = 1000;
        EXPECT_EQ(g.Solve(), 1) << c.what;
        EXPECT_EQ(g.lab.game->m_nScoreTotal, 1000 + c.added) << c.what;
        if (c.sound < 0) {
            EXPECT_TRUE(g.lab.host.resultSounds.empty()) << c.what;
        } else {
            EXPECT_EQ(g.lab.host.resultSounds, std::vector<int32_t>{c.sound}) << c.what;
        }
    }
}

TEST(Goals, CampaignSolutionScoresOncePerStart) {
    GoalLab g(1);
    LabArchive& archive = *g.lab.game->m_pLab;
    archive.SetHeaderValueA(150);
    EXPECT_EQ(g.Solve(), 1);
    ASSERT_EQ(g.lab.host.levelDoneTexts.size(), 1u);
    const std::string text = g.lab.host.levelDoneTexts[0];
    // Any of the three texts is accepted, because the choice between them is not fixed.
    EXPECT_TRUE(text == "Done A" || text == "Done B" || text == "Done C") << text;
    EXPECT_TRUE(g.lab.host.messages.empty());
    EXPECT_EQ(g.level().m_nTimeValue, 37);
    EXPECT_EQ(g.lab.game->m_nScoreTotal, 37u);
    EXPECT_EQ(archive.GetHeaderValueA(), 150u);  // not beaten
    EXPECT_EQ(archive.GetRecord(1)->GetType(), 1);
    EXPECT_EQ(archive.GetRecord(2)->GetType(), 0);
    EXPECT_EQ(g.lab.game->m_bReplay, 0);  // the next record was still locked
    EXPECT_EQ(g.lab.host.saves, std::vector<RecordingHost::Save>{RecordingHost::Save::kCampaign});
    EXPECT_EQ(g.level().m_nLevelCompletedTries, 1);

    // Solved again in the same start: the dialog again, but no score, unlock or save.
    g.level().bCompleted = 0;
    g.level().m_nGoalsReached = 0;
    // Called for its side effect: it clears the flags of both goals, without which neither report
    // would count again.
    g.level().CountGoals();
    // A different time left makes a second scoring visible: the total would rise from 37 to 127.
    g.level().m_dTimeLeft = 90.0;
    EXPECT_EQ(g.Solve(), 1);
    EXPECT_EQ(g.lab.host.levelDoneTexts.size(), 2u);
    EXPECT_EQ(g.lab.game->m_nScoreTotal, 37u);
    EXPECT_EQ(g.lab.host.saves.size(), 1u);
    EXPECT_EQ(g.lab.host.resultSounds.size(), 1u);
}

TEST(Goals, BestScoreRisesWhenBeatenAndReplayIsSeen) {
    GoalLab g(1);
    LabArchive& archive = *g.lab.game->m_pLab;
    archive.SetHeaderValueA(150);
    // The next record is already unlocked before the solution, which is what marks this run as a
    // replay.
    archive.GetRecord(1)->SetType(1);
    g.lab.game->m_nScoreTotal = 200;
    g.Solve();
    EXPECT_EQ(g.lab.game->m_nScoreTotal, 237u);
    // The best score is compared with the new total, 200 + 37 = 237, and not with the 37 points of
    // this level alone.
    EXPECT_EQ(archive.GetHeaderValueA(), 237u);
    EXPECT_EQ(g.lab.game->m_bReplay, 1);
}

// The next record is unlocked as in the replay case, but m_bNewGame takes precedence and keeps
// m_bReplay at 0.
TEST(Goals, NewGameIsNeverAReplay) {
    GoalLab g(1);
    g.lab.game->m_pLab->GetRecord(1)->SetType(1);
    g.lab.game->m_bNewGame = 1;
    g.Solve();
    EXPECT_EQ(g.lab.game->m_bReplay, 0);
}

}  // namespace
