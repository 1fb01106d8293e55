/*
 * Checks the D3DX math functions and the matrix stack against values worked out by hand, against
 * each other and against their edge cases. Small helpers wrap the out-parameter calls so that
 * transforms can be nested as expressions. Vectors are rows, so in a product the left factor acts
 * first, and the quaternion product is held to the same order. Results are mostly compared within
 * a tolerance; exact equality is kept for copies, refusals and repeats of the same arithmetic. The
 * stack tests share a fixture that creates the stack and checks its final release.
 */
#include "platform/d3dx/d3dx_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "platform/d3dx/d3dx_matrix_stack.h"
#include "tests/platform/d3dx_near.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// For the components compared one by one; Near has a default tolerance of its own.
constexpr float kTol = 1e-5f;

// Treats v as a point with w = 1 and divides the result by the transformed w, which matters for
// the projection cases.
D3DXVECTOR3 Coord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    // The D3DX call returns its out pointer, so dereferencing it copies the local matrix into the
    // return value before the local goes away.
    return *D3DXMatrixIdentity(&m);
}
D3DXMATRIX RotX(float a) {
    D3DXMATRIX m;
    return *D3DXMatrixRotationX(&m, a);
}
D3DXMATRIX RotY(float a) {
    D3DXMATRIX m;
    return *D3DXMatrixRotationY(&m, a);
}
D3DXMATRIX RotZ(float a) {
    D3DXMATRIX m;
    return *D3DXMatrixRotationZ(&m, a);
}
D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    return *D3DXMatrixTranslation(&m, x, y, z);
}
// a acts first, then b.
D3DXMATRIX Mul(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX m;
    return *D3DXMatrixMultiply(&m, &a, &b);
}
D3DXMATRIX FromQuaternion(const D3DXQUATERNION& q) {
    D3DXMATRIX m;
    return *D3DXMatrixRotationQuaternion(&m, &q);
}
// The quaternion of a rotation by angle about a unit axis.
D3DXQUATERNION AxisAngle(const D3DXVECTOR3& axis, float angle) {
    // A quaternion holds half the angle: a quarter turn about x gives (0.7071, 0, 0, 0.7071). The
    // axis must have length 1, or the quaternion will not.
    const float s = std::sin(angle * 0.5f);
    return D3DXQUATERNION(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}
D3DXQUATERNION QMul(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
    D3DXQUATERNION q;
    return *D3DXQuaternionMultiply(&q, &a, &b);
}

// The eye looks along +z with y up, so the camera's axes match the world's and the view matrix has
// no rotation in it.
D3DXMATRIX LookAtFromFront() {
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX m;
    return *D3DXMatrixLookAtLH(&m, &eye, &at, &up);
}

// A vertical field of view of 60 degrees, so y is scaled by 1 / tan(30 degrees) = 1.732 and x by
// three quarters of that, 1.299. Depth 0.5 maps to 0 and depth 100 to 1.
D3DXMATRIX Perspective() {
    D3DXMATRIX m;
    return *D3DXMatrixPerspectiveFovLH(&m, kPi / 3, 4.0f / 3.0f, 0.5f, 100.0f);
}

// The computation is stored as a std::function so that one table can hold unrelated lambdas, with
// or without captures. It runs in the loop of the test, where name labels a failure.
struct PointCase {
    const char* name;
    std::function<D3DXVECTOR3()> compute;
    D3DXVECTOR3 want;
};

}  // namespace

