/*
 * Passes the debug, sprite and grid draws of the device object on to the functions in the
 * immediate namespace. What each method adds is the dynamic vertex buffer for its vertex format:
 * PCT2 for wire shapes and billboards, PRC2T1 for 2D sprites, PNT1 for grids. The other arguments
 * go through unchecked, and the HRESULT comes back unchanged.
 */
#include "engine/render/immediate_draw.h"
#include "engine/render/mirn3d.h"

HRESULT Mirn3D::DrawWireBox(const D3DXVECTOR3* centre, const D3DXVECTOR3* halfExtents,
                            const float* axes, uint32_t colour) {
    return immediate::DrawWireBox(GetDynamicPCT2(), centre, halfExtents, axes, colour);
}

HRESULT Mirn3D::DrawWireSphere(const D3DXVECTOR3* centre, float radius, uint32_t colour,
                               uint32_t segments) {
    return immediate::DrawWireSphere(GetDynamicPCT2(), centre, radius, colour, segments);
}

HRESULT Mirn3D::DrawBillboard(const D3DXVECTOR3* position, float halfWidth, float halfHeight,
                              uint32_t colour, const Camera* camera) {
    return immediate::DrawBillboard(GetDynamicPCT2(), position, halfWidth, halfHeight, colour,
                                    camera);
}

HRESULT Mirn3D::DrawSprite2D(const D3DXVECTOR3* position, float width, float height,
                             uint32_t colour, float leftU, float topV, float rightU,
                             float bottomV) {
    return immediate::DrawSprite2D(GetDynamicPRC2T1(), position, width, height, colour, leftU, topV,
                                   rightU, bottomV);
}

HRESULT Mirn3D::DrawSprite2DTransformed(const D3DXVECTOR3* centre, float width, float height,
                                        uint32_t colour, float angle) {
    return immediate::DrawSprite2DTransformed(GetDynamicPRC2T1(), centre, width, height, colour,
                                              angle);
}

// Works in the GetDynamicPNT1 buffer, as does Model::DrawInterpolated in its Mirn3D overload, so
// neither may count on vertices left there by an earlier draw.
HRESULT Mirn3D::DrawGridSurface(const void* firstPoint, uint32_t stride, uint32_t columns,
                                uint32_t rows, uint32_t normals, uint32_t backSide) {
    return immediate::DrawGridSurface(GetDynamicPNT1(), firstPoint, stride, columns, rows, normals,
                                      backSide);
}
