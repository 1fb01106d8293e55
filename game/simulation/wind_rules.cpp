// Wind and light: the bellows, wind fields, the windmill's spin-down, the belt flag and light.
#include "game/simulation/zor_level.h"

void CZORLevel::RuleBellowsSqueeze(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleWindField(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleWindmillSpinDown(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleBeltFlag(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleLight(ObjectTreeNode* /*element*/, Tag* /*power*/) {}
