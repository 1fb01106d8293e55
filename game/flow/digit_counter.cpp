#include "game/flow/digit_counter.h"

#include "game/scene/m3dom_scripter.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"

DigitCounter::DigitCounter(SceneWorld* world, ObjectTreeNode* group,
                           const DigitCounterLayout& layout)
    : m_pGroup(group), m_Layout(layout) {
    if (world == nullptr || group == nullptr || layout.script == nullptr) {
        return;
    }
    for (int32_t i = 0; i < layout.digits; ++i) {
        const uint32_t before = group->GetChildCount();
        if (world->GetScripter()->LoadMOs(group, layout.script, nullptr, 0) == 0 ||
            group->GetChildCount() == before) {
            return;
        }
        ObjectTreeNode* digit = group->GetChild(static_cast<int32_t>(before));
        digit->posRel.x = -static_cast<float>(i) * layout.spacing;
        digit->usesPosRel = 1;
        ++m_nDigits;
    }
}
