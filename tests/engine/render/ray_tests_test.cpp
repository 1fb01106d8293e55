/*
 * Checks ray, overlap and visibility tests, first on bare spheres, slabs and boxes and then
 * through models that carry such shapes. The model tests write a small file, load it on a
 * recording device and place it with a world matrix. The screen tests put a camera's matrices on
 * the device, turn pixels into rays or selection planes, and feed those to Pick and IsVisible, so
 * both halves are checked against each other. Ray distances count in lengths of the direction
 * vector, and overlaps ignore z.
 */
#include "engine/render/ray_tests.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/clip_plane_set.h"
#include "engine/render/model.h"
#include "platform/d3dx/d3dx_math.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_test_device.h"
#include "tools/model_writer.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

OrientedBox AxisBox(D3DXVECTOR3 centre, D3DXVECTOR3 extents) {
    return {centre, extents, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

// The box is turned about z, with its axes as unit rows. A positive angle turns x towards y.
OrientedBox TurnedBox(D3DXVECTOR3 centre, float ex, float ey, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {centre, {ex, ey, 1}, {{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

struct SphereRay {
    const char* name;
    D3DXVECTOR3 origin, direction;
    int32_t hit;
    float t;
};

// The result is the nearer crossing, even when it lies behind the origin: from z = 10 the
// crossings are at -9 and -11, and -11 is reported as a hit. A ray that just grazes counts only in
// front. A direction twice as long halves t, from 9 to 4.5.
TEST(RayTests, SpheresAtTheOrigin) {
    const D3DXVECTOR3 centre(0, 0, 0);
    const std::vector<SphereRay> cases = {
        {"from the front", {0, 0, -10}, {0, 0, 1}, 1, 9.0f},
        {"longer direction", {0, 0, -10}, {0, 0, 2}, 1, 4.5f},
        {"from the centre", {0, 0, 0}, {0, 0, 1}, 1, -1.0f},
        {"sphere behind", {0, 0, 10}, {0, 0, 1}, 1, -11.0f},
        {"grazing in front", {1, 0, -5}, {0, 0, 1}, 1, 5.0f},
        {"grazing behind", {1, 0, 5}, {0, 0, 1}, 0, 0.0f},
        {"passing by", {2, 0, -5}, {0, 0, 1}, 0, 0.0f},
    };
    for (const SphereRay& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker value, to show that a miss leaves the caller's t untouched.
        float t = 123.0f;
        EXPECT_EQ(IntersectRaySphere(1.0f, &centre, &c.origin, &c.direction, &t), c.hit);
        EXPECT_FLOAT_EQ(t, c.hit ? c.t : 123.0f);
    }
}

// The radius grows by the x scale, to 3, and the centre moves to x = 5, so the ray from z = -10
// hits after 10 - 3 = 7. Taking the y or z scale would give 9.
TEST(RayTests, TransformedSphereUsesTheXScale) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 3, 1, 1);
    m._41 = 5;
    const D3DXVECTOR3 centre(0, 0, 0), origin(5, 0, -10), direction(0, 0, 1);
    float t = 0;
    ASSERT_EQ(IntersectRayTransformedSphere(1.0f, &centre, &m, &origin, &direction, &t), 1);
    EXPECT_FLOAT_EQ(t, 7.0f);
}

// The crossing is at n / d. A positive d is an entry and raises t0, a negative one is an exit and
// lowers t1: 4 / 2 = 2 lifts t0 from 0 to 2, while -4 / -2 = 2 cuts t1 from 10 to 2. An empty
// range is a miss, as with 40 / 2 = 20 past 10. With d at 0 the ray is parallel, and the sign of n
// alone decides: above 0 is outside.
TEST(RayTests, SlabClipping) {
    struct Case {
        float d, n, t0, t1;
        int32_t result;
        float outT0, outT1;
    };
    const std::vector<Case> cases = {
        {2, 4, 0, 10, 1, 2, 10},  {2, 4, 3, 10, 1, 3, 10},  {2, 40, 0, 10, 0, 0, 10},
        {-2, -4, 0, 10, 1, 0, 2}, {-2, 4, 0, 10, 0, 0, 10}, {0, 1, 0, 10, 0, 0, 10},
        {0, 0, 0, 10, 1, 0, 10},  {0, -1, 0, 10, 1, 0, 10},
    };
    for (const Case& c : cases) {
        float t0 = c.t0, t1 = c.t1;
        EXPECT_EQ(ClipRaySlab(c.d, c.n, &t0, &t1), c.result) << c.d << " " << c.n;
        if (c.result) {
            EXPECT_EQ(t0, c.outT0);
            EXPECT_EQ(t1, c.outT1);
        }
    }
}

// From outside t is the entry, from inside the exit, so a ray starting at the centre reports 1 and
// not 0. The box turned by 45 degrees points a corner at the ray, and that corner reaches out by
// the square root of 2.
TEST(RayTests, Boxes) {
    const OrientedBox unit = AxisBox({0, 0, 0}, {1, 1, 1});
    struct Case {
        const char* name;
        OrientedBox box;
        D3DXVECTOR3 origin, direction;
        int32_t hit;
        float t;
    };
    const std::vector<Case> cases = {
        {"from outside", unit, {0, 0, -5}, {0, 0, 1}, 1, 4.0f},
        {"from inside", unit, {0, 0, 0}, {0, 0, 1}, 1, 1.0f},
        {"parallel outside the slab", unit, {2, 0, -5}, {0, 0, 1}, 0, 0},
        {"pointing away", unit, {0, 0, -5}, {0, 0, -1}, 0, 0},
        {"turned box hit on its corner side",
         TurnedBox({0, 0, 0}, 1, 1, kPi / 4),
         {-5, 0, 0},
         {1, 0, 0},
         1,
         5.0f - std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t = 123.0f;
        EXPECT_EQ(IntersectRayBox(&c.box, &c.origin, &c.direction, &t), c.hit);
        EXPECT_NEAR(t, c.hit ? c.t : 123.0f, 1e-5f);
    }
}

// The axes have to stay at unit length for the box tests, so the scale goes into the extents: 1,
// 2, 3 become 2, 4, 6.
TEST(RayTests, BoxTransformMovesScaleIntoExtents) {
    const OrientedBox box = AxisBox({1, 0, 0}, {1, 2, 3});
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 2, 2, 2);
    OrientedBox out;
    OrientedBox::Transform(&out, &box, &m);
    EXPECT_EQ(out.centre, D3DXVECTOR3(2, 0, 0));
    EXPECT_EQ(out.extents, D3DXVECTOR3(2, 4, 6));
    for (const D3DXVECTOR3& axis : out.axis) {
        EXPECT_FLOAT_EQ(D3DXVec3Length(&axis), 1.0f);
    }
    // A matrix that flattens an axis leaves it zero with no extent, never NaN.
    D3DXMatrixScaling(&m, 1, 0, 1);
    OrientedBox::Transform(&out, &box, &m);
    EXPECT_EQ(out.extents.y, 0.0f);
    // Dividing the flattened axis by its length of 0 would give NaN, which would fail this
    // comparison.
    EXPECT_EQ(out.axis[1], D3DXVECTOR3(0, 0, 0));
}

TEST(RayTests, OverlapsInThePlane) {
    struct Case {
        const char* name;
        OrientedBox box;
        float radius;
        D3DXVECTOR3 centre;
        int32_t overlap;
    };
    // Touching counts as overlap. The corner case rules out testing x and y apart: each is just
    // 0.8 past the box, but the corner is 0.8 * 1.414 = 1.13 away, more than the radius of 1. A
    // box turned by 45 degrees reaches 1.414 along x, so a sphere of 0.5 at 1.8 meets it, though
    // it would miss the unturned box.
    const std::vector<Case> sphereBox = {
        {"inside", AxisBox({0, 0, 0}, {1, 1, 1}), 0.5f, {0, 0, 0}, 1},
        {"touching an edge", AxisBox({0, 0, 0}, {1, 1, 1}), 1.0f, {2, 0, 0}, 1},
        {"apart", AxisBox({0, 0, 0}, {1, 1, 1}), 0.9f, {2, 0, 0}, 0},
        {"z ignored", AxisBox({0, 0, 0}, {1, 1, 1}), 0.5f, {0, 0, 50}, 1},
        {"near a corner", AxisBox({0, 0, 0}, {1, 1, 1}), 1.0f, {1.8f, 1.8f, 0}, 0},
        {"turned box reaches further", TurnedBox({0, 0, 0}, 1, 1, kPi / 4), 0.5f, {1.8f, 0, 0}, 1},
        {"turned the other way", TurnedBox({0, 0, 0}, 1, 1, -kPi / 4), 0.5f, {1.8f, 0, 0}, 1},
        {"long box turned a quarter", TurnedBox({0, 0, 0}, 3, 0.5f, kPi / 2), 0.5f, {0, 3, 0}, 1},
        {"long box turned, off its side",
         TurnedBox({0, 0, 0}, 3, 0.5f, kPi / 2),
         0.4f,
         {3, 0, 0},
         0},
        {"axis with rounding past 1",
         {{0, 0, 0}, {1, 1, 1}, {{1, 0, 0}, {0, 1.0000001f, 0}, {0, 0, 1}}},
         0.5f,
         {0, 0, 0},
         1},
        {"zero axis",
         {{0, 0, 0}, {1, 1, 1}, {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}},
         0.5f,
         {0, 0, 0},
         1},
    };
    for (const Case& c : sphereBox) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OverlapSphereBoxXY(&c.box, c.radius, &c.centre), c.overlap);
    }
    const OrientedBox a = AxisBox({0, 0, 0}, {1, 1, 1});
    const OrientedBox touching = AxisBox({2, 0, 0}, {1, 1, 1});
    const OrientedBox apart = AxisBox({2.1f, 0, 0}, {1, 1, 1});
    // The near corner lies at 2.3 - 1.414 = 0.886, inside the other box's edge at 1. The far
    // diamond's corner is at 2.5 - 1.414 = 1.086, just clear of it. The far pair is tried both
    // ways round because the result must not depend on the order.
    const OrientedBox diamond = TurnedBox({2.3f, 0, 0}, 1, 1, kPi / 4);
    const OrientedBox diamondFar = TurnedBox({2.5f, 2.5f, 0}, 1, 1, kPi / 4);
    EXPECT_EQ(OverlapBoxBoxXY(&a, &touching), 1);
    EXPECT_EQ(OverlapBoxBoxXY(&a, &apart), 0);
    EXPECT_EQ(OverlapBoxBoxXY(&a, &diamond), 1);
    EXPECT_EQ(OverlapBoxBoxXY(&a, &diamondFar), 0);
    EXPECT_EQ(OverlapBoxBoxXY(&diamondFar, &a), 0);
}

// Models with collision shapes, written by the model writer.
class ShapeModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.Ok()); }

    // Writes a model with one triangle plus the given shapes and loads it. A sphere is centre and
    // radius, a box centre, extents and three axes. A failed ASSERT here ends only this helper,
    // not the test that called it.
    void Make(Model& model, uint32_t version, const std::vector<std::vector<float>>& spheres,
              const std::vector<std::vector<float>>& boxes) {
        ModelSource m;
        m.version = version;
        m.frames = {{{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 0}}};
        m.triangles = {0, 1, 2};
        m.spheres = spheres;
        m.boxes = boxes;
        // The counter gives each model its own file, since one test may make several.
        const std::string path = dir_.Path("shape" + std::to_string(++made_) + ".upw");
        ASSERT_EQ(WriteModelFile(path.c_str(), m), S_OK);
        ASSERT_EQ(model.Load(gpu_.Device(), path.c_str()), S_OK);
    }
    static D3DXMATRIX At(float x, float y, float z) {
        D3DXMATRIX m;
        return *D3DXMatrixTranslation(&m, x, y, z);
    }

    TempFolder dir_;
    // Models are locals of the test bodies, so they are destroyed before this device.
    RecordingRenderDevice gpu_;
    int made_ = 0;
};

