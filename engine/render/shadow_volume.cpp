#include "engine/render/shadow_volume.h"

#include <cstring>
#include <new>

#include "engine/render/model.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

// The bytes of one volume vertex the build writes: the position (the colour stays as it is).
constexpr uint32_t kPositionBytes = 12;

void PutPosition(uint8_t*& out, const D3DXVECTOR3& p) {
    const float xyz[3] = {p.x, p.y, p.z};
    std::memcpy(out, xyz, kPositionBytes);
    out += ShadowVolume::kStride;
}

uint32_t ClampFrame(const Model* model, uint32_t frame) {
    const uint32_t frames = model->GetHeader()->frames;
    return frame < frames ? frame : frames - 1;
}

}  // namespace

// Positions of the model's vertices: one frame, or two blended by a weight.
class ShadowFramePositions {
public:
    ShadowFramePositions(const uint8_t* frameA, const uint8_t* frameB, float w)
        : m_pA(frameA), m_pB(frameB), m_fWeight(w) {}

    D3DXVECTOR3 operator[](uint32_t i) const {
        const D3DXVECTOR3 a = Read(m_pA, i);
        if (m_pB == nullptr) {
            return a;
        }
        const D3DXVECTOR3 b = Read(m_pB, i);
        return a * (1.0f - m_fWeight) + b * m_fWeight;
    }

private:
    static D3DXVECTOR3 Read(const uint8_t* frame, uint32_t i) {
        float xyz[3];
        std::memcpy(xyz, frame + static_cast<size_t>(i) * kDynamicVertexStride, sizeof xyz);
        return D3DXVECTOR3(xyz[0], xyz[1], xyz[2]);
    }

    const uint8_t* m_pA;
    const uint8_t* m_pB;
    float m_fWeight;
};

ShadowVolume::~ShadowVolume() {
    Release();
}

HRESULT ShadowVolume::Create(IDirect3DDevice8* device, Model* model) {
    Release();
    if (device == nullptr || model == nullptr || !model->IsLoaded()) {
        return D3DERR_INVALIDCALL;
    }
    const uint32_t triangles = model->GetHeader()->triangles;
    const HRESULT hr =
        device->CreateVertexBuffer(triangles * kVerticesPerTriangle * kStride, D3DUSAGE_WRITEONLY,
                                   kFvf, D3DPOOL_MANAGED, &m_pVertexBuffer);
    if (FAILED(hr)) {
        m_pVertexBuffer = nullptr;
        return hr;
    }
    m_nEdgeCapacity = triangles * 3;
    m_pEdges.reset(new (std::nothrow) ShadowEdge[m_nEdgeCapacity]);
    if (m_pEdges == nullptr) {
        Release();
        return E_OUTOFMEMORY;
    }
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
    if (m_pModel == nullptr || extrusion == nullptr || m_pModel->GetHeader()->frames == 0) {
        return D3DERR_INVALIDCALL;
    }
    IDirect3DVertexBuffer8* modelVertices = m_pModel->GetVertexBuffer();
    IDirect3DIndexBuffer8* modelIndices = m_pModel->GetIndexBuffer();
    const uint32_t frameBytes = m_pModel->GetHeader()->vertices * kDynamicVertexStride;
    uint8_t* vertices = nullptr;
    HRESULT hr = modelVertices->Lock(0, blend ? 0 : frameBytes, &vertices, 0);
    if (FAILED(hr)) {
        return hr;
    }
    uint8_t* indices = nullptr;
    hr = modelIndices->Lock(0, 0, &indices, 0);
    if (SUCCEEDED(hr)) {
        const ShadowFramePositions positions =
            blend ? ShadowFramePositions(vertices + ClampFrame(m_pModel, frameA) * frameBytes,
                                         vertices + ClampFrame(m_pModel, frameB) * frameBytes, w)
                  : ShadowFramePositions(vertices, nullptr, 0.0f);
        FindSilhouette(positions, indices, *extrusion);
        hr = WriteSides(positions, *extrusion);
        modelIndices->Unlock();
    }
    modelVertices->Unlock();
    return hr;
}

void ShadowVolume::FindSilhouette(const ShadowFramePositions& p, const uint8_t* indices,
                                  const D3DXVECTOR3& extrusion) {
    const uint32_t triangles = m_pModel->GetHeader()->triangles;
    for (uint32_t t = 0; t < triangles; ++t) {
        uint16_t i[3];
        std::memcpy(i, indices + static_cast<size_t>(t) * sizeof i, sizeof i);
        const D3DXVECTOR3 p0 = p[i[0]], p1 = p[i[1]], p2 = p[i[2]];
        const D3DXVECTOR3 a = p2 - p1;
        const D3DXVECTOR3 b = p1 - p0;
        D3DXVECTOR3 n;
        D3DXVec3Cross(&n, &a, &b);
        if (D3DXVec3Dot(&n, &extrusion) >= 0.0f) {
            m_nEdges = AddEdge(m_nEdges, i[0], i[1]);
            m_nEdges = AddEdge(m_nEdges, i[1], i[2]);
            m_nEdges = AddEdge(m_nEdges, i[2], i[0]);
        }
    }
}

HRESULT ShadowVolume::WriteSides(const ShadowFramePositions& p, const D3DXVECTOR3& extrusion) {
    if (m_nEdges == 0) {
        return S_OK;
    }
    uint8_t* out = nullptr;
    const HRESULT hr = m_pVertexBuffer->Lock(0, 0, &out, 0);
    if (FAILED(hr)) {
        return hr;
    }
    const D3DXVECTOR3 push = extrusion * kExtrusionScale;
    for (uint32_t e = 0; e < m_nEdges; ++e) {
        const D3DXVECTOR3 a = p[m_pEdges[e].a];
        const D3DXVECTOR3 b = p[m_pEdges[e].b];
        const D3DXVECTOR3 a2 = a - push;
        const D3DXVECTOR3 b2 = b - push;
        for (const D3DXVECTOR3* corner : {&a, &b, &a2, &b, &b2, &a2}) {
            PutPosition(out, *corner);
        }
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
    return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, m_nVertices / 3);
}

uint32_t ShadowVolume::AddEdge(uint32_t count, uint16_t i0, uint16_t i1) {
    for (uint32_t e = 0; e < count; ++e) {
        const ShadowEdge& edge = m_pEdges[e];
        if ((edge.a == i0 && edge.b == i1) || (edge.a == i1 && edge.b == i0)) {
            m_pEdges[e] = m_pEdges[count - 1];
            return count - 1;
        }
    }
    if (count >= m_nEdgeCapacity) {
        return count;  // only a caller outside a build can get here
    }
    m_pEdges[count] = {i0, i1};
    return count + 1;
}
