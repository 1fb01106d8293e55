// The element templates of the runtime data tree set up as the run builds them: each placed
// alone above the laboratory's desk gets bodies where its rules expect them and none elsewhere,
// and in two simulated seconds its first body falls onto the desk or stands where it was put.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/scene/physics_object.h"
#include "game/scene/physics_world.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;

enum class Outcome { kFalls, kStands };

struct Row {
    const char* element;
    std::vector<const char*> bodies;  // "" the element itself, else a part by name
    Outcome outcome;
};

// Every body of the element's subtree.
int CountBodies(const ObjectTreeNode* node) {
    int n = node->body != nullptr ? 1 : 0;
    for (uint32_t i = 0; i < node->GetChildCount(); ++i) {
        n += CountBodies(node->GetChild(static_cast<int32_t>(i)));
    }
    return n;
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"tmo_ball_tennis", {""}, Outcome::kFalls},
        {"tmo_ball_basket", {""}, Outcome::kFalls},
        {"tmo_ball_beach", {""}, Outcome::kFalls},
        {"tmo_ball_billard", {""}, Outcome::kFalls},
        {"tmo_ball_steel", {""}, Outcome::kFalls},
        {"tmo_ball_tt", {""}, Outcome::kFalls},
        {"tmo_domino", {""}, Outcome::kFalls},
        {"tmo_crate", {""}, Outcome::kFalls},
        {"tmo_bucket", {""}, Outcome::kFalls},
        {"tmo_rope_cage", {""}, Outcome::kFalls},
        {"tmo_weight", {""}, Outcome::kFalls},
        {"tmo_nail", {""}, Outcome::kFalls},
        {"tmo_board", {""}, Outcome::kStands},
        {"tmo_trunk", {""}, Outcome::kStands},
        {"tmo_balloon", {""}, Outcome::kFalls},
        {"tmo_spring", {""}, Outcome::kStands},
        {"tmo_catapult", {"", "tmo_catapult_sling"}, Outcome::kStands},
        // The base stands; the arm and the nail are the hammer rule's to hold.
        {"tmo_hammer", {"", "tmo_hammer_hammer", "tmo_hammer_nail"}, Outcome::kStands},
        {"tmo_rope_hook", {""}, Outcome::kStands},
        {"tmo_rope_pulley", {""}, Outcome::kStands},
        {"tmo_rope_seesaw", {"tmo_rope_seesaw_lever"}, Outcome::kStands},
        {"tmo_rope_scissors",
         {"tmo_rope_scissors_blade0", "tmo_rope_scissors_blade1"},
         Outcome::kStands},
        {"tmo_rope_crossbow",
         {"tmo_rope_crossbow_arrow", "tmo_rope_crossbow_bow"},
         Outcome::kStands},
        {"tmo_candle", {""}, Outcome::kStands},
        {"tmo_candle_dyn", {""}, Outcome::kFalls},
        {"tmo_heat_blowtorch", {"", "tmo_heat_blowtorch_pump"}, Outcome::kStands},
        {"tmo_heat_grill", {""}, Outcome::kStands},
        {"tmo_flask", {""}, Outcome::kStands},
        {"tmo_wall",
         {"tmo_wall_segment0", "tmo_wall_segment1", "tmo_wall_segment2", "tmo_wall_segment3",
          "tmo_wall_segment4"},
         Outcome::kStands},
        {"tmo_zone", {}, Outcome::kStands},
        {"tmo_arrow", {}, Outcome::kStands},
        {"tmo_heat_cannon", {"", "tmo_heat_cannon_ball"}, Outcome::kStands},
        {"tmo_heat_rocket", {"", "tmo_heat_rocket_rocket"}, Outcome::kStands},
        {"tmo_heat_dynamite", {""}, Outcome::kFalls},
        {"tmo_pipe", {""}, Outcome::kStands},
        {"tmo_pipe_corner", {""}, Outcome::kStands},
        {"tmo_pipe_distributor", {""}, Outcome::kStands},
        {"tmo_pipe_ventil", {"", "tmo_pipe_ventil_lever"}, Outcome::kStands},
        {"tmo_pipe_whistle", {"", "tmo_pipe_whistle_lever"}, Outcome::kStands},
        {"tmo_boiler", {""}, Outcome::kStands},
        {"tmo_steam_machine", {"", "tmo_steam_wheel"}, Outcome::kStands},
        {"tmo_belt_gear", {""}, Outcome::kStands},
        {"tmo_belt_centr", {""}, Outcome::kStands},
        {"tmo_belt_conveyer",
         {"", "tmo_belt_conveyer_roller0", "tmo_belt_conveyer_roller1"},
         Outcome::kStands},
        {"tmo_belt_flag", {""}, Outcome::kStands},
        {"tmo_power_battery", {""}, Outcome::kStands},
        {"tmo_power_generator", {""}, Outcome::kStands},
        {"tmo_power_solarcell", {""}, Outcome::kStands},
        {"tmo_power_switch", {"", "tmo_power_switch_lever"}, Outcome::kStands},
        {"tmo_power_disrupter", {""}, Outcome::kStands},
        {"tmo_power_motor", {""}, Outcome::kStands},
        {"tmo_power_bell", {""}, Outcome::kStands},
        {"tmo_power_lamp", {""}, Outcome::kStands},
        {"tmo_power_lightning", {""}, Outcome::kStands},
        {"tmo_power_amperemeter", {""}, Outcome::kStands},
        {"tmo_power_distributor", {""}, Outcome::kStands},
        {"tmo_wind_bellows", {"", "tmo_wind_bellows_lever"}, Outcome::kStands},
        {"tmo_windmill", {""}, Outcome::kStands},
        {"tmo_light_flower", {""}, Outcome::kStands},
        {"tmo_light_magnifier", {""}, Outcome::kStands},
        {"tmo_light_pocketlamp", {""}, Outcome::kStands},
        {"tmo_magnetic_permanent", {""}, Outcome::kStands},
        {"tmo_power_c4", {""}, Outcome::kFalls},
        // The plug, the connector entries and the walls get no body.
        {"tmo_power_plug", {}, Outcome::kStands},
        {"tmo_power_plug_dummy", {}, Outcome::kStands},
        {"tmo_belt_dummy", {}, Outcome::kStands},
        {"tmo_background_bricks", {}, Outcome::kStands},
        {"tmo_background_concrete", {}, Outcome::kStands},
        {"tmo_background_paper", {}, Outcome::kStands},
        {"tmo_background_wall_paper", {}, Outcome::kStands},
        {"tmo_background_metal", {}, Outcome::kStands},
        {"tmo_background_schist", {}, Outcome::kStands},
        {"tmo_background_cork", {}, Outcome::kStands},
        {"tmo_background_pool", {}, Outcome::kStands},
    };
    return rows;
}

