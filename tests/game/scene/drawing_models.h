#pragma once

#include <vector>

#include "platform/d3dx/d3dx_math.h"
#include "tools/model_writer.h"

// Models for the drawing tests, wound as the device expects front faces: clockwise seen from
// outside, so (p1 - p0) x (p2 - p0) points outwards.

namespace drawing_models_detail {

inline ModelSourceVertex Vertex(const D3DXVECTOR3& p) {
    return {p.x, p.y, p.z, 0, 0, -1, 0, 0};
}

// Appends the quad a, b, c, d (a loop) as two triangles, turned so that they face along outward.
inline void AddQuad(ModelSource& m, const std::vector<D3DXVECTOR3>& corners, const uint32_t q[4],
                    const D3DXVECTOR3& outward) {
    D3DXVECTOR3 e1 = corners[q[1]] - corners[q[0]];
    D3DXVECTOR3 e2 = corners[q[2]] - corners[q[0]];
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    const bool keep = D3DXVec3Dot(&n, &outward) > 0.0f;
    const uint32_t order[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    for (int i = 0; i < 6; i += 3) {
        m.triangles.push_back(order[i]);
        m.triangles.push_back(keep ? order[i + 1] : order[i + 2]);
        m.triangles.push_back(keep ? order[i + 2] : order[i + 1]);
    }
}

}  // namespace drawing_models_detail

// A closed box of 8 shared corners and 12 triangles around centre, one frame per offset (each
// frame the box moved by its offset).
inline ModelSource BoxModel(const D3DXVECTOR3& centre, const D3DXVECTOR3& half,
                            const std::vector<D3DXVECTOR3>& frameOffsets = {{0, 0, 0}}) {
    using namespace drawing_models_detail;
    ModelSource m;
    m.version = 1;
    std::vector<D3DXVECTOR3> corners;
    for (uint32_t i = 0; i < 8; ++i) {
        corners.push_back({centre.x + (i & 1 ? half.x : -half.x),
                           centre.y + (i & 2 ? half.y : -half.y),
                           centre.z + (i & 4 ? half.z : -half.z)});
    }
    for (const D3DXVECTOR3& offset : frameOffsets) {
        m.frames.emplace_back();
        for (const D3DXVECTOR3& c : corners) {
            m.frames.back().push_back(Vertex(c + offset));
        }
    }
    // Faces by the axis they stand on and its side; corners as a loop.
    const uint32_t faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                  {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    const D3DXVECTOR3 outward[6] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                    {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    for (int f = 0; f < 6; ++f) {
        AddQuad(m, corners, faces[f], outward[f]);
    }
    return m;
}

// A square of half size half in the plane z, facing a viewer on the -z side.
inline ModelSource FloorModel(float half, float z) {
    using namespace drawing_models_detail;
    ModelSource m;
    m.version = 1;
    const std::vector<D3DXVECTOR3> corners = {
        {-half, half, z}, {half, half, z}, {half, -half, z}, {-half, -half, z}};
    m.frames.emplace_back();
    for (const D3DXVECTOR3& c : corners) {
        m.frames.back().push_back(Vertex(c));
    }
    const uint32_t quad[4] = {0, 1, 2, 3};
    AddQuad(m, corners, quad, {0, 0, -1});
    return m;
}
