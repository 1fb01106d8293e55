// The rules on the element templates: the parts each template's rules read (children, tags,
// objects, bodies, and the VALF and plane of their snap points), the categories its tags fall into,
// and its catalogue entry and tooltip. The code finds these parts by index or by name and checks
// none of them, so a template that lacks one sets up wrongly or crashes the first time it is used.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ptr_list.h"
#include "engine/render/model.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "tools/lint/data_lint.h"
#include "tools/lint/lint_names.h"

namespace lint_rules {

namespace {

// Each value selects one test in Holds and one phrase in Describe, so a new value needs a case in
// both; otherwise it falls through to false and an empty phrase, and is reported as unmet. kChild,
// kObject, kBody and kFrames read the index, while kChild, kNamed, kTag and kTagWith read `what`.
// kNoBody, kSegments and kOwnTurn read neither, and their table rows hold an empty string and 0
// there.
enum class Need {
    kChild,     // child `index` exists and its name holds `what` (any name when empty)
    kNamed,     // a direct child named `what`
    kTag,       // a tag named `what`
    kTagWith,   // a tag whose name holds `what`
    kObject,    // object `index` exists
    kBody,      // object `index` becomes a body
    kNoBody,    // no object of the node becomes a body
    kSegments,  // 3 to 10 children, each with a body
    kFrames,    // object `index` has a model of two or more frames
    kOwnTurn,   // no ROTREL: the rules turn the part by its ROT, which a ROTREL rebuilds each step
};

// One row of the table, filled by position as need, node, what, index. The strings are literals,
// so nothing here is owned or freed. A non-empty `node` is looked up by its name alone in the
// template tree, not beneath the template that the row belongs to, so part names have to be unique
// across templates. That is why many rows on a part come after a kChild or kNamed row that ties
// the part to its template.
struct Requirement {
    Need need;
    const char* node;  // the template itself when empty, else a node of it by name
    const char* what;
    int index;
};

// TemplateParts reads `needs`, what a template must have, and TemplateTags reads `categories`,
// what its tags may hold. An empty `categories` does not switch the second check off: it means
// that a tag of any category word is reported.
struct TemplateNeeds {
    const char* name;
    const char* categories;  // the category words its tags may hold, blank-separated
    std::vector<Requirement> needs;
};

// The commonest requirement, that object 0 of the template itself becomes a body. It is shared far
// beyond the balls: crates, pipes, gears and most of the electrical parts copy it into their own
// lists as kBall[0].
const Requirement kBall[] = {{Need::kBody, "", "", 0}};

// The element templates and what their rules read of them.
const std::vector<TemplateNeeds>& Needs() {
    // Built on the first call and kept for the life of the program, so callers may hold references
    // into it. Row order is also report order. A kChild row matches part of a name, so
    // "tmo_rope_scissors_" accepts blade0 and blade1 at either place, and the rows below it then
    // name each blade exactly. A kNoBody row on a template does not clash with kBody rows on its
    // children: the crossbow itself has no body, while its arrow and bow have one each.
    static const std::vector<TemplateNeeds> kNeeds = {
        {"tmo_ball_tennis", "", {kBall[0]}},
        {"tmo_ball_basket", "", {kBall[0]}},
        {"tmo_ball_beach", "", {kBall[0]}},
        {"tmo_ball_billard", "", {kBall[0]}},
        {"tmo_ball_steel", "", {kBall[0]}},
        {"tmo_ball_tt", "", {kBall[0]}},
        {"tmo_domino", "", {kBall[0]}},
        {"tmo_crate", "", {kBall[0]}},
        {"tmo_bucket", "", {kBall[0], {Need::kTag, "", "Test", 0}, {Need::kObject, "", "", 1}}},
        {"tmo_rope_cage",
         "Rope",
         {kBall[0],
          {Need::kTag, "", "Catch", 0},
          {Need::kTagWith, "", "Rope", 0},
          {Need::kObject, "", "", 1}}},
        {"tmo_weight",
         "Rope",
         {kBall[0], {Need::kTagWith, "", "Rope", 0}, {Need::kObject, "", "", 1}}},
        {"tmo_nail", "", {kBall[0], {Need::kTag, "", "Pike", 0}, {Need::kObject, "", "", 1}}},
        {"tmo_board",
         "",
         {{Need::kBody, "", "", 0}, {Need::kChild, "", "", 0}, {Need::kChild, "", "", 1}}},
        {"tmo_trunk", "", {{Need::kBody, "", "", 0}}},
        {"tmo_balloon",
         "Wind",
         {kBall[0], {Need::kTagWith, "", "Wind", 0}, {Need::kTag, "", "Explode", 0}}},
        {"tmo_spring", "", {{Need::kBody, "", "", 0}}},
        {"tmo_catapult",
         "Mechanic",
         {{Need::kBody, "", "", 0},
          {Need::kTag, "", "Button", 0},
          {Need::kChild, "", "tmo_catapult_sling", 0},
          {Need::kBody, "tmo_catapult_sling", "", 0},
          {Need::kTag, "tmo_catapult_sling", "Mechanic01", 0},
          {Need::kTag, "tmo_catapult_sling", "Ammo", 0}}},
        {"tmo_hammer",
         "Mechanic Wheel",
         {{Need::kChild, "", "tmo_hammer_hammer", 0},
          {Need::kTag, "tmo_hammer_hammer", "Mechanic02", 0},
          {Need::kTag, "tmo_hammer_hammer", "Nail", 0},
          {Need::kChild, "", "tmo_hammer_nail", 1},
          {Need::kBody, "tmo_hammer_nail", "", 0},
          {Need::kTag, "tmo_hammer_nail", "Nail", 0},
          {Need::kTag, "tmo_hammer_nail", "Pike", 0},
          {Need::kChild, "", "tmo_hammer_wheel", 2},
          {Need::kTagWith, "tmo_hammer_wheel", "Wheel", 0}}},
        {"tmo_rope_hook", "Rope", {{Need::kBody, "", "", 0}, {Need::kTagWith, "", "Rope", 0}}},
        {"tmo_rope_pulley", "Rope", {{Need::kBody, "", "", 0}, {Need::kTagWith, "", "Rope", 0}}},
        {"tmo_rope_seesaw",
         "Rope",
         {{Need::kNoBody, "", "", 0},
          {Need::kChild, "", "tmo_rope_seesaw_lever", 0},
          {Need::kBody, "tmo_rope_seesaw_lever", "", 0},
          {Need::kTag, "tmo_rope_seesaw_lever", "MountBar", 0}}},
        {"tmo_rope_scissors",
         "Mechanic",
         {{Need::kNoBody, "", "", 0},
          {Need::kChild, "", "tmo_rope_scissors_", 0},
          {Need::kChild, "", "tmo_rope_scissors_", 1},
          {Need::kBody, "tmo_rope_scissors_blade0", "", 0},
          {Need::kBody, "tmo_rope_scissors_blade1", "", 0},
          {Need::kTag, "tmo_rope_scissors_blade0", "Mechanic01", 0},
          {Need::kTag, "tmo_rope_scissors_blade0", "Cut01", 0},
          {Need::kTag, "tmo_rope_scissors_blade0", "Cut02", 0}}},
        {"tmo_rope_crossbow",
         "Mechanic",
         {{Need::kNoBody, "", "", 0},
          {Need::kTag, "", "Direction", 0},
          {Need::kChild, "", "tmo_rope_crossbow_arrow", 0},
          {Need::kBody, "tmo_rope_crossbow_arrow", "", 0},
          {Need::kTag, "tmo_rope_crossbow_arrow", "Cut", 0},
          {Need::kChild, "", "", 1},
          {Need::kBody, "tmo_rope_crossbow_bow", "", 0},
          {Need::kTag, "tmo_rope_crossbow_bow", "Mechanic01", 0}}},
        {"tmo_candle", "Heat", {{Need::kTagWith, "", "Heat", 0}, {Need::kObject, "", "", 1}}},
        {"tmo_candle_dyn", "Heat", {{Need::kTagWith, "", "Heat", 0}, {Need::kBody, "", "", 2}}},
        {"tmo_heat_blowtorch",
         "Heat",
         {{Need::kTagWith, "", "Heat", 0},
          {Need::kObject, "", "", 1},
          {Need::kNamed, "", "tmo_heat_blowtorch_pump", 0},
          {Need::kBody, "tmo_heat_blowtorch_pump", "", 0}}},
        {"tmo_heat_grill",
         "Heat Wheel",
         {{Need::kChild, "", "", 0},
          {Need::kChild, "", "", 1},
          {Need::kTagWith, "tmo_heat_grill_food", "Heat", 0},
          {Need::kChild, "", "tmo_heat_grill_wheel", 2},
          {Need::kTagWith, "tmo_heat_grill_wheel", "Wheel", 0}}},
        {"tmo_flask",
         "Heat",
         {{Need::kTagWith, "", "Heat", 0},
          {Need::kTag, "", "Gas", 0},
          {Need::kNamed, "", "tmo_flask_acid", 0}}},
        {"tmo_wall", "", {{Need::kSegments, "", "", 0}}},
        {"tmo_zone", "", {{Need::kObject, "", "", 0}, {Need::kNoBody, "", "", 0}}},
        {"tmo_arrow", "", {{Need::kObject, "", "", 0}, {Need::kNoBody, "", "", 0}}},
        {"tmo_fuze", "", {{Need::kChild, "", "", 0}, {Need::kNoBody, "", "", 0}}},
        {"tmo_heat_cannon",
         "Heat",
         {{Need::kTagWith, "", "Heat", 0},
          {Need::kChild, "", "", 0},
          {Need::kTag, "tmo_heat_cannon_barrel", "Direction", 0},
          {Need::kTag, "tmo_heat_cannon_barrel", "Smoke", 0},
          {Need::kChild, "", "tmo_heat_cannon_ball", 1},
          {Need::kBody, "tmo_heat_cannon_ball", "", 0}}},
        {"tmo_heat_rocket",
         "Heat",
         {{Need::kTagWith, "", "Heat", 0},
          {Need::kChild, "", "tmo_heat_rocket_rocket", 0},
          {Need::kBody, "tmo_heat_rocket_rocket", "", 0},
          {Need::kTag, "tmo_heat_rocket_rocket", "Direction", 0},
          {Need::kTag, "tmo_heat_rocket_rocket", "Engine", 0},
          {Need::kTag, "tmo_heat_rocket_rocket", "Explode", 0}}},
        {"tmo_heat_dynamite",
         "Heat",
         {kBall[0], {Need::kTagWith, "", "Heat", 0}, {Need::kTag, "", "Explode", 0}}},
        {"tmo_rope_dummy", "", {{Need::kNoBody, "", "", 0}}},
        {"tmo_fuze_dummy", "", {{Need::kNoBody, "", "", 0}}},
        // Steam and pipes.
        {"tmo_pipe",
         "Pipe",
         {kBall[0],
          {Need::kObject, "", "", 2},
          {Need::kTag, "", "Pipe01", 0},
          {Need::kTag, "", "Pipe02", 0}}},
        {"tmo_pipe_corner", "Pipe", {kBall[0], {Need::kTagWith, "", "Pipe", 0}}},
        {"tmo_pipe_distributor", "Pipe", {kBall[0], {Need::kTag, "", "Pipe03", 0}}},
        {"tmo_pipe_ventil",
         "Pipe Mechanic",
         {kBall[0],
          {Need::kTagWith, "", "Pipe", 0},
          {Need::kChild, "", "tmo_pipe_ventil_lever", 0},
          {Need::kBody, "tmo_pipe_ventil_lever", "", 0},
          {Need::kTag, "tmo_pipe_ventil_lever", "Mechanic01", 0}}},
        {"tmo_pipe_whistle",
         "Pipe Mechanic",
         {kBall[0],
          {Need::kTag, "", "Pipe02", 0},
          {Need::kChild, "", "tmo_pipe_whistle_lever", 0},
          {Need::kBody, "tmo_pipe_whistle_lever", "", 0},
          {Need::kTag, "tmo_pipe_whistle_lever", "Mechanic01", 0}}},
        {"tmo_boiler",
         "Pipe Heat",
         {kBall[0],
          {Need::kTagWith, "", "Pipe", 0},
          {Need::kTagWith, "", "Heat", 0},
          {Need::kObject, "", "", 2}}},
        {"tmo_steam_machine",
         "Pipe Wheel",
         {kBall[0],
          {Need::kTagWith, "", "Pipe", 0},
          {Need::kNamed, "", "tmo_steam_wheel", 0},
          {Need::kBody, "tmo_steam_wheel", "", 0},
          {Need::kTagWith, "tmo_steam_wheel", "Wheel", 0},
          {Need::kNamed, "", "tmo_steam_piston", 0},
          {Need::kNamed, "", "tmo_steam_pleul", 0}}},
        // Belts and gears.
        {"tmo_belt_gear",
         "Gear Wheel",
         {kBall[0], {Need::kTagWith, "", "Gear", 0}, {Need::kTagWith, "", "Wheel", 0}}},
        {"tmo_belt_centr",
         "Mechanic Wheel",
         {kBall[0],
          {Need::kChild, "", "tmo_belt_centr_rotator", 0},
          {Need::kChild, "", "", 1},
          {Need::kChild, "", "", 2},
          {Need::kTag, "tmo_belt_centr_rotator", "Mechanic04", 0},
          {Need::kTag, "tmo_belt_centr_rotator", "Mechanic05", 0},
          {Need::kTagWith, "tmo_belt_centr_pulley", "Wheel", 0}}},
        {"tmo_belt_conveyer",
         "Wheel",
         {kBall[0],
          {Need::kChild, "", "", 0},
          {Need::kChild, "", "", 1},
          {Need::kBody, "tmo_belt_conveyer_roller0", "", 0},
          {Need::kBody, "tmo_belt_conveyer_roller1", "", 0},
          {Need::kTagWith, "tmo_belt_conveyer_roller0", "Wheel", 0}}},
        {"tmo_belt_flag",
         "Wind Wheel",
         {kBall[0],
          {Need::kTagWith, "", "Wind", 0},
          {Need::kChild, "", "", 0},
          {Need::kChild, "tmo_belt_flag_mast", "", 0},
          {Need::kChild, "tmo_belt_flag_middle", "", 0},
          {Need::kTag, "tmo_belt_flag_top", "Flag", 0},
          {Need::kChild, "", "", 1},
          {Need::kTagWith, "tmo_belt_flag_wheel", "Wheel", 0}}},
        {"tmo_belt_dummy", "Wheel", {{Need::kTagWith, "", "Wheel", 0}, {Need::kNoBody, "", "", 0}}},
        // Electricity.
        {"tmo_power_battery", "Power", {kBall[0], {Need::kTag, "", "Power01", 0}}},
        {"tmo_power_generator",
         "Power Wheel",
         {kBall[0],
          {Need::kTagWith, "", "Power", 0},
          {Need::kChild, "", "tmo_power_generator_rotor", 0},
          {Need::kTagWith, "tmo_power_generator_rotor", "Wheel", 0}}},
        {"tmo_power_solarcell",
         "Power Light",
         {kBall[0], {Need::kTagWith, "", "Power", 0}, {Need::kTagWith, "", "Light", 0}}},
        {"tmo_power_switch",
         "Power",
         {kBall[0],
          {Need::kTag, "", "Power01", 0},
          {Need::kTag, "", "Power02", 0},
          {Need::kTag, "", "Spark01", 0},
          {Need::kTag, "", "Spark02", 0},
          {Need::kChild, "", "tmo_power_switch_lever", 0},
          {Need::kBody, "tmo_power_switch_lever", "", 0},
          {Need::kOwnTurn, "tmo_power_switch_lever", "", 0}}},
        {"tmo_power_disrupter",
         "Power Wheel",
         {kBall[0],
          {Need::kTagWith, "", "Power", 0},
          {Need::kTag, "", "Spark01", 0},
          {Need::kTag, "", "Spark02", 0},
          {Need::kChild, "", "tmo_power_disrupter_contact", 0},
          {Need::kTagWith, "tmo_power_disrupter_contact", "Wheel", 0},
          {Need::kOwnTurn, "tmo_power_disrupter_contact", "", 0}}},
        {"tmo_power_motor",
         "Power Wheel",
         {kBall[0],
          {Need::kTagWith, "", "Power", 0},
          {Need::kNamed, "", "tmo_power_motor_rotor", 0}}},
        {"tmo_power_bell",
         "Power",
         {kBall[0],
          {Need::kTagWith, "", "Power", 0},
          {Need::kNamed, "", "tmo_power_bell_clapper", 0},
          {Need::kOwnTurn, "tmo_power_bell_clapper", "", 0}}},
        {"tmo_power_lamp",
         "Power Light",
         {kBall[0],
          {Need::kTagWith, "", "Power", 0},
          {Need::kTagWith, "", "Light", 0},
          {Need::kChild, "", "tmo_power_lamp_bulb", 0},
          {Need::kObject, "tmo_power_lamp_bulb", "", 1}}},
        {"tmo_power_lightning", "Power", {kBall[0], {Need::kTagWith, "", "Power", 0}}},
        {"tmo_power_amperemeter",
         "Power",
         {kBall[0],
          {Need::kTag, "", "Power01", 0},
          {Need::kTag, "", "Power02", 0},
          {Need::kChild, "", "tmo_power_amperemeter_needle", 0}}},
        {"tmo_power_c4",
         "Power",
         {kBall[0], {Need::kTagWith, "", "Power", 0}, {Need::kTag, "", "Explode", 0}}},
        {"tmo_power_distributor", "Power", {kBall[0], {Need::kTag, "", "Power03", 0}}},
        {"tmo_power_plug", "", {{Need::kObject, "", "", 0}, {Need::kNoBody, "", "", 0}}},
        {"tmo_power_plug_dummy",
         "",
         {{Need::kChild, "", "", 0},
          {Need::kChild, "", "", 1},
          {Need::kTagWith, "", "Wire", 0},
          {Need::kNoBody, "", "", 0}}},
        // Wind, light and magnets.
        {"tmo_wind_bellows",
         "Wind",
         {kBall[0],
          {Need::kTagWith, "", "Wind", 0},
          {Need::kFrames, "", "", 0},
          {Need::kChild, "", "tmo_wind_bellows_lever", 0},
          {Need::kBody, "tmo_wind_bellows_lever", "", 0},
          {Need::kOwnTurn, "tmo_wind_bellows_lever", "", 0}}},
        {"tmo_windmill",
         "Wind Wheel",
         {kBall[0],
          {Need::kTagWith, "", "Wind", 0},
          {Need::kNamed, "", "tmo_windmill_wings", 0},
          {Need::kNamed, "", "tmo_windmill_wheel", 0},
          {Need::kTagWith, "tmo_windmill_wheel", "Wheel", 0}}},
        {"tmo_light_flower",
         "Light",
         {kBall[0], {Need::kTagWith, "", "Light", 0}, {Need::kFrames, "", "", 0}}},
        {"tmo_light_magnifier",
         "Light",
         {kBall[0], {Need::kTagWith, "", "Light", 0}, {Need::kObject, "", "", 3}}},
        {"tmo_light_pocketlamp",
         "Light",
         {kBall[0],
          {Need::kTagWith, "", "Light", 0},
          {Need::kTag, "", "Button", 0},
          {Need::kObject, "", "", 1},
          {Need::kNamed, "", "tmo_light_pocketlamp_glass", 0}}},
        {"tmo_magnetic_permanent",
         "Magnetic",
         {kBall[0], {Need::kTag, "", "Magnetic01", 0}, {Need::kTag, "", "Magnetic02", 0}}},
        // The laboratory walls: a wall quad and no body.
        {"tmo_background_bricks", "", {{Need::kObject, "", "", 0}, {Need::kNoBody, "", "", 0}}},
        {"tmo_background_concrete", "", {{Need::kObject, "", "", 0}, {Need::kNoBody, "", "", 0}}},
        {"tmo_background_paper", "", {{Need::kObject, "", "", 0}, {Need::kNoBody, "", "", 0}}},
        {"tmo_background_wall_paper", "", {{Need::kObject, "", "", 0}, {Need::kNoBody, "", "", 0}}},
        {"tmo_background_metal", "", {{Need::kObject, "", "", 0}, {Need::kNoBody, "", "", 0}}},
        {"tmo_background_schist", "", {{Need::kObject, "", "", 0}, {Need::kNoBody, "", "", 0}}},
        {"tmo_background_cork", "", {{Need::kObject, "", "", 0}, {Need::kNoBody, "", "", 0}}},
        {"tmo_background_pool", "", {{Need::kObject, "", "", 0}, {Need::kNoBody, "", "", 0}}},
    };
    return kNeeds;
}

// Templates that are never taken from the catalogue: the code makes them itself.
bool OutsideCatalogue(const char* name) {
    // These are compared as whole names, so tmo_power_plug and tmo_fuze are left out while
    // tmo_power_plug_dummy and tmo_fuze_dummy still need a catalogue entry and a tooltip.
    static const char* const kOutside[] = {"tmo_power_plug", "tmo_fuze", "tmo_arrow"};
    for (const char* outside : kOutside) {
        if (std::strcmp(name, outside) == 0) {
            return true;
        }
    }
    // The counts are the lengths of the prefixes, 15 for "tmo_background_" and 4 for "tmo_", and
    // must change with them. The second test leaves out a top-level node without the element
    // prefix, so a helper node kept among the templates is not asked for an entry.
    return std::strncmp(name, "tmo_background_", 15) == 0 || std::strncmp(name, "tmo_", 4) != 0;
}

// Tests the child at one fixed place. An empty `part` accepts any name, because strstr finds the
// empty string at the start of every string.
bool ChildMatches(const ObjectTreeNode* node, int32_t index, const char* part) {
    // The count is cast to signed to compare with the index, and a place past the last child
    // becomes null instead of reaching GetChild. Only this upper end is tested, so the index must
    // be 0 or more.
    const ObjectTreeNode* child =
        index < static_cast<int32_t>(node->GetChildCount()) ? node->GetChild(index) : nullptr;
    return child != nullptr && std::strstr(child->GetName(), part) != nullptr;
}

// The counterpart of ChildMatches for parts that the rules find by name: the whole name must be
// equal, the place does not matter, and grandchildren are not searched. A node without children
// gives false.
bool HasNamedChild(const ObjectTreeNode* node, const char* name) {
    for (uint32_t i = 0; i < node->GetChildCount(); ++i) {
        if (std::strcmp(node->GetChild(static_cast<int32_t>(i))->GetName(), name) == 0) {
            return true;
        }
    }
    return false;
}

// Looks at the objects of this one node and not at its children, which lets a template without a
// body carry parts that have one. A node without objects gives false, so kNoBody holds for it.
bool AnyBody(const ObjectTreeNode* node) {
    for (uint32_t i = 0; i < node->GetObjectCount(); ++i) {
        if (Bodied(node->GetO(static_cast<int32_t>(i)))) {
            return true;
        }
    }
    return false;
}

// Both limits count as valid, and object 0 of each child stands for the segment. With 2 children
// `bodies` starts false and the loop does not run; with 4 children of which the third has no body,
// the loop ends after i = 2.
bool HasSegments(const ObjectTreeNode* node) {
    const uint32_t count = node->GetChildCount();
    bool bodies = count >= 3 && count <= 10;
    for (uint32_t i = 0; bodies && i < count; ++i) {
        const ObjectTreeNode* segment = node->GetChild(static_cast<int32_t>(i));
        // The count is tested first so that GetO(0) is not asked of a segment without objects.
        bodies = segment->GetObjectCount() > 0 && Bodied(segment->GetO(0));
    }
    return bodies;
}

// Decides one requirement on a node that has already been found; the caller has to rule out null
// first. The index is compared with the upper end alone, so table rows must keep it at 0 or above,
// and those here run from 0 to 3.
bool Holds(const ObjectTreeNode* node, const Requirement& r) {
    const int32_t objects = static_cast<int32_t>(node->GetObjectCount());
    switch (r.need) {
        case Need::kChild:
            return ChildMatches(node, r.index, r.what);
        case Need::kNamed:
            return HasNamedChild(node, r.what);
        case Need::kTag:
            // The last argument asks for the whole name, where kTagWith passes false to accept a
            // part of it. Thus a kTagWith row for "Pipe" is met by a tag Pipe02, but a kTag row
            // for "Pipe01" is not.
            return HasTag(node, r.what, true);
        case Need::kTagWith:
            return HasTag(node, r.what, false);
        case Need::kObject:
            return r.index < objects;
        case Need::kBody:
            // The order matters: the range test guards GetO, and kFrames below guards its object
            // and its model in the same way before it reads the header. A missing object therefore
            // counts as an unmet requirement and does not stop the run.
            return r.index < objects && Bodied(node->GetO(r.index));
        case Need::kNoBody:
            return !AnyBody(node);
        case Need::kSegments:
            return HasSegments(node);
        case Need::kFrames:
            return r.index < objects && node->GetO(r.index)->GetModel() != nullptr &&
                   node->GetO(r.index)->GetModel()->GetHeader()->frames >= 2;
        case Need::kOwnTurn:
            return node->usesRotRel == 0;
    }
    // Reached only by a value without a case above; it counts as unmet so that the row shows up in
    // the report.
    return false;
}

// Gives the words that follow "needs" in the report of TemplateParts, so each phrase must read on
// from there. The phrases say "this name" or "this index" because the caller prints `what` and the
// index in brackets after them.
const char* Describe(const Requirement& r) {
    switch (r.need) {
        case Need::kChild:
            return "a child at this place";
        case Need::kNamed:
            return "a child of this name";
        case Need::kTag:
            return "a tag of this name";
        case Need::kTagWith:
            return "a tag of this category";
        case Need::kObject:
            return "an object at this index";
        case Need::kBody:
            return "a body at this object";
        case Need::kNoBody:
            return "no body";
        case Need::kSegments:
            return "3 to 10 segments with bodies";
        case Need::kFrames:
            return "a model of two frames at this object";
        case Need::kOwnTurn:
            return "ROT, not ROTREL, since the rules turn it";
    }
    return "";
}

// Used for templates and for their parts alike, and gives null for an unknown name, which callers
// must test. The node belongs to the world's template tree. The scene has to be read before this
// is called, which the public checks make sure of at their start.
const ObjectTreeNode* TemplateNode(DataLint& lint, const char* name) {
    return lint.World()->GetTemplateTree()->Find(name);
}

// Every object that would become a body needs shapes, or the body is made of nothing.
void CheckBodyShapes(DataLint& lint, const ObjectTreeNode* root) {
    // The walk covers the parts as well as the template, so a part that no table row mentions is
    // still checked. Objects that do not become bodies may lack shapes.
    WalkNodes(root, [&](const ObjectTreeNode* node) {
        for (uint32_t i = 0; i < node->GetObjectCount(); ++i) {
            const Object3D* object = node->GetO(static_cast<int32_t>(i));
            if (Bodied(object) && !HasShapes(object)) {
                lint.Report(std::string("the node ") + node->GetName() + " object " +
                            std::to_string(i) + " would become a body without collision shapes");
            }
        }
    });
}

// A node that a rope, cable or belt is tied to needs its VALF (the radius the connection winds
// on); every snap point lies in the element's plane, z 0; pipe and gear tags face outward.
void CheckConnections(DataLint& lint, const ObjectTreeNode* root) {
    WalkNodes(root, [&](const ObjectTreeNode* node) {
        // The names are matched in part, so numbered tags such as Power01 count too. Pipe and Gear
        // are not in this test because they snap to a partner and have no connection winding on
        // them; they get the facing test further down.
        const bool tied = HasTag(node, "Rope", false) || HasTag(node, "Power", false) ||
                          HasTag(node, "Wheel", false);
        // Only an exact 0 is reported, whatever the sign or size of other values. One report is
        // made per node, even if several of its tags take connections.
        if (tied && node->valF == 0.0f) {
            lint.Report(std::string("the node ") + node->GetName() +
                        " takes a connection but has VALF 0");
        }
        for (uint32_t i = 0; i < node->GetObjectCount(); ++i) {
            const Object3D* object = node->GetO(static_cast<int32_t>(i));
            const Model* model = object->GetModel();
            // The model test sits in the loop condition because the tag positions come from the
            // model: an object without one is passed over. The object's tag list gives the name,
            // and modelTagIndex leads from it to the matrix in the model.
            for (int32_t t = 0; model != nullptr && t < object->GetTagCount(); ++t) {
                const Tag* tag = object->GetTag(t);
                const D3DXMATRIX* m = model->GetTagMatrix(tag->modelTagIndex, 0);
                // In a D3DX matrix the fourth row is the translation, so _43 is the tag's z within
                // the model. The comparison has no tolerance: a tag at z 0.001 is reported.
                if (m->_43 != 0.0f) {
                    lint.Report(std::string("the node ") + node->GetName() + " tag " + tag->name +
                                " lies off the element's plane (z not 0)");
                }
                // Pipe ends and gear teeth link only with a partner facing them, so they face
                // away from the part's origin.
                const bool snaps = std::strstr(tag->name, "Pipe") != nullptr ||
                                   std::strstr(tag->name, "Gear") != nullptr;
                // The dot product, in x and y, of the tag's place (object offset plus tag offset)
                // and the tag's z axis, the third row of the matrix. With the object at (0, 0), a
                // tag at (2, 0) and an axis of (1, 0) the result is 2, which faces outward; an
                // axis of (-1, 0) gives -2, which faces inward.
                const float outward =
                    (object->posRel.x + m->_41) * m->_31 + (object->posRel.y + m->_42) * m->_32;
                // Zero is reported as well: a tag at the origin has no outward side, and one whose
                // axis runs square to its offset points along the part and not away from it.
                if (snaps && outward <= 0.0f) {
                    lint.Report(std::string("the node ") + node->GetName() + " tag " + tag->name +
                                " faces inward; pipe and gear tags face outward");
                }
            }
        }
    });
}

// Finds a whole word in a blank-separated list. The blanks added at both ends let the first and
// last words match like the middle ones: "Wind Wheel" becomes " Wind Wheel ", in which " Wind "
// and " Wheel " are both found. An empty list holds no word. The words must be parted by blanks
// and nothing else.
bool InWords(const std::string& words, const char* word) {
    const std::string padded = " " + words + " ";
    return padded.find(std::string(" ") + word + " ") != std::string::npos;
}

}  // namespace

// Checks each table row against the template tree, then runs the two general checks on the whole
// template. An unmet requirement does not end the work on a template, so one run lists all its
// faults.
void TemplateParts(DataLint& lint) {
    // The checks below go through the world's trees, so nothing may run until the scene has been
    // read.
    if (!SceneReadOrReport(lint)) {
        return;
    }
    for (const TemplateNeeds& entry : Needs()) {
        const ObjectTreeNode* root = TemplateNode(lint, entry.name);
        if (root == nullptr) {
            lint.Report(std::string("the template ") + entry.name + " is missing");
            // A missing template gets this one report; going on would repeat it for each of its
            // requirements and hand a null root to the walks below.
            continue;
        }
        for (const Requirement& r : entry.needs) {
            const ObjectTreeNode* node = r.node[0] == 0 ? root : TemplateNode(lint, r.node);
            // A part that cannot be found is treated like an unmet requirement, and the null test
            // must come first because Holds uses the node at once. If tmo_catapult_sling does not
            // exist, each of the three rows on it is reported, and they point to one cause.
            if (node == nullptr || !Holds(node, r)) {
                // For tmo_candle_dyn without a body at object 2 the text is "tmo_candle_dyn:
                // tmo_candle_dyn needs a body at this object ( 2)". The gap in the brackets is the
                // empty `what`, and the index is printed even for needs that do not read it.
                lint.Report(std::string(entry.name) + ": " + (r.node[0] ? r.node : entry.name) +
                            " needs " + Describe(r) + " (" + r.what + " " +
                            std::to_string(r.index) + ")");
            }
        }
        CheckBodyShapes(lint, root);
        CheckConnections(lint, root);
    }
}

// The reverse of TemplateParts: that one reports tags which are absent, this one reports tags
// which should not be there. A new kind of tag on an element therefore needs its category word
// added to the table row.
void TemplateTags(DataLint& lint) {
    if (!SceneReadOrReport(lint)) {
        return;
    }
    for (const TemplateNeeds& entry : Needs()) {
        const ObjectTreeNode* root = TemplateNode(lint, entry.name);
        if (root == nullptr) {
            // Passed over without a word, since TemplateParts already reports the missing
            // template.
            continue;
        }
        WalkNodes(root, [&](const ObjectTreeNode* node) {
            // The word list ends with a null pointer, which is what stops this loop.
            for (const char* const* word = kCategoryWords; *word != nullptr; ++word) {
                // The table is asked for the whole word, but the tag only has to contain it, so a
                // row with "Pipe" allows Pipe01 and Pipe02 alike. A node gets one report per
                // category, however many of its tags match.
                if (!InWords(entry.categories, *word) && HasTag(node, *word, false)) {
                    lint.Report(std::string(entry.name) + ": " + node->GetName() +
                                " has a tag of the category " + *word +
                                ", which this element's rules do not use");
                }
            }
        });
    }
}

// Starts from the template tree and not from the table, so a new template is checked here even
// before it has a row in Needs. Only the direct children of the tree's root count as templates;
// their parts need neither entry nor tooltip.
void TemplateEntries(DataLint& lint) {
    if (!SceneReadOrReport(lint)) {
        return;
    }
    const ObjectTreeNode* bars = lint.World()->GetLiveTree()->Find("element_bars");
    const PtrList* templates = lint.World()->GetTemplateTree()->GetRoot()->GetChildren();
    // The loop has no step of its own: GetNextAs moves `pos` on, so it has to run before the
    // `continue` below, or the loop would stay on the same node.
    for (PtrListPos pos = templates->GetHeadPosition(); pos != nullptr;) {
        const ObjectTreeNode* node = templates->GetNextAs<ObjectTreeNode>(pos);
        const std::string name = node->GetName();
        if (OutsideCatalogue(name.c_str())) {
            continue;
        }
        bool listed = false;
        // Without element_bars nothing can be listed, so each catalogue template is reported and
        // the tooltip check still runs.
        if (bars != nullptr) {
            WalkNodes(bars, [&](const ObjectTreeNode* entry) {
                // Once true, `listed` stays true for the rest of the walk. The walk also visits
                // element_bars itself, which is the container and not an entry, so it is left out.
                // The names must be equal in full.
                listed = listed || (entry != bars && name == entry->GetName());
            });
        }
        if (!listed) {
            lint.Report("the template " + name + " has no entry in element_bars");
        }
        // The tooltip is the first entry whose key occurs in the name: it must be its own.
        const LintString* tip = nullptr;
        for (const LintString& s : lint.Strings()) {
            // The null test keeps the first match, in the order of the string list. Empty keys
            // must be skipped because find reports an empty string in any name, and such a key
            // would hide all that follow it.
            if (tip == nullptr && !s.key.empty() && name.find(s.key) != std::string::npos) {
                tip = &s;
            }
        }
        // If the key tmo_pipe stands before tmo_pipe_corner, the corner finds tmo_pipe first and
        // is reported with "(it would show tmo_pipe)". A longer key must therefore come before any
        // shorter key that it contains. The other order does no harm, since tmo_pipe does not
        // contain the longer key.
        if (tip == nullptr || tip->key != name) {
            lint.Report("the template " + name + " has no tooltip of its own" +
                        (tip != nullptr ? " (it would show " + tip->key + ")" : ""));
        }
    }
}

}  // namespace lint_rules