const std::vector<float> kUnitBox = {0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};

// The shapes are hit at 14, 9 and 6, with the nearest a box and the far sphere listed first, so
// neither the first hit nor the spheres alone may decide. Unlike the bare ray tests, a miss writes
// the distance, as FLT_MAX. A model without shapes is never hit, although its triangle touches the
// ray's line.
TEST_F(ShapeModelTest, PickTakesTheNearestShape) {
    Model shapes, none;
    Make(shapes, 2, {{0, 0, 5, 1}, {0, 0, 0, 1}}, {{0, 0, -3, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1}});
    Make(none, 1, {}, {});
    const D3DXMATRIX world = At(0, 0, 0);
    const D3DXVECTOR3 origin(0, 0, -10), direction(0, 0, 1), away(0, 1, 0);
    float distance = 0;
    EXPECT_EQ(shapes.Pick(&world, &origin, &direction, &distance), 1);
    EXPECT_FLOAT_EQ(distance, 6.0f);
    EXPECT_EQ(shapes.Pick(&world, &origin, &away, &distance), 0);
    EXPECT_EQ(distance, FLT_MAX);
    EXPECT_EQ(none.Pick(&world, &origin, &direction, &distance), 0);
    EXPECT_EQ(distance, FLT_MAX);
}

// Two spheres that exactly touch do not overlap, unlike a sphere and a box or two boxes in the
// bare tests. Mixed pairs are tried in both orders, as the model on either side may hold the
// boxes.
TEST_F(ShapeModelTest, OverlapTable) {
    Model sphere, box;
    Make(sphere, 2, {{0, 0, 0, 1}}, {});
    Make(box, 2, {}, {kUnitBox});
    struct Case {
        const char* name;
        const Model* a;
        D3DXMATRIX ma;
        const Model* b;
        D3DXMATRIX mb;
        int32_t overlap;
    };
    const std::vector<Case> cases = {
        {"spheres apart only in z", &sphere, At(0, 0, 0), &sphere, At(0, 0, 10), 1},
        {"spheres exactly 2 apart", &sphere, At(0, 0, 0), &sphere, At(2, 0, 0), 0},
        {"spheres 1.9 apart", &sphere, At(0, 0, 0), &sphere, At(1.9f, 0, 0), 1},
        {"sphere against box", &sphere, At(0, 0, 0), &box, At(1.5f, 0, 0), 1},
        {"box against sphere", &box, At(1.5f, 0, 0), &sphere, At(0, 0, 0), 1},
        {"box against sphere, apart", &box, At(2.5f, 0, 0), &sphere, At(0, 0, 0), 0},
        {"boxes", &box, At(0, 0, 0), &box, At(1.9f, 1.9f, 7), 1},
        {"boxes apart", &box, At(0, 0, 0), &box, At(0, 2.1f, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a->Overlaps(&c.ma, c.b, &c.mb), c.overlap);
    }
}

// A shape is visible while any part of it reaches the kept side: at x = -0.9 a radius or extent of
// 1 still reaches 0.1, at -1.1 it ends at -0.1. A model without shapes is not visible even at x =
// 5.
TEST_F(ShapeModelTest, VisibilityAgainstPlanes) {
    Model sphere, box, none;
    Make(sphere, 2, {{0, 0, 0, 1}}, {});
    Make(box, 2, {}, {kUnitBox});
    Make(none, 1, {}, {});
    ClipPlaneSet planes;
    planes.AddPlane(D3DXPLANE(1, 0, 0, 0));  // keeps x >= 0
    struct Case {
        const Model* model;
        float x;
        int32_t visible;
    };
    const std::vector<Case> cases = {{&sphere, 0.5f, 1}, {&sphere, -0.9f, 1}, {&sphere, -1.1f, 0},
                                     {&box, -0.9f, 1},   {&box, -1.1f, 0},    {&none, 5.0f, 0}};
    for (const Case& c : cases) {
        const D3DXMATRIX m = At(c.x, 0, 0);
        EXPECT_EQ(c.model->IsVisible(&m, &planes), c.visible) << c.x;
    }
}

// A 640 by 480 viewport with the camera's matrices on the device.
class ScreenTest : public ShapeModelTest {
protected:
    void Place(Camera& camera) {
        // Comes before the matrices are read, so that the device gets those of the camera's
        // current settings. The screen functions take both device and camera, and the two have to
        // agree.
        camera.Rebuild();
        const D3DVIEWPORT8 viewport{0, 0, 640, 480, 0.0f, 1.0f};
        gpu_.Device()->SetViewport(&viewport);
        gpu_.Device()->SetTransform(D3DTS_VIEW, &camera.GetView());
        gpu_.Device()->SetTransform(D3DTS_PROJECTION, &camera.GetProjection());
    }
};

TEST_F(ScreenTest, CentreRayHitsAModelAtTheOrigin) {
    Camera camera(0, 0, -10, 0, 0, 0, 1, 1.0f, 100.0f, 10.0f, kPi / 4, 640.0f / 480.0f, 0);
    Place(camera);
    D3DXVECTOR3 origin, direction;
    ScreenToRay(gpu_.Device(), &camera, 320, 240, &origin, &direction);
    // In perspective the ray starts at the eye itself, not on the near plane.
    EXPECT_EQ(origin, D3DXVECTOR3(0, 0, -10));
    EXPECT_NEAR(direction.x, 0.0f, 1e-4f);
    EXPECT_NEAR(direction.y, 0.0f, 1e-4f);
    EXPECT_GT(direction.z, 0.0f);
    Model sphere;
    Make(sphere, 2, {{0, 0, 0, 1}}, {});
    const D3DXMATRIX world = At(0, 0, 0);
    float distance = 0;
    ASSERT_EQ(sphere.Pick(&world, &origin, &direction, &distance), 1);
    // The direction need not have unit length: the distance is measured in it, so this product
    // lands on the sphere's front at z = -1.
    const D3DXVECTOR3 point = origin + direction * distance;
    EXPECT_NEAR(point.z, -1.0f, 1e-4f);
    // A corner pixel misses it.
    ScreenToRay(gpu_.Device(), &camera, 0, 0, &origin, &direction);
    EXPECT_EQ(sphere.Pick(&world, &origin, &direction, &distance), 0);
}

// With the last camera argument at 1 only the origin is written. It starts on the near plane, at
// -10 + 1 = -9, and the caller has to supply the direction.
TEST_F(ScreenTest, OrthographicRayKeepsTheCallersDirection) {
    Camera camera(0, 0, -10, 0, 0, 0, 1, 1.0f, 100.0f, 10.0f, kPi / 4, 640.0f / 480.0f, 1);
    Place(camera);
    D3DXVECTOR3 origin, direction(7, 8, 9);
    ScreenToRay(gpu_.Device(), &camera, 320, 240, &origin, &direction);
    EXPECT_EQ(direction, D3DXVECTOR3(7, 8, 9));
    EXPECT_NEAR(origin.x, 0.0f, 1e-4f);
    EXPECT_NEAR(origin.z, -9.0f, 1e-4f);  // on the near plane
}

TEST_F(ScreenTest, SelectionPlanesBoundTheDraggedVolume) {
    Camera camera(0, 0, -10, 0, 0, 0, 1, 1.0f, 100.0f, 10.0f, kPi / 2, 640.0f / 480.0f, 0);
    Place(camera);
    ClipPlaneSet planes;
    // A leftover plane that must not survive: the count of 6 below would otherwise be 7.
    planes.AddPlane(D3DXPLANE(0, 0, 0, 0));  // emptied first
    BuildSelectionPlanes(gpu_.Device(), &camera, 160, 120, 480, 360, &planes);
    ASSERT_EQ(planes.GetCount(), 6u);
    const D3DXPLANE& nearPlane = planes.GetPlane(0);
    EXPECT_NEAR(nearPlane.c, 1.0f, 1e-5f);
    EXPECT_NEAR(nearPlane.d, 9.0f, 1e-4f);  // z = -9
    const D3DXPLANE& farPlane = planes.GetPlane(1);
    EXPECT_NEAR(farPlane.c, -1.0f, 1e-5f);
    EXPECT_NEAR(farPlane.d, 99.0f - 9.0f, 1e-3f);  // z = 90: far - near beyond the near plane
    for (uint32_t i = 0; i < 6; ++i) {
        const D3DXPLANE& p = planes.GetPlane(i);
        // Unit normals make a plane's value a true distance, which can then be compared with a
        // sphere's radius.
        EXPECT_NEAR(std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c), 1.0f, 1e-5f);
    }
    struct Case {
        const char* name;
        D3DXVECTOR3 point;
        bool inside;
    };
    // The half-size rectangle of a 90-degree view covers |x| <= d/2 * aspect, |y| <= d/2 at a
    // distance d from the eye.
    const std::vector<Case> cases = {
        {"centre", {0, 0, 0}, true},
        {"inside the corner", {6.5f, 4.9f, 0}, true},
        {"right of it", {7, 0, 0}, false},
        {"below it", {0, -5.1f, 0}, false},
        {"before the near plane", {0, 0, -9.5f}, false},
        {"beyond the far plane", {0, 0, 95}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool inside = true;
        for (uint32_t i = 0; i < 6; ++i) {
            const D3DXPLANE& p = planes.GetPlane(i);
            inside = inside && p.a * c.point.x + p.b * c.point.y + p.c * c.point.z + p.d >= 0;
        }
        EXPECT_EQ(inside, c.inside);
    }
    Model sphere;
    Make(sphere, 2, {{0, 0, 0, 0.5f}}, {});
    const D3DXMATRIX inRect = At(0, 0, 0), outRect = At(0, 8, 0);
    EXPECT_EQ(sphere.IsVisible(&inRect, &planes), 1);
    // At y = 8 the sphere is well past the limit of 5, further than its radius of 0.5 can bridge.
    EXPECT_EQ(sphere.IsVisible(&outRect, &planes), 0);
}

}  // namespace

