// The catalogue of element templates: it loads through the engine's object-script reader, has
// a template for every element the simulation names, and keeps the authoring rules; the check
// of those rules finds each broken one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/simulation/catalogue_check.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::CheckTemplate;
using lab_kit::Joined;
using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// The lab loads the whole catalogue while it is constructed, so both the rule check and the search
// of the log look at the result of one complete load.
TEST(Catalogue, LoadsThroughTheReaderAndKeepsTheRules) {
    Lab lab(lab_kit::CatalogueOptions());
    EXPECT_TRUE(lab.bound);
    // The rule check returns its findings as text, an empty list meaning that no rule is broken;
    // the joined list is then printed as the failure message.
    const std::vector<std::string> problems = lab_kit::CheckCatalogue(lab.Templates());
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    // Every model loaded, so no object is left without one.
    EXPECT_EQ(lab.LogText().find("ERROR"), std::string::npos) << lab.LogText();
}

TEST(Catalogue, HasEveryElementWithItsNamedParts) {
    Lab lab(lab_kit::CatalogueOptions());
    const struct {
        const char* element;
        std::vector<const char*> parts;  // children and snap points found by name
    } expected[] = {
        {"tmo_heat_cannon", {"tmo_heat_cannon_ball", "Direction", "Smoke", "Heat01"}},
        {"tmo_heat_rocket", {"tmo_heat_rocket_rocket", "Direction", "Engine", "Explode"}},
        {"tmo_catapult", {"tmo_catapult_sling", "Mechanic01", "Ammo", "Button"}},
        {"tmo_rope_crossbow", {"tmo_rope_crossbow_arrow", "Cut", "Direction", "Mechanic01"}},
        {"tmo_rope_scissors", {"Cut01", "Cut02", "Mechanic01"}},
        {"tmo_rope_seesaw", {"tmo_rope_seesaw_lever", "MountBar"}},
        {"tmo_hammer", {"tmo_hammer_hammer", "tmo_hammer_nail", "Nail", "Mechanic02"}},
        {"tmo_steam_machine", {"tmo_steam_wheel", "tmo_steam_piston", "tmo_steam_pleul"}},
        {"tmo_windmill", {"tmo_windmill_wings", "tmo_windmill_wheel", "Wind01"}},
        {"tmo_power_motor", {"tmo_power_motor_rotor"}},
        {"tmo_power_bell", {"tmo_power_bell_clapper"}},
        {"tmo_power_switch", {"tmo_power_switch_lever", "Spark01", "Spark02"}},
        {"tmo_belt_centr", {"tmo_belt_centr_rotator", "Mechanic04", "Mechanic05"}},
        {"tmo_light_pocketlamp", {"tmo_light_pocketlamp_glass", "Button"}},
        {"tmo_flask", {"tmo_flask_acid", "Gas"}},
        {"tmo_bucket", {"Test"}},
        {"tmo_rope_cage", {"Catch"}},
        {"tmo_nail", {"Pike"}},
        {"tmo_belt_flag", {"Flag"}},
        {"tmo_balloon", {"Explode", "Wind01"}},
        {"tmo_pipe", {"Pipe01", "Pipe02"}},
    };
    for (const auto& e : expected) {
        // A missing template ends the test here because the part lookups below dereference the
        // pointer. Missing parts only record a failure, so one run lists all of them up to that
        // point.
        const ObjectTreeNode* element = lab.Template(e.element);
        ASSERT_NE(element, nullptr) << e.element;
        for (const char* part : e.parts) {
            // A part may be a child node or a tag, and the table does not say which, so either
            // lookup finding the name is enough.
            EXPECT_TRUE(element->FindChild(part, 0) != nullptr || element->FindTag(part) != nullptr)
                << e.element << " " << part;
        }
    }
    // Tags are sorted by name: the inlet first.
    const Object3D* pipe = lab.Template("tmo_pipe")->GetO(0);
    // GetTag takes a position and not a name, so the expected name holds only while the tags stay
    // sorted. The pipe template is known to exist here, as the table above has already asserted
    // it.
    EXPECT_STREQ(pipe->GetTag(0)->name, "Pipe01");
    // Magnets pull through their two poles, in the magnetic category.
    EXPECT_EQ(lab.Template("tmo_magnetic_permanent")->CountTagsOfType(kTagTypeMagnet), 2);
}

// One template per broken rule, each reported by the check.
struct BrokenRule {
    // Labels the failure trace of the rule, as the loop would otherwise not show which entry
    // failed.
    const char* what;
    TemplateSpec spec;
    // Part of the expected report; it is searched for as a substring, so the check may put more
    // text around it.
    const char* problem;
};

// Each template breaks its rule in one place: a BKS value on a child instead of the root, a heat
// tag with Fire in its name, two sibling nodes both called brick, or a gear tag on an object that
// has only a sphere. The two bricks give their objects different names, b0 and b1, so it is the
// node name that repeats.
std::vector<BrokenRule> BrokenRules() {
    // Shared by the first three entries. Where an entry adds a tag or a name it does so on a copy,
    // so nothing leaks into the next entry.
    const ObjectSpec body = ObjectSpec().Box({0, 0, 0}, {0.1f, 0.1f, 0.1f}).Value(0.5f);
    return {
        {"BksBelowTheRoot",
         TemplateSpec("tmo_crate").Object(body).Child(TemplateSpec("lid").Bks(1)),
         "BKS 1 below the root"},
        {"HeatTagNamedFire",
         TemplateSpec("tmo_candle").Object(ObjectSpec(body).Tag("FireHeat01", {0, 0.1f, 0})),
         "heat tag named with Fire"},
        {"TwoChildrenOfOneName",
         TemplateSpec("tmo_wall")
             .Child(TemplateSpec("brick").Object(ObjectSpec(body).Named("b0")))
             .Child(TemplateSpec("brick").Object(ObjectSpec(body).Named("b1"))),
         "name used twice"},
        {"GearNodeWithoutBody",
         TemplateSpec("tmo_belt_gear")
             .ValF(0.1f)
             .Object(ObjectSpec().Sphere({0, 0, 0}, 0.1f).Value(2.0f).Tag("Gear01", {0.1f, 0, 0})),
         "gear node without body"},
    };
}

TEST(CatalogueCheck, ReportsEachBrokenRule) {
    for (const BrokenRule& rule : BrokenRules()) {
        SCOPED_TRACE(rule.what);
        // A new lab for each rule keeps the template of one rule out of the next one's.
        Lab lab;
        const ObjectTreeNode* node = lab.AddTemplate(rule.spec);
        ASSERT_NE(node, nullptr);
        const std::vector<std::string> problems = CheckTemplate(*node);
        // Only the expected problem has to be present. A template may be reported for other
        // reasons too without failing the test.
        EXPECT_NE(Joined(problems).find(rule.problem), std::string::npos) << Joined(problems);
    }
}

// Guards the other direction: a check that reported every template would satisfy the broken-rule
// test but fail here.
TEST(CatalogueCheck, ASoundTemplatePasses) {
    Lab lab;
    const ObjectTreeNode* node =
        lab.AddTemplate(TemplateSpec("tmo_crate")
                            .ValB(192)
                            .Object(ObjectSpec().Box({0, 0, 0}, {0.1f, 0.1f, 0.1f}).Value(1.5f)));
    ASSERT_NE(node, nullptr);
    // The second call runs only on failure, to print what was reported.
    EXPECT_TRUE(CheckTemplate(*node).empty()) << Joined(CheckTemplate(*node));
}

}  // namespace
