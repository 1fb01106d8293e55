// The connect tool: power cables, drive belts and ropes drawn from one element's connection
// point to another's.

#include "game/simulation/zor_game.h"

int32_t CZORGame::GetConnectorKind(const ObjectTreeNode* /*element*/) const {
    return -1;
}

int32_t CZORGame::ConnectAt(ObjectTreeNode* /*element*/, Tag* /*tag*/) {
    return 0;
}

int32_t CZORGame::GrabConnectionEnd(ObjectTreeNode* /*element*/, Tag* /*tag*/) {
    return 1;
}

int32_t CZORGame::FinishConnection(Tag* /*tag*/) {
    return 0;
}

void CZORGame::CancelConnection() {}

void CZORGame::UpdateConnectionPreview() {}
