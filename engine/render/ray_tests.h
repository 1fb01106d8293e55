#pragma once

#include <cstdint>

#include "engine/render/oriented_box.h"
#include "platform/d3dx/d3dx_types.h"
#include "platform/gfx/d3d8.h"

class Camera;
class ClipPlaneSet;

// Ray tests against collision shapes and the overlap tests of the building plane. A ray is an
// origin and a direction of any length; t counts in direction lengths (point = origin + t dir).
// Overlaps are decided in the XY plane: spheres as circles, boxes as rectangles from their first
// two axes and half extents.

// 1 and t written on a hit. A sphere containing the origin, or lying behind it, is a hit with a
// negative t (two crossings); a ray grazing it behind the origin misses.
int32_t IntersectRaySphere(float radius, const D3DXVECTOR3* centre, const D3DXVECTOR3* origin,
                           const D3DXVECTOR3* direction, float* t);
// The sphere moved by the matrix, its radius scaled by the matrix's X axis.
int32_t IntersectRayTransformedSphere(float radius, const D3DXVECTOR3* centre, const D3DXMATRIX* m,
                                      const D3DXVECTOR3* origin, const D3DXVECTOR3* direction,
                                      float* t);
// Narrows [t0, t1] by d t >= n; 0 when the interval becomes empty.
int32_t ClipRaySlab(float d, float n, float* t0, float* t1);
// t is the entry distance from outside, the exit distance from inside.
int32_t IntersectRayBox(const OrientedBox* box, const D3DXVECTOR3* origin,
                        const D3DXVECTOR3* direction, float* t);
int32_t IntersectRayTransformedBox(const OrientedBox* box, const D3DXMATRIX* m,
                                   const D3DXVECTOR3* origin, const D3DXVECTOR3* direction,
                                   float* t);
// Touching counts as overlapping.
int32_t OverlapSphereBoxXY(const OrientedBox* box, float radius, const D3DXVECTOR3* centre);
int32_t OverlapBoxBoxXY(const OrientedBox* a, const OrientedBox* b);

// A sphere of a model under a world matrix (centre moved, radius scaled by the X axis).
void TransformSphere(const D3DXVECTOR3* centre, float radius, const D3DXMATRIX* m,
                     D3DXVECTOR3* outCentre, float* outRadius);

// The mouse ray through a screen pixel, from the device's viewport, PROJECTION and VIEW. With a
// perspective camera the origin is the eye and the direction reaches the point at depth 0.5 (not
// normalised); with an orthographic one the origin is the point at depth 0 and the direction is
// left as the caller set it.
void ScreenToRay(IDirect3DDevice8* device, const Camera* camera, int32_t x, int32_t y,
                 D3DXVECTOR3* origin, D3DXVECTOR3* direction);
// The six planes (near, far, top, bottom, left, right) of the volume behind a screen rectangle
// with x0 <= x1 and y0 <= y1; every normal points inwards. The set is emptied first.
void BuildSelectionPlanes(IDirect3DDevice8* device, const Camera* camera, int32_t x0, int32_t y0,
                          int32_t x1, int32_t y1, ClipPlaneSet* planes);
