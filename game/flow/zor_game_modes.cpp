// The two mode switches of the laboratory: the start/stop lever (the simulation run) and the
// editor/game switch (editing an experiment or trying it out as the player gets it).

#include <cstdint>

#include "engine/core/random.h"
#include "game/flow/digit_counter.h"
#include "game/flow/game.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/message_list.h"

namespace {

constexpr int32_t kClipChances = 30;
constexpr int32_t kLastStopClip = 5;
constexpr int32_t kLastStartClip = 7;
constexpr char kStopClips[] = "data/sounds/simulation_stop";
constexpr char kStartClips[] = "data/sounds/simulation_start";
constexpr float kLeverRunning = -1.5707964f;
// The button board turns to the game face (+) or the editor face (-).
constexpr float kBoardTurn = 7.5f;
// The editor/game switch: its VALF and its lever's turn about y.
constexpr float kSwitchPlay = 1.0f;
constexpr float kLeverTurn = 10.0f;
// The parts bar starts at its top in play mode; the score counters glide up into view, or
// below the table in the editor.
constexpr float kBarTop = 2.2f;
constexpr float kScoreShown = 0.0f;
constexpr float kScoreBelowTable = -1.0f;

double GameTime(const GameHost* host) {
    return host != nullptr ? host->GetGameTime() : 0.0;
}

}  // namespace

void CZORGame::EndHolding() {
    // A new part held from a bar was never put down (placing puts down a copy of it): it is let
    // go as the right button lets it go, so that neither a connector dummy nor an unpaid part
    // lands in the machine.
    if (HoldsAny() && HoldsFromBar()) {
        CancelPlacing();
    }
    if (m_pPendingConnection != nullptr) {
        CancelConnection();
    }
    ClearSelection();
    if (m_pLevel != nullptr) {
        m_pLevel->DropHeld();
    }
}

ObjectTreeNode* CZORGame::StartStopLever() const {
    ObjectTreeNode* lever = m_pWorld->GetLiveTree()->Find("mo_switch_start_stop");
    return lever != nullptr ? lever->GetChild(0) : nullptr;
}

void CZORGame::ForgetContext() {
    m_pContextElement = nullptr;
    m_pContextConnection = nullptr;
    HideContextMenu();
    m_nPartsPlaced = m_pLevel->CountElementsNamed(nullptr, true);
}

void CZORGame::ToggleSimulation() {
    CZORLevel* level = m_pLevel.get();
    if (level == nullptr) {
        return;
    }
    // After a scored campaign solution only the level-done dialog stops the run.
    if (level->m_bRunning != 0 && level->m_nLevelCompletedTries != 0) {
        return;
    }
    if (level->m_bRunning != 0) {
        StopRun();
    } else {
        StartRun();
    }
    EndHolding();
    const double timeLeft = level->m_dTimeLeft;
    level->ToggleSimulation();
    if (level->bCompleted == 0) {
        level->m_dTimeLeft = timeLeft;
    }
    if (level->m_bRunning == 0) {
        AfterStop();
    }
    if (m_bPlayMode != 0) {
        level->HideZones();
    }
    ForgetContext();
}

void CZORGame::SpeakSwitchClip(const char* folder, int32_t last) {
    if (GameMode == 0) {
        return;
    }
    const int32_t r = MirnRand() % kClipChances;
    if (r <= last && OpenOggFromDirByID(folder, r) == 0) {
        CallProfessor();
    }
    m_dLastActivity = GameTime(m_pHost);
}

void CZORGame::StopRun() {
    SpeakSwitchClip(kStopClips, kLastStopClip);
    if (ObjectTreeNode* lever = StartStopLever()) {
        lever->rot.z = 0.0f;
    }
    if (m_pHost != nullptr) {
        m_pHost->StopAllSounds();
    }
}

void CZORGame::StartRun() {
    SpeakSwitchClip(kStartClips, kLastStartClip);
    if (m_pPendingConnection != nullptr) {
        CancelConnection();
    }
    if (ObjectTreeNode* lever = StartStopLever()) {
        lever->rot.z = kLeverRunning;
    }
    if (Game* app = Game::Instance()) {
        app->SetMainTime(0.0);
    }
    m_dLastActionFail = GameTime(m_pHost);
    if (m_pCounters[static_cast<int32_t>(GameCounter::kElementCount)] != nullptr) {
        m_pCounters[static_cast<int32_t>(GameCounter::kElementCount)]->Show(0);
    }
}

