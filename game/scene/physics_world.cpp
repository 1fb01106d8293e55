/*
 * Owns the ODE world, its collision space and two joint groups, and drives the simulation one step
 * at a time. Step guards body states, applies force fields, lets the space report close pairs,
 * solves, then lets the objects correct themselves. A close pair becomes a CollisionRecord for the
 * contact handler, and only a non-zero answer turns its points into contact joints, which last for
 * that one step. Axles stay in the second group until Clear or destruction. Objects and force
 * fields belong to the world, while rope chains are only listed and are told to let go before
 * their bodies vanish.
 */
#include "game/scene/physics_world.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "engine/core/proto.h"
#include "game/scene/emitter_cone.h"
#include "game/scene/rope_chain.h"

namespace {

constexpr int kMaxContactsPerPair = 4;
constexpr double kGravity = -9.81;
// Least incoming speed along the normal at which ODE applies bounce; slower contacts come to rest
// instead of jittering.
constexpr double kBounceVelocity = 0.01;
// Bounce, surface motion along the first friction direction and pyramid friction in both
// directions (0x3024).
constexpr int kContactMode =
    dContactApprox1_1 | dContactApprox1_2 | dContactMotion1 | dContactBounce;
// The parts add up as 0x1000 + 0x2000 + 0x20 + 0x4. dContactMu2 is not among them, so ODE uses mu
// for both friction directions and does not read mu2.
static_assert(kContactMode == 0x3024);
constexpr int kQuickIterations20 = 20;
constexpr int kQuickIterations50 = 50;

void CloseOde() {
    dCloseODE();
}

// ODE's notes (a solver that gave up on a step, for one) and its errors go to our log, not to
// stderr. After an error or a failed internal check ODE ends the process: the line is written
// (and flushed) first.
void LogOde(int32_t level, const char* kind, int number, const char* message, va_list args) {
    // A longer message is cut to 511 characters and still terminated.
    char text[512];
    std::vsnprintf(text, sizeof(text), message, args);
    EngineLog().Log(level, "ODE %s %d: %s", kind, number, text);
}

void LogOdeMessage(int number, const char* message, va_list args) {
    LogOde(kLogInfo, "message", number, message, args);
}

void LogOdeError(int number, const char* message, va_list args) {
    LogOde(kLogFatal, "error", number, message, args);
}

void LogOdeDebug(int number, const char* message, va_list args) {
    LogOde(kLogFatal, "internal error", number, message, args);
}

// ODE keeps process-wide state: started once before the first world, closed once at exit (a
// world made after a close would find it gone; collision without the thread data aborts).
void StartOdeOnce() {
    static bool started = false;
    if (started) {
        return;
    }
    // Initialisation comes before the thread data and the handlers, as ODE requires. The flag is
    // never cleared, so destroying the last world leaves ODE running for the next one.
    started = true;
    dInitODE2(0);
    dAllocateODEDataForThread(dAllocateMaskAll);
    dSetMessageHandler(LogOdeMessage);
    dSetErrorHandler(LogOdeError);
    dSetDebugHandler(LogOdeDebug);
    if (std::atexit(CloseOde) != 0) {
        EngineLog().Log(kLogError, "Physics: ODE close at exit not registered");
    }
}

uint32_t CategoryOf(dGeomID g) {
    return static_cast<uint32_t>(dGeomGetCategoryBits(g));
}

// Static shapes (category 0) never meet each other, and category 2 passes through them.
bool CategoriesMeet(uint32_t a, uint32_t b) {
    // Of the pairs made from 0 and 2, only 2 with 2 meets; 0 with 0, 0 with 2 and 2 with 0 do not.
    // Any other category, such as the automatic 1 of a dynamic object, meets everything. The two
    // tests together keep the answer the same when the arguments are swapped.
    if (a == 0 && (b == 0 || b == 2)) {
        return false;
    }
    return !(a == 2 && b == 0);
}

D3DXVECTOR3 Planar(const dReal* v) {
    return D3DXVECTOR3(static_cast<float>(v[0]), static_cast<float>(v[1]), 0.0f);
}

void FillSurfaces(dContact* contacts, const PhysicsObject* a, const PhysicsObject* b) {
    // Runs before dCollide, so it cannot know how many points there will be and fills every slot.
    // All slots get the same surface, which lets MergeSlabFaces move a geom to another slot
    // without its surface. Friction and bounce come from a, the surface speed from b, so the order
    // Collide settles on matters.
    for (int i = 0; i < kMaxContactsPerPair; ++i) {
        dSurfaceParameters& s = contacts[i].surface;
        s = dSurfaceParameters{};
        s.mode = kContactMode;
        s.mu = a->GetFriction();
        s.mu2 = 0.0;
        s.bounce = a->GetBounce();
        s.bounce_vel = kBounceVelocity;
        s.motion1 = b->GetSurfaceSpeed();
    }
}

// Two contact points at one planar place: x and y within this, the same normal.
constexpr double kSamePlace = 1e-6;

bool SamePlanarPlace(const dContactGeom& a, const dContactGeom& b) {
    return std::fabs(a.pos[0] - b.pos[0]) <= kSamePlace &&
           std::fabs(a.pos[1] - b.pos[1]) <= kSamePlace &&
           std::fabs(a.normal[0] - b.normal[0]) <= kSamePlace &&
           std::fabs(a.normal[1] - b.normal[1]) <= kSamePlace &&
           std::fabs(a.normal[2] - b.normal[2]) <= kSamePlace;
}

// The world is planar and a box a slab of depth 1, so ODE reports each contact of a box's side
// twice, once at each face of the slab (z -0.5 and 0.5). One point at z 0 in their place holds
// the same planar motion with half the constraint rows, and the direct solver's time grows with
// the cube of the rows. The points that stay keep their order; the count that stays.
int MergeSlabFaces(dContact* contacts, int n) {
    // For a box lying on another, the points may come as P and Q at z -0.5, then P and Q at z 0.5.
    // The first two are kept, the third finds twin 0 and the fourth twin 1, so 4 becomes 2. A
    // point without a twin keeps its own z. The first point is always kept, so a positive n never
    // yields 0.
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        dContactGeom& point = contacts[i].geom;
        int twin = 0;
        while (twin < kept && !SamePlanarPlace(contacts[twin].geom, point)) {
            ++twin;
        }
        if (twin < kept) {
            dContactGeom& merged = contacts[twin].geom;
            merged.pos[2] = 0.0;
            // The deeper of the two penetrations is kept, so the correction is not weaker than
            // either face asked for.
            merged.depth = std::fmax(merged.depth, point.depth);
            continue;
        }
        // Closes the gap left by merged points. kept never exceeds i, so no unread point is
        // overwritten.
        if (kept != i) {
            contacts[kept].geom = point;
        }
        ++kept;
    }
    return kept;
}

