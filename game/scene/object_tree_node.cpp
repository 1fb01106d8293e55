/*
 * Implements the tree's nodes: ownership of children, objects and effects, cloning, searches by
 * name, path, link or tag, and the step that turns relative positions into absolute ones. Deleting
 * a node deletes everything below it, with objects going through the tree's manager and effects
 * through its effect list. Each update first moves the node itself, then its children, which read
 * the parent's fresh position and rotation, and last its attached objects. Nodes share the step
 * length through a pointer copied from the root, so a change there reaches all of them.
 */
#include "game/scene/object_tree_node.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "engine/core/vector_helpers.h"
#include "game/scene/effect_list.h"
#include "game/scene/object_tree.h"
#include "game/scene/tag_category.h"

namespace {

const D3DXVECTOR3 kZero(0, 0, 0);
const D3DXVECTOR3 kOne(1, 1, 1);

D3DXVECTOR3 MulPerAxis(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.x * b.x, a.y * b.y, a.z * b.z);
}

void WrapAngles(D3DXVECTOR3& v) {
    v.x = mathf::fmod(v.x, kTwoPi);
    v.y = mathf::fmod(v.y, kTwoPi);
    v.z = mathf::fmod(v.z, kTwoPi);
}

// Moves current toward target by speed * dt; the steps of a glide.
void Glide(D3DXVECTOR3& current, const D3DXVECTOR3& target, float velocity, double dt,
           D3DXVECTOR3& direction, int32_t& arrived) {
    // Set again below only when this step ends at the target.
    arrived = 0;
    D3DXVECTOR3 d;
    D3DXVec3Subtract(&d, &target, &current);
    const float distance = D3DXVec3Length(&d);
    // So short a distance counts as arrived, which also keeps the division by distance below away
    // from zero.
    if (distance < 1e-5f) {
        direction = kZero;
        current = target;
        arrived = 1;
        return;
    }
    // With velocity 4 and dt 0.5 the advance is 2: from a distance of 10 the node moves 2 closer,
    // while from 1.5 it would overshoot and is put on the target instead.
    const float advance = static_cast<float>(velocity * dt);
    D3DXVECTOR3 u;
    D3DXVec3Scale(&u, &d, 1.0f / distance);
    D3DXVECTOR3 stepVector;
    D3DXVec3Scale(&stepVector, &u, advance);
    if (D3DXVec3Length(&stepVector) < distance) {
        direction = u;
    } else {
        direction = kZero;
        current = target;
        arrived = 1;
    }
    // After an arrival direction is zero, so this adds nothing to the target position.
    D3DXVECTOR3 move;
    D3DXVec3Scale(&move, &direction, advance);
    D3DXVec3Add(&current, &current, &move);
}

}  // namespace

ObjectTreeNode::ObjectTreeNode(ObjectTree* tree) : tree_(tree) {
    Reset(nullptr);
}

ObjectTreeNode::~ObjectTreeNode() {
    Clear();
}

// Sets the fields back to their starting values but leaves the name and the lists of children,
// objects and effects alone. It frees nothing, so a filled node needs Clear first if its contents
// are to go.
void ObjectTreeNode::Reset(ObjectTreeNode* newParent) {
    valN = 0;
    stateWord = 0;
    bks = 0;
    count = 1;
    parent = newParent;
    body = nullptr;
    pos = kZero;
    posRel = kZero;
    storedPos = kZero;
    storedPosRel = kZero;
    savedPosition = kZero;
    rot = kZero;
    rotRel = kZero;
    angularVelocity = kZero;
    valF = 0.0f;
    usesPosRel = 0;
    usesRotRel = 0;
    velocity = 0.0f;
    arrived = 0;
    scal = kOne;
    unscaledPosRel = 0;
    gameVector = kZero;
    reserved1 = 0;
    eventTime = 0.0;
    visible = 1;
    goal = 0;
    goalReached = 0;
    secondGoal = 0;
    tagSnap = 0;
    linkedMO = nullptr;
    connectedTo = -1;
    ruleState = 0;
    fixed = 0;
    frozen = 0;
    unlocked = 0;
    valB = 0;
    StorePosition();
    // The first node of a tree finds no root here and keeps its pointers as they are; ObjectTree
    // sets them afterwards.
    if (tree_ != nullptr && tree_->GetRoot() != nullptr) {
        clock_ = tree_->GetRoot()->clock_;
        step_ = tree_->GetRoot()->step_;
    }
}