void CZORGame::AfterStop() {
    CZORLevel* level = m_pLevel.get();
    if (m_bPlayMode == 0) {
        level->bCompleted = 0;
        return;
    }
    // A solved campaign experiment goes back to the layout it was handed over in; the player's
    // own laboratory keeps the machine as the run left it.
    if (level->bCompleted != 0 && GameMode != 0 && level->m_pPrepared != nullptr) {
        level->Restore(level->m_pPrepared.get());
    }
    level->bCompleted = 0;
    level->FixLockedElements();
}

void CZORGame::ToggleEditorGame() {
    if (m_pLevel == nullptr || m_pLevel->m_bRunning != 0) {
        return;
    }
    EndHolding();
    ToggleEditorGameModeFlag();
    if (m_bPlayMode != 0) {
        IntoPlayMode();
    } else {
        IntoEditorMode();
    }
    ForgetContext();
}

void CZORGame::IntoPlayMode() {
    CZORLevel* level = m_pLevel.get();
    if (m_pButtonBoard != nullptr) {
        m_pButtonBoard->angularVelocity.x = kBoardTurn;
        if (ObjectTreeNode* face = m_pButtonBoard->FindChild("mo_buttons_mode_game", 0)) {
            face->SetVisible(1);
        }
    }
    // The edited experiment is kept, so that the editor gets it back unchanged by the try-out.
    if (level->m_pPrepared != nullptr) {
        level->Save(level->m_pPrepared.get());
    }
    level->PrepareForPlay();
    level->m_dTimeLeft = static_cast<double>(level->m_nTimeValue);
    level->FixLockedElements();
    level->HideZones();
    if (m_pSwitchEditorGame != nullptr) {
        m_pSwitchEditorGame->valF = kSwitchPlay;
        if (ObjectTreeNode* lever = m_pSwitchEditorGame->GetChild(0)) {
            lever->angularVelocity.y = -kLeverTurn;
        }
    }
    const double now = GameTime(m_pHost);
    m_dLastActivity = now;
    MirnSrand(static_cast<uint32_t>(static_cast<int64_t>(now * 1000.0)));
    level->bCompleted = 0;
    if (level->CountGoals() == 0 && m_pMessages != nullptr) {
        m_pMessages->Add(Text("no_goal_defined"), true);
    }
    for (GameCounter counter : {GameCounter::kLevelScore, GameCounter::kLevelBonus}) {
        if (ObjectTreeNode* group = m_pCounterGroups[static_cast<int32_t>(counter)]) {
            group->storedPosRel.y = kScoreShown;
        }
    }
    if (ObjectTreeNode* bar = level->m_pBar) {
        bar->posRel.y = kBarTop;
        bar->storedPosRel.y = kBarTop;
    }
    if (m_pCounters[static_cast<int32_t>(GameCounter::kElementCount)] != nullptr) {
        m_pCounters[static_cast<int32_t>(GameCounter::kElementCount)]->Show(0);
    }
}

void CZORGame::IntoEditorMode() {
    CZORLevel* level = m_pLevel.get();
    if (m_pButtonBoard != nullptr) {
        m_pButtonBoard->angularVelocity.x = -kBoardTurn;
        if (ObjectTreeNode* face = m_pButtonBoard->FindChild("mo_buttons_mode_editor", 0)) {
            face->SetVisible(1);
        }
    }
    if (level->m_pPrepared != nullptr) {
        level->Restore(level->m_pPrepared.get());
    }
    if (m_pSwitchEditorGame != nullptr) {
        m_pSwitchEditorGame->valF = 0.0f;
        if (ObjectTreeNode* lever = m_pSwitchEditorGame->GetChild(0)) {
            lever->angularVelocity.y = kLeverTurn;
        }
    }
    for (GameCounter counter : {GameCounter::kLevelScore, GameCounter::kLevelBonus}) {
        if (ObjectTreeNode* group = m_pCounterGroups[static_cast<int32_t>(counter)]) {
            group->storedPosRel.y = kScoreBelowTable;
        }
    }
}
