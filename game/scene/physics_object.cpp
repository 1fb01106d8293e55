/*
 * Wraps one ODE body and its collision geoms as a planar object, held at z = 0 and turning about
 * z. Init creates the body, and Setup derives geoms, mass and placement from the stored shapes,
 * pose, density and static flag; SetStatic and SetDensity destroy the geoms and run Setup again.
 * After a world step, PostStep checks the state, flattens it back into the plane and queues drag
 * for the next step. The setters refuse values that are not finite, and m_lastGood holds the state
 * to fall back on when the simulation itself goes astray.
 */
#include "game/scene/physics_object.h"

#include <cmath>
#include <new>

#include "engine/core/proto.h"
#include "game/scene/body_guard.h"
#include "game/scene/physics_world.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

// Below this quaternion norm the tilt removal has nothing left to keep.
constexpr double kMinQuaternionNorm = 1e-9;
// The box depth along z: the world is planar, so every box is a slab of this thickness.
constexpr double kBoxDepth = 1.0;
// How far a pinned object with an anchor may rock either way.
constexpr double kPinRock = 0.01;

// The signed angle that turns (0, 1) into the direction of (x, y); 0 for a zero vector.
float PlanarAngleOfDirection(float x, float y) {
    const float length = std::sqrt(x * x + y * y);
    // Written as a negated test so that a NaN length also returns 0.
    if (!(length > 0.0f)) {
        return 0.0f;
    }
    float c = y / length;
    // Rounding can leave the quotient just past 1 or -1, where acos would return NaN.
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    // acos gives only the size, 0 to pi; the sign comes from x. So (-1, 0) gives +pi/2, (1, 0)
    // gives -pi/2 and (0, -1) gives +pi.
    const float angle = std::acos(c);
    // A positive turn carries (0, 1) towards -x.
    return x > 0.0f ? -angle : angle;
}

// A drag coefficient no larger than the one that takes all of the velocity away in one step of
// dt from a body of that mass (or moment of inertia); the coefficient itself without a step.
double StoppingAtMost(float drag, double inertia, double dt) {
    // With mass 2 and dt 0.01 the bound is 200: a drag of 500 is cut to 200, and the force -200 v
    // then changes the velocity by exactly -v in one step. A larger one would turn the motion
    // round.
    const double stopping = dt > 0.0 ? inertia / dt : static_cast<double>(drag);
    return std::fmin(static_cast<double>(drag), stopping);
}

void RotationAboutZ(dMatrix3 r, double angle) {
    dRFromAxisAndAngle(r, 0.0, 0.0, 1.0, angle);
}

// Every entry finite and the translation within the bound.
bool IsSanePose(const D3DXMATRIX& m) {
    // The sixteen floats lie in a row from _11, so they can be walked as an array.
    const float* values = &m._11;
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return IsSanePosition(D3DXVECTOR3(m._41, m._42, m._43));
}

void LogRefused(const char* what, const D3DXVECTOR3& v) {
    EngineLog().Log(kLogError, "Physics object: %s (%g, %g, %g) refused", what, v.x, v.y, v.z);
}

}  // namespace

bool IsFinite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsSanePosition(const D3DXVECTOR3& p) {
    const double bound = PhysicsObject::kMaxCoordinate;
    return IsFinite(p) && std::fabs(p.x) <= bound && std::fabs(p.y) <= bound &&
           std::fabs(p.z) <= bound;
}

// Uniform scale in the pose drops out, since the direction is divided by its length. A quarter
// turn gives the direction (-1, 0) and so +pi/2.
float PlanarAngle(const D3DXMATRIX& m) {
    // The image of (0, 1, 0) under row vectors is the second row.
    return PlanarAngleOfDirection(m._21, m._22);
}

// Both go through their ODE handles, so the world and the space have to outlive the object.
// Destroying an ODE body does not destroy its geoms, hence the separate call.
PhysicsObject::~PhysicsObject() {
    DestroyGeoms();
    DestroyBody();
}

