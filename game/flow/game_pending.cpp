// Entries of UiHost and GameHost whose operation a later part of the game flow builds: each
// stands in with the harmless answer until its operation lands, and the seam's contract test
// (tests/game/flow/game_seam_test.cpp) has a row for each.

#include "engine/core/proto.h"
#include "game/flow/game.h"

// The naming state and steps of the laboratories.
bool Game::AcceptSaveAs(const CMirnString& /*name*/) {
    return true;
}

bool Game::AcceptRename(const CMirnString& /*name*/, PtrListPos /*item*/) {
    return true;
}

void Game::AcceptOverwrite() {}

// Laboratories.
bool Game::LeaveLevel(int32_t /*action*/) {
    return false;
}

void Game::FillExperimentList() {}

uint32_t Game::SaveLab() {
    return 0;
}

void Game::RenameExperiment(PtrListPos /*item*/) {}

void Game::LoadGameLab() {}

void Game::ImportExperiment(const char* /*path*/, const char* /*labKey*/) {}

void Game::ExportExperiment(const char* /*path*/, const char* /*labKey*/) {}

// The experiment's run.
void Game::ToggleSimulation() {}

// Mode switches and the campaign.
void Game::StartCampaign(int32_t /*index*/) {}

void Game::GameLevelDoneContinue() {}

void Game::OnQuestionResult(bool /*yes*/) {}

void Game::InitNextLevel() {}

void Game::LoadExperiment(ExperimentRecord* /*record*/) {}

// Laboratories, results and the selection.
HRESULT Game::SavePlayerLab() {
    return E_FAIL;
}

HRESULT Game::SaveCampaignLab() {
    return E_FAIL;
}

void Game::PlayResultSound(int32_t /*index*/) {}