// Each result was worked out by hand from the row-vector, left-handed conventions.
TEST(D3dxMath, HandComputedPoints) {
    // Half the field of view of Perspective(), so 2 * tanHalf is the half height of the visible
    // area at depth 2.
    const float tanHalf = std::tan(kPi / 6);
    const PointCase cases[] = {
        {"RotationZ(pi/2) takes +x to +y",
         [] {
             // A row vector (1, 0, 0) picks out the first row of the matrix, (cos, sin, 0), which
             // is (0, 1, 0) here.
             return Coord({1, 0, 0}, RotZ(kPi / 2));
         },
         {0, 1, 0}},
        {"RotationX(pi/2) takes +y to +z",
         [] {
             return Coord({0, 1, 0}, RotX(kPi / 2));
         },
         {0, 0, 1}},
        {"RotationY(pi/2) takes +z to +x",
         [] {
             return Coord({0, 0, 1}, RotY(kPi / 2));
         },
         {1, 0, 0}},
        {"translation moves a point",
         [] {
             return Coord({1, 1, 1}, Translation(1, 2, 3));
         },
         {2, 3, 4}},
        {"translation leaves a normal",
         [] {
             D3DXVECTOR3 out;
             const D3DXVECTOR3 v(1, 1, 1);
             const D3DXMATRIX t = Translation(1, 2, 3);
             // A normal is transformed with w = 0, so the translation row adds nothing.
             return *D3DXVec3TransformNormal(&out, &v, &t);
         },
         {1, 1, 1}},
        {"scaling",
         [] {
             D3DXMATRIX s;
             D3DXMatrixScaling(&s, 2, 3, 4);
             return Coord({1, -1, 0.5f}, s);
         },
         {2, -3, 2}},
        {"rotation then translation, left to right",
         [] {
             // (1,0,0) turns to (0,1,0) and then moves to (5,1,0). The opposite order would move
             // to (6,0,0) first and end at (0,6,0).
             return Coord({1, 0, 0}, Mul(RotZ(kPi / 2), Translation(5, 0, 0)));
         },
         {5, 1, 0}},
        {"divide by w",
         [] {
             D3DXMATRIX m = Identity();
             // The point's w becomes 2, so x, y and z are halved.
             m._44 = 2;
             return Coord({2, 4, 6}, m);
         },
         {1, 2, 3}},
        {"perspective near plane at z 0",
         [] {
             return Coord({0, 0, 0.5f}, Perspective());
         },
         {0, 0, 0}},
        {"perspective far plane at z 1",
         [] {
             // Before the divide z is (100 - 0.5) * 100 / 99.5 = 100, and w is the depth, also
             // 100.
             return Coord({0, 0, 100}, Perspective());
         },
         {0, 0, 1}},
        {"perspective top edge at y 1",
         [tanHalf] {
             // y becomes 2 and w is 2, which gives 1. The expected z is (2 - 0.5) * 100 / 99.5 /
             // 2, about 0.754, so depth is not linear after the divide.
             return Coord({0, 2 * tanHalf, 2}, Perspective());
         },
         {0, 1, (2 - 0.5f) * 100 / 99.5f / 2}},
        {"perspective right edge at x 1",
         [tanHalf] {
             // The half width is the half height times the aspect ratio of 4/3.
             return Coord({2 * tanHalf * 4 / 3, 0, 2}, Perspective());
         },
         {1, 0, (2 - 0.5f) * 100 / 99.5f / 2}},
        {"ortho corner",
         [] {
             D3DXMATRIX o;
             D3DXMatrixOrthoLH(&o, 8, 6, 1, 11);
             // x = 4 * 2 / 8 = 1, y = -3 * 2 / 6 = -1 and z = (6 - 1) / (11 - 1) = 0.5.
             return Coord({4, -3, 6}, o);
         },
         {1, -1, 0.5f}},
        {"look-at takes the target to the view axis",
         [] {
             const D3DXVECTOR3 eye(3, 0, 0), at(0, 0, 0), up(0, 1, 0);
             D3DXMATRIX v;
             D3DXMatrixLookAtLH(&v, &eye, &at, &up);
             // The target lies straight ahead at the eye's distance of 3, so only z is left.
             return Coord({0, 0, 0}, v);
         },
         {0, 0, 3}},
        {"look-at keeps the right hand on +x",
         [] {
             const D3DXVECTOR3 eye(3, 0, 0), at(0, 0, 0), up(0, 1, 0);
             D3DXMATRIX v;
             D3DXMatrixLookAtLH(&v, &eye, &at, &up);
             return Coord({0, 0, 1}, v);  // seen from +x looking at -x, +z lies to the right
         },
         {1, 0, 3}},
        {"quaternion product applies q1 first (X then Y)",
         [] {
             const D3DXQUATERNION q =
                 QMul(AxisAngle({1, 0, 0}, kPi / 2), AxisAngle({0, 1, 0}, kPi / 2));
             // The X turn takes +z to -y, and the Y turn leaves -y where it is.
             return Coord({0, 0, 1}, FromQuaternion(q));
         },
         {0, -1, 0}},
        {"quaternion product applies q1 first (Y then X)",
         [] {
             const D3DXQUATERNION q =
                 QMul(AxisAngle({0, 1, 0}, kPi / 2), AxisAngle({1, 0, 0}, kPi / 2));
             // With the factors swapped, the Y turn takes +z to +x, which the X turn then leaves
             // alone. The two cases together fix the order of the product.
             return Coord({0, 0, 1}, FromQuaternion(q));
         },
         {1, 0, 0}},
        {"quaternion of a Z turn matches RotationZ",
         [] {
             return Coord({1, 0, 0}, FromQuaternion(AxisAngle({0, 0, 1}, kPi / 2)));
         },
         {0, 1, 0}},
        {"yaw-pitch-roll: roll about z first",
         [] {
             D3DXQUATERNION q;
             D3DXQuaternionRotationYawPitchRoll(&q, 0, 0, kPi / 2);
             return Coord({1, 0, 0}, FromQuaternion(q));
         },
         {0, 1, 0}},
        {"yaw-pitch-roll: roll, then pitch, then yaw",
         [] {
             D3DXQUATERNION q;
             D3DXQuaternionRotationYawPitchRoll(&q, kPi / 2, kPi / 2, kPi / 2);
             // (1,0,0) -roll-> (0,1,0) -pitch-> (0,0,1) -yaw-> (1,0,0)
             return Coord({1, 0, 0}, FromQuaternion(q));
         },
         {1, 0, 0}},
        {"yaw-pitch-roll: (0,1,0) through all three",
         [] {
             D3DXQUATERNION q;
             D3DXQuaternionRotationYawPitchRoll(&q, kPi / 2, kPi / 2, kPi / 2);
             // (0,1,0) -roll-> (-1,0,0) -pitch-> (-1,0,0) -yaw-> (0,0,1)
             return Coord({0, 1, 0}, FromQuaternion(q));
         },
         {0, 0, 1}},
        {"cross product is x cross y = z",
         [] {
             D3DXVECTOR3 out;
             const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
             return *D3DXVec3Cross(&out, &x, &y);
         },
         {0, 0, 1}},
        {"normalize",
         [] {
             D3DXVECTOR3 v(3, 0, -4);
             // Input and output are the same vector; its length is 5.
             return *D3DXVec3Normalize(&v, &v);
         },
         {0.6f, 0, -0.8f}},
        {"normalize keeps a zero vector zero",
         [] {
             D3DXVECTOR3 v(0, 0, 0);
             // The length is 0, and dividing by it would give NaN components.
             return *D3DXVec3Normalize(&v, &v);
         },
         {0, 0, 0}},
        {"hermite midpoint with zero tangents",
         [] {
             D3DXVECTOR3 out;
             const D3DXVECTOR3 a(0, 0, 0), b(2, 4, 6), t(0, 0, 0);
             // With both tangents zero the two end points weigh 0.5 each at the midpoint.
             return *D3DXVec3Hermite(&out, &a, &t, &b, &t, 0.5f);
         },
         {1, 2, 3}},
        {"hermite midpoint with tangents",
         [] {
             D3DXVECTOR3 out;
             // The end points are zero, so only the tangents count: 8 * 0.125 = 1 in x and 8 *
             // -0.125 = -1 in y.
             const D3DXVECTOR3 a(0, 0, 0), b(0, 0, 0), t1(8, 0, 0), t2(0, 8, 0);
             // h2(0.5) = 0.125, h4(0.5) = -0.125
             return *D3DXVec3Hermite(&out, &a, &t1, &b, &t2, 0.5f);
         },
         {1, -1, 0}},
        {"hermite end",
         [] {
             D3DXVECTOR3 out;
             const D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6), t1(7, 7, 7), t2(9, 9, 9);
             // At s = 1 the second point has weight 1 and everything else weight 0, so the large
             // tangents must not show.
             return *D3DXVec3Hermite(&out, &a, &t1, &b, &t2, 1.0f);
         },
         {4, 5, 6}},
    };
    for (const PointCase& c : cases) {
        EXPECT_TRUE(Near(c.compute(), c.want)) << c.name;
    }
}