// Expects a fresh object: the body handle is overwritten without destroying an earlier one. A
// failed copy of the shapes is logged and the setup goes on; a null pose leaves m_pose as it is.
void PhysicsObject::Init(const CollisionShapes* shapes, ObjectTreeNode* node, int32_t isStatic,
                         const D3DXMATRIX* pose, dWorldID world, dSpaceID space,
                         int32_t categoryBits) {
    if (shapes != nullptr && !m_shapes.CopyFrom(*shapes)) {
        EngineLog().Log(kLogError, "Physics object: no memory for %u shapes\tFAILED",
                        shapes->GetSphereCount() + shapes->GetBoxCount());
    }
    m_pNode = node;
    m_bStatic = isStatic;
    if (pose != nullptr && IsSanePose(*pose)) {
        m_pose = *pose;
    } else if (pose != nullptr) {
        // ODE aborts on such a place: the object starts at the origin instead.
        EngineLog().Log(kLogError, "Physics object: pose at (%g, %g, %g) refused, origin used",
                        pose->_41, pose->_42, pose->_43);
    }
    m_world = world;
    m_space = space;
    m_nCategoryBits = categoryBits;
    // Static objects get a body as well, which SetupBody disables, so SetStatic can switch either
    // way without creating one.
    m_body = dBodyCreate(world);
    Setup();
}

// A stored -1 stands for no explicit category and turns into 0 for a static object and 1 for a
// moving one. Another value, such as 6, is used for both kinds.
uint32_t PhysicsObject::EffectiveCategory() const {
    if (m_nCategoryBits != -1) {
        return static_cast<uint32_t>(m_nCategoryBits);
    }
    return m_bStatic != 0 ? 0u : 1u;
}

// A static geom has no body, so its centre stays in world coordinates; a moving one needs it in
// the body's frame, hence the turn by -bodyAngle. With origin (1, 0), a quarter turn and centre
// (1, 2), the difference (0, 2) becomes (2, 0).
D3DXVECTOR3 PhysicsObject::PlaceCentre(const D3DXVECTOR3& centre, const D3DXVECTOR3& origin,
                                       float bodyAngle) const {
    if (m_bStatic != 0) {
        return D3DXVECTOR3(centre.x, centre.y, 0.0f);
    }
    const float dx = centre.x - origin.x;
    const float dy = centre.y - origin.y;
    const float c = std::cos(-bodyAngle);
    const float s = std::sin(-bodyAngle);
    return D3DXVECTOR3(dx * c - dy * s, dx * s + dy * c, 0.0f);
}

bool PhysicsObject::AddShape(dGeomID geom, const D3DXVECTOR3& centre, float angle) {
    if (geom == nullptr) {
        return false;
    }
    dMatrix3 r;
    RotationAboutZ(r, angle);
    if (m_bStatic != 0) {
        dGeomSetPosition(geom, centre.x, centre.y, 0.0);
        dGeomSetRotation(geom, r);
    } else {
        // An offset from the body: the geom follows it without a transform geom around it.
        dGeomSetBody(geom, m_body);
        // ODE takes an offset only on a geom that already has a body, so dGeomSetBody has to come
        // first.
        dGeomSetOffsetPosition(geom, centre.x, centre.y, 0.0);
        dGeomSetOffsetRotation(geom, r);
    }
    // The geom keeps this address, so the object must not move in memory while its geoms exist.
    dGeomSetData(geom, this);
    dGeomSetCategoryBits(geom, EffectiveCategory());
    // In bounds because Setup sizes the array for all spheres and boxes, and each of them adds at
    // most one geom.
    m_pShapes[m_nShapes] = geom;
    ++m_nShapes;
    return true;
}

void PhysicsObject::AddSpheres(const D3DXVECTOR3& origin, float bodyAngle, dMass* total) {
    for (uint32_t i = 0; i < m_shapes.GetSphereCount(); ++i) {
        const ModelSphere& sphere = *m_shapes.GetSphere(i);
        D3DXVECTOR3 centre;
        D3DXVec3TransformCoord(&centre, &sphere.centre, &m_pose);
        // The radius is scaled as a vector along the model's x axis: 0.5 under a scale of 2
        // becomes 1.
        const D3DXVECTOR3 along(sphere.radius, 0.0f, 0.0f);
        D3DXVECTOR3 scaled;
        D3DXVec3TransformNormal(&scaled, &along, &m_pose);
        const float radius = D3DXVec3Length(&scaled);
        // The source radius is tested too, because a negative one would come out of the length as
        // positive.
        if (!(sphere.radius > 0.0f) || !(radius > 0.0f) || !std::isfinite(radius)) {
            EngineLog().Log(kLogError, "Physics object: sphere %u has no size, left out", i);
            continue;
        }
        if (!AddShape(dCreateSphere(m_space, radius), PlaceCentre(centre, origin, bodyAngle),
                      0.0f)) {
            continue;
        }
        dMass part;
        // Each part counts as centred on the body's origin, so the total's centre of mass stays at
        // 0, where ODE requires it. The shapes' offsets therefore do not enter the inertia.
        dMassSetSphere(&part, m_fDensity, radius);
        dMassAdd(total, &part);
    }
}

