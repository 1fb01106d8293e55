// Steam: the boiler's pressure, its cooling and its glow.
#include "game/simulation/zor_level.h"

void CZORLevel::RuleBoiler(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleBoilerCooling(ObjectTreeNode* /*element*/, Tag* /*power*/) {}