TEST(D3dxMath, LookAtFromFrontIsATranslation) {
    EXPECT_TRUE(Near(LookAtFromFront(), Translation(0, 0, 10)));
}

TEST(D3dxMath, ProjectionMatricesHaveTheirShape) {
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, kPi / 2, 2.0f, 1.0f, 3.0f);
    // At 90 degrees the y scale is 1, and the aspect ratio of 2 halves it for x. The z scale is 3
    // / (3 - 1) = 1.5 with an offset of -1 * 1.5, and the 1 in the fourth column copies the depth
    // into w.
    EXPECT_TRUE(Near(p, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0)));
    D3DXMATRIX o;
    D3DXMatrixOrthoLH(&o, 1, 1, 2, 6);
    // The scales are 2 / 1 for x and y and 1 / (6 - 2) = 0.25 for z, with an offset of -2 * 0.25 =
    // -0.5. The last column stays (0, 0, 0, 1), so w is left at 1.
    EXPECT_TRUE(Near(o, D3DXMATRIX(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0.25f, 0, 0, 0, -0.5f, 1)));
}

TEST(D3dxMath, InverseUndoesAndSingularIsRefused) {
    // The perspective factor fills the fourth column, so a shortcut for plain rotation and
    // translation would fail here.
    const D3DXMATRIX m =
        Mul(Mul(RotX(0.3f), RotY(-1.1f)), Mul(Translation(3, -2, 7), Perspective()));
    D3DXMATRIX inv;
    float det = 0;
    ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
    EXPECT_NE(det, 0.0f);
    EXPECT_TRUE(Near(Mul(m, inv), Identity(), 1e-4f));
    EXPECT_TRUE(Near(Mul(inv, m), Identity(), 1e-4f));

    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, 2, 4, 8);
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &scale), nullptr);
    // The determinant of a scaling is the product of its factors, 2 * 4 * 8.
    EXPECT_FLOAT_EQ(det, 64.0f);
    EXPECT_TRUE(Near(inv, D3DXMATRIX(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1)));

    D3DXMATRIX singular = Identity();
    // A zero on the diagonal makes the determinant exactly 0. The call then returns null and
    // reports that determinant, but leaves the output matrix as it was.
    singular._33 = 0;
    D3DXMATRIX untouched = Translation(1, 2, 3);
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_TRUE(untouched == Translation(1, 2, 3));
}

