#include "engine/render/shadow_volume.h"

#include <cstring>
#include <new>

#include "engine/render/model.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

// The volume's vertex: position and a diffuse colour that is never written.
struct ShadowVertex {
    float x, y, z;
    uint32_t diffuse;
};
static_assert(sizeof(ShadowVertex) == ShadowVolume::kStride);

// The model's positions of one build: frame a, or frames a and b blended by w.
struct BlendedPositions {
    const VertexPNT1* a;
    const VertexPNT1* b;  // null: frame a alone
    float w;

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

}  // namespace

ShadowVolume::~ShadowVolume() {
    Release();
}

HRESULT ShadowVolume::Create(IDirect3DDevice8* device, Model* model) {
    Release();
    if (device == nullptr || model == nullptr || !model->IsLoaded()) {
        return D3DERR_INVALIDCALL;
    }
    const uint64_t triangles = model->GetHeader()->triangles;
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
    m_nEdgeCapacity = static_cast<uint32_t>(triangles * 3);
    m_pModel = model;
    return S_OK;
}

void ShadowVolume::Release() {
    if (m_pVertexBuffer != nullptr) {
        m_pVertexBuffer->Release();
        m_pVertexBuffer = nullptr;
    }
    m_pEdges.reset();
    m_nEdgeCapacity = 0;
    m_nEdges = 0;
    m_pModel = nullptr;
    m_nVertices = 0;
}

HRESULT ShadowVolume::BuildDirectional(const D3DXVECTOR3* extrusion) {
    return Build(extrusion, 0, 0, 0.0f, false);
}

HRESULT ShadowVolume::BuildFromLight(const D3DXVECTOR3* extrusion, uint32_t frameA, uint32_t frameB,
                                     float w) {
    return Build(extrusion, frameA, frameB, w, true);
}

HRESULT ShadowVolume::Build(const D3DXVECTOR3* extrusion, uint32_t frameA, uint32_t frameB, float w,
                            bool blend) {
    m_nEdges = 0;
    m_nVertices = 0;
    // A model reloaded since Create may have no mesh left.
    if (m_pModel == nullptr || !m_pModel->IsLoaded() || m_pModel->GetVertexBuffer() == nullptr ||
        m_pModel->GetIndexBuffer() == nullptr || extrusion == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const ModelHeader& h = *m_pModel->GetHeader();
    const uint32_t last = h.frames - 1;
    frameA = frameA < last ? frameA : last;
    frameB = frameB < last ? frameB : last;
    uint8_t* vertexBytes = nullptr;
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
    CollectSilhouette(reinterpret_cast<const uint16_t*>(indexBytes), h.triangles, *extrusion, p);
    hr = Extrude(*extrusion, p);
    m_pModel->GetVertexBuffer()->Unlock();
    m_pModel->GetIndexBuffer()->Unlock();
    return hr;
}

template <class Positions>
void ShadowVolume::CollectSilhouette(const uint16_t* indices, uint32_t triangles,
                                     const D3DXVECTOR3& extrusion, const Positions& p) {
    for (uint32_t t = 0; t < triangles; ++t) {
        const uint16_t i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
        const D3DXVECTOR3 p0 = p[i0], p1 = p[i1], p2 = p[i2];
        const D3DXVECTOR3 e21 = p2 - p1, e10 = p1 - p0;
        D3DXVECTOR3 n;
        D3DXVec3Cross(&n, &e21, &e10);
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
        const D3DXVECTOR3 a2 = a - push, b2 = b - push;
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
