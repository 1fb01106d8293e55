/*
 * Builds the side walls of a model's shadow volume and draws them. Create allocates for the worst
 * case and welds vertices that share a point in every frame. Each build then locks the model's
 * buffers, collects the outline edges of the triangles on one side of the extrusion, drops edges
 * that cancel after welding, and writes a quad per remaining edge. These steps share m_pEdges and
 * m_nEdges and must run in that order. Render draws the m_nVertices of the last build. The model
 * is only pointed to, so it must outlive its use here.
 */
#include "engine/render/shadow_volume.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/render/model.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

// The volume's vertex: position and a diffuse colour that is never written.
struct ShadowVertex {
    float x, y, z;
    uint32_t diffuse;
};
// The buffer is sized and bound with kStride but written as ShadowVertex, so the two must agree.
static_assert(sizeof(ShadowVertex) == ShadowVolume::kStride);

// The model's positions of one build: frame a, or frames a and b blended by w.
struct BlendedPositions {
    const VertexPNT1* a;
    const VertexPNT1* b;  // null: frame a alone
    float w;

    // With w = 0.25, x values 0 and 8 blend to 2. Nothing clamps w, so a value outside 0..1
    // extrapolates.
    D3DXVECTOR3 operator[](uint32_t i) const {
        const D3DXVECTOR3 pa(a[i].x, a[i].y, a[i].z);
        if (b == nullptr) {
            return pa;
        }
        const D3DXVECTOR3 pb(b[i].x, b[i].y, b[i].z);
        return pa * (1.0f - w) + pb * w;
    }
};

void WritePosition(ShadowVertex* v, const D3DXVECTOR3& p) {
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
}

// The bits of a vertex's position in one frame: equal bits, the same point.
struct PositionBits {
    uint32_t x, y, z;

