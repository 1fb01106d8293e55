/*
 * Pins the exact results of the vector operators, the D3DX helpers, the float wrappers, StrEqual
 * and the growth of Vec3Array. Bit comparison is used where the order of rounding matters,
 * ordinary float equality where the operator itself is under test. The cases share no state, so
 * they can run in any order.
 */
#include "engine/core/vector_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Stricter than operator==: the bytes of 0.0f and -0.0f differ, while a NaN matches a copy with
// the same bits.
bool SameBits(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

TEST(Vector, DivisionIsMultiplicationByTheReciprocal) {
    const D3DXVECTOR3 v(1.3f, -7.77f, 123456.7f);
    EXPECT_TRUE(SameBits(v / 4.0f, v * 0.25f));
    D3DXVECTOR3 w = v;
    w /= 3.0f;
    // 1.0f / 3.0f is rounded before the multiplication, so dividing each component directly could
    // differ in the last bit.
    EXPECT_TRUE(SameBits(w, v * (1.0f / 3.0f)));
}

TEST(Vector, EqualityIsExactFloatComparison) {
    EXPECT_TRUE(D3DXVECTOR3(0, 0, 0) == D3DXVECTOR3(-0.0f, 0, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(D3DXVECTOR3(nan, 0, 0) == D3DXVECTOR3(nan, 0, 0));
    // Floats near 3 are about 0.00000024 apart, so this literal lies two steps above 3 and a
    // tolerance would hide it.
    EXPECT_FALSE(D3DXVECTOR3(1, 2, 3) == D3DXVECTOR3(1, 2, 3.0000005f));
}

TEST(Vector, DotLengthSubtractIdentity) {
    const D3DXVECTOR3 a(3, 4, 0), b(1, 1, 1);
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &b), 7.0f);
    EXPECT_FLOAT_EQ(D3DXVec3LengthSq(&a), 25.0f);
    EXPECT_FLOAT_EQ(D3DXVec3Length(&a), 5.0f);
    D3DXVECTOR3 d;
    EXPECT_EQ(D3DXVec3Subtract(&d, &a, &b), &d);
    EXPECT_TRUE(d == D3DXVECTOR3(2, 3, -1));
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(m(r, c), r == c ? 1.0f : 0.0f);
        }
    }
}

TEST(Vector, FloatWrappersRoundTheDoubleResult) {
    EXPECT_EQ(mathf::sqrtf(2.0f), static_cast<float>(std::sqrt(2.0)));
    EXPECT_EQ(mathf::fmodf(-7.5f, 2.0f), -1.5f);
    EXPECT_EQ(mathf::fmod(7.5f, 2.0f), 1.5f);
    EXPECT_EQ(mathf::acosf(0.3f), static_cast<float>(std::acos(static_cast<double>(0.3f))));
    EXPECT_EQ(mathf::fabsf(-0.25f), 0.25f);
    EXPECT_EQ(mathf::tanf(1.0f), static_cast<float>(std::tan(1.0)));
}

TEST(StrEqual, IsCaseSensitiveAndExact) {
    EXPECT_EQ(StrEqual("tmo_ball", "tmo_ball"), 1);
    EXPECT_EQ(StrEqual("tmo_ball", "TMO_BALL"), 0);
    EXPECT_EQ(StrEqual("tmo_ball", "tmo_bal"), 0);
    EXPECT_EQ(StrEqual("", ""), 1);
}

TEST(Vec3ArrayTest, GrowsByTheStepPastTheCount) {
    Vec3Array a(8);
    EXPECT_EQ(a.Capacity(), 0u);
    EXPECT_EQ(a.Append(D3DXVECTOR3(1, 2, 3)), 0);
    // A full array grows to count + 1 + step: 0 + 1 + 8 = 9 here, and 9 + 1 + 8 = 18 at the tenth
    // append.
    EXPECT_EQ(a.Capacity(), 9u);
    for (int i = 1; i < 9; ++i) {
        EXPECT_EQ(a.Append(D3DXVECTOR3(static_cast<float>(i), 0, 0)), i);
    }
    EXPECT_EQ(a.Capacity(), 9u);
    EXPECT_EQ(a.Append(D3DXVECTOR3(9, 0, 0)), 9);
    EXPECT_EQ(a.Capacity(), 18u);
    EXPECT_TRUE(*a.At(0) == D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(a.At(5)->x, 5.0f);
    // Lowering the count keeps the storage, and the next append starts again at index 0.
    a.SetCount(0);
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Capacity(), 18u);
    EXPECT_EQ(a.Append(D3DXVECTOR3(4, 4, 4)), 0);
}
