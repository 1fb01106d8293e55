/*
 * Small value types for vectors, quaternions, planes, matrices and colours, passed by value
 * between the code that fills them and the code that computes with them. Arithmetic operators
 * return a new value, while the compound ones change the left side in place and return it so that
 * they chain. Equality is written out per component instead of comparing bytes, so negative zero
 * equals zero and a NaN makes a value unequal even to itself. Nothing here allocates or keeps
 * shared state, but a default-constructed value has to be filled before it is read. The size
 * checks at the end guard the layout of four of the types.
 */
#pragma once

#include <cstdint>

// The math value types of the Direct3D extension library, with its memory layout: plain floats,
// row vectors, left-handed. Default constructors leave the components undefined, as there.

struct D3DXVECTOR2 {
    float x, y;
    D3DXVECTOR2() = default;
    constexpr D3DXVECTOR2(float fx, float fy) : x(fx), y(fy) {}
    D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return {x + v.x, y + v.y}; }
    D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return {x - v.x, y - v.y}; }
    D3DXVECTOR2 operator*(float f) const { return {x * f, y * f}; }
    // Exact comparison with no tolerance: results of different calculations can differ in the last
    // bit and compare unequal.
    bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
};

struct D3DXVECTOR3 {
    float x, y, z;
    D3DXVECTOR3() = default;
    constexpr D3DXVECTOR3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

    // Each component is read just before its own is written, so adding a vector to itself works
    // and doubles it.
    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    D3DXVECTOR3& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    // Division multiplies by the reciprocal, computed once: the results callers rely on.
    D3DXVECTOR3& operator/=(float f) {
        // A zero f gives an infinite reciprocal: nonzero components become infinite and zero
        // components become NaN. Callers that may pass zero have to test for it first.
        const float inv = 1.0f / f;
        x *= inv;
        y *= inv;
        z *= inv;
        return *this;
    }
    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    D3DXVECTOR3 operator*(float f) const { return {x * f, y * f, z * f}; }
    D3DXVECTOR3 operator/(float f) const {
        // The same reciprocal form as in operator/=, so v / f and v /= f give the same components.
        // Dividing each component directly could differ in the last bit.
        const float inv = 1.0f / f;
        return {x * inv, y * inv, z * inv};
    }
    // Exact float comparison: -0 equals 0, a NaN component never compares equal.
    bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

// Lets the scalar stand on the left. The products are the same as in the member operator, so 2 * v
// equals v * 2.
inline D3DXVECTOR3 operator*(float f, const D3DXVECTOR3& v) {
    return {v.x * f, v.y * f, v.z * f};
}

struct D3DXVECTOR4 {
    float x, y, z, w;
    D3DXVECTOR4() = default;
    constexpr D3DXVECTOR4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    bool operator==(const D3DXVECTOR4& v) const {
        return x == v.x && y == v.y && z == v.z && w == v.w;
    }
};

// Equality compares components, not rotations: q and its negation describe the same rotation but
// compare unequal.
struct D3DXQUATERNION {
    float x, y, z, w;
    D3DXQUATERNION() = default;
    constexpr D3DXQUATERNION(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    bool operator==(const D3DXQUATERNION& q) const {
        return x == q.x && y == q.y && z == q.z && w == q.w;
    }
};

// Equality compares the four stored numbers: the same plane scaled by 2 compares unequal.
struct D3DXPLANE {
    float a, b, c, d;
    D3DXPLANE() = default;
    constexpr D3DXPLANE(float fa, float fb, float fc, float fd) : a(fa), b(fb), c(fc), d(fd) {}
    bool operator==(const D3DXPLANE& p) const {
        return a == p.a && b == p.b && c == p.c && d == p.d;
    }
};

// A 4x4 matrix of floats, row-major, used with row vectors (v' = v * M).
struct D3DXMATRIX {
    // The named elements and the array share the same 64 bytes. Names count from 1 and indices
    // from 0, so _23 is m[1][2] and _41 is m[3][0].
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
    D3DXMATRIX() = default;
    constexpr D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22,
                         float f23, float f24, float f31, float f32, float f33, float f34,
                         float f41, float f42, float f43, float f44)
        : _11(f11),
          _12(f12),
          _13(f13),
          _14(f14),
          _21(f21),
          _22(f22),
          _23(f23),
          _24(f24),
          _31(f31),
          _32(f32),
          _33(f33),
          _34(f34),
          _41(f41),
          _42(f42),
          _43(f43),
          _44(f44) {}
    // Neither index is checked: both must be 0 to 3.
    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
    bool operator==(const D3DXMATRIX& o) const {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                if (m[r][c] != o.m[r][c]) {
                    return false;
                }
            }
        }
        return true;
    }
};

// A colour of four floats in 0..1, convertible to and from packed 0xAARRGGBB.
struct D3DXCOLOR {
    float r, g, b, a;
    D3DXCOLOR() = default;
    constexpr D3DXCOLOR(float fr, float fg, float fb, float fa) : r(fr), g(fg), b(fb), a(fa) {}
    // Explicit, so that a plain integer is not silently taken for a colour. Alpha is in the top
    // byte but is the last member: 0xFF000000 gives r, g and b of 0 and a of 1.
    explicit D3DXCOLOR(uint32_t argb)
        : r(static_cast<float>((argb >> 16) & 0xFF) * (1.0f / 255.0f)),
          g(static_cast<float>((argb >> 8) & 0xFF) * (1.0f / 255.0f)),
          b(static_cast<float>(argb & 0xFF) * (1.0f / 255.0f)),
          a(static_cast<float>((argb >> 24) & 0xFF) * (1.0f / 255.0f)) {}
    // Packs with clamping to 0..1 and rounding to the nearest step.
    uint32_t ToArgb() const {
        auto byte = [](float f) -> uint32_t {
            // Written as a negated test so that NaN also ends here and gives 0; converting a NaN
            // to an integer would be undefined.
            if (!(f > 0.0f)) {
                return 0;
            }
            if (f >= 1.0f) {
                return 255;
            }
            // Adding a half before the truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
            // The tests above keep the result within 0..255, so no channel spills into its
            // neighbour in the packed value.
            return static_cast<uint32_t>(f * 255.0f + 0.5f);
        };
        return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
    }
    bool operator==(const D3DXCOLOR& c) const {
        return r == c.r && g == c.g && b == c.b && a == c.a;
    }
};

// The viewport record of the device: the pixel rectangle and the depth range that the projected
// cube maps to. Projection and unprojection read it.
struct D3DVIEWPORT8 {
    uint32_t X;
    uint32_t Y;
    uint32_t Width;
    uint32_t Height;
    float MinZ;
    float MaxZ;
};

// Padding or an added member would change the stride of arrays and the layout seen by code that
// treats these types as raw floats, so such a change stops the build here.
static_assert(sizeof(D3DXVECTOR3) == 12);
static_assert(sizeof(D3DXMATRIX) == 64);
static_assert(sizeof(D3DXQUATERNION) == 16);
static_assert(sizeof(D3DXCOLOR) == 16);
