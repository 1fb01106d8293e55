#pragma once

#include <ode/ode.h>

#include <cstdint>

#include "engine/core/ptr_list.h"
#include "game/scene/physics_islands.h"
#include "game/scene/physics_object.h"
#include "platform/d3dx/d3dx_types.h"

class EmitterCone;
class RopeChain;

// What the contact handler sees of one touching pair during a step. Object A always has a body.
struct CollisionRecord {
    PhysicsObject* pObjectA;
    PhysicsObject* pObjectB;
    D3DXVECTOR3 normal;     // of the first contact point as ODE reports it for (A, B); z = 0
    D3DXVECTOR3 position;   // mean of the contact points; z = 0
    D3DXVECTOR3 velocityB;  // zero when B has no body; z = 0
    D3DXVECTOR3 velocityA;  // z = 0
    float approachSpeed;    // A's velocity along the normal
    float pointSpeedSq;     // squared speed of A's body at the position
    dMass massA;
    dMass massB;  // zero when B has no shapes
};

// A push on every matching object inside a cone: direction times intensity times strength.
struct ForceField {
    EmitterCone* pShape;  // not owned
    float strength;
    uint32_t mask;
};

// Nonzero lets the pair's contacts be made in this step; 0 lets the two pass through each other.
// The context is the one given with the handler: the handler's owner, so that two worlds (and two
// owners) in one process never see each other's contacts.
using ContactHandler = int (*)(CollisionRecord* record, void* context);

// How a world step solves its constraints.
enum class PhysicsStepper : int32_t {
    kQuick20,  // iterative, 20 iterations
    kQuick50,  // iterative, 50 iterations
    kExact,    // ODE's direct solver (dWorldStep)
    // Chosen each step from the size of its islands (see kAutoExactCost): the direct solver
    // while it is affordable (taut ropes, still stacks), the iterative one with 20 to 50
    // iterations beyond that (bounded time for chains and crowds).
    kAuto,
};

// The game's rigid-body world: gravity (0, -9.81, 0), one hash space for every shape, contact
// joints that live for one step, axles, the objects (owned), force fields (owned) and the
// contact handler through which the game sees every touching pair.
//
// ODE is started once per process by the first world and closed at exit. Every world and every
// Clear resets ODE's random seed, so the same set-up runs the same.
class PhysicsWorld {
public:
    // The constraint solver's error reduction and mixing: set explicitly, since ODE builds
    // differ in their defaults.
    static constexpr double kErp = 0.2;
    static constexpr double kCfm = 1e-5;
    // The automatic stepper solves a step directly while the cubes of its islands' constraint
    // rows add up to at most this (the direct solver's cost: a stack of 20 boxes, 240 rows,
    // still fits), and iteratively beyond it, with as many iterations as fit the budget of
    // rows times iterations, within the bounds.
    static constexpr uint64_t kAutoExactCost = 16000000;
    static constexpr uint32_t kAutoRowIterations = 20000;
    static constexpr uint32_t kAutoMinIterations = 20;
    static constexpr uint32_t kAutoMaxIterations = 50;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One step: the objects' state guard, force fields, collision (with the contact handler),
    // the solver, the planar clean-up and guard of every object. A step length of 0 does
    // nothing; a negative or not finite one does nothing either, with a log line.
    void Step(double dt);
    static void NearCallback(void* data, dGeomID g1, dGeomID g2);

    // A new object (owned by the world) built from the shapes under the pose; null when memory
    // runs out. category -1 is automatic (0 static, 1 dynamic).
    PhysicsObject* AddObject(const CollisionShapes* shapes, ObjectTreeNode* node, int32_t isStatic,
                             const D3DXMATRIX* pose, int32_t categoryBits, uint32_t categoryMask);
    // The same from a model's collision spheres and boxes (null: none).
    PhysicsObject* AddObject(const Model* model, ObjectTreeNode* node, int32_t isStatic,
                             const D3DXMATRIX* pose, int32_t categoryBits, uint32_t categoryMask);
    // Strips a listed object of its shapes and body; the record stays valid and inert until
    // Clear or the world's end. An object that is not listed is left alone.
    void RemoveObject(PhysicsObject* object);
    // Releases every rope chain built in the world (see RopeChain), then deletes every object
    // (also the removed ones), force field and axle; resets the seed.
    void Clear();
    void RecomputeAnyDynamic();
    int32_t HasDynamic() const { return m_bAnyDynamic; }

