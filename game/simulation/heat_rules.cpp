// Heat and fire: candles, the blowtorch, the tipping candle, the flask's gas and burning fuzes.
#include "game/simulation/zor_level.h"

void CZORLevel::RuleTippingCandle(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleCandleHeat(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleBlowtorch(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleFlaskGas(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleBurningFuze(ObjectTreeNode* /*element*/, Tag* /*power*/) {}
