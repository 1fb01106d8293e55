#pragma once

#include <ode/ode.h>

#include <cstdint>
#include <memory>

#include "game/scene/body_guard.h"
#include "game/scene/collision_shapes.h"
#include "platform/d3dx/d3dx_types.h"

class ObjectTreeNode;
class PhysicsWorld;

// The rigid body of one element (or of one static scene object): one ODE body and one sphere or
// box geom per collision shape of the element's model, in the world's space. A dynamic object's
// geoms sit on its body at offsets in body coordinates; a static object's geoms have no body and
// sit at their world places. The world is planar: bodies live in z = 0 and turn about z only.
//
// Values that ODE cannot step never reach it: every setter and force refuses a NaN or infinite
// argument, and a position (or pose) beyond kMaxCoordinate, with one log line, leaving the body
// as it was. A body whose state still turns non-finite (or flies past the bound) is put back to
// its last good state and stopped by GuardState, which the world runs before and after each step.
//
// Objects are made by PhysicsWorld::AddObject. An object without shapes (a model without any, or
// one whose every shape had no size) is inert: its getters leave their outputs alone or return 0,
// its setters and forces do nothing, and its body stays disabled with ODE's default mass.
class PhysicsObject {
public:
    // Largest coordinate a body may be placed at or reach; far beyond any laboratory.
    static constexpr double kMaxCoordinate = 1e6;

    PhysicsObject() = default;
    ~PhysicsObject();
    PhysicsObject(const PhysicsObject&) = delete;
    PhysicsObject& operator=(const PhysicsObject&) = delete;

    // Stores the values (the shapes are copied; null means none), creates the body and builds
    // the shapes. category -1 means automatic: 0 for a static object, 1 for a dynamic one.
    void Init(const CollisionShapes* shapes, ObjectTreeNode* node, int32_t isStatic,
              const D3DXMATRIX* pose, dWorldID world, dSpaceID space, int32_t categoryBits);
    // Builds the geoms from the shapes under the pose and sets the body's pose and mass.
    void Setup();
    // Rebuild with another static flag (and pose, when one is given); velocities are kept.
    void SetStatic(int32_t isStatic, const D3DXMATRIX* pose = nullptr);
    // Rebuilds with the density; one that is not positive and finite is refused (log line).
    void SetDensity(float density);
    void DestroyGeoms();
    // Destroys the body and the pin joint.
    void DestroyBody();

    // Back into the plane after a world step; adds the drag for the next step. The drag is at
    // most what stops the motion within a step of dt: on a light body (a balloon's spin) the
    // full drag would reverse and grow the velocity every step until ODE aborts.
    void PostStep(double dt);
    // A body whose position, rotation, velocities or pending force and torque are not finite,
    // or whose position is beyond the bound, goes back to the last good state (kept by PostStep)
    // and is stopped, with one log line. True when it was reset.
    bool GuardState();

    void GetPosition(D3DXVECTOR3* out) const;
    // Rotation about z in (-pi, pi]; 0 without shapes.
    float GetAngle() const;
    void GetLinearVel(D3DXVECTOR3* out) const;
    // The body's mass record; a zero one without shapes. Returns out.
    dMass* GetMass(dMass* out) const;
    void SetPosition(const D3DXVECTOR3& position);
    void SetLinearVel(const D3DXVECTOR3& velocity);
    void AddForce(const D3DXVECTOR3& force);
    void AddForceAtPos(const D3DXVECTOR3& force, const D3DXVECTOR3& point);
    void EnableGeoms(int32_t enable);

    // Holds the object at the anchor with a hinge that rocks at most 0.01 rad (anchor given) or
    // fixes it where it is (none); flag 0 releases it. Pinning again replaces the joint.
    void Pin(int32_t pin, const D3DXVECTOR3* anchor = nullptr);
    // The body for joints: dynamic objects always, static ones only when they lend it.
    dBodyID GetBody() const;