TEST(D3dxMath, OutMayAliasAnInput) {
    D3DXMATRIX a = RotZ(kPi / 2);
    const D3DXMATRIX t = Translation(5, 0, 0);
    // The output is the left factor here and the right factor below. A product written element by
    // element into its own input would read values it had already replaced.
    D3DXMatrixMultiply(&a, &a, &t);
    EXPECT_TRUE(Near(a, Mul(RotZ(kPi / 2), t)));
    D3DXMATRIX b = t;
    const D3DXMATRIX r = RotZ(kPi / 2);
    D3DXMatrixMultiply(&b, &r, &b);
    EXPECT_TRUE(Near(b, Mul(r, t)));

    D3DXVECTOR3 v(1, 0, 0);
    // a now holds the turn followed by the move, so (1,0,0) goes through (0,1,0) to (5,1,0).
    D3DXVec3TransformCoord(&v, &v, &a);
    EXPECT_TRUE(Near(v, {5, 1, 0}));
    D3DXVECTOR3 c(1, 0, 0);
    const D3DXVECTOR3 y(0, 1, 0);
    D3DXVec3Cross(&c, &c, &y);
    EXPECT_TRUE(Near(c, {0, 0, 1}));

    D3DXQUATERNION q = AxisAngle({1, 0, 0}, kPi / 2);
    const D3DXQUATERNION qy = AxisAngle({0, 1, 0}, kPi / 2);
    const D3DXQUATERNION want = QMul(q, qy);
    D3DXQuaternionMultiply(&q, &q, &qy);
    // Exact comparison is possible because both products do the same arithmetic on the same
    // inputs.
    EXPECT_TRUE(q == want);
}