void FillRecord(CollisionRecord* r, PhysicsObject* a, PhysicsObject* b, dBodyID bodyA,
                dBodyID bodyB, const dContact* contacts, int n) {
    r->pObjectA = a;
    r->pObjectB = b;
    // ODE's normal points towards the first geom, here the one of a. Only the first point's normal
    // is recorded, even when the others differ.
    r->normal = Planar(contacts[0].geom.normal);
    double sx = 0.0;
    double sy = 0.0;
    // The recorded position is the mean of the points; n must be at least 1, which Collide ensures
    // by returning early when nothing was found.
    for (int i = 0; i < n; ++i) {
        sx += contacts[i].geom.pos[0];
        sy += contacts[i].geom.pos[1];
    }
    r->position = D3DXVECTOR3(static_cast<float>(sx / n), static_cast<float>(sy / n), 0.0f);
    r->velocityB =
        bodyB != nullptr ? Planar(dBodyGetLinearVel(bodyB)) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    r->velocityA = Planar(dBodyGetLinearVel(bodyA));
    // Negative while a moves into b: a ball falling at (0, -3) on a floor with normal (0, 1) gives
    // -3. The velocity of b is not subtracted.
    r->approachSpeed = r->velocityA.x * r->normal.x + r->velocityA.y * r->normal.y;
    dVector3 pointVel;
    // Unlike velocityA, this includes the spin of a, taken at the mean contact position.
    dBodyGetPointVel(bodyA, r->position.x, r->position.y, 0.0, pointVel);
    r->pointSpeedSq = static_cast<float>(pointVel[0] * pointVel[0] + pointVel[1] * pointVel[1] +
                                         pointVel[2] * pointVel[2]);
    a->GetMass(&r->massA);
    b->GetMass(&r->massB);
}

}  // namespace

