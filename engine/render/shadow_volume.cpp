#include "engine/render/shadow_volume.h"

ShadowVolume::~ShadowVolume() {
    Release();
}

HRESULT ShadowVolume::Create(IDirect3DDevice8* /*device*/, Model* /*model*/) {
    Release();
    return D3DERR_INVALIDCALL;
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

HRESULT ShadowVolume::BuildDirectional(const D3DXVECTOR3* /*extrusion*/) {
    return S_OK;
}

HRESULT ShadowVolume::BuildFromLight(const D3DXVECTOR3* /*extrusion*/, uint32_t /*frameA*/,
                                     uint32_t /*frameB*/, float /*w*/) {
    return S_OK;
}

HRESULT ShadowVolume::Render(IDirect3DDevice8* device) {
    device->SetVertexShader(kFvf);
    device->SetStreamSource(0, m_pVertexBuffer, kStride);
    return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, m_nVertices / 3);
}

uint32_t ShadowVolume::AddEdge(uint32_t count, uint16_t i0, uint16_t i1) {
    (void)i0;
    (void)i1;
    return count;
}
