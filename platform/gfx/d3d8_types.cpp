/*
 * Answers size questions about vertices, primitives and pixel formats with pure lookups, so
 * nothing is shared between calls and no order of calls matters. Multiplying D3DFvfStride by
 * D3DPrimitiveVertexCount gives the bytes a non-indexed draw reads, a product that needs 64 bits
 * when counts are large. Unrecognised input gives 0 in each function.
 */
#include "platform/gfx/d3d8_types.h"

uint32_t D3DFvfStride(uint32_t fvf) {
    uint32_t bytes = 0;
    // The position field is a number, not separate flags, so it is masked and compared whole. Each
    // blend weight adds 4 bytes to the 12 of XYZ.
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ:
            bytes = 12;
            break;
        case D3DFVF_XYZRHW:
            bytes = 16;
            break;
        case D3DFVF_XYZB1:
            bytes = 16;
            break;
        case D3DFVF_XYZB2:
            bytes = 20;
            break;
        case D3DFVF_XYZB3:
            bytes = 24;
            break;
        case D3DFVF_XYZB4:
            bytes = 28;
            break;
        case D3DFVF_XYZB5:
            bytes = 32;
            break;
        default:
            return 0;
    }
    if (fvf & D3DFVF_NORMAL) {
        bytes += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        bytes += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        bytes += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        bytes += 4;
    }
    const uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold up to 15, but bits 16 to 31 have room for eight sizes. Stopping at
    // 8 also keeps the shift below 32.
    for (uint32_t i = 0; i < sets && i < 8; ++i) {
        switch ((fvf >> (i * 2 + 16)) & 3) {
            case D3DFVF_TEXTUREFORMAT1:
                bytes += 4;
                break;
            case D3DFVF_TEXTUREFORMAT2:
                bytes += 8;
                break;
            case D3DFVF_TEXTUREFORMAT3:
                bytes += 12;
                break;
            // Only code 2, four floats, is left for this case.
            default:
                bytes += 16;
                break;
        }
    }
    return bytes;
}

uint32_t D3DPrimitiveVertexCount(D3DPRIMITIVETYPE type, uint32_t primitiveCount) {
    const uint64_t n = primitiveCount;
    uint64_t vertices = 0;
    switch (type) {
        case D3DPT_POINTLIST:
            vertices = n;
            break;
        case D3DPT_LINELIST:
            vertices = n * 2;
            break;
        case D3DPT_LINESTRIP:
            // A strip's first line needs two vertices and each later one adds one, so 5 lines use
            // 6; zero lines use none.
            vertices = n == 0 ? 0 : n + 1;
            break;
        case D3DPT_TRIANGLELIST:
            vertices = n * 3;
            break;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            vertices = n == 0 ? 0 : n + 2;
            break;
        default:
            return 0;
    }
    // Saturates instead of wrapping: 0x80000000 listed triangles need 6442450944 vertices, which
    // would otherwise truncate to 0x80000000.
    return vertices > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(vertices);
}

uint32_t D3DFormatBytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return 4;
        case D3DFMT_R8G8B8:
            return 3;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8L8:
            return 2;
        case D3DFMT_R3G3B2:
        case D3DFMT_A8:
        case D3DFMT_L8:
        case D3DFMT_A4L4:
        case D3DFMT_P8:
            return 1;
        default:
            return 0;
    }
}

// Padding bits count too, so X1R5G5B5 gives 16. Alpha-only, luminance and palette formats give 0
// here although they have a pixel size above.
uint32_t D3DFormatColorBits(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return 32;
        case D3DFMT_R8G8B8:
            return 24;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_X4R4G4B4:
            return 16;
        default:
            return 0;
    }
}
