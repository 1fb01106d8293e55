// The actions on the held elements, taken back when their result does not fit.

#include "game/simulation/zor_game.h"

void CZORGame::ApplyToSelection(int32_t /*kind*/, uint8_t /*flag*/) {}

void CZORGame::ToggleUnlocked(ObjectTreeNode* /*element*/) {}

void CZORGame::ToggleGoal(ObjectTreeNode* /*element*/) {}