// ODE must be running before any of its objects is created. The fixed seed makes the quick
// stepper's random row order repeat from run to run.
PhysicsWorld::PhysicsWorld() {
    StartOdeOnce();
    dRandSetSeed(0);
    m_world = dWorldCreate();
    m_space = dHashSpaceCreate(nullptr);
    m_contactGroup = dJointGroupCreate(0);
    m_jointGroup = dJointGroupCreate(0);
    dWorldSetGravity(m_world, 0.0, kGravity, 0.0);
    dWorldSetERP(m_world, kErp);
    dWorldSetCFM(m_world, kCfm);
}

PhysicsWorld::~PhysicsWorld() {
    // Before the bodies and the ODE world go.
    ReleaseChains();
    // Joints go first, while the bodies they link still exist. The objects follow before the
    // space, since dSpaceDestroy also destroys geoms still in it and would leave the objects with
    // dead handles. The world goes last because bodies and joints live in it.
    dJointGroupDestroy(m_contactGroup);
    dJointGroupDestroy(m_jointGroup);
    DeleteObjects(&m_objects);
    DeleteObjects(&m_retired);
    DeleteForceFields();
    dSpaceDestroy(m_space);
    dWorldDestroy(m_world);
}

void PhysicsWorld::DeleteObjects(PtrList* list) {
    for (PtrListPos pos = list->GetHeadPosition(); pos != nullptr;) {
        // GetNextAs moves pos on before the object is deleted; the list nodes themselves stay
        // until RemoveAll.
        delete list->GetNextAs<PhysicsObject>(pos);
    }
    list->RemoveAll();
}

void PhysicsWorld::DeleteForceFields() {
    for (PtrListPos pos = m_forceFields.GetHeadPosition(); pos != nullptr;) {
        delete m_forceFields.GetNextAs<ForceField>(pos);
    }
    m_forceFields.RemoveAll();
}

void PhysicsWorld::Step(double dt) {
    // A zero step is a quiet no-op: no forces, no contacts and no drag.
    if (dt == 0.0) {
        return;
    }
    // Written as a negation so that NaN is refused along with negative lengths; infinity passes
    // the first test and is caught by the second.
    if (!(dt > 0.0) || !std::isfinite(dt)) {
        // ODE aborts on such a step.
        EngineLog().Log(kLogError, "Physics: step length %g refused", dt);
        return;
    }
    // A state ODE cannot step (set behind the objects' backs) would end the process in it.
    for (PtrListPos pos = m_objects.GetHeadPosition(); pos != nullptr;) {
        m_objects.GetNextAs<PhysicsObject>(pos)->GuardState();
    }
    GuardChains();
    // Forces must be added before Solve, as ODE clears its force accumulators at the end of a
    // step. That is also why the fields are applied anew each time.
    for (PtrListPos pos = m_forceFields.GetHeadPosition(); pos != nullptr;) {
        ApplyForceField(m_forceFields.GetNextAs<ForceField>(pos));
    }
    m_nContacts = 0;
    dSpaceCollide(m_space, this, &PhysicsWorld::NearCallback);
    Solve(dt);
    // Contacts describe only this step's positions; left in the group, they would hold bodies
    // together in the next one.
    dJointGroupEmpty(m_contactGroup);
    for (PtrListPos pos = m_objects.GetHeadPosition(); pos != nullptr;) {
        m_objects.GetNextAs<PhysicsObject>(pos)->PostStep(dt);
    }
    GuardChains();
}

