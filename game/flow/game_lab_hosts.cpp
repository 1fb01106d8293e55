// The UiHost and GameHost entries of the laboratories, naming, export and import: each hands the
// call to the controller (nothing, or the failing answer, before it exists).

#include "game/flow/game.h"
#include "game/simulation/zor_game.h"

// Lets the laboratory dialogs run with or without a controller by choosing a fallback for each
// call. Save-as and rename then accept the name, so a dialog can close, while overwriting is
// refused. Calls without a result do nothing. The controller does the actual work on names,
// records and files, and its answer is passed back.
bool Game::AcceptSaveAs(const CMirnString& name) {
    return m_pGame == nullptr || m_pGame->AcceptSaveAs(name.GetText());
}

bool Game::AcceptRename(const CMirnString& name, PtrListPos item) {
    return m_pGame == nullptr || m_pGame->AcceptRename(name.GetText(), item);
}

bool Game::AcceptOverwrite() {
    return m_pGame != nullptr && m_pGame->AcceptOverwrite();
}

void Game::FillExperimentList() {
    if (m_pGame != nullptr) {
        m_pGame->FillExperimentList();
    }
}

uint32_t Game::SaveLab() {
    return m_pGame != nullptr ? m_pGame->SaveLab() : 0;
}

void Game::RenameExperiment(PtrListPos item) {
    if (m_pGame != nullptr) {
        m_pGame->RenameExperiment(item);
    }
}

void Game::LoadGameLab() {
    if (m_pGame != nullptr) {
        m_pGame->LoadGameLab();
    }
}

void Game::ImportExperiment(const char* path, const char* labKey) {
    if (m_pGame != nullptr) {
        m_pGame->ImportExperiment(path, labKey);
    }
}

void Game::ExportExperiment(const char* path, const char* labKey) {
    if (m_pGame != nullptr) {
        m_pGame->ExportExperiment(path, labKey);
    }
}

void Game::LoadExperiment(ExperimentRecord* record) {
    if (m_pGame != nullptr) {
        m_pGame->LoadExperiment(record);
    }
}

HRESULT Game::SavePlayerLab() {
    // SaveLab answers with a number, and 0 means failure here: a missing controller and a save
    // that returns 0 both give E_FAIL.
    return m_pGame != nullptr && m_pGame->SaveLab() > 0 ? S_OK : E_FAIL;
}

HRESULT Game::SaveCampaignLab() {
    // Same rule as SavePlayerLab, but through SaveGameLab.
    return m_pGame != nullptr && m_pGame->SaveGameLab() > 0 ? S_OK : E_FAIL;
}
