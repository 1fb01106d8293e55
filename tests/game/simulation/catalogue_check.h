/*
 * Collects rule violations as lines of text and leaves it to the caller to fail on them.
 * CheckCatalogue picks the templates by name and hands each to CheckTemplate, which first walks
 * all nodes with CheckNode and then applies the rules for particular elements with CheckElement.
 * All of them append to one list in that order, and a broken rule does not stop the checks that
 * follow, so one run shows every problem found. The name lists below are the data behind the
 * rules.
 */
#pragma once

// The authoring rules of element templates, checked over a template tree. The rules follow from
// how the simulation finds things: FindChild and FindTag search a whole element by name (and
// FindTag by substring), tag categories go to the first category word a tag's name contains,
// the rules take tag directions as unit vectors, and bodies come from the objects' VALUEs.
//
//     std::vector<std::string> problems = CheckCatalogue(lab.Templates());
//     EXPECT_TRUE(problems.empty()) << Joined(problems);
//
// Each problem names the template, the node and the rule broken.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/render/model.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/tag_category.h"

namespace lab_kit {

// VALB bits: the player may switch, turn and flip the element.
inline constexpr uint8_t kValbSwitch = 16;
inline constexpr uint8_t kValbTurn = 64;
inline constexpr uint8_t kValbFlip = 128;

// Snap points that the rules find by name: none may fall into a category.
inline const std::vector<std::string>& NamedSnapPoints() {
    // CheckNode compares whole names, so numbered variants such as "Cut01" need an entry of their
    // own. The list is built on the first call and shared afterwards.
    static const std::vector<std::string> names = {
        "Test", "Catch", "Gas",   "Explode", "Engine", "Smoke",    "Direction", "Ammo",    "Button",
        "Cut",  "Cut01", "Cut02", "Nail",    "Pike",   "MountBar", "Spark01",   "Spark02", "Flag"};
    return names;
}

// Nodes that must own a body: the element's root ("") or a child by index or name.
struct BodyNode {
    // Compared with the whole name of the template's root.
    const char* element;
    const char* child;  // "" the root, "0" and "1" child 0 and child 1, else a name
};
inline const std::vector<BodyNode>& BodyNodes() {
    // An entry is looked at only while a template of that name is being checked. A template that
    // is absent from the tree is therefore not reported.
    static const std::vector<BodyNode> nodes = {{"tmo_steam_machine", "tmo_steam_wheel"},
                                                {"tmo_belt_conveyer", ""},
                                                {"tmo_belt_conveyer", "0"},
                                                {"tmo_belt_conveyer", "1"},
                                                {"tmo_belt_gear", ""},
                                                {"tmo_hammer", "tmo_hammer_nail"},
                                                {"tmo_heat_cannon", "tmo_heat_cannon_ball"},
                                                {"tmo_heat_rocket", "tmo_heat_rocket_rocket"},
                                                {"tmo_rope_crossbow", "0"},
                                                {"tmo_rope_crossbow", "1"},
                                                {"tmo_catapult", ""},
                                                {"tmo_catapult", "0"},
                                                {"tmo_pipe_ventil", "0"},
                                                {"tmo_pipe_whistle", "0"},
                                                {"tmo_rope_seesaw", "0"},
                                                {"tmo_rope_scissors", "0"},
                                                {"tmo_rope_scissors", "1"}};
    return nodes;
}

// Nodes whose ROTREL the rules write: they must use it.
inline const std::vector<BodyNode>& RotRelNodes() {
    static const std::vector<BodyNode> nodes = {{"tmo_power_amperemeter", "0"},
                                                {"tmo_belt_centr", "1"},
                                                {"tmo_belt_centr", "2"},
                                                {"tmo_pipe_ventil", "0"}};
    return nodes;
}

// The elements the rules switch on and off, and those that must not be turned or flipped.
inline const std::set<std::string>& SwitchedElements() {
    // Each of these must have kValbSwitch set in its root's valB.
    static const std::set<std::string> names = {"tmo_candle",         "tmo_candle_dyn",
                                                "tmo_heat_blowtorch", "tmo_light_pocketlamp",
                                                "tmo_power_switch",   "tmo_wind_bellows"};
    return names;
}
inline const std::set<std::string>& UnturnedElements() {
    // Tested against kValbTurn. The bellows are in both sets, so their valB must hold 16 but not
    // 64: 16 passes, while 80 (64 + 16) is reported.
    static const std::set<std::string> names = {"tmo_rope_crossbow", "tmo_hammer",
                                                "tmo_wind_bellows"};
    return names;
}

namespace catalogue_check_detail {

// An object makes a body if it is no billboard and its value is below 2 or exactly 4. Values 0, 1
// and 4 count, 2, 3 and 5 do not. Several rules here rest on this test, so it has to agree with
// how the simulation turns objects into bodies.
inline bool MakesBody(const Object3D& object) {
    return object.billboard == 0 && (object.value < 2.0f || object.value == 4.0f);
}

// Counts only the node's own objects, not those of its children. Callers need the number itself,
// since none and more than one break different rules.
inline int BodyObjects(const ObjectTreeNode& node) {
    int n = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(node.GetObjectCount()); ++i) {
        n += MakesBody(*node.GetO(i)) ? 1 : 0;
    }
    return n;
}

inline bool HasTagOfType(const ObjectTreeNode& node, uint8_t type) {
    for (int32_t i = 0; i < static_cast<int32_t>(node.GetObjectCount()); ++i) {
        const Object3D* object = node.GetO(i);
        for (int32_t t = 0; t < object->GetTagCount(); ++t) {
            const Tag* tag = object->GetTag(t);
            // A tag whose name falls into no category has a null category, so this must be tested
            // before the type is read.
            if (tag->category != nullptr && tag->category->type == type) {
                return true;
            }
        }
    }
    return false;
}

// Resolves the child field of a BodyNode. Only "0", "1" and "2" are taken as indices, and another
// digit would be searched for as a name. A list entry with a higher index therefore needs this
// condition extended. CheckElement treats a null result as a missing part.
inline const ObjectTreeNode* Part(const ObjectTreeNode& root, const char* child) {
    if (child[0] == '\0') {
        return &root;
    }
    if (std::strcmp(child, "0") == 0 || std::strcmp(child, "1") == 0 ||
        std::strcmp(child, "2") == 0) {
        return root.GetChild(child[0] - '0');
    }
    return root.FindChild(child, 0);
}

// The rules of one node of the element.
inline void CheckNode(const ObjectTreeNode& root, const ObjectTreeNode& node,
                      std::set<std::string>& names, std::vector<std::string>& out) {
    const std::string where = std::string(root.GetName()) + "/" + node.GetName() + ": ";
    // Nodes are told apart by address, so the root is exempt whatever its name. CheckTemplate
    // demands the opposite of it.
    if (&node != &root && node.bks == 1) {
        out.push_back(where + "BKS 1 below the root");
    }
    // The insertion fails if an earlier node had the name. The root is entered first, so a child
    // named like the root is reported too. Lookups by name need this, since they search the whole
    // element.
    if (!names.insert(node.GetName()).second) {
        out.push_back(where + "name used twice in the element");
    }
    for (float s : {node.scal.x, node.scal.y, node.scal.z}) {
        // Mirroring by -1 is allowed on any axis. The loop stops at the first bad axis, so a node
        // gets this message once.
        if (std::fabs(s) != 1.0f) {
            out.push_back(where + "scale not 1 or -1");
            break;
        }
    }
    if (BodyObjects(node) > 1) {
        out.push_back(where + "more than one body-making object");
    }
    if (HasTagOfType(node, kTagTypeGear) && BodyObjects(node) == 0) {
        out.push_back(where + "gear node without body");
    }
    // Nodes that carry power, rope or belt tags need a nonzero valF. The exception goes by the
    // root's name and so covers all nodes of that element.
    const bool picked = HasTagOfType(node, kTagTypePower) || HasTagOfType(node, kTagTypeRope) ||
                        HasTagOfType(node, kTagTypeBelt);
    if (picked && node.valF == 0.0f && std::strcmp(root.GetName(), "tmo_fuze") != 0) {
        out.push_back(where + "connection node with VALF 0");
    }
    // Both flags gather over all objects of this node and start afresh for each child, so "Cut" on
    // one node and "Cut01" on another do not clash.
    bool hasCut = false;
    bool hasCutNumbered = false;
    for (int32_t i = 0; i < static_cast<int32_t>(node.GetObjectCount()); ++i) {
        const Object3D* object = node.GetO(i);
        // The templates' objects must carry the id -1, and any other value is reported, 0
        // included.
        if (object->id != -1) {
            out.push_back(where + "object with an ID");
        }
        for (int32_t t = 0; t < object->GetTagCount(); ++t) {
            const Tag* tag = object->GetTag(t);
            const std::string name = tag->name;
            const std::string at = where + "tag " + name + ": ";
            for (const std::string& snap : NamedSnapPoints()) {
                if (name == snap && tag->category != nullptr) {
                    out.push_back(at + "named snap point in a category");
                }
            }
            // A tag's category comes from the first category word found in its name, so a name
            // with both words could end up in the fire category instead of the heat one.
            if (name.find("Heat") != std::string::npos && name.find("Fire") != std::string::npos) {
                out.push_back(at + "heat tag named with Fire");
            }
            hasCut = hasCut || name == "Cut";
            // Tests whether the name begins with "Cut0". Plain "Cut" does not, so each name sets
            // at most one of the two flags.
            hasCutNumbered = hasCutNumbered || name.rfind("Cut0", 0) == 0;
            const Model* model = object->GetModel();
            // The name rules above need no model, but the tag's matrix comes from it, so an object
            // without one skips the rest.
            if (model == nullptr) {
                continue;
            }
            const D3DXMATRIX& m = *model->GetTagMatrix(tag->modelTagIndex, 0);
            // The upper three rows are the tag's x, y and z axes, written as row vectors in the
            // manner of TagFrame.
            const float rows[3][3] = {
                {m._11, m._12, m._13}, {m._21, m._22, m._23}, {m._31, m._32, m._33}};
            for (int a = 0; a < 3; ++a) {
                for (int b = 0; b < 3; ++b) {
                    const float dot =
                        rows[a][0] * rows[b][0] + rows[a][1] * rows[b][1] + rows[a][2] * rows[b][2];
                    // Each axis must give 1 with itself and 0 with the other two, within 0.0001. A
                    // z axis of length 1.1 gives 1.21 and is reported.
                    if (std::fabs(dot - (a == b ? 1.0f : 0.0f)) > 1e-4f) {
                        out.push_back(at + "matrix not orthonormal");
                        // Ends both loops at once, so a bad matrix yields one message and not up
                        // to nine.
                        a = b = 3;
                    }
                }
            }
            // The fourth row holds the position, and _43 is its z. The comparison is exact, so
            // even a tiny offset from the plane is reported.
            if (m._43 != 0.0f) {
                out.push_back(at + "not at z 0");
            }
        }
    }
    if (hasCut && hasCutNumbered) {
        out.push_back(where + "Cut and Cut0n on one node");
    }
    for (int32_t i = 0; i < static_cast<int32_t>(node.GetChildCount()); ++i) {
        CheckNode(root, *node.GetChild(i), names, out);
    }
}

// The rules that name particular elements.
inline void CheckElement(const ObjectTreeNode& root, std::vector<std::string>& out) {
    const std::string name = root.GetName();
    for (const BodyNode& b : BodyNodes()) {
        const ObjectTreeNode* part = name == b.element ? Part(root, b.child) : nullptr;
        // The part is null both for an entry of another element and for a child that was not
        // found. Repeating the name test keeps the first case silent and reports the second.
        if (name == b.element && (part == nullptr || BodyObjects(*part) == 0)) {
            out.push_back(name + "/" + b.child + ": part without body");
        }
    }
    for (const BodyNode& r : RotRelNodes()) {
        const ObjectTreeNode* part = name == r.element ? Part(root, r.child) : nullptr;
        // Same pattern as for the bodies, this time asking for usesRotRel on the part whose
        // rotation the rules write.
        if (name == r.element && (part == nullptr || part->usesRotRel == 0)) {
            out.push_back(name + "/" + r.child + ": part without ROTREL");
        }
    }
    // Looks at the root's own objects only, so a body in a child of the plug is not reported here.
    if (name == "tmo_power_plug" && BodyObjects(root) != 0) {
        out.push_back(name + ": plug with a body");
    }
    if (SwitchedElements().count(name) != 0 && (root.valB & kValbSwitch) == 0) {
        out.push_back(name + ": switched element without the switch bit");
    }
    if (UnturnedElements().count(name) != 0 && (root.valB & kValbTurn) != 0) {
        out.push_back(name + ": turn bit set");
    }
    if (name == "tmo_pipe" && (root.valB & kValbFlip) != 0) {
        out.push_back(name + ": flip bit set");
    }
}

}  // namespace catalogue_check_detail

