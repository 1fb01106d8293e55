// Electric power: battery, switch lever, motor, bell, lightning and amperemeter.
#include "game/simulation/zor_level.h"

void CZORLevel::RuleBattery(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleSwitchLever(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleMotor(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleBell(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleLightning(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleAmperemeter(ObjectTreeNode* /*element*/, Tag* /*power*/) {}
