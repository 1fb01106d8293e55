// Entries of UiHost and GameHost whose operation a later part of the game flow builds: each
// stands in with the harmless answer until its operation lands, and the seam's contract test
// (tests/game/flow/game_seam_test.cpp) has a row for each.

#include "engine/core/proto.h"
#include "game/flow/game.h"

// The cursor handler keeps the frame's behaviour until the frame update's own lands.
intptr_t Game::OnSetCursor() {
    return CMirn3DGame::OnSetCursor();
}

// The naming state and steps of the laboratories.
int32_t Game::GetInputKind() const {
    return 0;
}

void Game::SetInputKind(int32_t /*kind*/) {}

PtrListPos Game::GetRenameItem() const {
    return nullptr;
}

bool Game::AcceptSaveAs(const CMirnString& /*name*/) {
    return true;
}

bool Game::AcceptRename(const CMirnString& /*name*/, PtrListPos /*item*/) {
    return true;
}

void Game::AcceptOverwrite() {}

// The controller's fields the level dialogs keep their state in.
ExperimentRecord* Game::GetSelectedRecord() const {
    return nullptr;
}

void Game::SetSelectedRecord(ExperimentRecord* /*record*/) {}

int32_t Game::GetQuestion() const {
    return 0;
}

void Game::SetQuestion(int32_t /*question*/) {}

ExperimentRecord* Game::GetRecordToDelete() const {
    return nullptr;
}

void Game::SetRecordToDelete(ExperimentRecord* /*record*/) {}

int32_t Game::GetSkipStartSpeech() const {
    return 0;
}

void Game::SetSkipStartSpeech(int32_t /*skip*/) {}

int32_t Game::GetImport() const {
    return 0;
}

void Game::SetImport(int32_t /*import*/) {}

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

void Game::ShowStartScreen() {}

void Game::InitNextLevel() {}

void Game::LoadExperiment(ExperimentRecord* /*record*/) {}

// The controller's message ticker: until it exists the line goes to the log.
void Game::AddMessage(const char* text) {
    if (text != nullptr) {
        EngineLog().Log(kLogInfo, "Message: %s", text);
    }
}

// Laboratories, results and the selection.
HRESULT Game::SavePlayerLab() {
    return E_FAIL;
}

HRESULT Game::SaveCampaignLab() {
    return E_FAIL;
}

void Game::PlayResultSound(int32_t /*index*/) {}

void Game::ClearSelection() {}