// The problems of one template (its root must carry BKS 1).
inline std::vector<std::string> CheckTemplate(const ObjectTreeNode& root) {
    std::vector<std::string> out;
    if (root.bks != 1) {
        out.push_back(std::string(root.GetName()) + ": root without BKS 1");
    }
    std::set<std::string> names;
    catalogue_check_detail::CheckNode(root, root, names, out);
    catalogue_check_detail::CheckElement(root, out);
    return out;
}

// The problems of every top-level template of the tree whose name starts with "tmo_".
inline std::vector<std::string> CheckCatalogue(const ObjectTree& templates) {
    std::vector<std::string> out;
    const PtrList* top = templates.GetRoot()->GetChildren();
    for (PtrListPos pos = top->GetHeadPosition(); pos != nullptr;) {
        // The call also moves pos on to the next entry, which is why the loop header has no step.
        const ObjectTreeNode* node = top->GetNextAs<ObjectTreeNode>(pos);
        // Nodes whose names lack the prefix are passed over together with everything below them.
        if (std::strncmp(node->GetName(), "tmo_", 4) == 0) {
            for (std::string& problem : CheckTemplate(*node)) {
                out.push_back(std::move(problem));
            }
        }
    }
    return out;
}

// Ends each problem with a line break, for use as a test message. An empty list gives an empty
// text.
inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

}  // namespace lab_kit
