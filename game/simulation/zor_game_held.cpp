// The held parts: their placement look, their drawing with a given shader, the connector tag under
// the cursor and the giving up of what is held.

#include "game/simulation/zor_game.h"

void CZORGame::DrawSubtreeWithShader(ObjectTreeNode* /*node*/, Shader* /*shader*/) {}

Tag* CZORGame::FindConnectorTagAtCursor(ObjectTreeNode* /*element*/, uint8_t /*type*/,
                                        float /*min*/, float /*max*/) {
    return nullptr;
}

void CZORGame::DrawHeldParts() {}

int32_t CZORGame::CancelHeld() {
    return 0;
}
