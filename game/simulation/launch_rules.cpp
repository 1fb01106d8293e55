// Launches and explosions: catapult, cannon, rocket and dynamite fuses, crossbow, c4, spring and
// balloon.
#include "game/scene/object_tree_node.h"
#include "game/simulation/zor_level.h"

void CZORLevel::RuleCatapultRelease(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleLaunchFuse(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleCrossbow(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleC4Timer(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleC4Trigger(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleSpring(ObjectTreeNode* /*element*/, Tag* /*power*/) {}

void CZORLevel::RuleBalloon(ObjectTreeNode* element, Tag* /*power*/) {
    if (element->valF >= 2.0f) {
        return;
    }
    // The lift at the wind tag joins here with the launch rules.
    // A puncture in the contact rules bursts the balloon in the pass after it.
    if (element->valN == 1) {
        BurstBalloon(element);
    }
}