void PhysicsWorld::GuardChains() {
    for (PtrListPos pos = m_chains.GetHeadPosition(); pos != nullptr;) {
        m_chains.GetNextAs<RopeChain>(pos)->GuardLinks();
    }
}

void PhysicsWorld::Solve(double dt) {
    switch (m_stepper) {
        case PhysicsStepper::kExact:
            dWorldStep(m_world, dt);
            return;
        case PhysicsStepper::kAuto:
            SolveAuto(dt);
            return;
        case PhysicsStepper::kQuick50:
            dWorldSetQuickStepNumIterations(m_world, kQuickIterations50);
            break;
        case PhysicsStepper::kQuick20:
            dWorldSetQuickStepNumIterations(m_world, kQuickIterations20);
            break;
    }
    // Reached only by the two quick modes, after their iteration count is set; the other modes
    // have returned.
    dWorldQuickStep(m_world, dt);
}

void PhysicsWorld::SolveAuto(double dt) {
    // Must follow collision, so that the contact joints just made count towards the rows and the
    // cost.
    m_islands.Build(m_objects, m_chains);
    m_nLastRows = m_islands.GetTotalRows();
    if (m_islands.GetExactCost() <= kAutoExactCost) {
        // Zero iterations records that the exact solver was used.
        m_nLastIterations = 0;
        dWorldStep(m_world, dt);
        return;
    }
    m_nLastIterations = AutoIterations(m_nLastRows);
    dWorldSetQuickStepNumIterations(m_world, static_cast<int>(m_nLastIterations));
    dWorldQuickStep(m_world, dt);
}

uint32_t PhysicsWorld::AutoIterations(uint32_t rows) {
    // Shares a fixed budget of row iterations: twice the rows get half the iterations, within the
    // two limits. Zero rows take the maximum, which also avoids dividing by zero. Above a certain
    // row count the minimum wins, and the work grows with the rows again.
    const uint32_t fit = rows > 0 ? kAutoRowIterations / rows : kAutoMaxIterations;
    if (fit < kAutoMinIterations) {
        return kAutoMinIterations;
    }
    return fit > kAutoMaxIterations ? kAutoMaxIterations : fit;
}

void PhysicsWorld::NearCallback(void* data, dGeomID g1, dGeomID g2) {
    static_cast<PhysicsWorld*>(data)->Collide(g1, g2);
}

void PhysicsWorld::Collide(dGeomID g1, dGeomID g2) {
    PhysicsObject* a = static_cast<PhysicsObject*>(dGeomGetData(g1));
    PhysicsObject* b = static_cast<PhysicsObject*>(dGeomGetData(g2));
    dBodyID bodyA = dGeomGetBody(g1);
    dBodyID bodyB = dGeomGetBody(g2);
    // Two geoms without bodies cannot move each other, and a geom without an object has no surface
    // or mass to use.
    if ((bodyA == nullptr && bodyB == nullptr) || a == nullptr || b == nullptr) {
        return;
    }
    // From here on bodyA is not null, which FillRecord relies on. Geoms, objects and bodies are
    // swapped together, before dCollide, so that the normal refers to the new order.
    if (bodyA == nullptr) {
        std::swap(g1, g2);
        std::swap(a, b);
        std::swap(bodyA, bodyB);
    }
    if (!CategoriesMeet(CategoryOf(g1), CategoryOf(g2))) {
        return;
    }
    // Bodies linked by a joint other than a contact, such as an axle, do not collide; otherwise
    // contacts would fight the joint where the parts overlap.
    if (bodyB != nullptr && dAreConnectedExcluding(bodyA, bodyB, dJointTypeContact) != 0) {
        return;
    }
    dContact contacts[kMaxContactsPerPair];
    FillSurfaces(contacts, a, b);
    // The geoms sit inside dContact, so the stride is the size of the whole contact, not of the
    // geom.
    const int found = dCollide(g1, g2, kMaxContactsPerPair, &contacts[0].geom, sizeof(dContact));
    if (found <= 0) {
        return;
    }
    const int n = MergeSlabFaces(contacts, found);
    CollisionRecord record;
    FillRecord(&record, a, b, bodyA, bodyB, contacts, n);
    if (CallContactHandler(&record) == 0) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        dJointID joint = dJointCreateContact(m_world, m_contactGroup, &contacts[i]);
        dJointAttach(joint, bodyA, bodyB);
    }
    m_nContacts += static_cast<uint32_t>(n);
}