// The tree's manager and effect list must still exist at this point, because both are told about
// what is deleted.
void ObjectTreeNode::Clear() {
    DeleteAllO();
    ClearEffects();
    DeleteChildren();
}

void ObjectTreeNode::DeleteAllO() {
    Object3DManager* manager = tree_ != nullptr ? tree_->GetObjectManager() : nullptr;
    for (PtrListPos pos = objects_.GetHeadPosition(); pos != nullptr;) {
        Object3D* object = objects_.GetNextAs<Object3D>(pos);
        // An object the manager holds must go through it, or the manager would keep a dangling
        // pointer. One that was attached but never added there is deleted directly.
        if (manager != nullptr && manager->Contains(object)) {
            manager->Delete(object);
        } else {
            delete object;
        }
    }
    objects_.RemoveAll();
}

// An object not attached directly to this node is left untouched, so a wrong pointer deletes
// nothing.
void ObjectTreeNode::DeleteO(Object3D* object) {
    const PtrListPos pos = objects_.Find(object);
    if (pos == nullptr) {
        return;
    }
    objects_.RemoveAt(pos);
    Object3DManager* manager = tree_ != nullptr ? tree_->GetObjectManager() : nullptr;
    if (manager != nullptr && manager->Contains(object)) {
        manager->Delete(object);
    } else {
        delete object;
    }
}

void ObjectTreeNode::DeleteChildren() {
    for (PtrListPos pos = children_->GetHeadPosition(); pos != nullptr;) {
        // GetNextAs has already moved pos on, and the child's destructor does not touch this list,
        // so deleting inside the loop is possible. Each destructor clears its own subtree in turn.
        delete children_->GetNextAs<ObjectTreeNode>(pos);
    }
    children_->RemoveAll();
}

// Looks at direct children only. With deleteIt false the caller takes over the child, whose parent
// field still names this node until it is linked elsewhere.
void ObjectTreeNode::RemoveChild(ObjectTreeNode* child, bool deleteIt) {
    const PtrListPos pos = children_->Find(child);
    if (pos == nullptr) {
        return;
    }
    children_->RemoveAt(pos);
    if (deleteIt) {
        delete child;
    }
}

// Does not take the child out of a list it is already in; the caller must do that, or two nodes
// would delete it. On failure the parent field stays as it was and the caller keeps ownership.
bool ObjectTreeNode::AddChild(ObjectTreeNode* child) {
    if (child == nullptr || children_->AddTail(child) == nullptr) {
        return false;
    }
    child->parent = this;
    return true;
}

bool ObjectTreeNode::AddChildFirst(ObjectTreeNode* child) {
    if (child == nullptr || children_->AddHead(child) == nullptr) {
        return false;
    }
    child->parent = this;
    return true;
}

// Attaches the object and takes ownership, but does not register it with the manager; Clone does
// that as a separate step.
bool ObjectTreeNode::AddO(Object3D* object) {
    if (object == nullptr || objects_.AddTail(object) == nullptr) {
        return false;
    }
    object->SetOwner(this);
    return true;
}

