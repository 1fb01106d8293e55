#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/ptr_list.h"
#include "game/scene/object3d.h"
#include "platform/d3dx/d3dx_types.h"

class ClipPlaneSet;
class EffectList;
class Fuse;
class GfxEntry;
class ObjectTree;
class PhysicsObject;
struct EffectEntry;

// One particle effect attached to a node, found again by the caller's key.
struct EffectAttachment {
    EffectEntry* entry = nullptr;
    uint32_t key = 0;
    uint32_t reserved = 0;
};

// A named node of an object tree (an MO of the object scripts): its children, its 3D objects and
// particle effects, its position, rotation and scale (absolute or relative to the parent), a
// glide toward a stored target and the element fields that object scripts read and write.
//
// The node owns its children and its effect attachments; its objects are owned by its tree's
// object manager and deleted through it.
class ObjectTreeNode {
public:
    explicit ObjectTreeNode(ObjectTree* tree);
    ~ObjectTreeNode();
    ObjectTreeNode(const ObjectTreeNode&) = delete;
    ObjectTreeNode& operator=(const ObjectTreeNode&) = delete;

    // Every field with a default back to it, the parent set; the name, the lists, the tree, the
    // glide direction, the start value, the step word and the fuse or brick effect stay.
    void Reset(ObjectTreeNode* newParent);
    void Clear();
    void DeleteAllO();
    void DeleteO(Object3D* object);
    void DeleteChildren();
    // Unlinks a direct child (nothing when it is none); with deleteIt the child goes too.
    void RemoveChild(ObjectTreeNode* child, bool deleteIt);
    // A copy of this node and its subtree in the target tree with the given parent. The body,
    // fuse, brick effect, sound slot and effects are not copied. Null when memory runs out.
    ObjectTreeNode* Clone(ObjectTree* target, ObjectTreeNode* newParent) const;

    // Appends a child and makes this node its parent; false when memory runs out.
    bool AddChild(ObjectTreeNode* child);
    // The same at the head of the children.
    bool AddChildFirst(ObjectTreeNode* child);
    // Appends an object (its owner becomes this node); false when memory runs out.
    bool AddO(Object3D* object);

    EffectAttachment* AddEffect(uint32_t key, int8_t emitterKind, GfxEntry* texture, uint8_t blend);
    EffectAttachment* FindEffect(uint32_t key) const;
    void ClearEffects();

    void SetName(const char* text) { CopyBoundedName(name, sizeof(name), text); }
    const char* GetName() const { return name; }
    ObjectTree* GetTree() const { return tree_; }
    ObjectTreeNode* GetParent() const { return parent; }
    const PtrList* GetChildren() const { return children_.Get(); }
    const PtrList* GetObjects() const { return &objects_; }
    const PtrList* GetEffects() const { return &effects_; }
    uint32_t GetChildCount() const { return children_->GetCount(); }
    uint32_t GetObjectCount() const { return objects_.GetCount(); }

    ObjectTreeNode* GetChild(int32_t i) const;
    int32_t IndexOfChild(const ObjectTreeNode* node) const;
    ObjectTreeNode* HasChild(const ObjectTreeNode* node) const;
    Object3D* GetO(int32_t i) const;
    int32_t CountDescendants() const;
    // ".." gives the parent field; any other name is searched depth first through the whole
    // subtree, starting at the direct child at startIndex.
    ObjectTreeNode* FindChild(const char* text, int32_t startIndex) const;
    // Walks a "/"-separated path (empty parts skipped) with FindChild (part, 0); firstNode gets
    // the node of the first part. Null as soon as a part is not found (firstNode stays null when
    // it is the first), and for a path without parts.
    ObjectTreeNode* ResolvePath(ObjectTreeNode** firstNode, const char* path) const;
    ObjectTreeNode* FindAncestorByBks(int32_t kind) const;
    ObjectTreeNode* FindChildByLink(const ObjectTreeNode* node) const;

    // Tags of the subtree in subtree order: own objects, their tags, then each child's subtree.
    Tag* FindTag(const char* text) const;
    int32_t CountTagsOfType(uint8_t type) const;
    Tag* GetTagOfType(uint8_t type, int32_t n) const;
    int32_t GetTagIndexOfType(uint8_t type, const Tag* tag) const;
    // The subtree's tag nearest to the reference (strictly smaller wins); the outs are left
    // alone when nothing is nearer than kNoTagDistance.
    float FindNearestTag(Tag** outTag, Object3D** outObject, const Tag* reference) const;
    // Calls fn(tag) for every tag of the subtree in subtree order until it returns true; true
    // when it did.
    template <class Fn>
    bool ForEachTag(Fn&& fn) const;

