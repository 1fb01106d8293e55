#pragma once

#include <cstddef>
#include <cstdint>

// The three vertex layouts of the dynamic vertex buffers, 32 bytes each. Drawing code writes the
// fields a primitive uses one by one; the others keep whatever the buffer held.

// Lit 3D vertex: position, normal, one texture set.
struct VertexPNT1 {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Unlit 3D vertex: position, diffuse colour (0xAARRGGBB), two texture sets.
struct VertexPCT2 {
    float x, y, z;
    uint32_t diffuse;
    float u0, v0;
    float u1, v1;
};

// Pre-transformed screen vertex: pixels with y downwards, depth, rhw, diffuse, specular, one
// texture set.
struct VertexPRC2T1 {
    float x, y, z;
    float rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u, v;
};

// A screen vertex as every screen primitive writes it: rhw 1, no specular.
inline void PutScreenVertex(VertexPRC2T1* v, float x, float y, float z, uint32_t colour, float u,
                            float tv) {
    v->x = x;
    v->y = y;
    v->z = z;
    v->rhw = 1.0f;
    v->diffuse = colour;
    v->specular = 0;
    v->u = u;
    v->v = tv;
}

inline constexpr uint32_t kFvfPNT1 = 0x112;    // XYZ | NORMAL | TEX1
inline constexpr uint32_t kFvfPCT2 = 0x242;    // XYZ | DIFFUSE | TEX2
inline constexpr uint32_t kFvfPRC2T1 = 0x1C4;  // XYZRHW | DIFFUSE | SPECULAR | TEX1
inline constexpr uint32_t kDynamicVertexStride = 32;

static_assert(sizeof(VertexPNT1) == kDynamicVertexStride);
static_assert(sizeof(VertexPCT2) == kDynamicVertexStride);
static_assert(sizeof(VertexPRC2T1) == kDynamicVertexStride);
static_assert(offsetof(VertexPNT1, nx) == 12 && offsetof(VertexPNT1, u) == 24);
static_assert(offsetof(VertexPCT2, diffuse) == 12 && offsetof(VertexPCT2, u0) == 16 &&
              offsetof(VertexPCT2, u1) == 24);
static_assert(offsetof(VertexPRC2T1, rhw) == 12 && offsetof(VertexPRC2T1, diffuse) == 16 &&
              offsetof(VertexPRC2T1, specular) == 20 && offsetof(VertexPRC2T1, u) == 24);