// Leaves out what belongs to the node's place and not its state: tree, parent, clock and step
// pointers, and the three lists. body and stateWord are not copied either. A new field must be
// added here by hand or clones will miss it.
void ObjectTreeNode::CopyFieldsTo(ObjectTreeNode& copy) const {
    copy.reserved0 = reserved0;
    copy.valN = valN;
    std::memcpy(copy.name, name, sizeof(name));
    copy.bks = bks;
    copy.count = count;
    copy.pos = pos;
    copy.posRel = posRel;
    copy.storedPos = storedPos;
    copy.storedPosRel = storedPosRel;
    copy.glideDirection = glideDirection;
    copy.savedPosition = savedPosition;
    copy.rot = rot;
    copy.rotRel = rotRel;
    copy.angularVelocity = angularVelocity;
    copy.valF = valF;
    copy.startValue = startValue;
    copy.usesPosRel = usesPosRel;
    copy.usesRotRel = usesRotRel;
    copy.velocity = velocity;
    copy.arrived = arrived;
    copy.scal = scal;
    copy.unscaledPosRel = unscaledPosRel;
    copy.gameVector = gameVector;
    copy.reserved1 = reserved1;
    copy.eventTime = eventTime;
    copy.stepWord = stepWord;
    copy.visible = visible;
    copy.goal = goal;
    copy.goalReached = goalReached;
    copy.secondGoal = secondGoal;
    copy.tagSnap = tagSnap;
    // The pointer is copied as it is, so a clone links to the same node as the original, even when
    // it goes into another tree.
    copy.linkedMO = linkedMO;
    copy.connectedTo = connectedTo;
    copy.ruleState = ruleState;
    copy.fixed = fixed;
    copy.frozen = frozen;
    copy.unlocked = unlocked;
    copy.valB = valB;
}

// Copies the node with its objects and children, but not its effects. Any failure returns null,
// and the half-built copy then deletes all that was already attached to it. Only the parent field
// is set to newParent; the caller still has to link the result into a child list.
ObjectTreeNode* ObjectTreeNode::Clone(ObjectTree* target, ObjectTreeNode* newParent) const {
    std::unique_ptr<ObjectTreeNode> copy(new (std::nothrow) ObjectTreeNode(target));
    if (copy == nullptr) {
        return nullptr;
    }
    CopyFieldsTo(*copy);
    copy->parent = newParent;
    const NamedEntryList* categories = target != nullptr ? target->GetTagCategories() : nullptr;
    Object3DManager* manager = target != nullptr ? target->GetObjectManager() : nullptr;
    for (PtrListPos pos = objects_.GetHeadPosition(); pos != nullptr;) {
        std::unique_ptr<Object3D> object(
            objects_.GetNextAs<Object3D>(pos)->Clone(copy.get(), categories));
        if (object == nullptr || !copy->AddO(object.get())) {
            return nullptr;
        }
        // From here the copy's list owns the object, so the smart pointer must let go before
        // anything below can return.
        Object3D* added = object.release();
        if (manager != nullptr && !manager->Add(added)) {
            // The node deletes what its manager does not hold.
            return nullptr;
        }
    }
    for (PtrListPos pos = children_->GetHeadPosition(); pos != nullptr;) {
        std::unique_ptr<ObjectTreeNode> child(
            children_->GetNextAs<ObjectTreeNode>(pos)->Clone(target, copy.get()));
        if (child == nullptr || !copy->AddChild(child.get())) {
            return nullptr;
        }
        // The copy deletes its children itself, so keeping this pointer would free the child
        // twice.
        child.release();
    }
    return copy.release();
}

// The node keeps ownership of the returned attachment. A key already in use is not refused;
// FindEffect then gives the attachment that was added first.
EffectAttachment* ObjectTreeNode::AddEffect(uint32_t key, int8_t emitterKind, GfxEntry* texture,
                                            uint8_t blend) {
    EffectList* list = tree_ != nullptr ? tree_->GetEffectList() : nullptr;
    if (list == nullptr) {
        return nullptr;
    }
    std::unique_ptr<EffectAttachment> attachment(new (std::nothrow) EffectAttachment);
    if (attachment == nullptr) {
        return nullptr;
    }
    attachment->entry = list->Add(emitterKind, texture, blend);
    attachment->key = key;
    if (attachment->entry == nullptr) {
        return nullptr;
    }
    if (effects_.AddTail(attachment.get()) == nullptr) {
        // The smart pointer frees just the attachment, so the entry has to be handed back to the
        // effect list here.
        list->Remove(attachment->entry);
        return nullptr;
    }
    return attachment.release();
}

