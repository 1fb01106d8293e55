/*
 * Checks the level's rule pass, ApplyRules, on small labs: which rules an element's name selects,
 * in what order they run, and what a pass leaves in elements, countdown, goals, sounds and flames.
 * Several tests set m_bRunning themselves and call the pass directly, so that one pass can be
 * judged without a whole run around it. Dispatch and order are read through m_RuleWatcher, which
 * hands over a rule's name and its element; the rest is read from element fields and the recording
 * host. The test of a falling element goes through ToggleSimulation and Tick instead, because it
 * needs real motion and a start and stop.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/render/particles.h"
#include "game/scene/effect_list.h"
#include "game/scene/emitter_cone.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/fuse.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::CatalogueOptions;
using lab_kit::Lab;
using lab_kit::TemplateSpec;

// Which rules the pass runs for an element of that name, in their order.
struct DispatchCase {
    const char* name;
    // Expected watcher reports in order; an empty list means that the element must report no rule
    // at all.
    std::vector<std::string> rules;
};

// The order of the rows matters: DispatchLab places one element per row, and another test picks
// the boiler and the fuze by their indices, 3 and 26. A row inserted before either one shifts
// those indices.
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
    // Places the elements first, so that elements[i] belongs to DispatchCases()[i], then installs
    // the watcher. The watcher captures this, so a DispatchLab must stay where it was constructed
    // and not be copied or moved.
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
    // One entry per reported rule, not per element: an element with two rules appears twice.
    std::vector<ObjectTreeNode*> order;
};

TEST(RulePass, EachSectionRunsOnlyTheFirstMatchingRule) {
    DispatchLab d;
    d.lab.Level().m_bRunning = 1;
    d.lab.Level().ApplyRules();
    for (size_t i = 0; i < DispatchCases().size(); ++i) {
        // Indexing the map creates an empty list for an element that never reported, which is what
        // a row without rules expects.
        EXPECT_EQ(d.seen[d.elements[i]], DispatchCases()[i].rules) << DispatchCases()[i].name;
    }
}

TEST(RulePass, WhileStoppedNoElementRuleRuns) {
    DispatchLab d;
    d.lab.Level().ApplyRules();
    // The map is read without indexing here, so a single report from any element would leave an
    // entry and fail the test.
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
    // Both start at order.size(), which no index reaches and which therefore means "not found
    // yet". The boiler reports twice, so boilerFirst keeps its first position.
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
    // The placement order is the point of the test: the element that writes stands between the two
    // that read.
    Lab lab;
    ObjectTreeNode* earlier = lab.Place(lab.AddTemplate(TemplateSpec("tmo_spring")), {0, 0, 0});
    ObjectTreeNode* setter = lab.Place(lab.AddTemplate(TemplateSpec("tmo_flask")), {0, 0, 0});
    ObjectTreeNode* later = lab.Place(lab.AddTemplate(TemplateSpec("tmo_balloon")), {0, 0, 0});
    // Captured by reference, so the watcher sees the current pass number; the loop below must
    // advance this variable and not declare its own.
    int pass = 0;
    std::vector<float> earlierSaw, laterSaw;
    lab.Level().m_RuleWatcher = [&](const char*, ObjectTreeNode* element) {
        if (element == setter) {
            // In pass 1 the earlier element has already reported 0 when the setter writes 1, and
            // the later one then reports 1. In pass 2 the earlier one reports that 1, the setter
            // writes 2, and the later one reports 2.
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

// The time left after passes, by mode and state.
TEST(RulePass, TheCountdownRunsInPlayModeUntilZeroAndStopsWhenSolved) {
    Lab lab;
    CZORLevel& level = lab.Level();
    // Two and a half steps of 0.01: the counting passes leave 0.015, then 0.005, then exactly 0
    // instead of -0.005.
    level.m_dTimeLeft = 0.025;
    lab.Run(1);
    level.ApplyRules();
    EXPECT_DOUBLE_EQ(level.m_dTimeLeft, 0.025);  // the editor: no countdown
    lab.game->m_bPlayMode = 1;
    level.ApplyRules();  // stopped, and yet it counts
    EXPECT_NEAR(level.m_dTimeLeft, 0.015, 1e-12);
    level.ApplyRules();
    EXPECT_NEAR(level.m_dTimeLeft, 0.005, 1e-12);
    level.ApplyRules();
    EXPECT_EQ(level.m_dTimeLeft, 0.0);
    level.ApplyRules();
    EXPECT_EQ(level.m_dTimeLeft, 0.0);
    level.m_dTimeLeft = 1.0;
    // Play mode is still on and time is left, so the completed flag alone must hold the countdown.
    level.bCompleted = 1;
    level.ApplyRules();
    EXPECT_EQ(level.m_dTimeLeft, 1.0);
}

// A ball placed at a distance along x from the holder's catching point, whether the holder is a
// goal, and the value expected both in its goalReached and in the level's count.
struct CatchCase {
    const char* holder;
    float distance;
    int32_t goal;
    int32_t reported;
};

TEST(RulePass, ACageOrBucketCatchesABallStrictlyWithinATenth) {
    const CatchCase cases[] = {
        {"tmo_rope_cage", 0.099f, 1, 1}, {"tmo_rope_cage", 0.1f, 1, 0},
        {"tmo_bucket", 0.099f, 1, 1},    {"tmo_bucket", 0.1f, 1, 0},
        {"tmo_rope_cage", 0.05f, 0, 0},  {"tmo_bucket", 0.05f, 0, 0},
    };
    Lab lab(CatalogueOptions());
    for (const CatchCase& c : cases) {
        // One lab serves all cases, so the previous holder and ball must go first, or they could
        // be counted again.
        lab.Level().DeleteElements(lab.Elements());
        // At the origin, so that the ball's distance is exactly the case's.
        ObjectTreeNode* holder = lab.PlaceTemplate(c.holder, {0, 0, 0});
        holder->goal = c.goal;
        // The character after "tmo_" tells the holders apart: 'b' for the bucket, whose point is
        // "Test", and 'r' for the rope cage, whose point is "Catch".
        const D3DXVECTOR3 point =
            holder->FindTag(c.holder[4] == 'b' ? "Test" : "Catch")->worldPosition;
        lab.PlaceTemplate("tmo_ball_tennis", {point.x + c.distance, point.y, point.z});
        // Two goals with one holder: a single catch leaves the level short of its goal count.
        lab.Level().m_nGoalCount = 2;
        lab.Level().m_nGoalsReached = 0;
        lab.Level().m_bRunning = 1;
        lab.Level().ApplyRules();
        EXPECT_EQ(holder->goalReached, c.reported) << c.holder << " " << c.distance;
        EXPECT_EQ(lab.Level().m_nGoalsReached, c.reported) << c.holder << " " << c.distance;
    }
}

TEST(RulePass, ALampIsReportedAbovePowerThree) {
    Lab lab(CatalogueOptions());
    for (const float power : {3.0f, 3.01f}) {
        lab.Level().DeleteElements(lab.Elements());
        ObjectTreeNode* lamp = lab.PlaceTemplate("tmo_power_lamp", {2, 0, 0});
        lamp->goal = 1;
        // The power is written straight into the tag, so no battery or cable is needed and the
        // limit can be tested exactly: 3.0 is not enough, 3.01 is.
        lamp->GetTagOfType(kTagTypePower, 0)->value = power;
        lab.Level().m_nGoalCount = 2;
        lab.Level().m_bRunning = 1;
        lab.Level().ApplyRules();
        EXPECT_EQ(lamp->goalReached, power > 3.0f ? 1 : 0) << power;
    }
}

TEST(RulePass, AFuzeSoundsWhileItsFuseHasAFlame) {
    Lab lab;
    ObjectTreeNode* fuze = lab.AddFuze({{1, 0, 0}, {2, 0, 0}});
    lab.Level().RefreshFuzePaths(lab.Elements()->GetChildren());
    // -1 stands for no sound slot held; while the sound runs, this field keeps the slot that Play
    // returned.
    fuze->stateWord = -1;
    lab.Level().m_bRunning = 1;
    lab.Level().ApplyRules();
    EXPECT_EQ(lab.host.Sound("SOUND_FX_FUZE"), nullptr);  // silent: not even looked up
    ASSERT_NE(fuze->fuse->AddFlame(0.5f, 0.0f, {1.5f, 0, 0}), nullptr);
    lab.Level().ApplyRules();
    // The host owns the record and keeps it for the lab's lifetime, so this pointer shows later
    // starts and stops too.
    const RecordedSound* sound = lab.host.Sound("SOUND_FX_FUZE");
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->plays.size(), 1u);
    EXPECT_EQ(fuze->stateWord, sound->plays[0]);
    lab.Level().ApplyRules();
    EXPECT_EQ(sound->plays.size(), 1u);  // still running: not started again
    // A fuse without flames.
    delete fuze->fuse;
    // The new fuse has no flame while stateWord still holds the slot of the running sound, so the
    // next pass must stop that slot and put -1 back.
    fuze->fuse = new Fuse(&lab.Level(), fuze, nullptr);
    lab.Level().ApplyRules();
    EXPECT_EQ(sound->stops, std::vector<int32_t>{sound->plays[0]});
    EXPECT_EQ(fuze->stateWord, -1);
    EXPECT_TRUE(sound->playing.empty());
}

TEST(RulePass, AnElementThatFallsOffTheTableIsGoneUntilTheStop) {
    Lab lab(CatalogueOptions());
    lab.game->m_bStartScreen = 0;
    lab.PlaceTemplate("tmo_ball_tennis", {2, -19.5f, 0});
    lab.PlaceTemplate("tmo_crate", {-2, 1, 0});
    lab.Level().ToggleSimulation();
    ASSERT_EQ(lab.Level().m_bRunning, 1);
    // Counted after the start, so the later difference of one is the fallen ball's body.
    const uint32_t bodies = lab.game->m_pPhysics->GetObjects().GetCount();
    int steps = 0;
    // The limit of 100 steps turns a ball that is never removed into a failed assertion instead of
    // an endless loop.
    while (lab.Elements()->GetChildCount() == 2 && steps < 100) {
        lab.Tick();
        ++steps;
    }
    ASSERT_EQ(lab.Elements()->GetChildCount(), 1u);
    EXPECT_STREQ(lab.Elements()->GetChild(0)->GetName(), "tmo_crate");
    EXPECT_EQ(lab.game->m_pPhysics->GetObjects().GetCount(), bodies - 1);
    lab.Tick(10);
    lab.Level().ToggleSimulation();
    // The stop brings the ball back at its old index, ahead of the crate, and at its starting
    // height.
    ASSERT_EQ(lab.Elements()->GetChildCount(), 2u);
    EXPECT_STREQ(lab.Elements()->GetChild(0)->GetName(), "tmo_ball_tennis");
    EXPECT_FLOAT_EQ(lab.Elements()->GetChild(0)->pos.y, -19.5f);
}

TEST(RulePass, TheBarsFlamesFollowTheirHeatTagsAlsoWhileStopped) {
    Lab lab;
    const ObjectTreeNode* candle =
        lab.AddTemplate(TemplateSpec("tmo_candle")
                            .ValF(1)
                            .Object(lab_kit::ObjectSpec()
                                        .Box({0, 0, 0}, {0.03f, 0.1f, 0.1f})
                                        .Tag("Heat01", {0, 0.12f, 0})));
    ObjectTreeNode* entry = lab.AddToBar(candle, 1);
    // Gives the heat tag its flame, which is looked up below as the tag's first attachment. The
    // entry moves only afterwards, so the flame has to be carried along by the pass.
    lab.Level().InitElements(lab.Level().m_pBar->GetChildren());
    Tag* heat = entry->GetTagOfType(kTagTypeHeat, 0);
    ASSERT_NE(heat, nullptr);
    const EffectEntry* flame = heat->first.As<EffectEntry>(TagAttachmentKind::kEffect);
    ASSERT_NE(flame, nullptr);
    entry->pos = {-3, 2, 0.5f};
    // Must come before the pass: the flame is compared with the tag's world position, which has to
    // reflect the new place first.
    lab.Live().UpdateTransforms(nullptr);
    lab.Level().ApplyRules();
    const D3DXVECTOR3& at = flame->Emitter()->GetPosition();
    EXPECT_FLOAT_EQ(at.x, heat->worldPosition.x);
    EXPECT_FLOAT_EQ(at.y, heat->worldPosition.y);
    // The flame sits 0.05 lower in z than its tag, while x and y match it.
    EXPECT_FLOAT_EQ(at.z, heat->worldPosition.z - 0.05f);
    const EmitterCone* cone = heat->second.As<EmitterCone>(TagAttachmentKind::kCone);
    if (cone != nullptr) {
        // Setting the origin on a copy gives the apex that a cone at the tag has; an equal apex
        // shows that the pass had already moved the real cone there.
        EmitterCone expected = *cone;
        expected.SetOrigin(heat->worldPosition);
        EXPECT_FLOAT_EQ(cone->GetApex().x, expected.GetApex().x);
        EXPECT_FLOAT_EQ(cone->GetApex().y, expected.GetApex().y);
    }
}

}  // namespace