void PhysicsObject::AddBoxes(const D3DXVECTOR3& origin, float bodyAngle, dMass* total) {
    for (uint32_t j = 0; j < m_shapes.GetBoxCount(); ++j) {
        OrientedBox box;
        OrientedBox::Transform(&box, m_shapes.GetBox(j), &m_pose);
        // The extents are half sizes: (0.5, 0.25) makes a box of 1 x 0.5.
        const double sx = 2.0 * box.extents.x;
        const double sy = 2.0 * box.extents.y;
        if (!(sx > 0.0) || !(sy > 0.0) || !std::isfinite(sx) || !std::isfinite(sy)) {
            EngineLog().Log(kLogError, "Physics object: box %u has no size, left out", j);
            continue;
        }
        const float boxAngle = PlanarAngleOfDirection(box.axis[1].x, box.axis[1].y);
        // A moving box is turned relative to its body: 90 degrees in the world on a body at 30
        // gives an offset of 60.
        const float angle = m_bStatic != 0 ? boxAngle : boxAngle - bodyAngle;
        if (!AddShape(dCreateBox(m_space, sx, sy, kBoxDepth),
                      PlaceCentre(box.centre, origin, bodyAngle), angle)) {
            continue;
        }
        dMass part;
        dMassSetBox(&part, m_fDensity, sx, sy, kBoxDepth);
        dMassAdd(total, &part);
    }
}

// Needs the old geoms gone, since it restarts m_nShapes at 0 and replaces the handle array;
// SetStatic and SetDensity destroy them first.
void PhysicsObject::Setup() {
    if (m_body == nullptr) {
        return;
    }
    const uint32_t count = m_shapes.GetSphereCount() + m_shapes.GetBoxCount();
    m_nShapes = 0;
    if (count > 0) {
        m_pShapes.reset(new (std::nothrow) dGeomID[count]);
        if (m_pShapes == nullptr) {
            EngineLog().Log(kLogError, "Physics object: no memory for %u shapes\tFAILED", count);
            dBodyDisable(m_body);
            return;
        }
    }
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 origin;
    D3DXVec3TransformCoord(&origin, &zero, &m_pose);
    const float bodyAngle = PlanarAngle(m_pose);
    dMass total;
    // dMassAdd accumulates into the total, so it has to start from zero.
    dMassSetZero(&total);
    AddSpheres(origin, bodyAngle, &total);
    AddBoxes(origin, bodyAngle, &total);
    SetupBody(origin, bodyAngle, total);
}

void PhysicsObject::SetupBody(const D3DXVECTOR3& origin, float bodyAngle, const dMass& total) {
    dBodySetPosition(m_body, origin.x, origin.y, 0.0);
    dMatrix3 r;
    RotationAboutZ(r, bodyAngle);
    dBodySetRotation(m_body, r);
    if (!HasShapes()) {
        // ODE refuses a zero mass; a body without shapes keeps its default one and rests.
        dBodyDisable(m_body);
        return;
    }
    if (dMassCheck(&total) != 0) {
        dBodySetMass(m_body, &total);
    } else {
        // ODE aborts on a mass it cannot use: the body keeps the one it had.
        EngineLog().Log(kLogError, "Physics object: mass %g not usable, the previous one kept",
                        total.mass);
    }
    if (m_bStatic != 0) {
        dBodyDisable(m_body);
    } else {
        dBodyEnable(m_body);
    }
    // Gives GuardState a state to return to even before the first PostStep.
    KeepGoodState();
}

void PhysicsObject::SetStatic(int32_t isStatic, const D3DXMATRIX* pose) {
    if (pose != nullptr && !IsSanePose(*pose)) {
        EngineLog().Log(kLogError, "Physics object: pose at (%g, %g, %g) refused, object kept",
                        pose->_41, pose->_42, pose->_43);
        return;
    }
    // The pose has been accepted by now; a refusal returns before anything is torn down.
    DestroyGeoms();
    m_bStatic = isStatic;
    if (pose != nullptr) {
        m_pose = *pose;
    }
    // Called after m_bStatic has changed, so that the world can see the new value.
    if (m_pOwnerWorld != nullptr) {
        m_pOwnerWorld->RecomputeAnyDynamic();
    }
    Setup();
}

void PhysicsObject::SetDensity(float density) {
    // A density of 0 or less would give a mass that ODE refuses by aborting.
    if (!(density > 0.0f) || !std::isfinite(density)) {
        EngineLog().Log(kLogError, "Physics object: density %g refused, %g kept", density,
                        m_fDensity);
        return;
    }
    DestroyGeoms();
    m_fDensity = density;
    // Setup places the body at m_pose again, wherever it has moved since.
    Setup();
}