EffectAttachment* ObjectTreeNode::FindEffect(uint32_t key) const {
    for (PtrListPos pos = effects_.GetHeadPosition(); pos != nullptr;) {
        EffectAttachment* attachment = effects_.GetNextAs<EffectAttachment>(pos);
        if (attachment->key == key) {
            return attachment;
        }
    }
    return nullptr;
}

// Each entry is taken out of the effect list before the attachment that points to it is deleted.
void ObjectTreeNode::ClearEffects() {
    EffectList* list = tree_ != nullptr ? tree_->GetEffectList() : nullptr;
    for (PtrListPos pos = effects_.GetHeadPosition(); pos != nullptr;) {
        EffectAttachment* attachment = effects_.GetNextAs<EffectAttachment>(pos);
        if (list != nullptr) {
            list->Remove(attachment->entry);
        }
        delete attachment;
    }
    effects_.RemoveAll();
}

ObjectTreeNode* ObjectTreeNode::GetChild(int32_t i) const {
    const PtrListPos pos = children_->FindIndex(i);
    return pos != nullptr ? PtrList::GetAtAs<ObjectTreeNode>(pos) : nullptr;
}

int32_t ObjectTreeNode::IndexOfChild(const ObjectTreeNode* node) const {
    int32_t i = 0;
    for (PtrListPos pos = children_->GetHeadPosition(); pos != nullptr; ++i) {
        if (children_->GetNextAs<ObjectTreeNode>(pos) == node) {
            return i;
        }
    }
    return -1;
}

// Tests direct children only and gives back the same node without const.
ObjectTreeNode* ObjectTreeNode::HasChild(const ObjectTreeNode* node) const {
    return IndexOfChild(node) >= 0 ? const_cast<ObjectTreeNode*>(node) : nullptr;
}

Object3D* ObjectTreeNode::GetO(int32_t i) const {
    const PtrListPos pos = objects_.FindIndex(i);
    return pos != nullptr ? PtrList::GetAtAs<Object3D>(pos) : nullptr;
}

// The node itself is not counted. Two children, one of them with three leaves, give (1 + 3) + (1 +
// 0) = 5.
int32_t ObjectTreeNode::CountDescendants() const {
    int32_t n = 0;
    for (PtrListPos pos = children_->GetHeadPosition(); pos != nullptr;) {
        n += 1 + children_->GetNextAs<ObjectTreeNode>(pos)->CountDescendants();
    }
    return n;
}

// The name \"..\" gives the parent field, which is null for a top-level node placed by Reparent;
// other names are searched for at any depth.
ObjectTreeNode* ObjectTreeNode::FindChild(const char* text, int32_t startIndex) const {
    if (text == nullptr) {
        return nullptr;
    }
    if (std::strcmp(text, "..") == 0) {
        return parent;
    }
    return FindInSubtree(text, startIndex);
}

// Depth first, so a match deep below an early child wins over a later direct child. startIndex
// skips direct children together with their subtrees and applies to this level only; a negative
// one counts as 0.
ObjectTreeNode* ObjectTreeNode::FindInSubtree(const char* text, int32_t startIndex) const {
    for (PtrListPos pos = children_->FindIndex(startIndex < 0 ? 0 : startIndex); pos != nullptr;) {
        ObjectTreeNode* child = children_->GetNextAs<ObjectTreeNode>(pos);
        if (std::strcmp(child->name, text) == 0) {
            return child;
        }
        if (ObjectTreeNode* found = child->FindInSubtree(text, 0)) {
            return found;
        }
    }
    return nullptr;
}

