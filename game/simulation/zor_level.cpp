/*
 * Creates the level with its two records and binds its three group pointers to nodes of the live
 * tree, all of them or none.
 */
#include "game/simulation/zor_level.h"

#include <new>

#include "engine/core/proto.h"
#include "game/scene/object_tree.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"

CZORLevel::CZORLevel(CZORGame* owner) : m_pGame(owner) {
    // The owner must not be null. When memory runs out, nothrow leaves a record pointer null
    // instead of throwing.
    m_pSnapshot.reset(new (std::nothrow) ExperimentRecord(&owner->m_Scrambler));
    m_pPrepared.reset(new (std::nothrow) ExperimentRecord(&owner->m_Scrambler));
}

CZORLevel::~CZORLevel() = default;

bool CZORLevel::BindGroups() {
    const ObjectTree* live = m_pGame->m_pWorld->GetLiveTree();
    ObjectTreeNode* const groups[] = {live->Find("level"), live->Find("level_elements"),
                                      live->Find("level_bar")};
    static const char* const kNames[] = {"level", "level_elements", "level_bar"};
    for (int i = 0; i < 3; ++i) {
        if (groups[i] == nullptr) {
            if (live->GetLog() != nullptr) {
                live->GetLog()->Log(kLogError, "CZORLevel::BindGroups - group %s missing\tFAILED",
                                    kNames[i]);
            }
            // Pointers from an earlier binding may name nodes that are gone, so a failure clears
            // all three.
            m_pLevelGroup = m_pElements = m_pBar = nullptr;
            return false;
        }
    }
    m_pLevelGroup = groups[0];
    m_pElements = groups[1];
    m_pBar = groups[2];
    return true;
}
