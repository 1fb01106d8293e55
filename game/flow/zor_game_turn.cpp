// Turning and mirroring elements, each template by its own rule.

#include "game/simulation/zor_game.h"

void CZORGame::TurnElement(ObjectTreeNode* /*element*/, uint8_t /*flag*/) {}

void CZORGame::FlipElement(ObjectTreeNode* /*element*/) {}
