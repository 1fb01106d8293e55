#pragma once

#include <cstdint>
#include <optional>

class ObjectTreeNode;
class PhysicsObject;
class PhysicsWorld;

// The body changes that the physical set-up and the rules make on an element's nodes. Each
// works on the node's body only when it has one: a node without a body (a broken template, a
// part that is only animated) has no physics effect, and no call crashes.

// The surface and mass values a set-up gives a body; an empty field keeps the body's own.
struct BodySurface {
    std::optional<float> bounce{};
    std::optional<float> friction{};
    std::optional<float> density{};  // the mass is recomputed from it
    std::optional<float> linearDrag{};
    std::optional<float> angularDrag{};
    std::optional<uint32_t> mask{};  // matched against force fields
};

// The node's body, or null for a null node.
PhysicsObject* BodyOf(const ObjectTreeNode* node);
// The surface values on the node's body, in the order mask, bounce, friction, density, drags.
void ApplySurface(const ObjectTreeNode* node, const BodySurface& surface);
// The body rebuilt static or dynamic where it is (no new pose); velocities are kept.
void SetBodyStatic(const ObjectTreeNode* node, int32_t isStatic);
// The surface speed (the contact motion that lets belts and gears carry what they touch) of
// the node's body.
void SetSurfaceSpeedOf(const ObjectTreeNode* node, float speed);
// The node's body out of the world and forgotten by the node.
void RemoveBodyOf(PhysicsWorld* world, ObjectTreeNode* node);
// A moving part of an element: its uses-POSREL and uses-ROTREL flags are cleared, so that the
// physics and not its parent moves it, and its body is made dynamic where it is.
void FreePart(ObjectTreeNode* node);
// The x scale of the node's object 0 is 0 or below (an element flipped by the player); false
// without an object.
bool IsMirrored(const ObjectTreeNode* node);