TEST(D3dxMath, QuaternionProductMatchesMatrixProduct) {
    const D3DXQUATERNION q1 = AxisAngle({0.6f, 0, 0.8f}, 0.7f);
    const D3DXQUATERNION q2 = AxisAngle({0, 1, 0}, -1.9f);
    // Ties the two product orders together: q1 then q2 as quaternions must equal the first matrix
    // times the second.
    EXPECT_TRUE(Near(FromQuaternion(QMul(q1, q2)), Mul(FromQuaternion(q1), FromQuaternion(q2))));
}

TEST(D3dxMath, YawPitchRollMatchesRollPitchYawMatrices) {
    const float yaw = 0.4f, pitch = -1.2f, roll = 2.5f;
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, yaw, pitch, roll);
    // Roll about z acts first, then pitch about x, then yaw about y, although the arguments are
    // passed in the reverse order.
    EXPECT_TRUE(Near(FromQuaternion(q), Mul(Mul(RotZ(roll), RotX(pitch)), RotY(yaw))));
}

TEST(D3dxMath, QuaternionInverseUndoes) {
    D3DXQUATERNION q = AxisAngle({0, 0.6f, 0.8f}, 1.3f);
    q.x *= 2;  // not unit length: the inverse divides by the squared length
    q.y *= 2;
    q.z *= 2;
    // Doubling all four components makes the squared length 4. An inverse that merely negated x, y
    // and z would give a product with w = 4 instead of 1.
    q.w *= 2;
    D3DXQUATERNION inv, prod;
    D3DXQuaternionInverse(&inv, &q);
    D3DXQuaternionMultiply(&prod, &q, &inv);
    EXPECT_NEAR(prod.x, 0, kTol);
    EXPECT_NEAR(prod.y, 0, kTol);
    EXPECT_NEAR(prod.z, 0, kTol);
    EXPECT_NEAR(prod.w, 1, kTol);

    const D3DXQUATERNION unit = AxisAngle({0, 0, 1}, 0.9f);
    D3DXQuaternionInverse(&inv, &unit);
    // The inverse of a unit quaternion is the same turn with the angle negated.
    EXPECT_TRUE(Near(FromQuaternion(inv), FromQuaternion(AxisAngle({0, 0, 1}, -0.9f))));

    const D3DXQUATERNION zero(0, 0, 0, 0);
    D3DXQuaternionInverse(&inv, &zero);
    // A zero quaternion has no inverse; the result is zero rather than a division by its zero
    // length.
    EXPECT_TRUE(inv == zero);
}

// One rotation per branch of the extraction: small turns (positive trace) and half turns about
// each axis (the largest diagonal element decides).
TEST(D3dxMath, QuaternionFromMatrixRoundTrips) {
    // RotX(pi) has the diagonal (1, -1, -1) and so a trace of -1, with x the largest; RotY and
    // RotZ do the same for y and z. The products near a half turn reach similar cases with nonzero
    // elements off the diagonal.
    const D3DXMATRIX rotations[] = {
        Identity(),
        RotX(0.5f),
        Mul(RotY(1.0f), RotZ(-0.4f)),
        RotX(kPi),
        RotY(kPi),
        RotZ(kPi),
        Mul(RotX(kPi * 0.9f), RotY(0.2f)),
        Mul(RotY(kPi * 0.95f), RotX(0.1f)),
        Mul(RotZ(kPi * 0.97f), RotY(0.05f)),
        LookAtFromFront(),
    };
    for (size_t i = 0; i < std::size(rotations); ++i) {
        D3DXQUATERNION q;
        D3DXQuaternionRotationMatrix(&q, &rotations[i]);
        D3DXMATRIX rotationOnly = rotations[i];
        // A quaternion cannot hold the translation that LookAtFromFront brings, so it is cleared
        // before comparing.
        rotationOnly._41 = rotationOnly._42 = rotationOnly._43 = 0;
        // Compared as matrices because q and -q describe the same rotation, and either sign is a
        // right answer.
        EXPECT_TRUE(Near(FromQuaternion(q), rotationOnly, 1e-4f)) << "rotation " << i;
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f) << i;
    }
}

