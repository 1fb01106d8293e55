/*
 * Builds a tree of nodes together with its object manager and runs searches, moves, overlap tests
 * and updates over it. An update takes two stages: the nodes work out their transforms from the
 * top down and hand them to their objects, then the manager processes all its objects. A node
 * belongs to the child list that holds it, so a move must take it out of one list and into another
 * without leaving it in both or neither. A node that Reparent puts directly below the root sits in
 * the root's list with a null parent field.
 */
#include "game/scene/object_tree.h"

#include <new>

#include "engine/core/proto.h"

ObjectTree::ObjectTree(GfxHandler* models, ShaderLibrary* shaders, Mirn3D* device, CProto* log,
                       double* step, const double* clock, const NamedEntryList* categories,
                       EffectList* effects)
    : log_(log), effects_(effects), categories_(categories), step_(step), clock_(clock) {
    objects_.reset(new (std::nothrow) Object3DManager(models, shaders, device, categories));
    // GetRoot still returns null while the root itself is being constructed, so Reset has no
    // pointers to copy. The root gets them by hand below, and later nodes copy them from it.
    root_.reset(new (std::nothrow) ObjectTreeNode(this));
    if (root_ != nullptr) {
        root_->SetName("#root");
        root_->SetClockPointers(clock, step);
    }
}

ObjectTree::~ObjectTree() {
    // Nodes delete their objects through the manager, so the manager must outlive the root.
    root_.reset();
    objects_.reset();
}

// The root stays, with its own objects and effects; pointers to the nodes below it become invalid.
void ObjectTree::Clear() {
    root_->DeleteChildren();
}

// The caller owns the node until it is linked into a child list.
ObjectTreeNode* ObjectTree::NewNode(const char* name) {
    ObjectTreeNode* node = new (std::nothrow) ObjectTreeNode(this);
    if (node != nullptr) {
        node->SetName(name);
    }
    return node;
}

ObjectTreeNode* ObjectTree::Find(const char* name) const {
    return root_->FindChild(name, 0);
}

void ObjectTree::Update() {
    root_->UpdateTransform(nullptr);
    objects_->UpdateAll();
}

void ObjectTree::UpdateTransforms(ObjectTreeNode* node) {
    // All nodes read the step through one shared pointer, so zeroing the value stops every glide
    // and spin at once. It is put back at the end.
    const double held = step_ != nullptr ? *step_ : 0.0;
    if (step_ != nullptr) {
        *step_ = 0.0;
    }
    if (node == nullptr) {
        root_->UpdateTransform(nullptr);
    } else {
        node->UpdateTransform(node->GetParent());
    }
    objects_->UpdateAll();
    if (step_ != nullptr) {
        *step_ = held;
    }
}

void ObjectTree::MoveChildren(ObjectTreeNode* newParent, PtrList* list) {
    if (newParent == nullptr || list == nullptr) {
        return;
    }
    // The head leaves the list only after newParent has taken it.
    while (list->GetHeadPosition() != nullptr) {
        ObjectTreeNode* node = PtrList::GetAtAs<ObjectTreeNode>(list->GetHeadPosition());
        if (!newParent->AddChild(node)) {
            // What could not be moved stays in the list, and only that, so no node has two
            // owners.
            if (log_ != nullptr) {
                log_->Log(kLogError, "ObjectTree::MoveChildren - out of memory");
            }
            return;
        }
        list->RemoveAt(list->GetHeadPosition());
    }
}

bool ObjectTree::Reparent(ObjectTreeNode* newParent, ObjectTreeNode* node) {
    if (newParent == nullptr || node == nullptr) {
        return false;
    }
    // Below itself the node would make a loop that every walk of the tree follows for ever.
    for (const ObjectTreeNode* up = newParent; up != nullptr; up = up->GetParent()) {
        if (up == node) {
            if (log_ != nullptr) {
                log_->Log(kLogError, "ObjectTree::Reparent - %s cannot go below itself",
                          node->GetName());
            }
            return false;
        }
    }
    ObjectTreeNode* from = node->GetParent();
    // A null parent field can mean a top-level node or one linked nowhere; the root's list tells
    // which.
    if (from == nullptr && root_->HasChild(node) != nullptr) {
        from = root_.get();
    }
    if (from == nullptr || from->HasChild(node) == nullptr) {
        if (log_ != nullptr) {
            log_->Log(kLogError, "ObjectTree::Reparent - %s has no parent list", node->GetName());
        }
        return false;
    }
    // Unlinks without deleting. AddChild then appends, so a move within the same parent puts the
    // node last.
    from->RemoveChild(node, false);
    if (!newParent->AddChild(node)) {
        // Put it back where it was rather than lose it.
        if (from->AddChild(node) && from == root_.get()) {
            node->parent = nullptr;
        }
        return false;
    }
    if (newParent == root_.get()) {
        node->parent = nullptr;
    }
    return true;
}

int32_t ObjectTree::AnyOverlapsO(const PtrList* nodes, const Object3D* object,
                                 float excludedClass) const {
    if (nodes == nullptr) {
        return 0;
    }
    for (PtrListPos pos = nodes->GetHeadPosition(); pos != nullptr;) {
        const ObjectTreeNode* node = nodes->GetNextAs<ObjectTreeNode>(pos);
        for (PtrListPos po = node->GetObjects()->GetHeadPosition(); po != nullptr;) {
            if (Object3DManager::Intersects(node->GetObjects()->GetNextAs<Object3D>(po), object,
                                            excludedClass) != 0) {
                return 1;
            }
        }
    }
    return 0;
}

// Goes down one side at a time until each object of one subtree has met those of the other. When
// one subtree lies inside the other, the recursion also reaches the shared node paired with
// itself, which counts as no overlap.
int32_t ObjectTree::SubtreesOverlap(const ObjectTreeNode* a, const ObjectTreeNode* b,
                                    float excludedClass) const {
    if (a == nullptr || b == nullptr || a == b) {
        return 0;
    }
    for (PtrListPos pos = a->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        if (SubtreesOverlap(a->GetChildren()->GetNextAs<ObjectTreeNode>(pos), b, excludedClass)) {
            return 1;
        }
    }
    for (PtrListPos pos = b->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        if (SubtreesOverlap(a, b->GetChildren()->GetNextAs<ObjectTreeNode>(pos), excludedClass)) {
            return 1;
        }
    }
    for (PtrListPos pa = a->GetObjects()->GetHeadPosition(); pa != nullptr;) {
        const Object3D* oa = a->GetObjects()->GetNextAs<Object3D>(pa);
        for (PtrListPos pb = b->GetObjects()->GetHeadPosition(); pb != nullptr;) {
            if (Object3DManager::Intersects(oa, b->GetObjects()->GetNextAs<Object3D>(pb),
                                            excludedClass) != 0) {
                return 1;
            }
        }
    }
    return 0;
}
