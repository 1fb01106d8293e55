#include <cstring>

#include "engine/render/immediate_draw.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"

namespace immediate {

namespace {

// Read access to the caller's point records, and the normals and texture coordinates that
// follow from them.
class Grid {
public:
    Grid(const void* first, uint32_t stride, uint32_t columns, uint32_t rows)
        : m_pFirst(static_cast<const uint8_t*>(first)),
          m_nStride(stride),
          m_nColumns(columns),
          m_nRows(rows) {}

    D3DXVECTOR3 Point(uint32_t i, uint32_t j) const {
        const size_t offset = (static_cast<size_t>(j) * m_nColumns + i) * m_nStride;
        float xyz[3];
        std::memcpy(xyz, m_pFirst + offset, sizeof xyz);  // records need not be aligned
        return D3DXVECTOR3(xyz[0], xyz[1], xyz[2]);
    }

    // The negated, normalised sum of the face vectors of the triangles holding point (i, j).
    // Cell (ci, cj) has the triangles A, C, B and A, D, C; the point is corner A of cell (i, j),
    // B of cell (i - 1, j), C of cell (i - 1, j - 1) and D of cell (i, j - 1), where those exist.
    D3DXVECTOR3 Normal(uint32_t i, uint32_t j) const {
        D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
        const bool left = i > 0, right = i + 1 < m_nColumns;
        const bool above = j > 0, below = j + 1 < m_nRows;
        if (right && below) {
            sum += FaceACB(i, j) + FaceADC(i, j);
        }
        if (left && below) {
            sum += FaceACB(i - 1, j);
        }
        if (left && above) {
            sum += FaceACB(i - 1, j - 1) + FaceADC(i - 1, j - 1);
        }
        if (right && above) {
            sum += FaceADC(i, j - 1);
        }
        sum = -sum;
        D3DXVec3Normalize(&sum, &sum);
        return sum;
    }

    float U(uint32_t i) const { return static_cast<float>(i) / static_cast<float>(m_nColumns - 1); }
    float V(uint32_t j) const {
        return 1.0f - static_cast<float>(j) / static_cast<float>(m_nRows - 1);
    }

private:
    // cross(C - B, A - B): not normalised, so larger triangles weigh more.
    D3DXVECTOR3 FaceACB(uint32_t ci, uint32_t cj) const {
        const D3DXVECTOR3 a = Point(ci, cj), b = Point(ci + 1, cj), c = Point(ci + 1, cj + 1);
        const D3DXVECTOR3 cb = c - b, ab = a - b;
        D3DXVECTOR3 face;
        return *D3DXVec3Cross(&face, &cb, &ab);
    }
    // cross(A - D, C - D).
    D3DXVECTOR3 FaceADC(uint32_t ci, uint32_t cj) const {
        const D3DXVECTOR3 a = Point(ci, cj), c = Point(ci + 1, cj + 1), d = Point(ci, cj + 1);
        const D3DXVECTOR3 ad = a - d, cd = c - d;
        D3DXVECTOR3 face;
        return *D3DXVec3Cross(&face, &ad, &cd);
    }

    const uint8_t* m_pFirst;
    uint32_t m_nStride;
    uint32_t m_nColumns;
    uint32_t m_nRows;
};

struct Corner {
    uint32_t i, j;
    D3DXVECTOR3 normal;
};

void PutSurfaceVertex(VertexPNT1* v, const Grid& grid, const Corner& corner, float normalSign) {
    const D3DXVECTOR3 p = grid.Point(corner.i, corner.j);
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
    v->nx = corner.normal.x * normalSign;
    v->ny = corner.normal.y * normalSign;
    v->nz = corner.normal.z * normalSign;
    v->u = grid.U(corner.i);
    v->v = grid.V(corner.j);
}

}  // namespace

HRESULT DrawGridSurface(const DynamicVertexBuffer& pnt1, const void* firstPoint, uint32_t stride,
                        uint32_t columns, uint32_t rows, uint32_t normals, uint32_t backSide) {
    if (columns < 2 || rows < 2 || firstPoint == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const uint64_t cells = static_cast<uint64_t>(columns - 1) * (rows - 1);
    void* data = nullptr;
    const HRESULT hr = LockDynamicVertices(pnt1, 6 * cells, &data);
    if (FAILED(hr)) {
        return hr;
    }
    const Grid grid(firstPoint, stride, columns, rows);
    const D3DXVECTOR3 none(0.0f, 0.0f, 0.0f);
    // Without normals both sides get (0, 0, 0), not a negated zero.
    const float sign = (backSide != 0 && normals != 0) ? -1.0f : 1.0f;
    VertexPNT1* v = static_cast<VertexPNT1*>(data);
    for (uint32_t i = 0; i + 1 < columns; ++i) {
        for (uint32_t j = 0; j + 1 < rows; ++j) {
            const auto corner = [&](uint32_t ci, uint32_t cj) {
                return Corner{ci, cj, normals != 0 ? grid.Normal(ci, cj) : none};
            };
            const Corner a = corner(i, j), b = corner(i + 1, j);
            const Corner c = corner(i + 1, j + 1), d = corner(i, j + 1);
            // Clockwise seen from the side drawn: front A C B, A D C; back C A B, D A C.
            const Corner* order[6] = {&a, &c, &b, &a, &d, &c};
            const Corner* reverse[6] = {&c, &a, &b, &d, &a, &c};
            const Corner* const* cell = backSide != 0 ? reverse : order;
            for (int k = 0; k < 6; ++k) {
                PutSurfaceVertex(v++, grid, *cell[k], sign);
            }
        }
    }
    pnt1.buffer->Unlock();
    BindDynamicVertices(pnt1);
    return pnt1.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<uint32_t>(2 * cells));
}

}  // namespace immediate
