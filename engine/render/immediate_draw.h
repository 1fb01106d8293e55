#pragma once

#include <cstdint>

#include "engine/render/dynamic_vertices.h"
#include "platform/d3dx/d3dx_types.h"

class Camera;

// The simple primitives of the device, each drawn at once through a dynamic vertex buffer
// (see DynamicVertexBuffer). None sets a render state: lighting, blending, depth, culling and
// the stage-0 texture are the caller's, except that the wire shapes clear the stage-0 texture and
// the billboard sets (and restores) WORLD. Results: D3DERR_INVALIDCALL when the buffer is too
// small or an argument makes no shape, the failing Lock's result, else the draw call's result.
namespace immediate {

// The 12 edges of an oriented box as a line list; 24 PCT2 vertices. axes holds the three axis
// vectors one after the other.
HRESULT DrawWireBox(const DynamicVertexBuffer& pct2, const D3DXVECTOR3* centre,
                    const D3DXVECTOR3* halfExtents, const float* axes, uint32_t colour);

// Three great circles (about y, z and x) as line strips of segments lines each;
// 3 x (segments + 1) PCT2 vertices. segments 0 is refused.
HRESULT DrawWireSphere(const DynamicVertexBuffer& pct2, const D3DXVECTOR3* centre, float radius,
                       uint32_t colour, uint32_t segments);

// A rectangle in the scene parallel to the camera's view plane, texture upright; 4 PCT2.
// WORLD is set for the draw and put back afterwards whatever the draw returned.
HRESULT DrawBillboard(const DynamicVertexBuffer& pct2, const D3DXVECTOR3* position, float halfWidth,
                      float halfHeight, uint32_t colour, const Camera* camera);

// A screen rectangle from its top-left corner (pixels, z the depth); 4 PRC2T1. Texture
// coordinates are used as given, so left u above right u mirrors the texture.
HRESULT DrawSprite2D(const DynamicVertexBuffer& prc2t1, const D3DXVECTOR3* position, float width,
                     float height, uint32_t colour, float leftU, float topV, float rightU,
                     float bottomV);

// A screen rectangle turned by angle about its centre (clockwise on screen for a positive
// angle); 4 PRC2T1 with the full texture.
HRESULT DrawSprite2DTransformed(const DynamicVertexBuffer& prc2t1, const D3DXVECTOR3* centre,
                                float width, float height, uint32_t colour, float angle);

// A smooth surface through a grid of columns x rows points (both at least 2) as a triangle list;
// 6 x (columns - 1) x (rows - 1) PNT1 vertices. Point (i, j) is the three floats at byte offset
// (j x columns + i) x stride from firstPoint. normals: compute point normals from the
// neighbouring triangles, else (0, 0, 0). backSide: the reverse winding with negated normals.
HRESULT DrawGridSurface(const DynamicVertexBuffer& pnt1, const void* firstPoint, uint32_t stride,
                        uint32_t columns, uint32_t rows, uint32_t normals, uint32_t backSide);

}  // namespace immediate