TEST(D3dxMath, UnprojectAfterProjectIsTheIdentity) {
    const D3DVIEWPORT8 viewport{10, 20, 640, 480, 0.0f, 1.0f};
    const D3DXVECTOR3 eye(1, 2, -8), at(0.5f, 0, 0), up(0, 1, 0);
    D3DXMATRIX view, world;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixRotationY(&world, 0.3f);
    const D3DXMATRIX projection = Perspective();
    const D3DXVECTOR3 points[] = {{0, 0, 0}, {1.5f, -0.5f, 2}, {-3, 1, -1}};
    for (const D3DXVECTOR3& p : points) {
        D3DXVECTOR3 screen, back;
        // Projecting runs world, view, projection and viewport in turn, although the matrices are
        // passed in the opposite order. Unprojecting has to get the same set to lead back to p.
        D3DXVec3Project(&screen, &p, &viewport, &projection, &view, &world);
        ASSERT_EQ(D3DXVec3Unproject(&back, &screen, &viewport, &projection, &view, &world), &back);
        EXPECT_TRUE(Near(back, p, 1e-4f));
    }
}

TEST(D3dxMath, ProjectMapsToViewportPixels) {
    // With identity matrices x maps to 100 + (x + 1) * 200 / 2 and y to 50 + (1 - y) * 100 / 2, so
    // (1, -1) gives (300, 150).
    const D3DVIEWPORT8 viewport{100, 50, 200, 100, 0.0f, 1.0f};
    const D3DXMATRIX identity = Identity();
    const struct {
        D3DXVECTOR3 in, want;
    } cases[] = {
        {{0, 0, 0.5f}, {200, 100, 0.5f}},  // centre
        {{-1, 1, 0}, {100, 50, 0}},        // top left: y runs downwards on screen
        {{1, -1, 1}, {300, 150, 1}},       // bottom right
    };
    for (const auto& c : cases) {
        D3DXVECTOR3 out;
        // A null matrix counts as the identity. The two calls leave out different matrices, so
        // each of the three is null at least once.
        D3DXVec3Project(&out, &c.in, &viewport, &identity, nullptr, nullptr);
        EXPECT_TRUE(Near(out, c.want));
        D3DXVECTOR3 back;
        D3DXVec3Unproject(&back, &c.want, &viewport, nullptr, &identity, nullptr);
        EXPECT_TRUE(Near(back, c.in));
    }
}

TEST(D3dxMath, UnprojectRefusesSingularOrEmpty) {
    const D3DXVECTOR3 p(1, 2, 0.5f);
    D3DXVECTOR3 out(9, 9, 9);
    D3DXMATRIX flat = Identity();
    // Flattening y makes the combined matrix singular, so a screen point has no single origin.
    flat._22 = 0;
    const D3DVIEWPORT8 viewport{0, 0, 64, 64, 0.0f, 1.0f};
    EXPECT_EQ(D3DXVec3Unproject(&out, &p, &viewport, &flat, nullptr, nullptr), nullptr);
    // On failure the output is set to zero, unlike D3DXMatrixInverse, which leaves it alone.
    EXPECT_TRUE(out == D3DXVECTOR3(0, 0, 0));
    const D3DVIEWPORT8 empty{0, 0, 0, 64, 0.0f, 1.0f};
    // Filled again so that the zeros checked below must come from the second call. A viewport of
    // width 0 would otherwise mean a division by zero.
    out = D3DXVECTOR3(9, 9, 9);
    EXPECT_EQ(D3DXVec3Unproject(&out, &p, &empty, nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(out == D3DXVECTOR3(0, 0, 0));
}

// Holds one reference to the stack. TearDown expects its Release to be the last, so a test that
// calls AddRef has to release again itself.
class MatrixStackTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(D3DXCreateMatrixStack(0, &stack), S_OK); }
    void TearDown() override {
        if (stack != nullptr) {
            EXPECT_EQ(stack->Release(), 0u);
        }
    }
    ID3DXMatrixStack* stack = nullptr;
};

