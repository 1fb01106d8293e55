#include "engine/render/mirn3d.h"
#include "engine/render/point_list.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"

namespace {
D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// Draws the ribbon's vertex pairs, a buffer filling at a time; each filling after the first
// starts again at the last pair of the one before, so the strips join without a gap.
class RibbonWriter {
public:
    RibbonWriter(const PointList& list, const D3DXVECTOR3& eye, float width, uint32_t colour)
        : m_list(list), m_eye(eye), m_half(width * 0.5f), m_colour(colour) {}

    HRESULT Draw(const DynamicVertexBuffer& pct2) {
        const uint32_t n = m_list.GetCount();
        const uint32_t pairs = n + (m_list.IsClosed() != 0 ? 1 : 0);
        const uint32_t perBatch = pct2.capacity / 2;
        uint32_t first = 0;
        float u = 0.0f;  // length from the first point to pair first
        for (;;) {
            const uint32_t left = pairs - first;
            const uint32_t count = left < perBatch ? left : perBatch;
            void* locked = nullptr;
            HRESULT hr = LockDynamicVertices(pct2, 2 * count, &locked);
            if (FAILED(hr)) {
                return hr;
            }
            VertexPCT2* vertices = static_cast<VertexPCT2*>(locked);
            float pairU = u;
            for (uint32_t k = 0; k < count; ++k) {
                const uint32_t i = first + k;
                if (k > 0 && i < n) {
                    const D3DXVECTOR3 step = m_list.GetPoint(i) - m_list.GetPoint(i - 1);
                    pairU += D3DXVec3Length(&step);
                }
                WritePair(i, pairU, vertices + 2 * k);
                if (k + 1 == count) {
                    u = pairU;
                }
            }
            pct2.buffer->Unlock();
            BindDynamicVertices(pct2);
            hr = pct2.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2 * count - 2);
            if (FAILED(hr) || first + count == pairs) {
                return hr;
            }
            first += count - 1;
        }
    }

private:
    D3DXVECTOR3 Tangent(uint32_t i) const {
        const uint32_t n = m_list.GetCount();
        const bool closed = m_list.IsClosed() != 0;
        const D3DXVECTOR3& p = m_list.GetPoint(i);
        if (i > 0 && i + 1 < n) {
            return Unit(p - m_list.GetPoint(i - 1)) + Unit(m_list.GetPoint(i + 1) - p);
        }
        D3DXVECTOR3 t = i == 0 ? Unit(m_list.GetPoint(1) - p) : Unit(p - m_list.GetPoint(i - 1));
        if (closed) {
            t += Unit(m_list.GetPoint(0) - m_list.GetPoint(n - 1));
        }
        return t;
    }

    // Pair i; the pair past the last point of a closed list repeats the first with u 0.
    void WritePair(uint32_t i, float u, VertexPCT2* out) const {
        if (i >= m_list.GetCount()) {
            i = 0;
            u = 0.0f;
        }
        const D3DXVECTOR3& p = m_list.GetPoint(i);
        const D3DXVECTOR3 tangent = Tangent(i);
        const D3DXVECTOR3 toEye = m_eye - p;
        D3DXVECTOR3 across;
        D3DXVec3Cross(&across, &tangent, &toEye);
        const D3DXVECTOR3 side = Unit(across) * m_half;
        Write(p - side, u, 1.0f, out);
        Write(p + side, u, 0.0f, out + 1);
    }

    void Write(const D3DXVECTOR3& at, float u, float v, VertexPCT2* out) const {
        out->x = at.x;
        out->y = at.y;
        out->z = at.z;
        out->diffuse = m_colour;
        out->u0 = u;
        out->v0 = v;
    }

    const PointList& m_list;
    const D3DXVECTOR3 m_eye;
    const float m_half;
    const uint32_t m_colour;
};
}  // namespace

HRESULT PointList::RenderStrip(const DynamicVertexBuffer& pct2, const D3DXVECTOR3* eye, float width,
                               uint32_t colour) const {
    // Long ribbons are drawn in overlapping strips, so only a buffer that holds no segment at
    // all refuses them.
    if (GetCount() < 2 || pct2.capacity < 4 || eye == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    RibbonWriter writer(*this, *eye, width, colour);
    return writer.Draw(pct2);
}

HRESULT PointList::RenderStrip(const Mirn3D* device, const D3DXVECTOR3* eye, float width,
                               uint32_t colour) const {
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return RenderStrip(device->GetDynamicPCT2(), eye, width, colour);
}