    // A blast: every dynamic object is pushed away from the centre with the strength, falling
    // linearly to 0 at the radius. A value that is not finite, or a centre beyond the objects'
    // bound, is refused (log line).
    void ApplyRadialForce(const D3DXVECTOR3& centre, float strength, float radius);
    // A hinge about z between two objects' bodies (null: the static environment) at the anchor,
    // turning against the friction torque, with optional stops. The joint, or null when
    // neither side has a body or a value is not finite or the anchor is out of bounds (log line).
    dJointID AddAxle(PhysicsObject* a, PhysicsObject* b, const D3DXVECTOR3& anchor, float friction,
                     int32_t stops, float low, float high);

    // Appends a field (false when memory runs out or the strength is not finite, log line).
    bool AddForceField(EmitterCone* shape, float strength, uint32_t mask);
    // A strength that is not finite is refused (log line).
    void SetForceFieldStrength(const EmitterCone* shape, float strength);
    void ApplyForceField(const ForceField* field);

    // The rope chains built in the world (not owned): RopeChain::Build lists its chain, the
    // chain's release unlists it; Clear and the world's end release every one. AddChain is false
    // when memory runs out.
    bool AddChain(RopeChain* chain);
    void RemoveChain(RopeChain* chain);
    const PtrList& GetChains() const { return m_chains; }

    // The handler and the context it is called with (not owned); a null handler lets every pair
    // pass through.
    void SetContactHandler(ContactHandler handler, void* context = nullptr) {
        m_pContactHandler = handler;
        m_pContactContext = context;
    }
    int CallContactHandler(CollisionRecord* record) const;

    void SetStepper(PhysicsStepper stepper) { m_stepper = stepper; }
    PhysicsStepper GetStepper() const { return m_stepper; }
    // Contact joints made in the last step.
    uint32_t GetContactCount() const { return m_nContacts; }
    // What the automatic stepper chose in the last step: the constraint rows it counted, and
    // its iterations (0: solved directly).
    uint32_t GetLastRows() const { return m_nLastRows; }
    uint32_t GetLastIterations() const { return m_nLastIterations; }

    dWorldID GetWorld() const { return m_world; }
    dSpaceID GetSpace() const { return m_space; }
    const PtrList& GetObjects() const { return m_objects; }
    const PtrList& GetForceFields() const { return m_forceFields; }

private:
    void Solve(double dt);
    void SolveAuto(double dt);
    static uint32_t AutoIterations(uint32_t rows);
    void Collide(dGeomID g1, dGeomID g2);
    void DeleteObjects(PtrList* list);
    void DeleteForceFields();
    void ReleaseChains();
    // The chains' links are no objects of the world: they are guarded beside them.
    void GuardChains();

    dWorldID m_world = nullptr;
    dSpaceID m_space = nullptr;
    dJointGroupID m_contactGroup = nullptr;
    dJointGroupID m_jointGroup = nullptr;
    PtrList m_objects{8};
    int32_t m_bAnyDynamic = 0;
    ContactHandler m_pContactHandler = nullptr;
    void* m_pContactContext = nullptr;
    PtrList m_forceFields{4};
    PtrList m_retired{8};  // removed objects, inert, deleted at Clear and at the end
    PhysicsStepper m_stepper = PhysicsStepper::kAuto;
    uint32_t m_nContacts = 0;
    PhysicsIslands m_islands;
    uint32_t m_nLastRows = 0;
    uint32_t m_nLastIterations = 0;
    PtrList m_chains{4};  // RopeChain*, not owned
};
