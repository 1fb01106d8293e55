// Counting parts, locking the experiment's own elements, hiding the editor's helpers and
// finding the fuze or connection under the mouse.
#include <cstring>

#include "engine/render/spline_path.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/fuse.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

using level_nodes::Named;

// A null name matches any node, which is how a caller counts all parts of a group.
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

// Adds up the entries' count values, not the entries: a single crate and a stack of three give 4.
// Entries marked kValBNoPart add nothing, whatever their name.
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
    // Parts in the selection count too, but only if they came from the experiment; a selection
    // with another source is left out. The null test is needed because two null pointers would
    // compare equal.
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
        // Unlocked elements belong to the player and stay movable.
        if (element->unlocked != 0) {
            continue;
        }
        element->fixed = 1;
        for (uint8_t kind : {kTagTypePower, kTagTypeBelt, kTagTypeRope}) {
            element->SetLinkedTagValue(kind, 1);
        }
    }
    // Has to follow the loop: it clears the lock on both ends of the player's connections,
    // including ends on elements that were just fixed. In the other order the loop could lock them
    // again.
    UnlockPlayerConnections();
}

void CZORLevel::HideZones() {
    HideNamed(m_pElements, "tmo_zone");
}

void CZORLevel::HideArrows() {
    HideNamed(m_pElements, "tmo_arrow");
}

bool CZORLevel::AnyFuzeSample(Fuse* fuse, const std::function<bool(const D3DXVECTOR3&)>& test) {
    if (fuse == nullptr) {
        return false;
    }
    SplinePath& path = fuse->GetPath();
    // A path of length 0 never enters the loop, so the division below can't meet a zero and the
    // answer is false.
    const float length = path.GetLength();
    // Counted in steps, so that rounding never adds or drops a sample.
    for (int32_t i = 0; static_cast<float>(i) * kFuzeSampleStep < length; ++i) {
        D3DXVECTOR3 p;
        // Evaluate takes a fraction of the path. For a length of 2.5 steps the samples lie at 0,
        // 0.4 and 0.8; the end point itself is not sampled.
        path.Evaluate(&p, static_cast<float>(i) * kFuzeSampleStep / length);
        if (test(p)) {
            return true;
        }
    }
    return false;
}

// Returns the first fuze in list order that comes near enough, which need not be the nearest.
// Fixed fuzes are passed over.
ObjectTreeNode* CZORLevel::FindFuzeNear(ObjectTreeNode* group, const D3DXVECTOR3& p) const {
    if (group == nullptr) {
        return nullptr;
    }
    for (PtrListPos pos = group->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* fuze = group->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (!Named(fuze, "tmo_fuze") || fuze->fixed != 0) {
            continue;
        }
        const bool near = AnyFuzeSample(fuze->fuse, [&](const D3DXVECTOR3& sample) {
            D3DXVECTOR3 d;
            D3DXVec3Subtract(&d, &sample, &p);
            // The reach equals the spacing of the samples, so the circles around neighbouring
            // samples overlap and a point on the fuze between two of them is still found.
            return D3DXVec3Length(&d) < kFuzeSampleStep;
        });
        if (near) {
            return fuze;
        }
    }
    return nullptr;
}

Connection* CZORLevel::PickConnection(const D3DXVECTOR3& p) const {
    const ConnectionManager* manager = m_pGame->m_pConnections.get();
    if (manager == nullptr) {
        return nullptr;
    }
    // DistanceToPoint gives squared distances, and this bound is taken as one: a cable is
    // picked within about 0.0707 of it.
    float best = kPickConnectionBound;
    Connection* picked = nullptr;
    for (PtrListPos pos = manager->GetConnections()->GetHeadPosition(); pos != nullptr;) {
        Connection* connection = manager->GetConnections()->GetNextAs<Connection>(pos);
        // Both flags must be set for a connection to be picked.
        if (connection->draw == 0 || connection->secondFlag == 0) {
            continue;
        }
        const float d = connection->points.DistanceToPoint(p.x, p.y);
        // Each hit tightens the bound, so the nearest one wins: squared distances 0.004 and then
        // 0.001 pick the second. On a tie the earlier connection stays, and null comes back if
        // none is under the first bound.
        if (d < best) {
            best = d;
            picked = connection;
        }
    }
    return picked;
}

// Locked connections keep their ends as they are. An end may be null, and is then skipped while
// the other one is still unlocked.
void CZORLevel::UnlockPlayerConnections() {
    const ConnectionManager* manager = m_pGame->m_pConnections.get();
    if (manager == nullptr) {
        return;
    }
    for (PtrListPos pos = manager->GetConnections()->GetHeadPosition(); pos != nullptr;) {
        const Connection* connection = manager->GetConnections()->GetNextAs<Connection>(pos);
        if (connection->unlocked == 0) {
            continue;
        }
        for (Tag* end : {connection->fromTag, connection->toTag}) {
            if (end != nullptr) {
                end->lock = 0;
            }
        }
    }
}