PhysicsObject* PhysicsWorld::AddObject(const CollisionShapes* shapes, ObjectTreeNode* node,
                                       int32_t isStatic, const D3DXMATRIX* pose,
                                       int32_t categoryBits, uint32_t categoryMask) {
    PhysicsObject* object = new (std::nothrow) PhysicsObject();
    if (object == nullptr) {
        EngineLog().Log(kLogError, "Physics: no memory for an object\tFAILED");
        return nullptr;
    }
    // Listed before Init, so a failure here has no body or geoms to undo.
    if (m_objects.AddTail(object) == nullptr) {
        EngineLog().Log(kLogError, "Physics: no memory to list an object\tFAILED");
        delete object;
        return nullptr;
    }
    if (isStatic == 0) {
        m_bAnyDynamic = 1;
    }
    object->Init(shapes, node, isStatic, pose, m_world, m_space, categoryBits);
    object->SetWorld(this);
    object->SetCategoryMask(categoryMask);
    return object;
}

PhysicsObject* PhysicsWorld::AddObject(const Model* model, ObjectTreeNode* node, int32_t isStatic,
                                       const D3DXMATRIX* pose, int32_t categoryBits,
                                       uint32_t categoryMask) {
    CollisionShapes shapes;
    // No model gives empty shapes and so an inert object. A failed copy is only logged: the object
    // is still made, from whatever shapes then holds.
    if (model != nullptr && !shapes.CopyFrom(*model)) {
        EngineLog().Log(kLogError, "Physics: no memory for a model's shapes\tFAILED");
    }
    return AddObject(&shapes, node, isStatic, pose, categoryBits, categoryMask);
}

void PhysicsWorld::RemoveObject(PhysicsObject* object) {
    PtrListPos pos = m_objects.Find(object);
    if (pos == nullptr) {
        return;
    }
    // The ODE parts go at once, but the object itself moves to the retired list, so pointers to it
    // stay valid until Clear or the world's destruction. A second call for the same object finds
    // nothing in m_objects and returns.
    object->DestroyGeoms();
    object->DestroyBody();
    m_objects.RemoveAt(pos);
    if (m_retired.AddTail(object) == nullptr) {
        // Nothing else could delete it later; the caller's pointer dies with it.
        EngineLog().Log(kLogError, "Physics: no memory to keep a removed object, deleted");
        delete object;
    }
}

// Empties the world but keeps the ODE world, space, gravity, stepper and contact handler for
// reuse. Pointers from AddObject, retired ones included, and joints from AddAxle are invalid
// afterwards. Reseeding lets the next scene start from the same random sequence as a new world.
void PhysicsWorld::Clear() {
    ReleaseChains();
    DeleteObjects(&m_objects);
    DeleteObjects(&m_retired);
    m_bAnyDynamic = 0;
    DeleteForceFields();
    dJointGroupEmpty(m_jointGroup);
    dJointGroupEmpty(m_contactGroup);
    dRandSetSeed(0);
}

