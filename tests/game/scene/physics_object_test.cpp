/*
 * Drives physics objects through PhysicsWorld and reads the outcome straight from ODE. Most tests
 * fill a CollisionShapes or use the AddBall and AddBox helpers, let the world build the object
 * from a pose, call its setters, and compare body, geom, mass or joint values with numbers worked
 * out by hand. No test deletes what it adds: the object pointers belong to the world of that test.
 * Exact comparisons mark values that must pass through unchanged or follow from simple arithmetic,
 * while tolerances cover trigonometry and float to double conversion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/render/model.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_test_device.h"
#include "tests/game/scene/physics_scene.h"
#include "tools/model_writer.h"

using namespace physics_scene;

namespace {

constexpr float kPi = 3.14159265f;

// ODE stores a rotation as three rows of four values, so r[0] and r[4] hold the cosine and sine of
// a turn about z. With offset set, the angle is relative to the geom's body; otherwise it is the
// angle in the world.
double GeomAngle(dGeomID geom, bool offset) {
    const dReal* r = offset ? dGeomGetOffsetRotation(geom) : dGeomGetRotation(geom);
    return std::atan2(r[4], r[0]);  // the image of x is the first column
}

}  // namespace

// The pose turns the body by 90 degrees and the box keeps its own 30 degrees as a geom offset, so
// the two angles must not be mixed. In the world the centre lands at (1, 2) plus (0.5, 0) turned
// by 90 degrees, which is (1, 2.5).
TEST(PhysicsObject, QuarterTurnPoseGivesHalfPiAndBoxesRelativeToTheBody) {
    PhysicsWorld world;
    CollisionShapes shapes;
    shapes.Allocate(0, 1);
    // A box turned by 30 degrees inside its model.
    OrientedBox box = MakeAxisBox(D3DXVECTOR3(0.5f, 0, 0), D3DXVECTOR3(0.2f, 0.1f, 0.5f));
    const float c = std::cos(kPi / 6.0f);
    const float s = std::sin(kPi / 6.0f);
    box.axis[0] = D3DXVECTOR3(c, s, 0);
    box.axis[1] = D3DXVECTOR3(-s, c, 0);
    *shapes.GetBox(0) = box;
    const D3DXMATRIX pose = Pose(1.0f, 2.0f, kPi / 2.0f);
    PhysicsObject* o = world.AddObject(&shapes, nullptr, 0, &pose, -1, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(o->GetAngle(), kPi / 2.0f, 1e-5);
    ASSERT_EQ(o->GetShapeCount(), 1u);
    EXPECT_NEAR(GeomAngle(o->GetShape(0), true), kPi / 6.0, 1e-5);
    // The box centre stays in the model's frame: 0.5 along the body's x axis.
    const dReal* offset = dGeomGetOffsetPosition(o->GetShape(0));
    EXPECT_NEAR(offset[0], 0.5, 1e-5);
    EXPECT_NEAR(offset[1], 0.0, 1e-5);
    const dReal* where = dGeomGetPosition(o->GetShape(0));
    EXPECT_NEAR(where[0], 1.0, 1e-5);
    EXPECT_NEAR(where[1], 2.5, 1e-5);
}

// Results are expected in the range of atan2, from -pi to pi: a turn of 4.0 comes back as 4.0 - 2
// * pi, about -2.283.
TEST(PhysicsObject, PlanarAngleCoversTheCircle) {
    const struct {
        float angle;
        float expected;
    } cases[] = {{0.0f, 0.0f},   {0.5f, 0.5f}, {-0.5f, -0.5f},        {kPi / 2, kPi / 2},
                 {-3.0f, -3.0f}, {3.1f, 3.1f}, {4.0f, 4.0f - 2 * kPi}};
    for (const auto& k : cases) {
        D3DXMATRIX r;
        D3DXMatrixRotationZ(&r, k.angle);
        EXPECT_NEAR(PlanarAngle(r), k.expected, 1e-5) << k.angle;
    }
    // A zero matrix has no direction to measure, and the answer must be exactly 0 rather than NaN.
    D3DXMATRIX zero;
    std::memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(PlanarAngle(zero), 0.0f);
    // A matrix whose y row is longer than one in y alone must not give NaN.
    D3DXMATRIX stretched;
    D3DXMatrixScaling(&stretched, 1.0f, 3.0f, 1.0f);
    EXPECT_EQ(PlanarAngle(stretched), 0.0f);
}

// The scale is taken from the pose: 0.1 * 2.5 gives the radius 0.25, and the half sides 0.2 and
// 0.3 give full sides of 1.0 and 1.5. The depth is 1 exactly, neither the model's 0.8 nor the
// scaled 2.0.
TEST(PhysicsObject, UniformScaleScalesRadiiAndSidesButNotTheDepth) {
    PhysicsWorld world;
    CollisionShapes shapes;
    shapes.Allocate(1, 1);
    *shapes.GetSphere(0) = ModelSphere{D3DXVECTOR3(0, 0, 0), 0.1f};
    *shapes.GetBox(0) = MakeAxisBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0.2f, 0.3f, 0.4f));
    const D3DXMATRIX pose = Pose(0, 0, 0, 2.5f);
    PhysicsObject* o = world.AddObject(&shapes, nullptr, 1, &pose, -1, 0);
    // Spheres come before boxes in the shape order, so index 0 is the sphere and index 1 the box.
    ASSERT_EQ(o->GetShapeCount(), 2u);
    EXPECT_NEAR(dGeomSphereGetRadius(o->GetShape(0)), 0.25, 1e-6);
    dVector3 sides;
    dGeomBoxGetLengths(o->GetShape(1), sides);
    EXPECT_NEAR(sides[0], 1.0, 1e-6);
    EXPECT_NEAR(sides[1], 1.5, 1e-6);
    EXPECT_EQ(sides[2], 1.0);
}

// Going static takes the geoms off the body and places them in the world at the same pose; going
// dynamic attaches them again with no offset angle. The velocity has to survive the round trip bit
// for bit, including its z part.
TEST(PhysicsObject, StaticShapesSitInTheWorldAndTurningDynamicKeepsTheVelocity) {
    PhysicsWorld world;
    PhysicsObject* o = AddBox(&world, 0, 3.0f, 1.0f, 0.2f, 0.2f, 0.3f);
    o->SetLinearVel(D3DXVECTOR3(1.5f, -2.0f, 0.25f));
    o->SetStatic(1);
    EXPECT_EQ(o->GetBody(), nullptr);
    EXPECT_EQ(dGeomGetBody(o->GetShape(0)), nullptr);
    // The body still exists while the object is static. It is disabled, and GetOwnBody reaches it
    // although GetBody returns null.
    EXPECT_FALSE(dBodyIsEnabled(o->GetOwnBody()));
    const dReal* p = dGeomGetPosition(o->GetShape(0));
    EXPECT_NEAR(p[0], 3.0, 1e-6);
    EXPECT_NEAR(p[1], 1.0, 1e-6);
    EXPECT_NEAR(GeomAngle(o->GetShape(0), false), 0.3, 1e-6);
    EXPECT_EQ(dGeomGetCategoryBits(o->GetShape(0)), 0u);
    EXPECT_EQ(world.HasDynamic(), 0);

    o->SetStatic(0);
    EXPECT_EQ(world.HasDynamic(), 1);
    EXPECT_EQ(o->GetBody(), o->GetOwnBody());
    EXPECT_TRUE(dBodyIsEnabled(o->GetBody()));
    EXPECT_EQ(dGeomGetCategoryBits(o->GetShape(0)), 1u);
    EXPECT_NEAR(GeomAngle(o->GetShape(0), true), 0.0, 1e-6);
    EXPECT_NEAR(o->GetAngle(), 0.3f, 1e-6);
    const D3DXVECTOR3 v = VelocityOf(o);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 0.25f);
}

TEST(PhysicsObject, StaticBodyIsLentOnlyWhenAsked) {
    PhysicsWorld world;
    PhysicsObject* o = AddBox(&world, 1, 0, 0, 1.0f, 0.1f);
    EXPECT_EQ(o->GetBody(), nullptr);
    // Lending changes what GetBody hands out for a static object: the same body that GetOwnBody
    // returns.
    o->SetLendsBody(1);
    EXPECT_EQ(o->GetBody(), o->GetOwnBody());
}

TEST(PhysicsObject, DensityRebuildsTheMassSummedAtTheOrigin) {
    PhysicsWorld world;
    CollisionShapes shapes;
    shapes.Allocate(1, 1);
    *shapes.GetSphere(0) = ModelSphere{D3DXVECTOR3(0.5f, 0, 0), 0.1f};
    *shapes.GetBox(0) = MakeAxisBox(D3DXVECTOR3(-0.5f, 0, 0), D3DXVECTOR3(0.1f, 0.2f, 0.5f));
    const D3DXMATRIX pose = Pose(0, 0);
    PhysicsObject* o = world.AddObject(&shapes, nullptr, 0, &pose, -1, 0);
    o->SetDensity(2.0f);
    dMass sphere;
    dMass box;
    dMassSetSphere(&sphere, 2.0, 0.1);
    // dMassSetBox takes full side lengths, so the half sides 0.1, 0.2 and 0.5 are doubled here.
    dMassSetBox(&box, 2.0, 0.2, 0.4, 1.0);
    dMass m;
    o->GetMass(&m);
    EXPECT_NEAR(m.mass, sphere.mass + box.mass, 1e-7);
    EXPECT_NEAR(m.I[0], sphere.I[0] + box.I[0], 1e-8);  // no parallel-axis shift
    EXPECT_NEAR(m.c[0], 0.0, 1e-12);
}

TEST(PhysicsObject, DensityThatGivesNoUsableMassIsRefused) {
    // ODE aborts on a mass of 0 or less; the object keeps its density and mass.
    PhysicsWorld world;
    PhysicsObject* o = AddBall(&world, 0, 0, 0.1f);
    o->SetDensity(2.0f);
    // This mass is the reference for the refusals below. It comes from a density set explicitly,
    // so the test doesn't depend on the default one.
    dMass before;
    o->GetMass(&before);
    const float densities[] = {0.0f, -1.0f, std::nanf(""), INFINITY};
    for (const float density : densities) {
        SCOPED_TRACE(density);
        o->SetDensity(density);
        dMass m;
        o->GetMass(&m);
        EXPECT_EQ(m.mass, before.mass);
        EXPECT_EQ(o->GetShapeCount(), 1u);
    }
    o->SetStatic(1);  // a rebuild still uses the kept density
    o->SetStatic(0);
    dMass after;
    o->GetMass(&after);
    EXPECT_EQ(after.mass, before.mass);
    // Stepping shows that ODE still accepts the body after the refused densities and the rebuild.
    RunSeconds(&world, 0.05);
}

// The z of a position is dropped because objects live in the plane z = 0, while the z of a
// velocity is passed on to the body.
TEST(PhysicsObject, SetPositionStaysInThePlaneAndSetVelocityKeepsZ) {
    PhysicsWorld world;
    PhysicsObject* o = AddBall(&world, 0, 0, 0.1f);
    o->SetPosition(D3DXVECTOR3(1, 2, 5));
    const D3DXVECTOR3 p = PositionOf(o);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.x, 1.0f);
    o->SetLinearVel(D3DXVECTOR3(0, 0, 3));
    EXPECT_EQ(VelocityOf(o).z, 3.0f);
}

TEST(PhysicsObject, PostStepProjectsBackIntoThePlaneAndAddsDrag) {
    PhysicsWorld world;
    // Heavy enough that the drag stops nothing within the step (see the next test).
    PhysicsObject* o = AddBall(&world, 0, 0, 1.0f);
    o->SetLinearDrag(2.0f);
    o->SetAngularDrag(0.5f);
    // The body is pushed out of the plane directly through ODE, since SetPosition would drop the
    // z.
    dBodyID b = o->GetBody();
    dBodySetPosition(b, 1.0, 2.0, 0.3);
    dMatrix3 r;
    dRFromEulerAngles(r, 0.2, 0.3, 0.4);
    dBodySetRotation(b, r);
    dBodySetAngularVel(b, 1.0, 2.0, 3.0);
    dBodySetLinearVel(b, 0.5, -1.0, 0.7);
    // Both accumulators start at zero so that the values read after PostStep are the drag alone.
    dBodySetForce(b, 0, 0, 0);
    dBodySetTorque(b, 0, 0, 0);
    // ODE returns a pointer into the body, which PostStep overwrites, so w and z are copied out
    // first. Dropping x and y and dividing by the length of (w, z) leaves just the turn about z.
    const dReal* q0 = dBodyGetQuaternion(b);
    const double w = q0[0];
    const double z = q0[3];
    o->PostStep(kHalfStep);
    const dReal* p = dBodyGetPosition(b);
    EXPECT_EQ(p[2], 0.0);
    const dReal* q = dBodyGetQuaternion(b);
    EXPECT_NEAR(q[0], w / std::sqrt(w * w + z * z), 1e-12);
    EXPECT_NEAR(q[3], z / std::sqrt(w * w + z * z), 1e-12);
    EXPECT_EQ(q[1], 0.0);
    EXPECT_EQ(q[2], 0.0);
    // The tilting spin is removed, but the spin about z is still 3.0: drag acts through the torque
    // and takes effect in a later step, not on the velocity here.
    const dReal* av = dBodyGetAngularVel(b);
    EXPECT_EQ(av[0], 0.0);
    EXPECT_EQ(av[1], 0.0);
    EXPECT_EQ(av[2], 3.0);
    EXPECT_EQ(dBodyGetLinearVel(b)[2], 0.7);  // left for the contacts to settle
    // The force is minus drag times velocity: -2 * 0.5 = -1 in x and -2 * -1 = 2 in y. The z speed
    // of 0.7 gets no drag. The torque is -0.5 * 3 = -1.5.
    const dReal* f = dBodyGetForce(b);
    EXPECT_EQ(f[0], -1.0);
    EXPECT_EQ(f[1], 2.0);
    EXPECT_EQ(f[2], 0.0);
    EXPECT_EQ(dBodyGetTorque(b)[2], -1.5);

    // A half turn about x leaves nothing about z: the identity, not NaN.
    dQuaternion flip = {0.0, 1.0, 0.0, 0.0};
    // Both w and z are 0 here, so normalising them would divide by zero.
    dBodySetQuaternion(b, flip);
    o->PostStep(kHalfStep);
    q = dBodyGetQuaternion(b);
    EXPECT_EQ(q[0], 1.0);
    EXPECT_EQ(q[3], 0.0);
}

// A balloon's size and set-up: its drag would take more than all of its spin and speed in one
// step. The drag stops them instead, and the world keeps stepping (the full drag reverses and
// doubles the spin each step until ODE aborts on the state).
TEST(PhysicsObject, DragOfALightBodyStopsItsMotionAtMost) {
    PhysicsWorld world;
    PhysicsObject* o = AddBall(&world, 0, 0, 0.125f);
    o->SetDensity(0.5f);
    o->SetLinearDrag(3.0f);
    o->SetAngularDrag(0.1f);
    dBodyID b = o->GetBody();
    dMass mass;
    dBodyGetMass(b, &mass);
    // These two checks guard the set-up: over one half-step the uncapped drag has to exceed what
    // stops the body. The mass is about 0.0041 against 3 * 0.005 = 0.015, and the inertia about z,
    // I[10], about 2.6e-5 against 0.0005.
    ASSERT_GT(0.1 * kHalfStep, mass.I[10]);
    ASSERT_GT(3.0 * kHalfStep, mass.mass);
    dBodySetAngularVel(b, 0.0, 0.0, 3.0);
    dBodySetLinearVel(b, 0.5, -1.0, 0.0);
    dBodySetForce(b, 0, 0, 0);
    dBodySetTorque(b, 0, 0, 0);
    o->PostStep(kHalfStep);
    // The capped torque is the one that brings the spin to zero in a single step: -I / h * spin,
    // integrated over h, is exactly minus the angular momentum. The forces follow the same rule
    // with the mass.
    EXPECT_NEAR(dBodyGetTorque(b)[2], -mass.I[10] / kHalfStep * 3.0, 1e-12);
    EXPECT_NEAR(dBodyGetForce(b)[0], -mass.mass / kHalfStep * 0.5, 1e-12);
    EXPECT_NEAR(dBodyGetForce(b)[1], mass.mass / kHalfStep * 1.0, 1e-12);
    // The added torque alone gives about 0.01 * 0.005 / 2.6e-5 = 1.96 of spin per step. It stays
    // under 3 only if drag takes away the spin of the step before; two steps' worth would already
    // exceed the limit.
    for (int i = 0; i < 200; ++i) {
        dBodyAddTorque(b, 0.0, 0.0, 0.01);  // a lift off its centre keeps turning it
        world.Step(kHalfStep);
        const double spin = dBodyGetAngularVel(b)[2];
        ASSERT_TRUE(std::isfinite(spin)) << i;
        EXPECT_LT(std::fabs(spin), 3.0) << i;
    }
}

// Three ways to end up without shapes are covered: no source, an empty source, and one whose
// sphere and box have no positive size. Getters must leave their output alone and setters must do
// nothing harmful, because ODE aborts on a body without a usable mass.
TEST(PhysicsObject, WithoutShapesItIsInertAndNeverAborts) {
    PhysicsWorld world;
    world.SetContactHandler(AcceptAll);
    CollisionShapes empty;
    CollisionShapes noSize;
    noSize.Allocate(1, 1);
    *noSize.GetSphere(0) = ModelSphere{D3DXVECTOR3(0, 0, 0), 0.0f};
    *noSize.GetBox(0) = MakeAxisBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0.0f, -1.0f, 0.5f));
    const D3DXMATRIX pose = Pose(1, 1);
    const CollisionShapes* sources[] = {nullptr, &empty, &noSize};
    for (const CollisionShapes* shapes : sources) {
        PhysicsObject* o = world.AddObject(shapes, nullptr, 0, &pose, -1, 1);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetShapeCount(), 0u);
        // These values are markers: finding them unchanged shows that neither getter wrote to its
        // output.
        D3DXVECTOR3 out(7, 8, 9);
        o->GetPosition(&out);
        o->GetLinearVel(&out);
        EXPECT_EQ(out, D3DXVECTOR3(7, 8, 9));
        EXPECT_EQ(o->GetAngle(), 0.0f);
        dMass m;
        o->GetMass(&m);
        EXPECT_EQ(m.mass, 0.0);
        o->AddForce(D3DXVECTOR3(1, 1, 0));
        EXPECT_EQ(dBodyGetForce(o->GetOwnBody())[0], 0.0);
        EXPECT_FALSE(dBodyIsEnabled(o->GetOwnBody()));
        // Each of these calls would rebuild the mass or the geoms, and has to cope with there
        // being none.
        o->SetDensity(3.0f);
        o->SetStatic(1);
        o->SetStatic(0);
    }
    // The bodies at (1, 1) are about 1.41 from the centre, within the radius of 5, so the push
    // does reach for them.
    world.ApplyRadialForce(D3DXVECTOR3(0, 0, 0), 10.0f, 5.0f);
    RunSeconds(&world, 0.1);
}

// With an anchor a pin is a hinge, without one it is a fixed joint. The stored handle must be
// cleared when the joint goes, whether through Pin(0) or with the body, or later calls would use a
// destroyed joint.
TEST(PhysicsObject, PinHandleFollowsPinReleaseAndBodyDestruction) {
    PhysicsWorld world;
    PhysicsObject* o = AddBox(&world, 0, 0, 0, 0.2f, 0.2f);
    o->Pin(0);  // nothing to release
    EXPECT_EQ(o->GetPinJoint(), nullptr);
    const D3DXVECTOR3 anchor(0.1f, 0.1f, 0);
    o->Pin(1, &anchor);
    ASSERT_NE(o->GetPinJoint(), nullptr);
    EXPECT_EQ(dJointGetType(o->GetPinJoint()), dJointTypeHinge);
    o->Pin(1);
    ASSERT_NE(o->GetPinJoint(), nullptr);
    EXPECT_EQ(dJointGetType(o->GetPinJoint()), dJointTypeFixed);
    EXPECT_EQ(dBodyGetNumJoints(o->GetBody()), 1);  // replaced, not added
    o->Pin(0);
    EXPECT_EQ(o->GetPinJoint(), nullptr);
    EXPECT_EQ(dBodyGetNumJoints(o->GetBody()), 0);
    o->Pin(1, &anchor);
    // Removal strips the object of its body and joint but leaves the object itself readable, which
    // the checks below rely on.
    world.RemoveObject(o);
    EXPECT_EQ(o->GetPinJoint(), nullptr);
    EXPECT_EQ(o->GetOwnBody(), nullptr);
    o->Pin(1);  // a stripped object has nothing to pin
    EXPECT_EQ(o->GetPinJoint(), nullptr);
    RunSeconds(&world, 0.05);
}

TEST(PhysicsObject, ShapesComeFromALoadedModelFile) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    ModelSource source;
    source.version = 2;
    source.frames = {
        {{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 0}}};
    source.triangles = {0, 1, 2};
    source.spheres.push_back({0.3f, 0, 0, 0.1f});
    // The values are the centre, the half sides and then three axes, here those of an unturned
    // box.
    source.boxes.push_back({-0.3f, 0, 0, 0.2f, 0.1f, 0.5f, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    const std::string path = dir.Path("crate.upw");
    WriteBytes(path, ModelFileBytes(source));
    RecordingRenderDevice gpu;
    Model model;
    ASSERT_EQ(model.Load(gpu.Device(), path.c_str()), S_OK);

    PhysicsWorld world;
    const D3DXMATRIX pose = Pose(1.0f, 1.0f);
    PhysicsObject* o = world.AddObject(&model, nullptr, 0, &pose, -1, 0);
    ASSERT_EQ(o->GetShapeCount(), 2u);
    EXPECT_NEAR(dGeomSphereGetRadius(o->GetShape(0)), 0.1, 1e-6);
    EXPECT_NEAR(dGeomGetPosition(o->GetShape(0))[0], 1.3, 1e-6);
    dVector3 sides;
    dGeomBoxGetLengths(o->GetShape(1), sides);
    EXPECT_NEAR(sides[0], 0.4, 1e-6);
    EXPECT_NEAR(sides[1], 0.2, 1e-6);
    model.Release();
    // The object keeps its own copy of the shapes: a rebuild after the model is gone works.
    o->SetDensity(2.0f);
    EXPECT_EQ(o->GetShapeCount(), 2u);
    // The typed pointer makes this a null Model, whereas the null source in the test without
    // shapes is a null CollisionShapes.
    const Model* none = nullptr;
    EXPECT_EQ(world.AddObject(none, nullptr, 0, &pose, -1, 0)->GetShapeCount(), 0u);
}
