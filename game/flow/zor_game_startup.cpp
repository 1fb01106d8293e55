// The scene names the game flow takes without a test, checked once at start-up; and the small
// start-up pieces of the controller (the player's name, the texts, the stand-ins for the
// catalogue bars and the start screen).

#include <cstdio>
#include <cstring>

#include "engine/core/proto.h"
#include "game/flow/start_screen_lamp.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"

namespace {

// The kind (BKS) of a group whose children are catalogue entries.
constexpr int32_t kBarGroupKind = 6;
// Where the start screen hangs its lamp, below "mo_menu".
// A row's count that asks for no children at all.
constexpr int32_t kNoChildren = -1;

enum class Where { kLive, kTemplates, kTemplateObject };

// One scene name and what it must be. The node is looked up by exact name (depth first over the
// tree); "probe" then walks to one of its descendants (a child by name, then up to two child
// indices), and the checks apply to the node reached. A zero or null check is not made.
struct SceneCheck {
    const char* name;
    Where where;
    const char* what;         // the log line's "is not ..." text for a failed check
    const char* below;        // an ancestor the node must have
    const char* childName;    // probe: the descendant of that name
    int32_t childIndex[2];    // probe: then child i, then child j (-1: no step)
    const char* childIs;      // the probed node's exact name
    int32_t bks;              // its kind (-1 any)
    int32_t objects;          // at least this many objects
    int32_t firstObjectTags;  // its object 0 has at least this many tags
    int32_t children;         // at least this many children, or kNoChildren
    const char* tags[2];      // tags (by substring) its subtree must have
};

// clang-format off
const SceneCheck kSceneChecks[] = {
    // The laboratory and the start screen, looked up by the start-up.
    {"mo_game", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0, 0, 0, {}},
    {"mo_menu", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0, 0, 0, {}},
    {"level", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0, 0, 0, {}},
    {"level_elements", Where::kLive, nullptr, "level", nullptr, {-1, -1}, nullptr, -1, 0, 0, 0, {}},
    {"level_bar", Where::kLive, "a group of kind 6", "level", nullptr, {-1, -1}, nullptr,
     kBarGroupKind, 0, 0, 0, {}},
    {"element_bars", Where::kLive, "a group of kind 6", nullptr, nullptr, {-1, -1}, nullptr,
     kBarGroupKind, 0, 0, 0, {}},
    {"tmo_element_bars_pult", Where::kLive, "an object's node below 'mo_game'", "mo_game",
     nullptr, {-1, -1}, nullptr, -1, 1, 0, 0, {}},
    {"to_level_bar_board", Where::kTemplateObject, nullptr, nullptr, nullptr, {-1, -1}, nullptr,
     -1, 0, 0, 0, {}},
    {"element_bars_tabs", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0, 0, 0,
     {}},
    {"mo_gui_menu_context", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0, 0,
     0, {}},
    {"mo_element_symbol", Where::kLive, "a node with an object", nullptr, nullptr, {-1, -1},
     nullptr, -1, 1, 0, 0, {}},
    {"cursor", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0, 0, 0, {}},
    {"selection", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0, 0, 0, {}},
    {"camera_look_at", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0, 0, 0,
     {}},
    {"tmo_pult_buttonboard", Where::kLive, "a board with 'mo_buttons_mode_editor' as child 0",
     nullptr, nullptr, {0, -1}, "mo_buttons_mode_editor", -1, 0, 0, 0, {}},
    {"tmo_pult_buttonboard", Where::kLive, "a board with 'mo_buttons_mode_game' as child 1",
     nullptr, nullptr, {1, -1}, "mo_buttons_mode_game", -1, 0, 0, 0, {}},
    {"tmo_element_bars_oscillator", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr,
     -1, 0, 0, 0, {}},
    {"tmo_element_bars_signal", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0,
     0, 0, {}},
    {"mo_element_bars_plank_bottom", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr,
     -1, 0, 0, 0, {}},
    {"mo_level_bar_plank", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0, 0,
     0, {}},
    {"mo_dummy_borders", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0, 0, 0,
     {}},
    {"tmo_belt_flag", Where::kLive, nullptr, "element_bars", nullptr, {-1, -1}, nullptr, -1, 0, 0,
     0, {}},
    {"mo_switch_editor_game", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0,
     0, 0, {}},
    {"mo_button_scroll_up", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0, 0,
     0, {}},
    {"mo_button_scroll_down", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0,
     0, 0, {}},
    {"mo_prof", Where::kLive, "a figure whose head's object 0 has two tags", nullptr, nullptr,
     {0, -1}, nullptr, -1, 1, 2, 0, {}},
    {"mo_prof", Where::kLive, "a figure whose face has two objects", nullptr, nullptr, {0, 0},
     nullptr, -1, 2, 0, 0, {}},
    {"mo_certificate", Where::kLive, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0, 0, 0,
     {}},
    {"mo_highscore", Where::kLive, "a counter group without children", nullptr, nullptr,
     {-1, -1}, nullptr, -1, 0, 0, kNoChildren, {}},
    {"mo_score_level", Where::kLive, "a counter group without children", nullptr, nullptr,
     {-1, -1}, nullptr, -1, 0, 0, kNoChildren, {}},
    {"mo_score_level_bonus", Where::kLive, "a counter group without children", nullptr, nullptr,
     {-1, -1}, nullptr, -1, 0, 0, kNoChildren, {}},
    {"mo_score", Where::kLive, "a counter group without children", nullptr, nullptr, {-1, -1},
     nullptr, -1, 0, 0, kNoChildren, {}},
    {"mo_element_count", Where::kLive, "a counter group without children", nullptr, nullptr,
     {-1, -1}, nullptr, -1, 0, 0, kNoChildren, {}},
    // The laboratory's furniture the per-frame code and the display take.
    {"mo_background", Where::kLive, nullptr, "mo_game", nullptr, {-1, -1}, nullptr, -1, 0, 0, 0,
     {}},
    {"mo_number_small", Where::kLive, "a node with two objects", nullptr, nullptr, {-1, -1},
     nullptr, -1, 2, 0, 0, {}},
    {"mo_switch_start_stop", Where::kLive, "a switch with a lever child", nullptr, nullptr,
     {-1, -1}, nullptr, -1, 0, 0, 1, {}},
    // The start-screen machine (scripts/elements/menu_pipes.msc).
    {"tmo_startscreen_menu_main", Where::kLive, nullptr, "mo_menu", nullptr, {-1, -1}, nullptr,
     -1, 0, 0, 0, {}},
    {"mo_startmenu_gears", Where::kLive, "a pair of gears", "mo_menu", nullptr, {-1, -1}, nullptr,
     -1, 0, 0, 2, {}},
    {"mo_startmenu_candle", Where::kLive, "a candle with an object 1 and a heat tag", "mo_menu",
     nullptr, {-1, -1}, nullptr, -1, 2, 0, 0, {"Heat", nullptr}},
    {"mo_pipe_distributor_steam", Where::kLive, nullptr, "mo_menu", nullptr, {-1, -1}, nullptr,
     -1, 0, 0, 0, {}},
    {"mo_logo", Where::kLive, "an object's node below 'mo_menu'", "mo_menu", nullptr, {-1, -1},
     nullptr, -1, 1, 0, 0, {}},
    // Templates.
    {"tmo_power_plug", Where::kTemplates, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1, 0, 0,
     0, {}},
    {"tmo_power_plug_dummy", Where::kTemplates, "a dummy with a 'Wire' tag", nullptr, nullptr,
     {-1, -1}, nullptr, -1, 0, 0, 0, {"Wire", nullptr}},
    {"tmo_hammer", Where::kTemplates, "a hammer whose arm has 'Mechanic02' and 'Nail' tags",
     nullptr, "tmo_hammer_hammer", {-1, -1}, nullptr, -1, 0, 0, 0, {"Mechanic02", "Nail"}},
    {"tmo_background_bricks", Where::kTemplates, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1,
     0, 0, 0, {}},
    {"tmo_background_concrete", Where::kTemplates, nullptr, nullptr, nullptr, {-1, -1}, nullptr,
     -1, 0, 0, 0, {}},
    {"tmo_background_paper", Where::kTemplates, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1,
     0, 0, 0, {}},
    {"tmo_background_wall_paper", Where::kTemplates, nullptr, nullptr, nullptr, {-1, -1}, nullptr,
     -1, 0, 0, 0, {}},
    {"tmo_background_metal", Where::kTemplates, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1,
     0, 0, 0, {}},
    {"tmo_background_schist", Where::kTemplates, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1,
     0, 0, 0, {}},
    {"tmo_background_cork", Where::kTemplates, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1,
     0, 0, 0, {}},
    {"tmo_background_pool", Where::kTemplates, nullptr, nullptr, nullptr, {-1, -1}, nullptr, -1,
     0, 0, 0, {}},
};
// clang-format on

bool HasAncestor(const ObjectTreeNode* node, const char* name) {
    for (const ObjectTreeNode* up = node->GetParent(); up != nullptr; up = up->GetParent()) {
        if (std::strcmp(up->GetName(), name) == 0) {
            return true;
        }
    }
    return false;
}

// The row's descendant of the node, or null.
const ObjectTreeNode* Probe(const ObjectTreeNode* node, const SceneCheck& row) {
    if (row.childName != nullptr) {
        node = node->FindChild(row.childName, 0);
    }
    for (int32_t index : row.childIndex) {
        if (node == nullptr || index < 0) {
            break;
        }
        node = node->GetChild(index);
    }
    return node;
}

// Whether the node passes the row's checks (the lookup and the ancestor aside).
bool IsWellFormed(const ObjectTreeNode* node, const SceneCheck& row) {
    const ObjectTreeNode* probed = Probe(node, row);
    if (probed == nullptr) {
        return false;
    }
    const bool nameOk = row.childIs == nullptr || std::strcmp(probed->GetName(), row.childIs) == 0;
    const bool kindOk = row.bks < 0 || probed->bks == row.bks;
    const bool objectsOk = static_cast<int32_t>(probed->GetObjectCount()) >= row.objects;
    const Object3D* first = probed->GetO(0);
    const bool tagsOk = row.firstObjectTags == 0 ||
                        (first != nullptr && first->GetTagCount() >= row.firstObjectTags);
    const bool childrenOk = row.children == kNoChildren
                                ? probed->GetChildCount() == 0
                                : static_cast<int32_t>(probed->GetChildCount()) >= row.children;
    bool namedTagsOk = true;
    for (const char* tag : row.tags) {
        namedTagsOk = namedTagsOk && (tag == nullptr || probed->FindTag(tag) != nullptr);
    }
    return nameOk && kindOk && objectsOk && tagsOk && childrenOk && namedTagsOk;
}

// Checks one row; false with its log line.
bool CheckRow(const SceneWorld& world, const SceneCheck& row) {
    CProto& log = EngineLog();
    if (row.where == Where::kTemplateObject) {
        if (world.GetTemplateTree()->GetObjectManager()->FindByName(row.name) == nullptr) {
            log.Log(kLogError, "\tFAILED (missing object '%s')", row.name);
            return false;
        }
        return true;
    }
    const ObjectTree* tree =
        row.where == Where::kTemplates ? world.GetTemplateTree() : world.GetLiveTree();
    const ObjectTreeNode* node = tree->Find(row.name);
    if (node == nullptr) {
        log.Log(kLogError, "\tFAILED (missing node '%s')", row.name);
        return false;
    }
    if (row.below != nullptr && !HasAncestor(node, row.below)) {
        log.Log(kLogError, "\tFAILED (node '%s' is not below '%s')", row.name, row.below);
        return false;
    }
    if (!IsWellFormed(node, row)) {
        log.Log(kLogError, "\tFAILED (node '%s' is not %s)", row.name,
                row.what != nullptr ? row.what : "as the game needs it");
        return false;
    }
    return true;
}

}  // namespace

bool CZORGame::ValidateStartupScene() const {
    if (m_pWorld == nullptr) {
        return false;
    }
    bool ok = true;
    for (const SceneCheck& row : kSceneChecks) {
        ok = CheckRow(*m_pWorld, row) && ok;
    }
    return ok;
}

void CZORGame::SetUserName(const char* name) {
    std::snprintf(m_szUserName, sizeof m_szUserName, "%s", name != nullptr ? name : "");
}

const char* CZORGame::Text(const char* key) const {
    const char* text = m_StringTable.LookupText(key);
    return text != nullptr ? text : key;
}