void PhysicsWorld::RecomputeAnyDynamic() {
    m_bAnyDynamic = 0;
    for (PtrListPos pos = m_objects.GetHeadPosition(); pos != nullptr;) {
        if (m_objects.GetNextAs<PhysicsObject>(pos)->IsStatic() == 0) {
            m_bAnyDynamic = 1;
            return;
        }
    }
}

void PhysicsWorld::ApplyRadialForce(const D3DXVECTOR3& centre, float strength, float radius) {
    if (!IsSanePosition(centre) || !std::isfinite(strength) || !std::isfinite(radius)) {
        EngineLog().Log(kLogError,
                        "Physics: radial force at (%g, %g, %g), strength %g, radius %g refused",
                        centre.x, centre.y, centre.z, strength, radius);
        return;
    }
    // The flag is only raised by AddObject, and neither RemoveObject nor an object's SetStatic
    // updates it, so it is worked out afresh here.
    RecomputeAnyDynamic();
    if (m_bAnyDynamic == 0) {
        return;
    }
    for (PtrListPos pos = m_objects.GetHeadPosition(); pos != nullptr;) {
        PhysicsObject* object = m_objects.GetNextAs<PhysicsObject>(pos);
        if (object->IsStatic() != 0 || object->GetShapeCount() == 0) {
            continue;
        }
        D3DXVECTOR3 p(0.0f, 0.0f, 0.0f);
        object->GetPosition(&p);
        const D3DXVECTOR3 d(p.x - centre.x, p.y - centre.y, p.z - centre.z);
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        D3DXVECTOR3 direction(0.0f, 0.0f, 0.0f);
        float factor = 1.0f;
        if (l > 0.0f) {
            direction = D3DXVECTOR3(d.x / l, d.y / l, d.z / l);
            // Falls off linearly. With strength 10 and radius 4, an object 3 to the right of the
            // centre gets factor 1 - 3/4 = 0.25 and force (2.5, 0, 0). At the radius and beyond
            // the clamp gives 0. An object exactly at the centre has no direction and gets no
            // force. A negative strength pulls inwards.
            factor = 1.0f - l / radius;
        }
        factor = factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
        const float s = strength * factor;
        object->AddForceAtPos(D3DXVECTOR3(direction.x * s, direction.y * s, direction.z * s), p);
    }
}

dJointID PhysicsWorld::AddAxle(PhysicsObject* a, PhysicsObject* b, const D3DXVECTOR3& anchor,
                               float friction, int32_t stops, float low, float high) {
    dBodyID bodyA = a != nullptr ? a->GetBody() : nullptr;
    dBodyID bodyB = b != nullptr ? b->GetBody() : nullptr;
    // One null side is fine: ODE then hinges the other body to the fixed surroundings.
    if (bodyA == nullptr && bodyB == nullptr) {
        EngineLog().Log(kLogError, "Physics: axle between two static sides left out");
        return nullptr;
    }
    if (!IsSanePosition(anchor) || !std::isfinite(friction) ||
        (stops != 0 && (!std::isfinite(low) || !std::isfinite(high)))) {
        EngineLog().Log(kLogError,
                        "Physics: axle at (%g, %g, %g), friction %g, stops %g to %g refused",
                        anchor.x, anchor.y, anchor.z, friction, low, high);
        return nullptr;
    }
    dJointID joint = dJointCreateHinge(m_world, m_jointGroup);
    // Attached before the anchor and axis are set, because ODE stores both relative to the
    // attached bodies as they stand at that moment. The current pose becomes angle 0 for the
    // stops.
    dJointAttach(joint, bodyA, bodyB);
    dJointSetHingeAnchor(joint, anchor.x, anchor.y, anchor.z);
    dJointSetHingeAxis(joint, 0.0, 0.0, 1.0);
    // The hinge motor's target speed is 0 by default, so this maximum torque works as friction: it
    // resists turning up to that amount.
    dJointSetHingeParam(joint, dParamFMax, friction);
    if (stops != 0) {
        dJointSetHingeParam(joint, dParamLoStop, low);
        dJointSetHingeParam(joint, dParamHiStop, high);
    }
    return joint;
}

