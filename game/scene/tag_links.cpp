// The links between the tags of different nodes: snapping elements together and taking them
// apart.
#include "game/scene/object_tree_node.h"
#include "game/scene/tag_category.h"

namespace {

// Tags closer than this link.
constexpr float kLinkDistance = 0.04f;

}  // namespace

// Compares the tags of the two nodes' own objects, not those of their children. The result counts
// tags, so one new link adds 2.
int32_t ObjectTreeNode::ConnectTags(ObjectTreeNode* other) {
    if (other == nullptr) {
        return 0;
    }
    int32_t made = 0;
    for (PtrListPos pa = objects_.GetHeadPosition(); pa != nullptr;) {
        const Object3D* a = objects_.GetNextAs<Object3D>(pa);
        for (int32_t i = 0; i < a->GetTagCount(); ++i) {
            Tag* ta = a->GetTag(i);
            for (PtrListPos pb = other->objects_.GetHeadPosition(); pb != nullptr;) {
                const Object3D* b = other->objects_.GetNextAs<Object3D>(pb);
                for (int32_t k = 0; k < b->GetTagCount(); ++k) {
                    Tag* tb = b->GetTag(k);
                    // A tag is never its own partner, whatever its category asks.
                    if (ta != tb && ta->partner == nullptr && tb->partner == nullptr &&
                        TagDistance(*ta, *tb) < kLinkDistance) {
                        // Partners are tested again for each pair, so the first free tag in range,
                        // in list order, is taken even if a later one lies closer.
                        LinkTags(*ta, *tb);
                        made += 2;
                    }
                }
            }
        }
    }
    return made;
}

// Walks down both subtrees; the tags of the two starting nodes themselves are not compared here.
// The result counts tags, as in ConnectTags.
int32_t ObjectTreeNode::AutoConnect(ObjectTreeNode* other) {
    if (other == nullptr) {
        return 0;
    }
    int32_t made = 0;
    for (PtrListPos pc = children_->GetHeadPosition(); pc != nullptr;) {
        ObjectTreeNode* c = children_->GetNextAs<ObjectTreeNode>(pc);
        // This call goes down on this side alone, the one in the inner loop on both, so a
        // grandchild here is tried against the children and the grandchildren of other.
        made += c->AutoConnect(other);
        for (PtrListPos pd = other->children_->GetHeadPosition(); pd != nullptr;) {
            ObjectTreeNode* d = other->children_->GetNextAs<ObjectTreeNode>(pd);
            // The same node turns up on both sides when other is this node.
            if (d != c) {
                made += c->ConnectTags(d);
                made += c->AutoConnect(d);
            }
        }
    }
    return made;
}

int32_t ObjectTreeNode::DisconnectFromElements() {
    int32_t removed = 0;
    ForEachTag([&](Tag& tag) {
        Tag* partner = tag.partner;
        // Tags without a category stay linked, as do ropes (253), power (254) and belts (255),
        // which lie above the limit of 250.
        if (partner == nullptr || tag.category == nullptr ||
            tag.category->type >= kTagTypeFirstConnection) {
            return false;
        }
        const ObjectTreeNode* owner =
            partner->owner != nullptr ? partner->owner->GetOwner() : nullptr;
        // The link is cut only when the partner's node has an ancestor that this search finds; a
        // partner without an owner keeps its link.
        if (owner != nullptr && owner->FindAncestorByBks(3) != nullptr) {
            tag.value = 0.0f;
            partner->value = 0.0f;
            // Both sides are cleared together, so neither keeps a one-sided link, and a partner
            // visited later is skipped and not counted twice.
            tag.partner = nullptr;
            partner->partner = nullptr;
            removed += 2;
        }
        return false;
    });
    return removed;
}

// Covers the whole subtree, without the type and ancestor tests of DisconnectFromElements.
void ObjectTreeNode::UnlinkAllTags() {
    for (PtrListPos pos = objects_.GetHeadPosition(); pos != nullptr;) {
        objects_.GetNextAs<Object3D>(pos)->UnlinkTags();
    }
    for (PtrListPos pos = children_->GetHeadPosition(); pos != nullptr;) {
        children_->GetNextAs<ObjectTreeNode>(pos)->UnlinkAllTags();
    }
}

void ObjectTreeNode::SetLinkedTagValue(uint8_t type, uint32_t value) {
    ForEachTag([&](Tag& tag) {
        if (tag.category != nullptr && tag.category->type == type && tag.partner != nullptr) {
            // The value goes into the tag's lock, not into its value field, and the partner's lock
            // is not written here.
            tag.lock = value;
        }
        return false;
    });
}
