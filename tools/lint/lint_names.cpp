/*
 * Holds the names and child ids that a data tree is compared with, and helpers that look through
 * the scene a DataLint has loaded. The pointer tables end in null and the id lists in 0, so they
 * are walked to that end mark without a count. PickableNames gathers names from two places, the
 * whole live tree through WalkNodes and the top level of the template tree. The tests on nodes and
 * objects only read them, so they can be used in any order once the scene is there.
 */
#include "tools/lint/lint_names.h"

#include <cstring>
#include <functional>
#include <set>

#include "engine/core/ptr_list.h"
#include "engine/render/model.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "tools/lint/data_lint.h"

// The keys are spelled as they are looked up, odd forms such as "already_exsists" and
// "clearing_experiement_q" included; a corrected spelling here would ask for a different key. New
// keys go before the closing null.
const char* const kFixedStringKeys[] = {
    // messages and notices
    "could_not_be_load", "could_not_be_saved", "new_lab_created", "changing_lab_forbidden",
    "lab_saved", "saved", "loaded", "new_experiment", "experiment_deleted", "experiment_reset",
    "no_goal_defined", "task_solved", "successfully_exported", "exporting_failed",
    "successfully_imported", "importing_failed", "experiment_named", "already_exsists",
    "already_exsists_overwrite_q", "name_already_exsists",
    // questions and captions
    "exit_q", "want_to_exit_q", "want_to_leave_your_lab_q", "clearing_q", "clearing_experiement_q",
    "save_experiment_as", "want_to_save_experiment_as_q", "rename", "new_experiment_name_q",
    "delete_experiement_q", "want_to_delete_level_q", "Importing_experiment", "Import",
    "Exporting_experiment", "Export",
    // level done and certificates
    "level_done_0", "level_done_1", "level_done_2", "certificate_common_1", "certificate_common_2",
    "certificate_status_trainee", "certificate_status_assistant", "certificate_status_doctor",
    "certificate_status_professor",
    // message-box buttons
    "Yes", "No", "Cancel", "OK",
    // option entries
    "off", "on", "low", "high", "bilinear", "trilinear", "anisotropic", "hardware", "software",
    "Game_music", "CD", "normal", "shuffle",
    // laboratory walls
    "Brick", "Sandstone", "Scale_paper", "Wall_paper", "Metal", "Granite", "Cork", "Bathroom",
    // credits page
    "participants", "idea", "concept_and_game_design", "producer", "programming", "graphics",
    "Music", "sound", "spreech_samples", "level_design", "handbook", "quality_assurance",
    "product_uses_ogg_vorbis_technology",
    // fixed connections
    "fixed_cable", "fixed_belt", "fixed_rope", nullptr};

// Each of these also stands in kFixedStringKeys. Their texts are looked up once more as if they
// were keys, which is why the string-texts rule wants no other key inside them.
const char* const kRelookedKeys[] = {"level_done_0",
                                     "level_done_1",
                                     "level_done_2",
                                     "Importing_experiment",
                                     "Exporting_experiment",
                                     "Import",
                                     "Export",
                                     "Yes",
                                     "No",
                                     "Cancel",
                                     nullptr};

namespace {

// The ids have gaps, here from 12 to 40 and from 47 to 71, so the lists spell out every id instead
// of giving a range. As 0 ends a list, it cannot be an id itself.
const int kOptionIds[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                          12, 40, 41, 42, 43, 44, 45, 46, 47, 71, 0};
const int kCreditsIds[] = {1, 2, 0};
const int kChooseLevelIds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0};
// Shared by labchoose.vsc and startlevel.vsc, so a change for one layout changes what is expected
// of the other.
const int kListIds[] = {1, 2, 3, 4, 5, 0};
const int kFileOpenIds[] = {1, 2, 5, 6, 7, 8, 10, 0};
const int kMemoIds[] = {1, 2, 3, 4, 0};
const int kPropertyIds[] = {1, 2, 3, 4, 5, 7, 0};
const int kDoneIds[] = {1, 2, 3, 4, 0};

}  // namespace

const std::vector<LayoutExpectation> kLayouts = {
    {"optionmenu.vsc", kOptionIds, 84, 84},       {"creditsmenu.vsc", kCreditsIds, 790, 560},
    {"chooselevel.vsc", kChooseLevelIds, 84, 84}, {"labchoose.vsc", kListIds, 84, 84},
    {"fileopen.vsc", kFileOpenIds, 84, 84},       {"memobox.vsc", kMemoIds, 84, 84},
    {"levelproperty.vsc", kPropertyIds, 84, 84},  {"leveldone.vsc", kDoneIds, 84, 84},
    {"startlevel.vsc", kListIds, 84, 84},
};

