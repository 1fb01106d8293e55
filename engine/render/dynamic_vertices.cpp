#include "engine/render/dynamic_vertices.h"

#include "engine/render/vertex_formats.h"

HRESULT LockDynamicVertices(const DynamicVertexBuffer& vb, uint64_t count, void** vertices) {
    *vertices = nullptr;
    if (vb.device == nullptr || vb.buffer == nullptr || vb.capacity < count) {
        return D3DERR_INVALIDCALL;
    }
    const uint64_t bytes = count * kDynamicVertexStride;
    if (bytes > UINT32_MAX) {
        return D3DERR_INVALIDCALL;
    }
    uint8_t* data = nullptr;
    const HRESULT hr = vb.buffer->Lock(0, static_cast<uint32_t>(bytes), &data, 0);
    if (FAILED(hr)) {
        return hr;
    }
    *vertices = data;
    return hr;
}

void BindDynamicVertices(const DynamicVertexBuffer& vb) {
    vb.device->SetStreamSource(0, vb.buffer, kDynamicVertexStride);
    vb.device->SetVertexShader(vb.fvf);
}