// Each part is looked up with FindChild, so it may lie several levels down, and \"..\" goes up.
// Empty parts are skipped: \"/a//b/\" resolves like \"a/b\". A path with no parts gives null.
// firstNode receives the node of the first part and keeps it even when a later part is not found.
ObjectTreeNode* ObjectTreeNode::ResolvePath(ObjectTreeNode** firstNode, const char* path) const {
    if (firstNode != nullptr) {
        *firstNode = nullptr;
    }
    if (path == nullptr) {
        return nullptr;
    }
    const ObjectTreeNode* node = this;
    bool first = true;
    for (const char* p = path; *p != '\0';) {
        const char* slash = std::strchr(p, '/');
        const size_t length = slash != nullptr ? static_cast<size_t>(slash - p) : std::strlen(p);
        if (length > 0) {
            // A part longer than a name can hold matches no node.
            if (length >= kObjectNameSize) {
                return nullptr;
            }
            char part[kObjectNameSize];
            std::memcpy(part, p, length);
            part[length] = '\0';
            node = node->FindChild(part, 0);
            if (node == nullptr) {
                return nullptr;
            }
            if (first && firstNode != nullptr) {
                *firstNode = const_cast<ObjectTreeNode*>(node);
            }
            first = false;
        }
        p += length;
        if (*p == '/') {
            ++p;
        }
    }
    return first ? nullptr : const_cast<ObjectTreeNode*>(node);
}

// The search begins with this node itself and follows parent fields, so it ends at a top-level
// node whose field is null without reaching the root.
ObjectTreeNode* ObjectTreeNode::FindAncestorByBks(int32_t kind) const {
    for (const ObjectTreeNode* node = this; node != nullptr; node = node->parent) {
        if (node->bks == kind) {
            return const_cast<ObjectTreeNode*>(node);
        }
    }
    return nullptr;
}

// Passing null finds the first direct child that has no link.
ObjectTreeNode* ObjectTreeNode::FindChildByLink(const ObjectTreeNode* node) const {
    for (PtrListPos pos = children_->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* child = children_->GetNextAs<ObjectTreeNode>(pos);
        if (child->linkedMO == node) {
            return child;
        }
    }
    return nullptr;
}

Tag* ObjectTreeNode::FindTag(const char* text) const {
    Tag* found = nullptr;
    if (text == nullptr) {
        return nullptr;
    }
    ForEachTag([&](Tag& tag) {
        // Matches part of a name, not the whole: the text \"gun\" finds a tag named \"gun_left\".
        if (std::strstr(tag.name, text) != nullptr) {
            found = &tag;
            return true;
        }
        return false;
    });
    return found;
}

int32_t ObjectTreeNode::CountTagsOfType(uint8_t type) const {
    int32_t n = 0;
    ForEachTag([&](const Tag& tag) {
        if (tag.category != nullptr && tag.category->type == type) {
            ++n;
        }
        // Returns false even on a match, because the count needs the whole walk.
        return false;
    });
    return n;
}

// n counts from 0 among tags of this type alone. With types 3, 5, 3 in walk order, type 3 and n =
// 1 give the third tag. GetTagIndexOfType is the reverse and uses the same filter and walk, so the
// two must change together.
Tag* ObjectTreeNode::GetTagOfType(uint8_t type, int32_t n) const {
    Tag* found = nullptr;
    int32_t seen = 0;
    ForEachTag([&](Tag& tag) {
        if (tag.category != nullptr && tag.category->type == type) {
            if (seen == n) {
                found = &tag;
                return true;
            }
            ++seen;
        }
        return false;
    });
    return found;
}

int32_t ObjectTreeNode::GetTagIndexOfType(uint8_t type, const Tag* wanted) const {
    int32_t index = -1;
    int32_t seen = 0;
    ForEachTag([&](const Tag& tag) {
        if (tag.category != nullptr && tag.category->type == type) {
            // Compares addresses, so an equal copy of the tag is not found and the result stays
            // -1.
            if (&tag == wanted) {
                index = seen;
                return true;
            }
            ++seen;
        }
        return false;
    });
    return index;
}