TEST_F(MatrixStackTest, StartsWithOneIdentity) {
    EXPECT_EQ(stack->Depth(), 1u);
    EXPECT_TRUE(*stack->GetTop() == Identity());
    // Popping the only matrix is refused, so GetTop has a matrix to point to.
    EXPECT_EQ(stack->Pop(), E_FAIL);  // the last matrix stays
    EXPECT_EQ(stack->Depth(), 1u);
}

TEST_F(MatrixStackTest, TranslatePostMultiplies) {
    const D3DXMATRIX turn = RotZ(kPi / 2);
    // LoadMatrix replaces the top, so the starting identity plays no part in the products below.
    ASSERT_EQ(stack->LoadMatrix(&turn), S_OK);
    ASSERT_EQ(stack->Translate(1, 0, 0), S_OK);
    EXPECT_TRUE(Near(*stack->GetTop(), Mul(RotZ(kPi / 2), Translation(1, 0, 0))));
    // Rotated first, then moved: (1,0,0) -> (0,1,0) -> (1,1,0).
    EXPECT_TRUE(Near(Coord({1, 0, 0}, *stack->GetTop()), {1, 1, 0}));
}

TEST_F(MatrixStackTest, MultMatrixPostMultiplies) {
    const D3DXMATRIX move = Translation(2, 0, 0), turn = RotZ(kPi / 2);
    ASSERT_EQ(stack->LoadMatrix(&move), S_OK);
    ASSERT_EQ(stack->MultMatrix(&turn), S_OK);
    // The origin moves to (2,0,0) and is then turned to (0,2,0). Multiplying from the other side
    // would leave it at (2,0,0).
    EXPECT_TRUE(Near(Coord({0, 0, 0}, *stack->GetTop()), {0, 2, 0}));
}

TEST_F(MatrixStackTest, PushDuplicatesAndPopRestores) {
    ASSERT_EQ(stack->Translate(1, 2, 3), S_OK);
    // A copy rather than the pointer, so later changes to the top or growth of the stack cannot
    // alter the value compared at the end.
    const D3DXMATRIX outer = *stack->GetTop();
    // Deeper than the first allocation, so the stack has to grow.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(stack->Push(), S_OK);
        ASSERT_EQ(stack->Translate(1, 0, 0), S_OK);
    }
    EXPECT_EQ(stack->Depth(), 41u);
    // Push copies the top, so the moves add up: 1 + 40 = 41 in x, while y and z stay as they were.
    EXPECT_TRUE(Near(*stack->GetTop(), Translation(41, 2, 3)));
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(stack->Pop(), S_OK);
    }
    // Exact, because popping uncovers the stored matrix instead of undoing the moves by
    // arithmetic.
    EXPECT_TRUE(*stack->GetTop() == outer);
    ASSERT_EQ(stack->LoadIdentity(), S_OK);
    EXPECT_TRUE(*stack->GetTop() == Identity());
}

TEST_F(MatrixStackTest, ReferenceCountAndArguments) {
    EXPECT_EQ(stack->AddRef(), 2u);
    EXPECT_EQ(stack->Release(), 1u);
    EXPECT_EQ(stack->LoadMatrix(nullptr), E_INVALIDARG);
    EXPECT_EQ(stack->MultMatrix(nullptr), E_INVALIDARG);
    // Starts as a non-null pointer so that the check below proves the failed call cleared it. No
    // reference was added for it, so the fixture's count is unchanged.
    ID3DXMatrixStack* other = stack;
    EXPECT_EQ(D3DXCreateMatrixStack(1, &other), E_INVALIDARG);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(D3DXCreateMatrixStack(0, nullptr), E_INVALIDARG);
}