// One element alone on the desk: its bodies counted and named, and two seconds of physics.
void SetUpAlone(Lab& lab, const Row& row) {
    // Above the lab's desk (a box of half size 0.5 at the origin), its top at y 0.5.
    const D3DXVECTOR3 start = {0, 0.85f, 0};
    ObjectTreeNode* element = lab.PlaceTemplate(row.element, start);
    ASSERT_NE(element, nullptr);
    lab.InitPlaced();
    lab.game->BuildPhysics();
    lab.game->m_pPhysics->SetContactHandler([](CollisionRecord*, void*) { return 1; });
    EXPECT_EQ(CountBodies(element), static_cast<int>(row.bodies.size()));
    std::vector<const ObjectTreeNode*> parts;
    for (const char* name : row.bodies) {
        const ObjectTreeNode* part = name[0] == '\0' ? element : element->FindChild(name, 0);
        ASSERT_NE(part, nullptr) << name;
        EXPECT_NE(part->body, nullptr) << name;
        parts.push_back(part);
    }
    if (parts.empty() || parts[0]->body == nullptr) {
        return;
    }
    D3DXVECTOR3 before, after;
    parts[0]->body->GetPosition(&before);
    for (int tick = 0; tick < 400; ++tick) {  // 2 s at 0.005 s a step
        lab.game->m_pPhysics->Step(0.005);
    }
    parts[0]->body->GetPosition(&after);
    if (row.outcome == Outcome::kFalls) {
        EXPECT_LT(after.y, before.y - 0.02f) << "did not fall";
        EXPECT_GT(after.y, 0.4f) << "fell through the desk";
    } else {
        EXPECT_NEAR(after.y, before.y, 0.02f) << "did not stand";
    }
    EXPECT_NEAR(after.z, 0.0f, 1e-4f);
}

// One laboratory for the whole table, since reading the data tree is the costly part: each
// element is deleted as the game deletes one before the next is placed.
TEST(TemplateSetUp, EachAloneOnTheDeskGetsItsBodiesAndFallsOrStands) {
    Lab lab(lab_kit::DataTreeOptions());
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.element);
        SetUpAlone(lab, row);
        lab.Level().DeleteElements(lab.Elements());
    }
}

}  // namespace