bool PhysicsWorld::AddForceField(EmitterCone* shape, float strength, uint32_t mask) {
    if (!std::isfinite(strength)) {
        EngineLog().Log(kLogError, "Physics: force field of strength %g refused", strength);
        return false;
    }
    // Only the pointer to the shape is kept and read at each step, so the shape must outlive the
    // field. The world deletes the field, not the shape.
    ForceField* field = new (std::nothrow) ForceField{shape, strength, mask};
    if (field == nullptr || m_forceFields.AddTail(field) == nullptr) {
        EngineLog().Log(kLogError, "Physics: no memory for a force field\tFAILED");
        delete field;
        return false;
    }
    return true;
}

void PhysicsWorld::SetForceFieldStrength(const EmitterCone* shape, float strength) {
    if (!std::isfinite(strength)) {
        EngineLog().Log(kLogError, "Physics: force field strength %g refused", strength);
        return;
    }
    for (PtrListPos pos = m_forceFields.GetHeadPosition(); pos != nullptr;) {
        ForceField* field = m_forceFields.GetNextAs<ForceField>(pos);
        // Fields are found by shape; the first match is changed and the search ends. An unknown
        // shape changes nothing.
        if (field->pShape == shape) {
            field->strength = strength;
            return;
        }
    }
}

void PhysicsWorld::ApplyForceField(const ForceField* field) {
    if (field->pShape == nullptr) {
        return;
    }
    for (PtrListPos pos = m_objects.GetHeadPosition(); pos != nullptr;) {
        PhysicsObject* object = m_objects.GetNextAs<PhysicsObject>(pos);
        if (object->IsStatic() != 0 || object->GetShapeCount() == 0 ||
            object->MatchesMask(field->mask) == 0) {
            continue;
        }
        D3DXVECTOR3 p(0.0f, 0.0f, 0.0f);
        object->GetPosition(&p);
        float intensity = 0.0f;
        D3DXVECTOR3 d(0.0f, 0.0f, 0.0f);
        if (field->pShape->IntensityAtXY(p.x, p.y, &intensity, &d) != 0) {
            // With intensity 0.5, strength 20 and d = (0, -1), the object gets the force (0, -10).
            // A zero return from IntensityAtXY means no force at all.
            const float s = intensity * field->strength;
            object->AddForce(D3DXVECTOR3(d.x * s, d.y * s, 0.0f));
        }
    }
}

int PhysicsWorld::CallContactHandler(CollisionRecord* record) const {
    // Without a handler the answer is 0, so Collide makes no joints and objects pass through each
    // other. The handler runs inside dSpaceCollide while ODE has the space locked, so it must not
    // add or remove geoms.
    return m_pContactHandler != nullptr ? m_pContactHandler(record, m_pContactContext) : 0;
}

bool PhysicsWorld::AddChain(RopeChain* chain) {
    // Adding a listed chain again succeeds without a second entry, so one RemoveChain is enough.
    // False means the list could not grow.
    return m_chains.Find(chain) != nullptr || m_chains.AddTail(chain) != nullptr;
}

void PhysicsWorld::RemoveChain(RopeChain* chain) {
    PtrListPos pos = m_chains.Find(chain);
    if (pos != nullptr) {
        m_chains.RemoveAt(pos);
    }
}

void PhysicsWorld::ReleaseChains() {
    for (PtrListPos pos = m_chains.GetHeadPosition(); pos != nullptr;) {
        // Called while the ODE world and bodies still exist, by both Clear and the destructor. The
        // chains are not deleted here, only dropped from the list.
        m_chains.GetNextAs<RopeChain>(pos)->ReleaseForWorld();
    }
    m_chains.RemoveAll();
}