// The outputs are written only when a distance beats the best so far; if none is below
// kNoTagDistance they keep the caller's values and that constant is returned. On a tie the first
// found stays, with this node's objects before its children.
float ObjectTreeNode::FindNearestTag(Tag** outTag, Object3D** outObject,
                                     const Tag* reference) const {
    float best = kNoTagDistance;
    for (PtrListPos pos = objects_.GetHeadPosition(); pos != nullptr;) {
        Object3D* object = objects_.GetNextAs<Object3D>(pos);
        Tag* tag = nullptr;
        const float d = object->FindNearestTag(&tag, reference);
        if (d < best) {
            best = d;
            *outTag = tag;
            *outObject = object;
        }
    }
    for (PtrListPos pos = children_->GetHeadPosition(); pos != nullptr;) {
        // The child writes into locals, so a result farther away than the best cannot replace it.
        Tag* tag = nullptr;
        Object3D* object = nullptr;
        const float d =
            children_->GetNextAs<ObjectTreeNode>(pos)->FindNearestTag(&tag, &object, reference);
        if (d < best) {
            best = d;
            *outTag = tag;
            *outObject = object;
        }
    }
    return best;
}

// Makes the current position the glide target, in whichever of the two position modes is on, so a
// glide has no distance left to cover.
void ObjectTreeNode::StorePosition() {
    if (usesPosRel != 0) {
        storedPosRel = posRel;
    } else {
        storedPos = pos;
    }
}

void ObjectTreeNode::UpdateTransform(const ObjectTreeNode* parentNode) {
    // Returning here also skips the children and objects, so a frozen node holds its whole subtree
    // still.
    if (frozen != 0) {
        return;
    }
    stepWord = 0;
    // The glide works directly on the pair in use: relative positions when usesPosRel is set,
    // otherwise absolute ones.
    D3DXVECTOR3& current = usesPosRel != 0 ? posRel : pos;
    const D3DXVECTOR3& target = usesPosRel != 0 ? storedPosRel : storedPos;
    const double dt = step_ != nullptr ? *step_ : 0.0;
    // With velocity 0 the position is not pulled to the stored one, even if they differ.
    if (velocity != 0.0f) {
        Glide(current, target, velocity, dt, glideDirection, arrived);
    }
    // In relative mode pos is a result and is overwritten each step. The offset is scaled by this
    // node's own scale, not the parent's: parent x 10, posRel x 2 and scal x 3 give 16, or 12 with
    // unscaledPosRel set. The parent's rotation does not turn the offset.
    if (parentNode != nullptr && usesPosRel != 0) {
        const D3DXVECTOR3 offset = unscaledPosRel != 0 ? posRel : MulPerAxis(posRel, scal);
        const D3DXVECTOR3 storedOffset =
            unscaledPosRel != 0 ? storedPosRel : MulPerAxis(storedPosRel, scal);
        D3DXVec3Add(&pos, &parentNode->pos, &offset);
        // The target is derived the same way, from where the parent itself is heading.
        D3DXVec3Add(&storedPos, &parentNode->storedPos, &storedOffset);
    }
    if (parentNode != nullptr && usesRotRel != 0) {
        D3DXVec3Add(&rot, &parentNode->rot, &rotRel);
    }
    D3DXVECTOR3 spin;
    D3DXVec3Scale(&spin, &angularVelocity, static_cast<float>(dt));
    D3DXVec3Add(&rot, &rot, &spin);
    // Spin is added step after step, so wrapping keeps the angles from growing until a float loses
    // precision.
    WrapAngles(rot);
    // Must come after pos and rot are final, since the children add their offsets to them.
    UpdateChildTransforms();
    UpdateOTransforms();
}

void ObjectTreeNode::UpdateChildTransforms() {
    for (PtrListPos pos = children_->GetHeadPosition(); pos != nullptr;) {
        // Passes this node and not the child's parent field, so top-level nodes with a null field
        // still follow the root.
        children_->GetNextAs<ObjectTreeNode>(pos)->UpdateTransform(this);
    }
}

// Gives the objects their absolute position, rotation and scale, which the manager's update then
// works from. The object's offset is scaled here whatever unscaledPosRel says, as that flag
// concerns only the node's own offset. The loop variable is p because pos here means the node's
// position.
void ObjectTreeNode::UpdateOTransforms() {
    for (PtrListPos p = objects_.GetHeadPosition(); p != nullptr;) {
        Object3D* object = objects_.GetNextAs<Object3D>(p);
        const D3DXVECTOR3 offset = MulPerAxis(object->posRel, scal);
        D3DXVec3Add(&object->absolutePosition, &pos, &offset);
        D3DXVec3Add(&object->rotationUsed, &rot, &object->rot);
        object->absoluteScale = scal;
    }
}

