// Deleting elements and taking their links apart, so that nothing outside an element keeps
// pointing into it and the level's link count stays right.
#include <vector>

#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/particle_chain.h"
#include "game/scene/physics_object.h"
#include "game/scene/physics_world.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/fuse.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

// The order in which a deleted element's connections are taken apart.
constexpr uint8_t kDeletionKinds[] = {kTagTypePower, kTagTypeBelt, kTagTypeRope};

// Climbs the parent chain from node, so root counts as part of its own subtree and a null node
// gives false.
bool InSubtree(const ObjectTreeNode* node, const ObjectTreeNode* root) {
    for (const ObjectTreeNode* n = node; n != nullptr; n = n->GetParent()) {
        if (n == root) {
            return true;
        }
    }
    return false;
}

// Visits the node itself before its children, depth first. The node must not be null.
template <class Fn>
void ForEachNode(ObjectTreeNode* node, Fn&& fn) {
    fn(node);
    const PtrList* children = node->GetChildren();
    for (PtrListPos pos = children->GetHeadPosition(); pos != nullptr;) {
        ForEachNode(children->GetNextAs<ObjectTreeNode>(pos), fn);
    }
}

// The children of the group as they are now: deleting plugs may change the group's list.
bool StillChild(const ObjectTreeNode* group, const ObjectTreeNode* node) {
    return group->IndexOfChild(node) >= 0;
}

// A kind other than these three is not counted.
void Count(ConnectionCounts* counts, uint8_t kind, int32_t n) {
    if (kind == kTagTypeBelt) {
        counts->belts += n;
    } else if (kind == kTagTypePower) {
        counts->cables += n;
    } else if (kind == kTagTypeRope) {
        counts->ropes += n;
    }
}

}  // namespace

// Undoes one link from either of its ends: both tags lose their partner and their first attachment
// together. A tag without a partner is left as it is, so a repeated call changes nothing.
void CZORLevel::TakeApart(Tag* tag) {
    Tag* partner = tag->partner;
    if (partner == nullptr) {
        return;
    }
    // The plugs go last: nothing of either tag is touched after a node was deleted.
    ObjectTreeNode* plugs[2] = {};
    // Only a power link has plug nodes to delete. Their pointers are lifted out and the slots
    // cleared now, because the tags may no longer be read once the deletions start.
    if (tag->category != nullptr && tag->category->type == kTagTypePower) {
        Tag* const ends[2] = {tag, partner};
        for (int i = 0; i < 2; ++i) {
            plugs[i] = ends[i]->second.As<ObjectTreeNode>(TagAttachmentKind::kPlugNode);
            ends[i]->second.Clear();
        }
    }
    // Must come before the plugs are deleted: DeleteNode searches for linked tags again through
    // Detach, and a partner still set would lead it back into this same link.
    tag->partner = nullptr;
    partner->partner = nullptr;
    if (ConnectionManager* manager = m_pGame->m_pConnections.get()) {
        manager->Remove(tag->first.As<Connection>(TagAttachmentKind::kConnection));
    }
    tag->first.Clear();
    partner->first.Clear();
    // A link is counted once for each end, so taking one apart brings a count of 10 down to 8.
    m_nLinkCount -= 2;
    for (ObjectTreeNode* plug : plugs) {
        if (plug != nullptr) {
            DeleteNode(plug);
        }
    }
}

// Returns the number of links, not of tags: a link with both ends inside the subtree counts once,
// since TakeApart clears both partners. That clearing also ends the loop, as each round leaves
// fewer linked tags to find.
int32_t CZORLevel::TakeApartKind(ObjectTreeNode* subtree, uint8_t kind) {
    int32_t count = 0;
    // Searched afresh after each one, since a power link deletes its plug nodes.
    for (;;) {
        Tag* found = nullptr;
        subtree->ForEachTag([&](Tag& t) {
            if (t.partner != nullptr && t.category != nullptr && t.category->type == kind) {
                found = &t;
                return true;
            }
            return false;
        });
        if (found == nullptr) {
            return count;
        }
        TakeApart(found);
        ++count;
    }
}

ConnectionCounts CZORLevel::Disconnect(Connection* connection) {
    ConnectionCounts counts;
    Tag* from = connection != nullptr ? connection->fromTag : nullptr;
    if (from == nullptr || from->partner == nullptr) {
        return counts;
    }
    // Read before TakeApart, which takes the link's record out of the manager.
    const uint8_t kind = connection->kind;
    TakeApart(from);
    Count(&counts, kind, 1);
    return counts;
}

ConnectionCounts CZORLevel::RemoveConnections(ObjectTreeNode* group) {
    ConnectionCounts counts;
    if (group == nullptr) {
        return counts;
    }
    for (ObjectTreeNode* element : level_nodes::ChildrenOf(group)) {
        // The loop runs over a list taken beforehand, and taking a power link apart deletes plug
        // nodes, so an entry may have left the group by its turn.
        if (!StillChild(group, element)) {
            continue;
        }
        for (uint8_t kind : {kTagTypeBelt, kTagTypePower, kTagTypeRope}) {
            Count(&counts, kind, TakeApartKind(element, kind));
        }
        element->UnlinkAllTags();
    }
    return counts;
}

// Targets are cleared first so that no other child of the group still points at the element when
// it goes. An element that is not a direct child of the group is not deleted.
void CZORLevel::DeleteElement(ObjectTreeNode* group, ObjectTreeNode* element) {
    if (group == nullptr || element == nullptr) {
        return;
    }
    ClearTargetsOf(group, element);
    if (StillChild(group, element)) {
        DeleteNode(element);
    }
}