// Leaves a count of 0 and no array, so a second call does nothing.
void PhysicsObject::DestroyGeoms() {
    for (uint32_t i = 0; i < m_nShapes; ++i) {
        dGeomDestroy(m_pShapes[i]);
    }
    m_nShapes = 0;
    m_pShapes.reset();
}

void PhysicsObject::ReleasePin() {
    if (m_pinJoint != nullptr) {
        dJointDestroy(m_pinJoint);
        m_pinJoint = nullptr;
    }
}

void PhysicsObject::DestroyBody() {
    // ODE does not destroy a joint along with its body, so the pin has to be released on its own.
    ReleasePin();
    if (m_body != nullptr) {
        dBodyDestroy(m_body);
        m_body = nullptr;
    }
}

void PhysicsObject::PostStep(double dt) {
    // After a reset the rest is skipped, so no drag is added and m_lastGood stays as it was.
    if (m_bStatic != 0 || !HasShapes() || GuardState()) {
        return;
    }
    const dReal* p = dBodyGetPosition(m_body);
    dBodySetPosition(m_body, p[0], p[1], 0.0);
    const dReal* q = dBodyGetQuaternion(m_body);  // w, x, y, z
    // Keeping only w and z drops the tilt: w 0.3 and z 0.4 have norm 0.5 and become 0.6 and 0.8.
    // If both are close to 0, no turn about z can be recovered and the identity is used.
    const double norm = std::sqrt(q[0] * q[0] + q[3] * q[3]);
    dQuaternion flat = {1.0, 0.0, 0.0, 0.0};
    if (norm >= kMinQuaternionNorm) {
        flat[0] = q[0] / norm;
        flat[3] = q[3] / norm;
    }
    dBodySetQuaternion(m_body, flat);
    const dReal* w = dBodyGetAngularVel(m_body);
    const double spin = w[2];
    dBodySetAngularVel(m_body, 0.0, 0.0, spin);
    // Saved after the flattening, so that a later reset returns to a pose in the plane.
    KeepGoodState();
    const dReal* v = dBodyGetLinearVel(m_body);
    dMass mass;
    dBodyGetMass(m_body, &mass);
    const double linear = StoppingAtMost(m_fLinearDrag, mass.mass, dt);
    // Index 10 is row 2, column 2, as ODE's matrix rows are four entries long.
    const double angular = StoppingAtMost(m_fAngularDrag, mass.I[10], dt);  // about z
    // ODE gathers forces until a step consumes them, so this drag acts in the next step, based on
    // the velocity left by the last one.
    dBodyAddForce(m_body, -linear * v[0], -linear * v[1], 0.0);
    dBodyAddTorque(m_body, 0.0, 0.0, -angular * spin);
}

void PhysicsObject::KeepGoodState() {
    KeepBodyState(m_body, &m_lastGood);
}

// Returns true only when the state had to be reset, which tells PostStep to stop there.
bool PhysicsObject::GuardState() {
    if (m_body == nullptr || IsBodyStateSound(m_body, kMaxCoordinate)) {
        return false;
    }
    EngineLog().Log(kLogError,
                    "Physics object: state not finite or out of bounds, reset to (%g, %g) and "
                    "stopped",
                    m_lastGood.values[0], m_lastGood.values[1]);
    ResetBodyState(m_body, m_lastGood);
    return true;
}

