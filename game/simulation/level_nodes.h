#pragma once

// Small helpers of the level's source files over element nodes.
#include <cstring>
#include <vector>

#include "game/scene/object_tree_node.h"

namespace level_nodes {

// The node's children as they are now: a walk over the copy may move or delete them.
inline std::vector<ObjectTreeNode*> ChildrenOf(const ObjectTreeNode* node) {
    std::vector<ObjectTreeNode*> children;
    for (PtrListPos pos = node->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        children.push_back(node->GetChildren()->GetNextAs<ObjectTreeNode>(pos));
    }
    return children;
}

// Elements are told apart by their template's name.
inline bool Named(const ObjectTreeNode* node, const char* name) {
    return std::strcmp(node->GetName(), name) == 0;
}

// The node that carries the tag (through its object); null for a null tag.
inline ObjectTreeNode* NodeOfTag(const Tag* tag) {
    return tag != nullptr && tag->owner != nullptr ? tag->owner->GetOwner() : nullptr;
}

// The simulation's step length and clock as the node sees them (0 without them).
inline double StepOf(const ObjectTreeNode* node) {
    return node->GetStep() != nullptr ? *node->GetStep() : 0.0;
}
inline double NowOf(const ObjectTreeNode* node) {
    return node->GetClock() != nullptr ? *node->GetClock() : 0.0;
}

}  // namespace level_nodes
