#pragma once

#include <cstdint>
#include <memory>

#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"

class CProto;
class EffectList;
class GfxHandler;
class Mirn3D;
class NamedEntryList;
class PtrList;
class ShaderLibrary;

// One tree of nodes with the object manager that holds their 3D objects. The root ("#root")
// carries the simulation clock and step length that every node of the tree reads.
class ObjectTree {
public:
    ObjectTree(GfxHandler* models, ShaderLibrary* shaders, Mirn3D* device, CProto* log,
               double* step, const double* clock, const NamedEntryList* categories,
               EffectList* effects);
    // The root with every node and attached object first, then the manager.
    ~ObjectTree();
    ObjectTree(const ObjectTree&) = delete;
    ObjectTree& operator=(const ObjectTree&) = delete;

    // False when the root or the manager could not be made; such a tree must not be used.
    bool IsValid() const { return root_ != nullptr && objects_ != nullptr; }

    void Clear();
    // A node of this tree with the name, no parent, linked nowhere; null when memory runs out.
    ObjectTreeNode* NewNode(const char* name);
    // The first node of that exact name below the root, depth first.
    ObjectTreeNode* Find(const char* name) const;
    // One fixed step: every node moves from the root down, then every object's world matrix and
    // tags are rebuilt.
    void Update();
    // The same with the step length held at 0 (no glide, no spin), from node (the root when
    // null) with its parent field as parent.
    void UpdateTransforms(ObjectTreeNode* node);
    // Appends every node of the list to newParent's children in order, then empties the list.
    void MoveChildren(ObjectTreeNode* newParent, PtrList* list);
    // Moves the node below newParent. A top-level node (parent field null) is taken out of the
    // root's list; a node found in neither is refused with a log line. False when refused.
    bool Reparent(ObjectTreeNode* newParent, ObjectTreeNode* node);
    // 1 when an object attached directly to a listed node overlaps the object.
    int32_t AnyOverlapsO(const PtrList* nodes, const Object3D* object, float excludedClass) const;
    // 1 when an object of one subtree overlaps an object of the other; 0 for the same node.
    int32_t SubtreesOverlap(const ObjectTreeNode* a, const ObjectTreeNode* b,
                            float excludedClass) const;

    ObjectTreeNode* GetRoot() const { return root_.get(); }
    Object3DManager* GetObjectManager() const { return objects_.get(); }
    EffectList* GetEffectList() const { return effects_; }
    CProto* GetLog() const { return log_; }
    const NamedEntryList* GetTagCategories() const { return categories_; }
    double* GetStepPointer() const { return step_; }
    const double* GetClockPointer() const { return clock_; }

private:
    CProto* log_;
    EffectList* effects_;
    const NamedEntryList* categories_;
    double* step_;
    const double* clock_;
    std::unique_ptr<Object3DManager> objects_;
    std::unique_ptr<ObjectTreeNode> root_;
};