void CZORLevel::DeleteElements(ObjectTreeNode* group) {
    if (group == nullptr) {
        return;
    }
    // Every element is stripped while its siblings still exist, because a link may end on a tag of
    // another element. The nodes themselves go together afterwards.
    for (ObjectTreeNode* element : level_nodes::ChildrenOf(group)) {
        if (!StillChild(group, element)) {
            continue;
        }
        ClearTargetsOf(group, element);
        FreeBoundThings(element);
        Detach(element);
    }
    group->DeleteChildren();
}

// Looks only at the group's direct children, and resets the pointer and the index together so that
// they never disagree.
void CZORLevel::ClearTargetsOf(ObjectTreeNode* group, const ObjectTreeNode* element) {
    for (ObjectTreeNode* e : level_nodes::ChildrenOf(group)) {
        if (e->linkedMO == element) {
            e->linkedMO = nullptr;
            e->connectedTo = -1;
        }
    }
}

// The kind of an attachment decides which store gives it up: the effect list, the cones or the
// flags. Connections and plugs keep their slots, since Detach still needs them to take the links
// apart.
void CZORLevel::FreeBoundThings(ObjectTreeNode* subtree) {
    EffectList* effects = m_pGame->m_pWorld->GetEffectList();
    ConeStore& cones = m_pGame->m_Cones;
    FlagList* flags = m_pGame->m_pFlags.get();
    auto freeAttachment = [&](TagAttachment& slot) {
        if (EffectEntry* effect = slot.As<EffectEntry>(TagAttachmentKind::kEffect)) {
            effects->Remove(effect);
        } else if (EmitterCone* cone = slot.As<EmitterCone>(TagAttachmentKind::kCone)) {
            cones.Delete(cone);
        } else if (WindPair* pair = slot.As<WindPair>(TagAttachmentKind::kWindPair)) {
            cones.Delete(pair);
        } else if (FlagEntry* flag = slot.As<FlagEntry>(TagAttachmentKind::kCloth)) {
            if (flags != nullptr) {
                flags->Remove(flag);
            }
        } else {
            return;  // connections and plugs go with the links
        }
        // An emptied slot gives a second pass nothing to free, which matters when a plug inside
        // the subtree is visited here and again by its own DeleteNode.
        slot.Clear();
    };
    subtree->ForEachTag([&](Tag& tag) {
        freeAttachment(tag.first);
        freeAttachment(tag.second);
        return false;
    });
    ForEachNode(subtree, [&](ObjectTreeNode* node) {
        delete node->fuse;
        node->fuse = nullptr;
        if (node->brickEffect != nullptr) {
            effects->Remove(node->brickEffect);
            node->brickEffect = nullptr;
        }
    });
}

// Links of the three known kinds go first, with their plugs and counts. UnlinkSubtree then catches
// what that search passes over, such as loose ends and tags without a category, and the bodies go
// last.
void CZORLevel::Detach(ObjectTreeNode* subtree) {
    for (uint8_t kind : kDeletionKinds) {
        TakeApartKind(subtree, kind);
    }
    UnlinkSubtree(subtree);
    RemoveBodies(subtree);
}

void CZORLevel::UnlinkSubtree(ObjectTreeNode* subtree) {
    ConnectionManager* manager = m_pGame->m_pConnections.get();
    subtree->ForEachTag([&](Tag& tag) {
        // A record whose other end never linked (a loose end) must not outlive this tag.
        if (Connection* c = tag.first.As<Connection>(TagAttachmentKind::kConnection)) {
            if (manager != nullptr) {
                manager->Remove(c);
            }
            tag.first.Clear();
        }
        Tag* partner = tag.partner;
        if (partner != nullptr) {
            // A remaining link that leads out of the subtree lowers the count by 2, while one with
            // both ends inside leaves it unchanged.
            if (!InSubtree(level_nodes::NodeOf(partner), subtree)) {
                m_nLinkCount -= 2;
            }
            // With both ends cleared, a link inside the subtree is handled once: the walk finds no
            // partner when it reaches the other tag.
            partner->partner = nullptr;
            tag.partner = nullptr;
        }
        return false;
    });
}

// Searches the world's own list by owner instead of reading each node's body pointer. The matches
// are gathered first because removal changes the list being walked; a body without a node is never
// matched.
void CZORLevel::RemoveBodies(const ObjectTreeNode* subtree) {
    PhysicsWorld* physics = m_pGame->m_pPhysics.get();
    if (physics == nullptr) {
        return;
    }
    std::vector<PhysicsObject*> doomed;
    const PtrList& objects = physics->GetObjects();
    for (PtrListPos pos = objects.GetHeadPosition(); pos != nullptr;) {
        PhysicsObject* object = objects.GetNextAs<PhysicsObject>(pos);
        if (InSubtree(object->GetNode(), subtree)) {
            doomed.push_back(object);
        }
    }
    for (PhysicsObject* object : doomed) {
        // Done before the removal, while the object can still be asked for its node.
        object->GetNode()->body = nullptr;
        physics->RemoveObject(object);
    }
}

// Deletes a node with all that hangs on it; a node without a parent is left alone. The subtree
// must be freed and detached while it is still in the tree. Detach may come back here for a plug,
// but that link is already cleared by then, so the recursion ends.
void CZORLevel::DeleteNode(ObjectTreeNode* node) {
    ObjectTreeNode* parent = node->GetParent();
    if (parent == nullptr || !StillChild(parent, node)) {
        return;
    }
    FreeBoundThings(node);
    Detach(node);
    parent->RemoveChild(node, true);
}
