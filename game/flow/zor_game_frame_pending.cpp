// The controller's entries whose work later parts of the game build: each does nothing until its
// own lands (the frame, or the release of a mouse button, calls them already).

#include "game/simulation/zor_game.h"

void CZORGame::OnStartScreenNote(ObjectTreeNode* /*note*/) {}

void CZORGame::ToggleSimulation() {}

void CZORGame::ToggleEditorGame() {}

void CZORGame::OnButton() {}

void CZORGame::ScrollBar(ObjectTreeNode* /*button*/) {}

void CZORGame::DeleteExperiment(ExperimentRecord* /*record*/) {}

bool CZORGame::LeaveLevel(int32_t /*action*/) {
    return false;
}

void CZORGame::OnQuestionResult(uint8_t /*yes*/) {}

void CZORGame::ShowContextMenu(const D3DXVECTOR3& /*position*/, ObjectTreeNode* /*element*/,
                               Connection* /*connection*/) {}

void CZORGame::UpdateElementEffects(ObjectTreeNode* /*group*/) {}
