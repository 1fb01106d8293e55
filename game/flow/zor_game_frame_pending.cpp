// The controller's entries whose work later parts of the game build: each does nothing until its
// own lands (the frame, or the release of a mouse button, calls them already).

#include "game/simulation/zor_game.h"

void CZORGame::DrawHUD() {}

void CZORGame::DrawTooltip() {}

void CZORGame::BuildLightningArc(float /*t*/, const D3DXVECTOR3& /*position*/, PointList* list) {
    if (list != nullptr) {
        list->Empty();
    }
}
