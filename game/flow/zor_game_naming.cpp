// Naming an experiment: the save-as and rename boxes and the controller's side of their answers.

#include "game/simulation/zor_game.h"

// Stand-ins until the naming lands.
void CZORGame::SaveExperimentAs(int32_t /*action*/) {}

void CZORGame::RenameExperiment(PtrListPos /*item*/) {}

bool CZORGame::AcceptSaveAs(const char* /*name*/) {
    return true;
}

bool CZORGame::AcceptRename(const char* /*name*/, PtrListPos /*item*/) {
    return true;
}

void CZORGame::AcceptOverwrite() {}