// With setOwn 0 this node keeps its own scale while all nodes below take the new one. Its objects
// then show the new scale only until the next transform update, which copies scal to them again.
void ObjectTreeNode::SetScale(float x, float y, float z, int32_t setOwn) {
    const D3DXVECTOR3 s(x, y, z);
    if (setOwn != 0) {
        scal = s;
    }
    for (PtrListPos pos = objects_.GetHeadPosition(); pos != nullptr;) {
        objects_.GetNextAs<Object3D>(pos)->absoluteScale = s;
    }
    for (PtrListPos pos = children_->GetHeadPosition(); pos != nullptr;) {
        children_->GetNextAs<ObjectTreeNode>(pos)->SetScale(x, y, z, 1);
    }
}

// Overwrites the flag in the whole subtree, so showing a node again also shows parts that had been
// hidden separately.
void ObjectTreeNode::SetVisible(int32_t flag) {
    for (PtrListPos pos = objects_.GetHeadPosition(); pos != nullptr;) {
        objects_.GetNextAs<Object3D>(pos)->active = flag;
    }
    for (PtrListPos pos = children_->GetHeadPosition(); pos != nullptr;) {
        children_->GetNextAs<ObjectTreeNode>(pos)->SetVisible(flag);
    }
    visible = flag;
}

// Only the objects store this flag; the nodes keep no record, so an object attached later is not
// affected.
void ObjectTreeNode::SetPickable(int32_t flag) {
    for (PtrListPos pos = objects_.GetHeadPosition(); pos != nullptr;) {
        objects_.GetNextAs<Object3D>(pos)->pickable = flag;
    }
    for (PtrListPos pos = children_->GetHeadPosition(); pos != nullptr;) {
        children_->GetNextAs<ObjectTreeNode>(pos)->SetPickable(flag);
    }
}

namespace {

// Children first, then the node's own objects, as the centre of a selection is taken.
void WidenBounds(const ObjectTreeNode& node, D3DXVECTOR3& lo, D3DXVECTOR3& hi) {
    for (PtrListPos pos = node.GetChildren()->GetHeadPosition(); pos != nullptr;) {
        WidenBounds(*node.GetChildren()->GetNextAs<ObjectTreeNode>(pos), lo, hi);
    }
    for (PtrListPos pos = node.GetObjects()->GetHeadPosition(); pos != nullptr;) {
        const Object3D* object = node.GetObjects()->GetNextAs<Object3D>(pos);
        // An object without a model has no shape to add to the bounds.
        if (object->GetModel() == nullptr) {
            continue;
        }
        // The box starts out as the current bounds, and fmin and fmax only ever widen them, so a
        // box left unchanged has no effect.
        D3DXVECTOR3 a = lo;
        D3DXVECTOR3 b = hi;
        object->GetBoundingBox(&a, &b);
        lo = D3DXVECTOR3(std::fmin(lo.x, a.x), std::fmin(lo.y, a.y), std::fmin(lo.z, a.z));
        hi = D3DXVECTOR3(std::fmax(hi.x, b.x), std::fmax(hi.y, b.y), std::fmax(hi.z, b.z));
    }
}

}  // namespace

void ObjectTreeNode::GetBoundingBoxCentre(D3DXVECTOR3* centre) const {
    // The bounds start inside out, so the first box replaces both ends. If no object has a model,
    // each axis gives 9999 + (-19998) * 0.5 = 0, and the centre is the origin.
    D3DXVECTOR3 lo(9999, 9999, 9999);
    D3DXVECTOR3 hi(-9999, -9999, -9999);
    WidenBounds(*this, lo, hi);
    // Halfway between the ends: lo 2 and hi 6 give 2 + 4 * 0.5 = 4.
    centre->x = lo.x + (hi.x - lo.x) * 0.5f;
    centre->y = lo.y + (hi.y - lo.y) * 0.5f;
    centre->z = lo.z + (hi.z - lo.z) * 0.5f;
}
