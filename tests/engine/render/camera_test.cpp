/*
 * Checks a camera's view and projection matrices against ones built directly with D3DX, and a set
 * of clip planes against spheres and boxes. Camera setters only record a change and mark it
 * pending; Rebuild turns it into matrices, while construction does so at once. The clip plane
 * tests run a table of shapes, most with a result that can be worked out by hand from the signed
 * distance to a plane.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/render/clip_plane_set.h"
#include "platform/d3dx/d3dx_math.h"
#include "tests/platform/d3dx_near.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The D3DX call returns the address of its output, so the matrix is copied out before the local
// goes away.
D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    return *D3DXMatrixTranslation(&m, x, y, z);
}

D3DXMATRIX Ortho(float w, float h, float n, float f) {
    D3DXMATRIX m;
    return *D3DXMatrixOrthoLH(&m, w, h, n, f);
}

D3DXMATRIX Perspective(float fov, float aspect, float n, float f) {
    D3DXMATRIX m;
    return *D3DXMatrixPerspectiveFovLH(&m, fov, aspect, n, f);
}

// Takes a world point into camera space, where z is the distance ahead of the eye.
D3DXVECTOR3 ToView(const Camera& camera, const D3DXVECTOR3& p) {
    D3DXVECTOR3 out;
    return *D3DXVec3TransformCoord(&out, &p, &camera.GetView());
}

Camera FrontCamera(uint32_t orthographic = 0, float fov = kPi / 4, float aspect = 4.0f / 3.0f) {
    // The arguments are the eye, the orientation quaternion (here the identity), the near and far
    // planes, the distance, the field of view, the aspect and the orthographic switch.
    return Camera(0, 0, -10, 0, 0, 0, 1, 0.5f, 200.0f, 10.0f, fov, aspect, orthographic);
}

}  // namespace

// The orthographic height is cot(fov / 2) and the width is that times the aspect. A field of view
// of pi/3 gives cot(pi/6) = sqrt(3), about 1.732, on both sides at aspect 1.
TEST(Camera, ConstructionRebuildsAtOnce) {
    const struct {
        const char* name;
        uint32_t orthographic;
        float fov, aspect;
        D3DXMATRIX wantProjection;
    } cases[] = {
        {"perspective", 0, kPi / 4, 4.0f / 3.0f, Perspective(kPi / 4, 4.0f / 3.0f, 0.5f, 200)},
        {"orthographic, fov pi/2, aspect 1: cot(pi/4) = 1", 1, kPi / 2, 1.0f,
         Ortho(1, 1, 0.5f, 200)},
        // Width follows the aspect so that a square stays square on a wide screen.
        {"orthographic, aspect 2", 1, kPi / 2, 2.0f, Ortho(2, 1, 0.5f, 200)},
        {"orthographic, fov pi/3", 1, kPi / 3, 1.0f,
         Ortho(std::sqrt(3.0f), std::sqrt(3.0f), 0.5f, 200)},
    };
    for (const auto& c : cases) {
        const Camera camera = FrontCamera(c.orthographic, c.fov, c.aspect);
        // Nothing is pending after construction, so the matrices can be read without a Rebuild.
        EXPECT_EQ(camera.IsDirty(), 0u) << c.name;
        EXPECT_EQ(camera.IsLookAtPending(), 0u) << c.name;
        EXPECT_TRUE(Near(camera.GetView(), Translation(0, 0, 10))) << c.name;
        EXPECT_TRUE(Near(camera.GetProjection(), c.wantProjection, 1e-4f)) << c.name;
        EXPECT_TRUE(camera.GetTarget() == D3DXVECTOR3(0, 0, 1));
        EXPECT_TRUE(camera.GetUp() == D3DXVECTOR3(0, 1, 0));
    }
}

TEST(Camera, ConstructedOrientationTurnsAfterTheTranslation) {
    // A quarter turn about y: view = translate(-eye) * rotation.
    const float s = std::sin(kPi / 4), c = std::cos(kPi / 4);
    // The quaternion holds the sine and cosine of half the angle, so pi/4 stands for a turn of
    // pi/2.
    const Camera camera(1, 2, 3, 0, s, 0, c, 1, 100, 5, kPi / 4, 1, 0);
    D3DXMATRIX turn, want;
    D3DXMatrixRotationY(&turn, kPi / 2);
    const D3DXMATRIX move = Translation(-1, -2, -3);
    // With row vectors the left matrix applies first: the world is moved to the eye and then
    // turned. Swapping the factors would turn the offset as well.
    D3DXMatrixMultiply(&want, &move, &turn);
    EXPECT_TRUE(Near(camera.GetView(), want));
    EXPECT_FLOAT_EQ(camera.GetDistance(), 5.0f);
}

TEST(Camera, LookAtFromTheFrontIsTheIdentityOrientation) {
    Camera camera = FrontCamera();
    // Only marks the work. The orientation and distance are computed in Rebuild, which clears both
    // flags.
    camera.SetLookAt(D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(camera.IsDirty(), 1u);
    EXPECT_EQ(camera.IsLookAtPending(), 1u);
    camera.Rebuild();
    EXPECT_EQ(camera.IsDirty(), 0u);
    EXPECT_EQ(camera.IsLookAtPending(), 0u);
    const D3DXQUATERNION& q = camera.GetOrientation();
    EXPECT_NEAR(q.x, 0, 1e-6f);
    EXPECT_NEAR(q.y, 0, 1e-6f);
    EXPECT_NEAR(q.z, 0, 1e-6f);
    // A quaternion and its negative describe the same rotation, so the sign of w is left open.
    EXPECT_NEAR(std::fabs(q.w), 1, 1e-6f);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 10.0f);
    EXPECT_TRUE(Near(camera.GetView(), Translation(0, 0, 10)));
}

TEST(Camera, LookAtTurnsTheViewTowardsTheTarget) {
    Camera camera(10, 0, 0, 0, 0, 0, 1, 1, 100, 1, kPi / 4, 1, 0);
    camera.SetLookAt(D3DXVECTOR3(0, 0, 0));
    camera.Rebuild();
    // Measured from the eye at (10, 0, 0) to the origin; it replaces the 1 passed at construction.
    EXPECT_FLOAT_EQ(camera.GetDistance(), 10.0f);
    const D3DXVECTOR3 target = ToView(camera, {0, 0, 0});
    EXPECT_NEAR(target.x, 0, 1e-5f);
    EXPECT_NEAR(target.y, 0, 1e-5f);
    EXPECT_NEAR(target.z, 10, 1e-5f);
    // A point one unit above the target stays one unit up in the view, so the camera has not
    // rolled.
    const D3DXVECTOR3 above = ToView(camera, {0, 1, 0});
    EXPECT_NEAR(above.y, 1, 1e-5f);

    // Moving the eye afterwards translates without turning.
    camera.SetPosition(D3DXVECTOR3(10, 3, 0));
    EXPECT_EQ(camera.IsLookAtPending(), 0u);
    camera.Rebuild();
    // With the turn kept, the point straight ahead of the new eye is (0, 3, 0), still 10 away. The
    // old target is no longer centred.
    const D3DXVECTOR3 moved = ToView(camera, {0, 3, 0});
    EXPECT_NEAR(moved.x, 0, 1e-5f);
    EXPECT_NEAR(moved.y, 0, 1e-5f);
    EXPECT_NEAR(moved.z, 10, 1e-5f);
}

TEST(Camera, DegenerateLookAtKeepsTheOrientation) {
    // A turn about z that is not the identity, so an orientation reset by mistake would show.
    const float s = std::sin(0.3f), c = std::cos(0.3f);
    const D3DXVECTOR3 targets[] = {
        {0, 0, -10},  // on the eye
        {0, 5, -10},  // straight up: no side direction
    };
    for (const D3DXVECTOR3& target : targets) {
        Camera camera(0, 0, -10, 0, 0, s, c, 1, 100, 4, kPi / 4, 1, 0);
        camera.SetLookAt(target);
        camera.Rebuild();
        EXPECT_TRUE(camera.GetOrientation() == D3DXQUATERNION(0, 0, s, c));
        // The distance is updated even though the orientation is kept: 0 for the target on the eye
        // and 5 for the one above it. Both equal target.y because the eye is at y = 0.
        EXPECT_FLOAT_EQ(camera.GetDistance(), target.y);
    }
}

TEST(Camera, PositionAndEye) {
    Camera camera = FrontCamera();
    camera.SetPosition(D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(camera.IsDirty(), 1u);
    EXPECT_TRUE(camera.GetEye() == D3DXVECTOR3(1, 2, 3));
    D3DXVECTOR3 eye;
    // The getter fills the caller's vector and returns the same pointer. The eye is current at
    // once, before any Rebuild.
    EXPECT_EQ(camera.GetEyePosition(&eye), &eye);
    EXPECT_TRUE(eye == D3DXVECTOR3(1, 2, 3));
    // The matrices wait for the rebuild.
    EXPECT_TRUE(Near(camera.GetView(), Translation(0, 0, 10)));
    camera.Rebuild();
    EXPECT_TRUE(Near(camera.GetView(), Translation(-1, -2, -3)));
}

namespace {

// The extents are half sizes along the three axes, so extents of 1 make a box 2 wide.
OrientedBox AxisBox(const D3DXVECTOR3& centre, const D3DXVECTOR3& extents) {
    return OrientedBox{centre, extents, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

}  // namespace

// A shape is rejected once it lies wholly behind any one plane; touching still counts as visible.
// A sphere at -2 with radius 2 passes, and at -2.001 it fails. For the plane y = 5, a centre at y
// = 3 is 2 behind, more than the radius 1.5 and the half height 1.9. The box turned by 45 degrees
// reaches 2 * 0.7071 = 1.414 along x, enough from -1.2, while the sphere of radius 1 is not.
TEST(ClipPlaneSet, SphereAndBoxTests) {
    const float h = std::sqrt(0.5f);
    const struct {
        const char* name;
        std::vector<D3DXPLANE> planes;
        D3DXVECTOR3 centre;
        float radius;
        int32_t wantSphere;
        OrientedBox box;
        int32_t wantBox;
    } cases[] = {
        {"empty set accepts all", {}, {1e6f, 0, 0}, 0, 1, AxisBox({-1e6f, 0, 0}, {1, 1, 1}), 1},
        {"inside", {{1, 0, 0, 0}}, {3, 0, 0}, 1, 1, AxisBox({3, 0, 0}, {1, 1, 1}), 1},
        {"exactly -r away and corners exactly on the plane",
         {{1, 0, 0, 0}},
         {-2, 0, 0},
         2,
         1,
         AxisBox({-1, 0, 0}, {1, 1, 1}),
         1},
        {"just behind",
         {{1, 0, 0, 0}},
         {-2.001f, 0, 0},
         2,
         0,
         AxisBox({-1.001f, 0, 0}, {1, 1, 1}),
         0},
        {"offset plane d",
         {{0, 1, 0, -5}},
         {0, 3, 0},
         1.5f,
         0,
         AxisBox({0, 3, 0}, {1, 1.9f, 1}),
         0},
        {"rejected by the second plane only",
         {{1, 0, 0, 10}, {0, 0, -1, 0}},
         {0, 0, 5},
         1,
         0,
         AxisBox({0, 0, 5}, {1, 1, 1}),
         0},
        {"straddling two planes, behind neither",
         {{1, 0, 0, 0}, {0, 1, 0, 0}},
         {-0.5f, -0.5f, 0},
         0.8f,
         1,
         AxisBox({-0.5f, -0.5f, 0}, {0.6f, 0.6f, 1}),
         1},
        {"a turned box reaches over the plane with a corner",
         {{1, 0, 0, 0}},
         {-1.2f, 0, 0},
         1.0f,
         0,
         OrientedBox{{-1.2f, 0, 0}, {1, 1, 1}, {{h, h, 0}, {-h, h, 0}, {0, 0, 1}}},
         1},
    };
    for (const auto& c : cases) {
        ClipPlaneSet set;
        for (const D3DXPLANE& p : c.planes) {
            // Stops the test at the first plane that is refused, since results from a partial set
            // would mean nothing.
            ASSERT_TRUE(set.AddPlane(p));
        }
        EXPECT_EQ(set.IsSphereVisible(c.centre, c.radius), c.wantSphere) << c.name;
        EXPECT_EQ(set.IsBoxVisible(c.box), c.wantBox) << c.name;
    }
}

TEST(ClipPlaneSet, KeepsOrderAndEmptiesAsAWhole) {
    ClipPlaneSet set;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(set.AddPlane(D3DXPLANE(static_cast<float>(i), 0, 0, 1)));
    }
    ASSERT_EQ(set.GetCount(), 20u);
    for (uint32_t i = 0; i < 20; ++i) {
        // Each plane carries its index in a, so a lost or reordered plane shows up here.
        EXPECT_EQ(set.GetPlane(i).a, static_cast<float>(i));
    }
    set.RemoveAll();
    EXPECT_EQ(set.GetCount(), 0u);
    // The same sphere is accepted by the emptied set and rejected after one plane is added, so no
    // old plane lingers and the set can be filled again.
    EXPECT_EQ(set.IsSphereVisible(D3DXVECTOR3(-100, 0, 0), 0), 1);
    ASSERT_TRUE(set.AddPlane(D3DXPLANE(1, 0, 0, 0)));
    EXPECT_EQ(set.IsSphereVisible(D3DXVECTOR3(-100, 0, 0), 0), 0);
}