// Without shapes out is left untouched, so the caller should give it a value beforehand.
void PhysicsObject::GetPosition(D3DXVECTOR3* out) const {
    if (!HasShapes()) {
        return;
    }
    const dReal* p = dBodyGetPosition(m_body);
    *out =
        D3DXVECTOR3(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
}

float PhysicsObject::GetAngle() const {
    if (!HasShapes()) {
        return 0.0f;
    }
    // The image of (0, 1, 0) is the rotation's second column.
    const dReal* r = dBodyGetRotation(m_body);
    return PlanarAngleOfDirection(static_cast<float>(r[1]), static_cast<float>(r[5]));
}

void PhysicsObject::GetLinearVel(D3DXVECTOR3* out) const {
    if (!HasShapes()) {
        return;
    }
    const dReal* v = dBodyGetLinearVel(m_body);
    *out =
        D3DXVECTOR3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

// An object without shapes reports zero mass, although its body still has the one ODE gave it.
dMass* PhysicsObject::GetMass(dMass* out) const {
    if (!HasShapes()) {
        dMassSetZero(out);
        return out;
    }
    dBodyGetMass(m_body, out);
    return out;
}

void PhysicsObject::SetPosition(const D3DXVECTOR3& position) {
    if (!IsSanePosition(position)) {
        LogRefused("position", position);
        return;
    }
    if (Movable()) {
        dBodySetPosition(m_body, position.x, position.y, 0.0);
        // Makes the new place the one to fall back on; otherwise a reset would jump back to before
        // the move.
        KeepGoodState();
    }
}

void PhysicsObject::SetLinearVel(const D3DXVECTOR3& velocity) {
    if (!IsFinite(velocity)) {
        LogRefused("velocity", velocity);
        return;
    }
    if (Movable()) {
        dBodySetLinearVel(m_body, velocity.x, velocity.y, velocity.z);
    }
}

void PhysicsObject::AddForce(const D3DXVECTOR3& force) {
    if (!IsFinite(force)) {
        LogRefused("force", force);
        return;
    }
    if (Movable()) {
        dBodyAddForce(m_body, force.x, force.y, 0.0);
    }
}

void PhysicsObject::AddForceAtPos(const D3DXVECTOR3& force, const D3DXVECTOR3& point) {
    if (!IsFinite(force)) {
        LogRefused("force", force);
        return;
    }
    if (!IsSanePosition(point)) {
        LogRefused("force point", point);
        return;
    }
    if (Movable()) {
        // With z at 0 in both force and point, and the body in the plane, the torque is about z
        // alone.
        dBodyAddForceAtPos(m_body, force.x, force.y, 0.0, point.x, point.y, 0.0);
    }
}

// Switches only the geoms; the body's own enabled state is not changed.
void PhysicsObject::EnableGeoms(int32_t enable) {
    for (uint32_t i = 0; i < m_nShapes; ++i) {
        if (enable != 0) {
            dGeomEnable(m_pShapes[i]);
        } else {
            dGeomDisable(m_pShapes[i]);
        }
    }
}

void PhysicsObject::Pin(int32_t pin, const D3DXVECTOR3* anchor) {
    // Checked before ReleasePin, so a refused anchor keeps the present pin.
    if (pin != 0 && anchor != nullptr && !IsSanePosition(*anchor)) {
        LogRefused("pin anchor", *anchor);
        return;
    }
    ReleasePin();
    if (pin == 0 || m_body == nullptr) {
        return;
    }
    if (anchor != nullptr) {
        m_pinJoint = dJointCreateHinge(m_world, nullptr);
        dJointAttach(m_pinJoint, m_body, nullptr);
        // ODE stores the anchor and axis relative to the attached body and takes its present angle
        // as 0, so the attach comes first. The stops then allow 0.01 radians either way from here.
        dJointSetHingeAnchor(m_pinJoint, anchor->x, anchor->y, anchor->z);
        dJointSetHingeAxis(m_pinJoint, 0.0, 0.0, 1.0);
        dJointSetHingeParam(m_pinJoint, dParamLoStop, -kPinRock);
        dJointSetHingeParam(m_pinJoint, dParamHiStop, kPinRock);
        return;
    }
    m_pinJoint = dJointCreateFixed(m_world, nullptr);
    dJointAttach(m_pinJoint, m_body, nullptr);
    // Records the body's present pose as the one to hold, so it has to follow the attach.
    dJointSetFixed(m_pinJoint);
}

// A static object's body is reported as null unless m_bLendsBody is set.
dBodyID PhysicsObject::GetBody() const {
    if (m_bStatic == 0 || m_bLendsBody != 0) {
        return m_body;
    }
    return nullptr;
}

// Infinity is refused as well as NaN, and the field keeps its old value; the sign is not looked
// at.
void PhysicsObject::SetFinite(float* field, float value, const char* what) {
    if (!std::isfinite(value)) {
        EngineLog().Log(kLogError, "Physics object: %s %g refused, %g kept", what, value, *field);
        return;
    }
    *field = value;
}

void PhysicsObject::SetBounce(float v) {
    SetFinite(&m_fBounce, v, "bounce");
}

void PhysicsObject::SetFriction(float v) {
    SetFinite(&m_fFriction, v, "friction");
}

// PostStep reads the drag afresh, so no rebuild is needed as it is for the density.
void PhysicsObject::SetLinearDrag(float v) {
    SetFinite(&m_fLinearDrag, v, "linear drag");
}

void PhysicsObject::SetAngularDrag(float v) {
    SetFinite(&m_fAngularDrag, v, "angular drag");
}

void PhysicsObject::SetSurfaceSpeed(float v) {
    SetFinite(&m_fSurfaceSpeed, v, "surface speed");
}
