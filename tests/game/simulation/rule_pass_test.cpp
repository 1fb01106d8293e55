#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::TemplateSpec;

// Which rules the pass runs for an element of that name, in their order.
struct DispatchCase {
    const char* name;
    std::vector<std::string> rules;
};

const std::vector<DispatchCase>& DispatchCases() {
    static const std::vector<DispatchCase> cases = {
        {"tmo_candle_dyn", {"RuleTippingCandle", "RuleCandleHeat"}},
        {"tmo_wind_bellows", {"RuleBellowsSqueeze", "RuleWindField"}},
        {"tmo_catapult", {"RuleCatapultRelease"}},
        {"tmo_boiler", {"RuleBoiler", "RuleBoilerCooling"}},
        {"tmo_candle", {"RuleCandleHeat"}},
        {"tmo_candle_big", {"RuleCandleHeat"}},
        {"tmo_heat_blowtorch", {"RuleBlowtorch"}},
        {"tmo_heat_cannon", {"RuleLaunchFuse"}},
        {"tmo_heat_rocket", {"RuleLaunchFuse"}},
        {"tmo_heat_dynamite", {"RuleLaunchFuse"}},
        {"tmo_windmill", {"RuleWindField", "RuleWindmillSpinDown"}},
        {"tmo_belt_flag", {"RuleBeltFlag"}},
        {"tmo_light_flower", {"RuleLight"}},
        {"tmo_power_solarcell", {"RuleLight"}},
        {"tmo_light_magnifier", {"RuleLight"}},
        {"tmo_power_c4", {"RuleC4Timer", "RuleC4Trigger"}},
        {"tmo_power_battery", {"RuleBattery"}},
        {"tmo_rope_crossbow", {"RuleCrossbow"}},
        {"tmo_belt_gear", {}},
        {"tmo_power_switch", {"RuleSwitchLever"}},
        {"tmo_power_motor", {"RuleMotor"}},
        {"tmo_power_bell", {"RuleBell"}},
        {"tmo_power_lightning", {"RuleLightning"}},
        {"tmo_power_amperemeter", {"RuleAmperemeter"}},
        {"tmo_spring", {"RuleSpring"}},
        {"tmo_flask", {"RuleFlaskGas"}},
        {"tmo_fuze", {"RuleBurningFuze"}},
        {"tmo_wall", {}},
        {"tmo_balloon", {"RuleBalloon"}},
        {"tmo_crate", {}},
        // Names are compared exactly: a longer name is another element.
        {"tmo_boiler_x", {}},
    };
    return cases;
}

// A lab with one bare element per case, in the table's order, and the rules it dispatches.
struct DispatchLab {
    DispatchLab() {
        for (const DispatchCase& c : DispatchCases()) {
            elements.push_back(lab.Place(lab.AddTemplate(TemplateSpec(c.name)), {0, 0, 0}));
        }
        lab.Level().m_RuleWatcher = [this](const char* rule, ObjectTreeNode* element) {
            seen[element].push_back(rule);
            order.push_back(element);
        };
    }
    Lab lab;
    std::vector<ObjectTreeNode*> elements;
    std::map<ObjectTreeNode*, std::vector<std::string>> seen;
    std::vector<ObjectTreeNode*> order;
};

TEST(RulePass, EachSectionRunsOnlyTheFirstMatchingRule) {
    DispatchLab d;
    d.lab.Level().m_bRunning = 1;
    d.lab.Level().ApplyRules();
    for (size_t i = 0; i < DispatchCases().size(); ++i) {
        EXPECT_EQ(d.seen[d.elements[i]], DispatchCases()[i].rules) << DispatchCases()[i].name;
    }
}

TEST(RulePass, WhileStoppedNoElementRuleRuns) {
    DispatchLab d;
    d.lab.Level().ApplyRules();
    EXPECT_TRUE(d.seen.empty());
}

TEST(RulePass, TheFirstLoopEndsBeforeTheSecondBegins) {
    DispatchLab d;
    d.lab.Level().m_bRunning = 1;
    d.lab.Level().ApplyRules();
    // The boiler's section B rule runs in the first loop, its cooling in the second: every
    // first-loop rule comes before every second-loop rule.
    const ObjectTreeNode* boiler = d.elements[3];
    const ObjectTreeNode* fuze = d.elements[26];
    size_t boilerFirst = d.order.size(), fuzeAt = d.order.size();
    for (size_t i = 0; i < d.order.size(); ++i) {
        if (d.order[i] == boiler && boilerFirst == d.order.size()) {
            boilerFirst = i;
        }
        if (d.order[i] == fuze) {
            fuzeAt = i;
        }
    }
    EXPECT_LT(boilerFirst, fuzeAt);
    EXPECT_EQ(d.seen[d.elements[3]].back(), "RuleBoilerCooling");
}

// A value set by one element's rule on another is seen in the same pass by a later element,
// in the next pass by an earlier one.
TEST(RulePass, LaterElementsSeeValuesInTheSamePass) {
    Lab lab;
    ObjectTreeNode* earlier = lab.Place(lab.AddTemplate(TemplateSpec("tmo_spring")), {0, 0, 0});
    ObjectTreeNode* setter = lab.Place(lab.AddTemplate(TemplateSpec("tmo_flask")), {0, 0, 0});
    ObjectTreeNode* later = lab.Place(lab.AddTemplate(TemplateSpec("tmo_balloon")), {0, 0, 0});
    int pass = 0;
    std::vector<float> earlierSaw, laterSaw;
    lab.Level().m_RuleWatcher = [&](const char*, ObjectTreeNode* element) {
        if (element == setter) {
            earlier->valF = later->valF = static_cast<float>(pass);
        } else if (element == earlier) {
            earlierSaw.push_back(element->valF);
        } else if (element == later) {
            laterSaw.push_back(element->valF);
        }
    };
    lab.Level().m_bRunning = 1;
    for (pass = 1; pass <= 2; ++pass) {
        lab.Level().ApplyRules();
    }
    EXPECT_EQ(earlierSaw, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(laterSaw, (std::vector<float>{1.0f, 2.0f}));
}

}  // namespace