// The match is exact and depends on case: "CSlider" is found, "cslider" or a longer name that
// starts with it is not.
bool IsDrawingClass(const std::string& name) {
    static const std::set<std::string> kDrawing = {
        "CBtnChoose", "CBtnChooseScroll", "CBtnMessageBox", "CBtnScroll",  "CListBoxLevelChoose",
        "CSlider",    "CEditSkinWood",    "CEditNumber",    "CEditString", "CMemo",
        "CStaticText"};
    return kDrawing.count(name) > 0;
}

const char* const kCodeShaders[] = {"power_cable",
                                    "drive_belt",
                                    "rope",
                                    "fuze",
                                    "flag",
                                    "selection_valid",
                                    "selection_invalid",
                                    "selected_element",
                                    "target_line",
                                    "lightning",
                                    "symbol_goal",
                                    "symbol_unlock",
                                    "symbol_stretch_1",
                                    "symbol_stretch_2",
                                    nullptr};

namespace {

// A text shorter than the prefix fails at its terminator: "mo_ta" against "mo_tab" differs at the
// sixth character.
bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// Visits a node before its children, depth first, starting with the node passed in, which must not
// be null. The visitor must leave the child lists alone while the walk is stepping through them.
void WalkNodes(const ObjectTreeNode* node,
               const std::function<void(const ObjectTreeNode*)>& visit) {
    visit(node);
    const PtrList* children = node->GetChildren();
    for (PtrListPos pos = children->GetHeadPosition(); pos != nullptr;) {
        WalkNodes(children->GetNextAs<ObjectTreeNode>(pos), visit);
    }
}

std::vector<std::string> PickableNames(DataLint& lint) {
    // A set, because one node name can occur several times in the tree; it also makes the result
    // sorted.
    std::set<std::string> names;
    // The world is null when Load failed before it reached the scene.
    if (lint.World() == nullptr) {
        return {};
    }
    // Compared as prefixes. "mo_tab" has no closing underscore, so it takes in "mo_tab1" as well
    // as "mo_tab_1", while "mo_button" alone does not match "mo_button_".
    static const char* const kPrefixes[] = {"mo_button_", "mo_switch_", "mo_tab",
                                            "mo_startscreen_note_"};
    // Compared as whole names, so "mo_gear" does not bring in a node called "mo_gear_2".
    static const char* const kStartScreen[] = {"mo_gear", "mo_startmenu_candle",
                                               "mo_pipe_ventil_lever_menu",
                                               "tmo_startscreen_sponge", "mo_startscreen_lamp"};
    WalkNodes(lint.World()->GetLiveTree()->GetRoot(), [&](const ObjectTreeNode* node) {
        for (const char* prefix : kPrefixes) {
            if (StartsWith(node->GetName(), prefix)) {
                names.insert(node->GetName());
            }
        }
        for (const char* name : kStartScreen) {
            if (std::strcmp(node->GetName(), name) == 0) {
                names.insert(name);
            }
        }
    });
    // Element templates: every template root of kind 1 is something the player picks up.
    const PtrList* templates = lint.World()->GetTemplateTree()->GetRoot()->GetChildren();
    // Looks at direct children of the template root only; the parts below an element template are
    // not listed on their own.
    for (PtrListPos pos = templates->GetHeadPosition(); pos != nullptr;) {
        const ObjectTreeNode* node = templates->GetNextAs<ObjectTreeNode>(pos);
        if (node->bks == 1) {
            names.insert(node->GetName());
        }
    }
    return {names.begin(), names.end()};
}

// The same eleven words in the same order as the table in RegisterCategories of data_lint.cpp; a
// category added or renamed there has to be changed here too.
const char* const kCategoryWords[] = {"Pipe", "Gear",  "Mechanic", "Magnetic", "Fire", "Power",
                                      "Rope", "Wheel", "Light",    "Heat",     "Wind", nullptr};

// A null object or one without a model gives false. Spheres and boxes count together, so one
// sphere and no box is enough.
bool HasShapes(const Object3D* object) {
    const Model* model = object != nullptr ? object->GetModel() : nullptr;
    return model != nullptr && model->GetSphereCount() + model->GetBoxCount() > 0;
}

bool Bodied(const Object3D* object) {
    return !object->billboard && (object->value < 2.0f || object->value == 4.0f);
}

// Looks at the tags of the node's own objects, not at its children. With exact unset, part may
// stand anywhere in the name: "Gear" matches "Big_Gear_1", which an exact search refuses. An empty
// part then matches the first tag there is.
bool HasTag(const ObjectTreeNode* node, const char* part, bool exact) {
    // The null test stands in the loop condition ahead of GetObjectCount, so a null node ends the
    // loop at once and gives false.
    for (int32_t i = 0; node != nullptr && i < static_cast<int32_t>(node->GetObjectCount()); ++i) {
        const Object3D* object = node->GetO(i);
        for (int32_t t = 0; t < object->GetTagCount(); ++t) {
            const char* name = object->GetTag(t)->name;
            if (exact ? std::strcmp(name, part) == 0 : std::strstr(name, part) != nullptr) {
                return true;
            }
        }
    }
    return false;
}
