// Editing the machine: dropping held parts, collecting a selection, the snap search and the
// overlap check of the held parts.
#include <cmath>
#include <vector>

#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

using level_nodes::ChildrenOf;
using level_nodes::Named;

// Elements have this BKS; a group of BKS 6 holds a bar's entries, which are never selected.
constexpr int32_t kElementBks = 1;
constexpr int32_t kBarEntryGroupBks = 6;
// Placed elements of this overlap class never count as overlapping held ones.
constexpr float kPlacedOverlapClass = 3.0f;

// Only pipe and gear tags snap.
bool Snaps(const Tag* tag) {
    // A null tag is allowed, because FindSnap passes on whatever its search left in the pointer,
    // and that starts as null.
    return tag != nullptr && tag->category != nullptr &&
           (tag->category->type == kTagTypePipe || tag->category->type == kTagTypeGear);
}

}  // namespace

// One candidate pair for snapping: element, object and tag belong to the placed side, ownObject
// and ownTag to the held side. The pointers stay null until FindSnap has found a pair.
struct CZORLevel::SnapResult {
    ObjectTreeNode* element = nullptr;
    Object3D* object = nullptr;
    Tag* tag = nullptr;
    Object3D* ownObject = nullptr;
    Tag* ownTag = nullptr;
};

// Hands the held parts back to the placed elements and then links them. Does nothing without a
// selection or an element root.
void CZORLevel::DropHeld() {
    ObjectTreeNode* selection = m_pGame->m_pSelection;
    if (selection == nullptr || m_pElements == nullptr) {
        return;
    }
    ObjectTree* live = m_pGame->m_pWorld->GetLiveTree();
    // ChildrenOf returns a vector, so the loop walks a copy and moving a node out of the selection
    // does not disturb it.
    for (ObjectTreeNode* held : ChildrenOf(selection)) {
        live->Reparent(m_pElements, held);
    }
    // Must follow the loop, so that the dropped parts are already among the elements when links
    // are sought. The result is added, since links counted earlier remain in the total.
    m_nLinkCount += m_pElements->AutoConnect(m_pElements);
}

// Walks the tree below node, children before the node's own objects, and moves each element that
// the pick volume hits into the selection. The hit is tested per object, but whole elements are
// moved.
void CZORLevel::CollectSelectable(ObjectTreeNode* selection, ObjectTreeNode* node,
                                  const ClipPlaneSet* pick) {
    if (selection == nullptr || node == nullptr || pick == nullptr) {
        return;
    }
    for (ObjectTreeNode* child : ChildrenOf(node)) {
        CollectSelectable(selection, child, pick);
    }
    ObjectTree* live = m_pGame->m_pWorld->GetLiveTree();
    for (PtrListPos pos = node->GetObjects()->GetHeadPosition(); pos != nullptr;) {
        const Object3D* object = node->GetObjects()->GetNextAs<Object3D>(pos);
        if (object->active == 0 || object->HitTestModel(pick) == 0) {
            continue;
        }
        // The hit object may sit deep inside an element, so the search climbs from its owner to
        // the enclosing element. Objects without an owner or without such an ancestor select
        // nothing.
        ObjectTreeNode* element = object->GetOwner() != nullptr
                                      ? object->GetOwner()->FindAncestorByBks(kElementBks)
                                      : nullptr;
        // Fixed elements and bar entries stay where they are. The HasChild test matters when
        // several objects of one element are hit: the first hit moves the element, the later ones
        // find it already selected.
        if (element != nullptr && element->fixed == 0 &&
            element->FindAncestorByBks(kBarEntryGroupBks) == nullptr &&
            selection->HasChild(element) == nullptr) {
            live->Reparent(selection, element);
        }
    }
}