    // Surface and drag values; a value that is not finite is refused (log line).
    void SetBounce(float v);
    void SetFriction(float v);
    void SetLinearDrag(float v);
    void SetAngularDrag(float v);
    void SetSurfaceSpeed(float v);
    void SetLendsBody(int32_t v) { m_bLendsBody = v; }
    void SetCategoryMask(uint32_t v) { m_nCategoryMask = v; }
    void SetWorld(PhysicsWorld* world) { m_pOwnerWorld = world; }

    float GetDensity() const { return m_fDensity; }
    float GetBounce() const { return m_fBounce; }
    float GetFriction() const { return m_fFriction; }
    float GetSurfaceSpeed() const { return m_fSurfaceSpeed; }
    float GetLinearDrag() const { return m_fLinearDrag; }
    float GetAngularDrag() const { return m_fAngularDrag; }
    uint32_t MatchesMask(uint32_t mask) const { return m_nCategoryMask & mask; }

    ObjectTreeNode* GetNode() const { return m_pNode; }
    int32_t IsStatic() const { return m_bStatic; }
    uint32_t GetShapeCount() const { return m_nShapes; }
    // The sphere or box geom of shape i (i below the count); its data is the object.
    dGeomID GetShape(uint32_t i) const { return m_pShapes[i]; }
    dJointID GetPinJoint() const { return m_pinJoint; }
    // The body whatever the static flag (null once destroyed).
    dBodyID GetOwnBody() const { return m_body; }
    const D3DXMATRIX& GetPose() const { return m_pose; }

private:
    bool HasShapes() const { return m_nShapes > 0; }
    bool Movable() const { return m_nShapes > 0 && m_bStatic == 0; }
    uint32_t EffectiveCategory() const;
    // Places a new geom of the space (on the body for a dynamic object); false when the geom
    // could not be made (the shape is then left out).
    bool AddShape(dGeomID geom, const D3DXVECTOR3& centre, float angle);
    void AddSpheres(const D3DXVECTOR3& origin, float bodyAngle, dMass* total);
    void AddBoxes(const D3DXVECTOR3& origin, float bodyAngle, dMass* total);
    // The shape's centre where the geom sits: relative to the body for a dynamic object.
    D3DXVECTOR3 PlaceCentre(const D3DXVECTOR3& centre, const D3DXVECTOR3& origin,
                            float bodyAngle) const;
    void SetupBody(const D3DXVECTOR3& origin, float bodyAngle, const dMass& total);
    void ReleasePin();
    void KeepGoodState();
    // Stores value in field when it is finite; logs the refusal of what otherwise.
    static void SetFinite(float* field, float value, const char* what);

    CollisionShapes m_shapes;
    ObjectTreeNode* m_pNode = nullptr;
    int32_t m_bStatic = 0;
    D3DXMATRIX m_pose{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    dWorldID m_world = nullptr;
    dSpaceID m_space = nullptr;
    float m_fDensity = 1.0f;
    dBodyID m_body = nullptr;
    std::unique_ptr<dGeomID[]> m_pShapes;
    uint32_t m_nShapes = 0;
    float m_fBounce = 0.0f;
    float m_fFriction = 0.0f;
    float m_fLinearDrag = 0.0f;
    float m_fAngularDrag = 0.0f;
    float m_fSurfaceSpeed = 0.0f;
    int32_t m_nCategoryBits = -1;
    PhysicsWorld* m_pOwnerWorld = nullptr;
    uint32_t m_nCategoryMask = 0;
    dJointID m_pinJoint = nullptr;
    int32_t m_bLendsBody = 0;
    // The last state that was finite and within the bound: position, then rotation (w, x, y, z).
    BodyGoodState m_lastGood;
};

// True when every component is finite.
bool IsFinite(const D3DXVECTOR3& v);
// True when every component is finite and at most PhysicsObject::kMaxCoordinate in size.
bool IsSanePosition(const D3DXVECTOR3& p);

// The rotation about z that a rotation matrix holds, read from the image of the y axis
// (row vectors: a positive angle turns +x towards +y); 0 for a zero image.
float PlanarAngle(const D3DXMATRIX& m);