    // Tag links between nodes.
    int32_t ConnectTags(ObjectTreeNode* other);
    int32_t AutoConnect(ObjectTreeNode* other);
    int32_t DisconnectFromElements();
    void UnlinkAllTags();
    void SetLinkedTagValue(uint8_t type, uint32_t value);

    void StorePosition();
    void UpdateTransform(const ObjectTreeNode* parentNode);
    void UpdateChildTransforms();
    void UpdateOTransforms();
    void SetScale(float x, float y, float z, int32_t setOwn);
    void SetVisible(int32_t flag);
    void SetPickable(int32_t flag);
    void GetBoundingBoxCentre(D3DXVECTOR3* centre) const;

    // The simulation clock and the current step length (seconds), shared with the tree's root.
    const double* GetClock() const { return clock_; }
    const double* GetStep() const { return step_; }
    void SetClockPointers(const double* clock, const double* step) {
        clock_ = clock;
        step_ = step;
    }

    // Fields in the order the object scripts and the simulation know them.
    uint32_t reserved0 = 0;
    int32_t valN = 0;
    int32_t stateWord = 0;  // rule state, sound slot (-1 none) or the bar's sort key
    char name[kObjectNameSize] = {};
    int32_t bks = 0;
    int32_t count = 1;
    ObjectTreeNode* parent = nullptr;
    Fuse* fuse = nullptr;                // the fuse of a fuze element
    EffectEntry* brickEffect = nullptr;  // the explosion effect of a wall's brick
    PhysicsObject* body = nullptr;       // while a run is built
    D3DXVECTOR3 pos{0, 0, 0};
    D3DXVECTOR3 posRel{0, 0, 0};
    D3DXVECTOR3 storedPos{0, 0, 0};
    D3DXVECTOR3 storedPosRel{0, 0, 0};
    D3DXVECTOR3 glideDirection{0, 0, 0};
    D3DXVECTOR3 savedPosition{0, 0, 0};
    D3DXVECTOR3 rot{0, 0, 0};
    D3DXVECTOR3 rotRel{0, 0, 0};
    D3DXVECTOR3 angularVelocity{0, 0, 0};
    float valF = 0.0f;
    float startValue = 0.0f;
    int32_t usesPosRel = 0;
    int32_t usesRotRel = 0;
    float velocity = 0.0f;
    int32_t arrived = 0;
    D3DXVECTOR3 scal{1, 1, 1};
    int32_t unscaledPosRel = 0;
    D3DXVECTOR3 gameVector{0, 0, 0};
    uint32_t reserved1 = 0;
    double eventTime = 0.0;
    uint32_t stepWord = 0;
    int32_t visible = 1;
    int32_t goal = 0;
    int32_t goalReached = 0;
    int32_t secondGoal = 0;
    int32_t tagSnap = 0;
    ObjectTreeNode* linkedMO = nullptr;
    int32_t connectedTo = -1;
    uint8_t ruleState = 0;
    int32_t fixed = 0;
    int32_t frozen = 0;
    int32_t unlocked = 0;
    uint8_t valB = 0;

private:
    void CopyFieldsTo(ObjectTreeNode& copy) const;
    ObjectTreeNode* FindInSubtree(const char* text, int32_t startIndex) const;

    PtrListHolder children_{20};
    ObjectTree* tree_;
    PtrList objects_{5};
    PtrList effects_{5};
    const double* clock_ = nullptr;
    const double* step_ = nullptr;
};

template <class Fn>
bool ObjectTreeNode::ForEachTag(Fn&& fn) const {
    for (PtrListPos pos = objects_.GetHeadPosition(); pos != nullptr;) {
        const Object3D* object = objects_.GetNextAs<Object3D>(pos);
        for (int32_t i = 0; i < object->GetTagCount(); ++i) {
            if (fn(*object->GetTag(i))) {
                return true;
            }
        }
    }
    for (PtrListPos pos = children_->GetHeadPosition(); pos != nullptr;) {
        if (children_->GetNextAs<ObjectTreeNode>(pos)->ForEachTag(fn)) {
            return true;
        }
    }
    return false;
}
