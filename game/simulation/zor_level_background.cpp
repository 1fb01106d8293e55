// The experiment's background wall: replaced by kind, or stepped through by the B key.

#include <cstdio>
#include <cstring>

#include "game/scene/m3dom_scripter.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/backgrounds.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

// Keeps one background template instantiated under the live tree's "mo_background" group. Setting
// a kind and stepping to the next both find that group and end in the same replacement; without
// the group the scene stays as it is. No current kind is stored: stepping reads it back from the
// name of the group's first child.
int32_t BackgroundKindOf(const char* templateName) {
    for (uint32_t kind = 0; templateName != nullptr && kind < kBackgroundKindCount; ++kind) {
        if (std::strcmp(templateName, kBackgroundKinds[kind].templateName) == 0) {
            return static_cast<int32_t>(kind);
        }
    }
    return -1;
}

// Steps by position in kBackgroundStepOrder, not by number, and the modulo wraps the last entry to
// the first. A kind of -1 casts to 4294967295, matches no entry and comes back as -1.
int32_t NextBackgroundKind(int32_t kind) {
    for (uint32_t i = 0; i < kBackgroundKindCount; ++i) {
        if (kBackgroundStepOrder[i] == static_cast<uint32_t>(kind)) {
            return static_cast<int32_t>(kBackgroundStepOrder[(i + 1) % kBackgroundKindCount]);
        }
    }
    return -1;
}

ObjectTreeNode* CZORLevel::FindBackgroundGroup() const {
    ObjectTreeNode* game = m_pGame->m_pGameGroup;
    // The tree search is a fallback for an unset group pointer; its result is not cached.
    if (game == nullptr) {
        game = m_pGame->m_pWorld->GetLiveTree()->Find("mo_game");
    }
    return game != nullptr ? game->FindChild("mo_background", 0) : nullptr;
}

void CZORLevel::SetBackground(uint32_t kind) {
    if (kind >= kBackgroundKindCount) {
        return;
    }
    ObjectTreeNode* group = FindBackgroundGroup();
    if (group != nullptr) {
        ReplaceBackground(group, kBackgroundKinds[kind].templateName);
    }
}

void CZORLevel::NextBackground() {
    ObjectTreeNode* group = FindBackgroundGroup();
    const ObjectTreeNode* current = group != nullptr ? group->GetChild(0) : nullptr;
    const int32_t next =
        current != nullptr ? NextBackgroundKind(BackgroundKindOf(current->GetName())) : -1;
    if (next >= 0) {
        ReplaceBackground(group, kBackgroundKinds[next].templateName);
    }
}

void CZORLevel::ReplaceBackground(ObjectTreeNode* group, const char* templateName) {
    // Must precede the script, so that GetChild(0) below yields the new background. The caller's
    // pointer to the old child dangles from here on.
    group->DeleteChildren();
    // The text after the name takes 10 characters plus the terminator, 11 of the 16 extra bytes.
    char text[kObjectNameSize + 16];
    const int length = std::snprintf(text, sizeof text, "%s {      } ", templateName);
    SceneWorld* world = m_pGame->m_pWorld;
    world->GetScripter()->AddScriptText(group, text, static_cast<uint32_t>(length), 1);
    ObjectTree* live = world->GetLiveTree();
    live->UpdateTransforms(nullptr);
    const ObjectTreeNode* background = group->GetChild(0);
    Object3D* first = background != nullptr ? background->GetO(0) : nullptr;
    if (first != nullptr) {
        live->GetObjectManager()->MoveToFront(first);
    }
    // A switch during play leaves bChanged untouched.
    if (m_pGame->m_bPlayMode == 0) {
        bChanged = 1;
    }
}