namespace {

// The same screen functions called as methods of the device object, which supply the device
// themselves. No viewport is set here, so pixel 320 gives a direction.x of 0 only if the object
// starts out 640 wide.
TEST(ScreenRayOnTheDeviceObject, UsesTheDevicesViewportAndTransforms) {
    RecordingMirn3D gpu;
    ASSERT_EQ(gpu.Created(), S_OK);
    Camera camera(0, 0, -10, 0, 0, 0, 1, 1.0f, 100.0f, 10.0f, kPi / 4, 640.0f / 480.0f, 0);
    gpu.Device()->SetTransform(D3DTS_VIEW, &camera.GetView());
    gpu.Device()->SetTransform(D3DTS_PROJECTION, &camera.GetProjection());
    D3DXVECTOR3 origin, direction;
    gpu.Object().ScreenToRay(&camera, 320, 240, &origin, &direction);
    EXPECT_EQ(origin, D3DXVECTOR3(0, 0, -10));
    EXPECT_NEAR(direction.x, 0.0f, 1e-4f);
    EXPECT_GT(direction.z, 0.0f);
    ClipPlaneSet planes;
    gpu.Object().BuildSelectionPlanes(&camera, 300, 200, 340, 280, &planes);
    EXPECT_EQ(planes.GetCount(), 6u);
}

}  // namespace
