// Goals: counting them, solving the experiment and scoring a campaign solution.
#include <cstdio>

#include "engine/core/lab_archive.h"
#include "engine/core/random.h"
#include "engine/core/string_table.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

// The level-done dialog says one of this many texts, "level_done_0" and on.
constexpr int32_t kLevelDoneTexts = 3;
// The spoken result's index: 4 with no time left, one lower per fifth of the allowance left,
// -1 (nothing spoken) with all of it left.
constexpr uint32_t kResultSteps = 5;
constexpr uint32_t kBestResultIndex = 4;
constexpr uint8_t kRecordUnlocked = 1;

}  // namespace

int32_t CZORLevel::CountGoals() {
    if (m_pElements == nullptr) {
        return 0;
    }
    int32_t goals = 0;
    for (PtrListPos pos = m_pElements->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* element = m_pElements->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        goals += element->goal != 0 ? 1 : 0;
        goals += element->linkedMO != nullptr ? 1 : 0;
        element->goalReached = 0;
        element->secondGoal = 0;
    }
    return goals;
}

int32_t CZORLevel::GoalReached(ObjectTreeNode* element, int32_t kind, uint32_t force) {
    if (bCompleted != 0) {
        return 0;
    }
    int32_t counted = 0;
    if (force == 0) {
        counted = CountGoal(element, kind);
        if (counted == 0) {
            return 0;
        }
        if (m_nGoalsReached != m_nGoalCount) {
            return 1;
        }
    }
    SolveExperiment();
    return counted;
}

int32_t CZORLevel::CountGoal(ObjectTreeNode* element, int32_t kind) {
    if (element == nullptr) {
        return 0;
    }
    int32_t* flag = nullptr;
    if (kind == kGoalLinked && element->linkedMO != nullptr) {
        flag = &element->secondGoal;
    } else if (kind == kGoalOwn && element->goal != 0) {
        flag = &element->goalReached;
    }
    if (flag == nullptr || *flag != 0) {
        return 0;
    }
    *flag = 1;
    ++m_nGoalsReached;
    return 1;
}

void CZORLevel::SolveExperiment() {
    CZORGame* game = m_pGame;
    GameHost* host = game->m_pHost;
    if (game->GameMode == 0) {
        if (const char* text = game->m_StringTable.Lookup("task_solved"); text != nullptr) {
            host->AddMessage(text);
        }
    }
    bCompleted = 1;
    m_nPartBonus = kPartBonus * CountParts(m_pBar, nullptr, false);
    if (game->GameMode == 0) {
        return;
    }
    char key[16];
    std::snprintf(key, sizeof(key), "level_done_%d", MirnRand() % kLevelDoneTexts);
    const char* text = game->m_StringTable.Lookup(key);
    host->ShowLevelDone(text != nullptr ? text : "");
    m_nTimeValue = static_cast<int32_t>(m_dTimeLeft);
    if (m_nLevelCompletedTries == 0) {
        ScoreSolution();
    }
    m_nLevelCompletedTries = 1;
}

void CZORLevel::ScoreSolution() {
    CZORGame* game = m_pGame;
    game->m_nScoreTotal +=
        static_cast<uint32_t>(m_nTimeValue) + static_cast<uint32_t>(m_nPartBonus);
    // Without an allowance there is no measure of the time used, so no comment is spoken.
    if (m_nTimeAllowance != 0) {
        const uint32_t q = static_cast<uint32_t>(m_nTimeValue) * kResultSteps /
                           static_cast<uint32_t>(m_nTimeAllowance);
        const int32_t index = static_cast<int32_t>(kBestResultIndex - q);
        if (index >= 0) {
            game->m_pHost->PlayResultSound(index);
        }
    }
    LabArchive* lab = game->m_pLab.get();
    if (lab == nullptr) {
        return;
    }
    if (game->m_nScoreTotal > lab->GetHeaderValueA()) {
        lab->SetHeaderValueA(game->m_nScoreTotal);
    }
    // A solution of an experiment already passed once is a replay: it earns no certificate.
    const ExperimentRecord* next = lab->GetRecord(game->m_nLevelID + 1);
    game->m_bReplay =
        game->m_bNewGame == 0 && next != nullptr && next->GetType() == kRecordUnlocked ? 1 : 0;
    if (const ExperimentRecord* current = lab->GetCurrentRecord(); current != nullptr) {
        if (ExperimentRecord* after = lab->GetRecord(lab->IndexOf(current) + 1)) {
            after->SetType(kRecordUnlocked);
        }
    }
    game->m_pHost->SaveCampaignLab();
}
