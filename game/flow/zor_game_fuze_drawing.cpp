// Fuzes drawn point by point across the table.

#include "game/simulation/zor_game.h"

ObjectTreeNode* CZORGame::PlaceFuzePoint() {
    return nullptr;
}

void CZORGame::EndFuzeDrawing() {}
