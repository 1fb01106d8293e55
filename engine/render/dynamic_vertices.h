#pragma once

#include <cstdint>

#include "platform/gfx/d3d8.h"

// One of the device's dynamic vertex buffers as the immediate drawing sees it. Every primitive
// drawn through one follows the same protocol: capacity test, Lock of exactly the vertices
// needed from vertex 0 without flags, write, Unlock, the primitive's own settings, stream 0 and
// the vertex format, draw. The buffer thus holds only the last primitive drawn through it.
struct DynamicVertexBuffer {
    IDirect3DDevice8* device;
    IDirect3DVertexBuffer8* buffer;
    uint32_t capacity;  // in vertices; 0 when the buffer is absent
    uint32_t fvf;
};

// Steps 1 and 2: D3DERR_INVALIDCALL when the device or buffer is missing or the capacity is below
// count (nothing is locked then); else the result of Lock, with *vertices at vertex 0.
HRESULT LockDynamicVertices(const DynamicVertexBuffer& vb, uint64_t count, void** vertices);

// Step 6: stream 0 = the buffer with stride 32, vertex shader = its format.
void BindDynamicVertices(const DynamicVertexBuffer& vb);
