// The controller's own drawing in the render pass: fuzes, connections and their shadows, target
// lines and the editor's element symbols.

#include "game/simulation/zor_game.h"

void CZORGame::DrawTargetLine(ObjectTreeNode* /*a*/, ObjectTreeNode* /*b*/) {}

void CZORGame::DrawElementSymbols(const PtrList* /*list*/) {}

void CZORGame::UpdateFuzePaths(const PtrList* /*list*/, Shader* /*shader*/) {}

void CZORGame::DrawFuzes() {}

void CZORGame::DrawConnectionShadows() {}
