// Emptying the experiment and turning an edited one into one to be played.
#include <vector>

#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

using level_nodes::ChildrenOf;

void Add(ConnectionCounts* total, const ConnectionCounts& more) {
    total->belts += more.belts;
    total->cables += more.cables;
    total->ropes += more.ropes;
}

}  // namespace

void CZORLevel::Clear() {
    DropHeld();
    // Connections go first, while the elements whose tags they join still exist.
    RemoveConnections(m_pElements);
    DeleteElements(m_pElements);
    DeleteElements(m_pBar);
    m_nLinkCount = 0;
}

// Returns how many unlocked elements and connections were handed back, or 0 without the two
// groups. Connections that go along with a moved element are not in that number. If two unlocked
// elements share a belt and one unlocked cable joins two locked elements, the result is 3, while
// the bar gains one belt and one cable.
int32_t CZORLevel::PrepareForPlay() {
    if (m_pElements == nullptr || m_pBar == nullptr) {
        return 0;
    }
    m_pGame->m_pHost->ClearSelection();
    DropHeld();
    ObjectTree* live = m_pGame->m_pWorld->GetLiveTree();
    int32_t handedBack = 0;
    for (ObjectTreeNode* element : ChildrenOf(m_pElements)) {
        // An element that could not be moved is not counted and stays in the experiment.
        if (element->unlocked != 0 && live->Reparent(m_pBar, element)) {
            ++handedBack;
        }
    }
    ConnectionCounts counts = RemoveConnections(m_pBar);
    if (ConnectionManager* connections = m_pGame->m_pConnections.get(); connections != nullptr) {
        // Disconnecting deletes records, so the walk goes over a copy of the list.
        std::vector<Connection*> unlocked;
        for (PtrListPos pos = connections->GetConnections()->GetHeadPosition(); pos != nullptr;) {
            Connection* connection = connections->GetConnections()->GetNextAs<Connection>(pos);
            if (connection->unlocked != 0) {
                unlocked.push_back(connection);
            }
        }
        for (Connection* connection : unlocked) {
            // Taking one connection apart may have deleted another in the copied list, so each
            // pointer is looked up before it is used.
            if (connections->Contains(connection)) {
                Add(&counts, Disconnect(connection));
                ++handedBack;
            }
        }
    }
    AddDummiesToBar(static_cast<uint32_t>(counts.belts), static_cast<uint32_t>(counts.cables),
                    static_cast<uint32_t>(counts.ropes));
    ArrangeBar();
    live->UpdateTransforms(nullptr);
    return handedBack;
}