// Moves the unfixed fuzes that have a sample inside the rectangle and returns how many were moved.
// The points a and b are opposite corners in either order, and z plays no part.
int32_t CZORLevel::CollectFuzesInRect(ObjectTreeNode* selection, const D3DXVECTOR3& a,
                                      const D3DXVECTOR3& b) {
    if (selection == nullptr || m_pElements == nullptr) {
        return 0;
    }
    const float w = std::fabs(b.x - a.x);
    const float h = std::fabs(b.y - a.y);
    // Strictly inside: a fuze lying on the rectangle's edge is not taken.
    const auto inside = [&](const D3DXVECTOR3& p) {
        // A point is inside when it is nearer to both corners than the side is long, on each axis.
        // With a.x = 1 and b.x = 3, w is 2: x = 2 gives 1 and 1 and passes, x = 3 gives 2 and
        // fails, x = 4 gives 3 and fails. A rectangle without width or height takes nothing, as no
        // distance is below 0.
        return std::fabs(p.x - a.x) < w && std::fabs(p.x - b.x) < w && std::fabs(p.y - a.y) < h &&
               std::fabs(p.y - b.y) < h;
    };
    ObjectTree* live = m_pGame->m_pWorld->GetLiveTree();
    int32_t moved = 0;
    for (ObjectTreeNode* fuze : ChildrenOf(m_pElements)) {
        // Reparent stands last in the condition so that it runs only for a fuze that passed the
        // other tests, and only a successful move is counted.
        if (Named(fuze, "tmo_fuze") && fuze->fixed == 0 && AnyFuzeSample(fuze->fuse, inside) &&
            live->Reparent(selection, fuze)) {
            ++moved;
        }
    }
    return moved;
}

// The five outputs are written only when a pair was found; otherwise they keep the caller's
// values. Callers must therefore compare the returned distance with kNoTagDistance before using
// them.
float CZORLevel::FindNearestTag(ObjectTreeNode** outElement, Object3D** outObject, Tag** outTag,
                                Object3D** outOwnObject, Tag** outOwnTag,
                                ObjectTreeNode* held) const {
    SnapResult found;
    const float best = FindSnap(&found, held);
    if (best < kNoTagDistance) {
        *outElement = found.element;
        *outObject = found.object;
        *outTag = found.tag;
        *outOwnObject = found.ownObject;
        *outOwnTag = found.ownTag;
    }
    return best;
}

// Searches the held node and its whole subtree against the direct children of the element root,
// and keeps the closest pair. The result is left untouched when kNoTagDistance is returned. Equal
// distances keep the pair found first.
float CZORLevel::FindSnap(SnapResult* result, const ObjectTreeNode* held) const {
    float best = kNoTagDistance;
    if (held == nullptr || m_pElements == nullptr) {
        return best;
    }
    for (PtrListPos pe = m_pElements->GetChildren()->GetHeadPosition(); pe != nullptr;) {
        ObjectTreeNode* element = m_pElements->GetChildren()->GetNextAs<ObjectTreeNode>(pe);
        // The held node may itself be a child of the element root and must not snap to itself;
        // elements with tagSnap 0 take no part.
        if (element == held || element->tagSnap == 0) {
            continue;
        }
        for (PtrListPos po = held->GetObjects()->GetHeadPosition(); po != nullptr;) {
            Object3D* own = held->GetObjects()->GetNextAs<Object3D>(po);
            for (int32_t i = 0; i < own->GetTagCount(); ++i) {
                Tag* ownTag = own->GetTag(i);
                // Both start as null for each own tag, so a search that finds nothing cannot reuse
                // the tag of the previous one.
                Tag* tag = nullptr;
                Object3D* object = nullptr;
                const float d = element->FindNearestTag(&tag, &object, ownTag);
                if (Snaps(tag) && d < best) {
                    best = d;
                    *result = {element, object, tag, own, ownTag};
                }
            }
        }
    }
    // Each child searches into its own result, which replaces the current one only when strictly
    // nearer: a child's 0.2 beats a best of 0.3. A child that finds nothing returns
    // kNoTagDistance, which is never below best.
    for (PtrListPos pc = held->GetChildren()->GetHeadPosition(); pc != nullptr;) {
        SnapResult child;
        const float d = FindSnap(&child, held->GetChildren()->GetNextAs<ObjectTreeNode>(pc));
        if (d < best) {
            best = d;
            *result = child;
        }
    }
    return best;
}

// Returns 1 at the first overlap between two held parts, else 0. Fewer than two held parts always
// give 0.
int32_t CZORLevel::CheckHeldOverlap() const {
    const ObjectTreeNode* selection = m_pGame->m_pSelection;
    if (selection == nullptr) {
        return 0;
    }
    const ObjectTree* live = m_pGame->m_pWorld->GetLiveTree();
    const std::vector<ObjectTreeNode*> held = ChildrenOf(selection);
    for (const ObjectTreeNode* a : held) {
        // Each pair is tested in both orders, so three held parts without an overlap take six
        // tests.
        for (const ObjectTreeNode* b : held) {
            if (a != b && live->SubtreesOverlap(a, b, kPlacedOverlapClass) != 0) {
                return 1;
            }
        }
    }
    return 0;
}