    // Comparing bits gives a consistent order for every value, NaN included, which std::sort
    // requires. The price is that 0.0 and -0.0 count as different points.
    bool operator==(const PositionBits& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator<(const PositionBits& o) const {
        return x != o.x ? x < o.x : (y != o.y ? y < o.y : z < o.z);
    }
};

PositionBits BitsOf(const VertexPNT1& v) {
    PositionBits bits;
    std::memcpy(&bits.x, &v.x, sizeof(bits.x));
    std::memcpy(&bits.y, &v.y, sizeof(bits.y));
    std::memcpy(&bits.z, &v.z, sizeof(bits.z));
    return bits;
}

// True when vertices i and j stand at the same point in every frame.
bool SameInEveryFrame(const VertexPNT1* frames, uint32_t vertices, uint32_t count, uint32_t i,
                      uint32_t j) {
    // Frames lie one after another, each holding the same number of vertices. All are compared
    // because the weld table is made once and then used for whichever frames a build blends.
    for (uint32_t f = 0; f < count; ++f) {
        const VertexPNT1* frame = frames + static_cast<size_t>(f) * vertices;
        if (!(BitsOf(frame[i]) == BitsOf(frame[j]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

ShadowVolume::~ShadowVolume() {
    Release();
}

// Starts from an empty state and, on failure, ends in one. m_pModel is set only after every
// allocation has succeeded, so Build refuses to run after a failed Create.
HRESULT ShadowVolume::Create(IDirect3DDevice8* device, Model* model) {
    Release();
    if (device == nullptr || model == nullptr || !model->IsLoaded()) {
        return D3DERR_INVALIDCALL;
    }
    const uint64_t triangles = model->GetHeader()->triangles;
    // Worked out in 64 bits so the size can be checked before it is narrowed for
    // CreateVertexBuffer. Extrude writes six vertices per edge and a triangle adds up to three
    // edges, so kVerticesPerTriangle must not be below 18.
    const uint64_t bytes = triangles * kVerticesPerTriangle * kStride;
    if (triangles == 0 || bytes > UINT32_MAX) {
        return D3DERR_INVALIDCALL;
    }
    const HRESULT hr = device->CreateVertexBuffer(static_cast<uint32_t>(bytes), D3DUSAGE_WRITEONLY,
                                                  kFvf, D3DPOOL_MANAGED, &m_pVertexBuffer);
    if (FAILED(hr)) {
        m_pVertexBuffer = nullptr;
        return hr;
    }
    m_pEdges.reset(new (std::nothrow) ShadowEdge[triangles * 3]);
    if (!m_pEdges) {
        Release();
        return E_OUTOFMEMORY;
    }
    m_pEdgeKeys.reset(new (std::nothrow) uint64_t[triangles * 3]);
    m_pEdgeDropped.reset(new (std::nothrow) uint8_t[triangles * 3]);
    const uint32_t vertices = model->GetHeader()->vertices;
    m_pWelded.reset(new (std::nothrow) uint16_t[vertices]);
    if (!m_pEdgeKeys || !m_pEdgeDropped || !m_pWelded) {
        Release();
        return E_OUTOFMEMORY;
    }
    m_nEdgeCapacity = static_cast<uint32_t>(triangles * 3);
    m_pModel = model;
    WeldVertices();
    return S_OK;
}

void ShadowVolume::WeldVertices() {
    const ModelHeader& h = *m_pModel->GetHeader();
    for (uint32_t i = 0; i < h.vertices; ++i) {
        // Every vertex first stands for itself, so the table is usable even if the lock below
        // fails.
        m_pWelded[i] = static_cast<uint16_t>(i);
    }
    uint8_t* bytes = nullptr;
    if (m_pModel->GetVertexBuffer() == nullptr ||
        FAILED(m_pModel->GetVertexBuffer()->Lock(0, 0, &bytes, 0))) {
        return;  // unwelded: the volumes stay right, only larger
    }
    const VertexPNT1* frames = reinterpret_cast<const VertexPNT1*>(bytes);
    std::vector<uint32_t> order(h.vertices);
    for (uint32_t i = 0; i < h.vertices; ++i) {
        order[i] = i;
    }
    // Ties are broken by index, so within a run of equal points the lowest index comes first and
    // becomes the representative.
    std::sort(order.begin(), order.end(), [&](uint32_t i, uint32_t j) {
        const PositionBits a = BitsOf(frames[i]), b = BitsOf(frames[j]);
        return a < b || (a == b && i < j);
    });
    // Within a run of the same first-frame point, each vertex takes the lowest index that
    // matches it in every frame.
    for (size_t run = 0; run < order.size();) {
        size_t end = run + 1;
        while (end < order.size() && BitsOf(frames[order[end]]) == BitsOf(frames[order[run]])) {
            ++end;
        }
        for (size_t k = run + 1; k < end; ++k) {
            for (size_t first = run; first < k; ++first) {
                // Only vertices that still stand for themselves are candidates. Say 3, 7 and 9
                // share a point in the first frame, but 7 moves away later while 9 stays with 3:
                // then 7 keeps itself and 9 maps to 3.
                if (m_pWelded[order[first]] == order[first] &&
                    SameInEveryFrame(frames, h.vertices, h.frames, order[first], order[k])) {
                    m_pWelded[order[k]] = static_cast<uint16_t>(order[first]);
                    break;
                }
            }
        }
        run = end;
    }
    m_pModel->GetVertexBuffer()->Unlock();
}

// AddEdge matches edges by vertex index, so two edges along a seam, where the vertices are
// duplicated, survive it. Here they are compared by welded vertices. Two such edges running
// opposite ways would give the same wall with opposite windings, so both are dropped.
void ShadowVolume::DropCoincidentEdges() {
    // Key: the welded pair, low index first, then the direction, then the edge's place.
    uint32_t keys = 0;
    for (uint32_t e = 0; e < m_nEdges; ++e) {
        const uint64_t a = m_pWelded[m_pEdges[e].a], b = m_pWelded[m_pEdges[e].b];
        m_pEdgeDropped[e] = a == b ? 1 : 0;  // both ends at one point: no pixel
        if (a != b) {
            const uint64_t pair = a < b ? (a << 16 | b) : (b << 16 | a);
            m_pEdgeKeys[keys++] = pair << 33 | (a > b ? uint64_t{1} << 32 : 0) | e;
        }
    }
    std::sort(m_pEdgeKeys.get(), m_pEdgeKeys.get() + keys);
    // In each run of one pair the forward edges come first: as many of them as there are
    // backward ones go with those.
    for (uint32_t run = 0; run < keys;) {
        uint32_t end = run, forward = 0;
        while (end < keys && m_pEdgeKeys[end] >> 33 == m_pEdgeKeys[run] >> 33) {
            forward += (m_pEdgeKeys[end] >> 32 & 1) == 0 ? 1 : 0;
            ++end;
        }
        // Edges running the same way do not cancel. Three forward and one backward give one pair,
        // leaving two forward edges.
        const uint32_t pairs = std::min(forward, end - run - forward);
        for (uint32_t k = 0; k < pairs; ++k) {
            // The low 32 bits of a key are the edge's place in m_pEdges.
            m_pEdgeDropped[m_pEdgeKeys[run + k] & 0xFFFFFFFFu] = 1;
            m_pEdgeDropped[m_pEdgeKeys[run + forward + k] & 0xFFFFFFFFu] = 1;
        }
        run = end;
    }
    uint32_t kept = 0;
    for (uint32_t e = 0; e < m_nEdges; ++e) {
        if (m_pEdgeDropped[e] == 0) {
            // kept never exceeds e, so compacting in place overwrites no edge still to be read.
            m_pEdges[kept++] = m_pEdges[e];
        }
    }
    m_nEdges = kept;
}

// Works on an empty or half-created object, which Create relies on when it fails midway.
void ShadowVolume::Release() {
    if (m_pVertexBuffer != nullptr) {
        m_pVertexBuffer->Release();
        m_pVertexBuffer = nullptr;
    }
    m_pEdges.reset();
    m_pEdgeKeys.reset();
    m_pEdgeDropped.reset();
    m_pWelded.reset();
    m_nEdgeCapacity = 0;
    m_nEdges = 0;
    m_pModel = nullptr;
    m_nVertices = 0;
}

// Uses the first frame alone; the zero weight is never read.
HRESULT ShadowVolume::BuildDirectional(const D3DXVECTOR3* extrusion) {
    return Build(extrusion, 0, 0, 0.0f, false);
}

HRESULT ShadowVolume::BuildFromLight(const D3DXVECTOR3* extrusion, uint32_t frameA, uint32_t frameB,
                                     float w) {
    return Build(extrusion, frameA, frameB, w, true);
}

HRESULT ShadowVolume::Build(const D3DXVECTOR3* extrusion, uint32_t frameA, uint32_t frameB, float w,
                            bool blend) {
    // Cleared before any check, so after a failed build Render draws nothing instead of an old
    // volume.
    m_nEdges = 0;
    m_nVertices = 0;
    // A model reloaded since Create may have no mesh left.
    if (m_pModel == nullptr || !m_pModel->IsLoaded() || m_pModel->GetVertexBuffer() == nullptr ||
        m_pModel->GetIndexBuffer() == nullptr || extrusion == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const ModelHeader& h = *m_pModel->GetHeader();
    const uint32_t last = h.frames - 1;
    // Frame numbers past the end fall back to the last frame: with 10 frames, 12 becomes 9.
    frameA = frameA < last ? frameA : last;
    frameB = frameB < last ? frameB : last;
    uint8_t* vertexBytes = nullptr;
    // A size of 0 locks the whole buffer, which blending needs. Without blending only the first
    // frame's vertices, 32 bytes each, are locked, so frameA must then be 0.
    HRESULT hr = m_pModel->GetVertexBuffer()->Lock(0, blend ? 0 : h.vertices * 32, &vertexBytes, 0);
    if (FAILED(hr)) {
        return hr;
    }
    uint8_t* indexBytes = nullptr;
    hr = m_pModel->GetIndexBuffer()->Lock(0, 0, &indexBytes, 0);
    if (FAILED(hr)) {
        m_pModel->GetVertexBuffer()->Unlock();
        return hr;
    }
    const VertexPNT1* frames = reinterpret_cast<const VertexPNT1*>(vertexBytes);
    const BlendedPositions p{frames + static_cast<size_t>(frameA) * h.vertices,
                             blend ? frames + static_cast<size_t>(frameB) * h.vertices : nullptr,
                             w};
    // The positions are read straight from the locked buffer, by Extrude as well, so the unlocks
    // have to wait until it is done.
    CollectSilhouette(reinterpret_cast<const uint16_t*>(indexBytes), h.triangles, *extrusion, p);
    DropCoincidentEdges();
    hr = Extrude(*extrusion, p);
    m_pModel->GetVertexBuffer()->Unlock();
    m_pModel->GetIndexBuffer()->Unlock();
    return hr;
}

// Adds all three edges of each accepted triangle and lets AddEdge cancel the shared ones. For a
// quad of triangles (0, 1, 2) and (0, 2, 3), the second triangle's edge 0-2 removes 2-0, leaving
// the four outer edges.
template <class Positions>
void ShadowVolume::CollectSilhouette(const uint16_t* indices, uint32_t triangles,
                                     const D3DXVECTOR3& extrusion, const Positions& p) {
    for (uint32_t t = 0; t < triangles; ++t) {
        const uint16_t i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
        const D3DXVECTOR3 p0 = p[i0], p1 = p[i1], p2 = p[i2];
        const D3DXVECTOR3 e21 = p2 - p1, e10 = p1 - p0;
        D3DXVECTOR3 n;
        D3DXVec3Cross(&n, &e21, &e10);
        // For corners (0,0,0), (1,0,0), (0,1,0) this cross product gives (0, 0, -1), so an
        // extrusion towards -z accepts the triangle. Edge-on and zero-area triangles give 0 and
        // are accepted too.
        if (D3DXVec3Dot(&n, &extrusion) >= 0.0f) {
            m_nEdges = AddEdge(m_nEdges, i0, i1);
            m_nEdges = AddEdge(m_nEdges, i1, i2);
            m_nEdges = AddEdge(m_nEdges, i2, i0);
        }
    }
}

template <class Positions>
HRESULT ShadowVolume::Extrude(const D3DXVECTOR3& extrusion, const Positions& p) {
    uint8_t* bytes = nullptr;
    const HRESULT hr = m_pVertexBuffer->Lock(0, 0, &bytes, 0);
    if (FAILED(hr)) {
        m_nEdges = 0;
        return hr;
    }
    ShadowVertex* out = reinterpret_cast<ShadowVertex*>(bytes);
    const D3DXVECTOR3 push = extrusion * kExtrusionScale;
    for (uint32_t e = 0; e < m_nEdges; ++e) {
        const D3DXVECTOR3 a = p[m_pEdges[e].a], b = p[m_pEdges[e].b];
        // The far side is reached by subtracting, so the walls run against the extrusion vector.
        const D3DXVECTOR3 a2 = a - push, b2 = b - push;
        // Two triangles, a b a2 and b b2 a2, with the same winding. The edge's direction decides
        // which way the wall faces, so edges must keep their order.
        WritePosition(&out[0], a);
        WritePosition(&out[1], b);
        WritePosition(&out[2], a2);
        WritePosition(&out[3], b);
        WritePosition(&out[4], b2);
        WritePosition(&out[5], a2);
        out += 6;
        m_nVertices += 6;
    }
    m_pVertexBuffer->Unlock();
    return S_OK;
}

// Sets just the vertex format and the stream; other device states are left to the caller. Eight
// edges make 48 vertices, drawn as 16 triangles.
HRESULT ShadowVolume::Render(IDirect3DDevice8* device) {
    if (device == nullptr || m_pVertexBuffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    device->SetVertexShader(kFvf);
    device->SetStreamSource(0, m_pVertexBuffer, kStride);
    if (m_nVertices == 0) {
        return S_OK;  // nothing lies on a silhouette: there is nothing to draw
    }
    return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, m_nVertices / 3);
}

// Toggles an edge: absent, it is appended; present in either direction, it is removed. Returns the
// new count, which the caller must store. The search is linear, so the cost grows with the number
// of edges held.
uint32_t ShadowVolume::AddEdge(uint32_t count, uint16_t i0, uint16_t i1) {
    for (uint32_t i = 0; i < count; ++i) {
        const ShadowEdge& e = m_pEdges[i];
        if ((e.a == i0 && e.b == i1) || (e.a == i1 && e.b == i0)) {
            m_pEdges[i] = m_pEdges[count - 1];  // the last pair takes its place
            return count - 1;
        }
    }
    if (count >= m_nEdgeCapacity) {
        return count;  // cannot happen: three edges per triangle at most
    }
    m_pEdges[count] = {i0, i1};
    return count + 1;
}
