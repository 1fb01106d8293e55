/*
 * Gives the level code null-tolerant access to the physics body hanging off a scene node. The
 * setters and the removal get the body through one lookup and return quietly when the node or its
 * body is null, so callers need no checks of their own. Once a removal has cleared the node's
 * pointer, later calls on that node find no body and do nothing.
 */
#include "game/simulation/element_body.h"

#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_object.h"
#include "game/scene/physics_world.h"

PhysicsObject* BodyOf(const ObjectTreeNode* node) {
    return node != nullptr ? node->body : nullptr;
}

void ApplySurface(const ObjectTreeNode* node, const BodySurface& surface) {
    PhysicsObject* body = BodyOf(node);
    if (body == nullptr) {
        return;
    }
    // Each test is for presence, not for value, so a bounce of 0 is applied.
    if (surface.mask) {
        body->SetCategoryMask(*surface.mask);
    }
    if (surface.bounce) {
        body->SetBounce(*surface.bounce);
    }
    if (surface.friction) {
        body->SetFriction(*surface.friction);
    }
    if (surface.density) {
        body->SetDensity(*surface.density);
    }
    if (surface.linearDrag) {
        body->SetLinearDrag(*surface.linearDrag);
    }
    if (surface.angularDrag) {
        body->SetAngularDrag(*surface.angularDrag);
    }
}

void SetBodyStatic(const ObjectTreeNode* node, int32_t isStatic) {
    if (PhysicsObject* body = BodyOf(node)) {
        body->SetStatic(isStatic);
    }
}

void SetSurfaceSpeedOf(const ObjectTreeNode* node, float speed) {
    if (PhysicsObject* body = BodyOf(node)) {
        body->SetSurfaceSpeed(speed);
    }
}

void RemoveBodyOf(PhysicsWorld* world, ObjectTreeNode* node) {
    PhysicsObject* body = BodyOf(node);
    if (body == nullptr) {
        return;
    }
    if (world != nullptr) {
        world->RemoveObject(body);
    }
    // The node forgets its body even when there is no world to take it from.
    node->body = nullptr;
}

void FreePart(ObjectTreeNode* node) {
    if (node == nullptr) {
        return;
    }
    node->usesPosRel = 0;
    node->usesRotRel = 0;
    SetBodyStatic(node, 0);
}

bool IsMirrored(const ObjectTreeNode* node) {
    const Object3D* object = node != nullptr ? node->GetO(0) : nullptr;
    // The product decides, so a scale of 2 with a scal of -1 gives -2 and counts as mirrored,
    // while two negative factors cancel out.
    return object != nullptr && object->absoluteScale.x * object->scal.x <= 0.0f;
}
