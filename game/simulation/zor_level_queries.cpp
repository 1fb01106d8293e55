// Counting parts, locking the experiment's own elements and hiding the editor's helpers.
#include <cstring>

#include "game/scene/object_tree_node.h"
#include "game/scene/tag_category.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

bool NameMatches(const ObjectTreeNode* node, const char* name, bool byFragment) {
    if (name == nullptr) {
        return true;
    }
    return byFragment ? std::strstr(node->GetName(), name) != nullptr
                      : std::strcmp(node->GetName(), name) == 0;
}

// Hides every direct child of the group with that exact name.
void HideNamed(ObjectTreeNode* group, const char* name) {
    if (group == nullptr) {
        return;
    }
    for (PtrListPos pos = group->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* element = group->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (std::strcmp(element->GetName(), name) == 0) {
            element->SetVisible(0);
        }
    }
}

}  // namespace

int32_t CZORLevel::CountParts(const ObjectTreeNode* group, const char* name,
                              bool byFragment) const {
    if (group == nullptr) {
        return 0;
    }
    int32_t sum = 0;
    for (PtrListPos pos = group->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        const ObjectTreeNode* entry = group->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if ((entry->valB & kValBNoPart) == 0 && NameMatches(entry, name, byFragment)) {
            sum += entry->count;
        }
    }
    return sum;
}

int32_t CZORLevel::CountElementsNamed(const char* name, bool byFragment) const {
    int32_t sum = CountParts(m_pElements, name, byFragment) + CountParts(m_pBar, name, byFragment);
    if (m_pElements != nullptr && m_pGame->m_pSourceGroup == m_pElements) {
        sum += CountParts(m_pGame->m_pSelection, name, byFragment);
    }
    return sum;
}

void CZORLevel::FixLockedElements() {
    if (m_pElements == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pElements->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* element = m_pElements->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (element->unlocked != 0) {
            continue;
        }
        element->fixed = 1;
        for (uint8_t kind : {kTagTypePower, kTagTypeBelt, kTagTypeRope}) {
            element->SetLinkedTagValue(kind, 1);
        }
    }
}

void CZORLevel::HideZones() {
    HideNamed(m_pElements, "tmo_zone");
}

void CZORLevel::HideArrows() {
    HideNamed(m_pElements, "tmo_arrow");
}
