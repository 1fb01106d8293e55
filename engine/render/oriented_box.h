#pragma once

#include "platform/d3dx/d3dx_types.h"

// A box with its own axes: 15 floats, also the box record of the model file. It holds the points
// centre + s0 axis[0] + s1 axis[1] + s2 axis[2] with |si| at most the half extent i.
struct OrientedBox {
    D3DXVECTOR3 centre;
    D3DXVECTOR3 extents;  // half extents along axis[0], axis[1], axis[2]
    D3DXVECTOR3 axis[3];  // unit vectors

    // The box under a matrix: a scale in the matrix moves into the half extents, so the axes
    // stay unit vectors (a zero axis stays zero with extent 0). out may be in. Returns out.
    static OrientedBox* Transform(OrientedBox* out, const OrientedBox* in, const D3DXMATRIX* m);
};

static_assert(sizeof(OrientedBox) == 60);
