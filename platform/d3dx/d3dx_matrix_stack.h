#pragma once

#include <cstdint>

#include "platform/d3dx/d3dx_types.h"
#include "platform/result.h"

// A stack of matrices in the manner of the extension library's matrix stack. It always holds at
// least one matrix, the top; the operations change the top. Reference counted: created with a
// count of 1 by D3DXCreateMatrixStack, freed by the Release that drops the count to 0.
class ID3DXMatrixStack {
public:
    ID3DXMatrixStack(const ID3DXMatrixStack&) = delete;
    ID3DXMatrixStack& operator=(const ID3DXMatrixStack&) = delete;

    uint32_t AddRef();
    uint32_t Release();

    // Duplicates the top. E_OUTOFMEMORY when the stack cannot grow (the stack is unchanged).
    HRESULT Push();
    // Removes the top. The last matrix is never removed: E_FAIL and no change.
    HRESULT Pop();
    HRESULT LoadIdentity();
    HRESULT LoadMatrix(const D3DXMATRIX* m);
    // top = top * m: m applies after what the top already does.
    HRESULT MultMatrix(const D3DXMATRIX* m);
    // top = top * translation(x, y, z).
    HRESULT Translate(float x, float y, float z);
    D3DXMATRIX* GetTop();

    uint32_t Depth() const { return m_nCount; }

private:
    friend HRESULT D3DXCreateMatrixStack(uint32_t flags, ID3DXMatrixStack** out);
    ID3DXMatrixStack() = default;
    ~ID3DXMatrixStack();
    bool Reserve(uint32_t capacity);

    uint32_t m_nRefs = 1;
    uint32_t m_nCount = 0;
    uint32_t m_nCapacity = 0;
    D3DXMATRIX* m_pData = nullptr;
};

// Creates a stack holding one identity matrix. flags must be 0 (E_INVALIDARG otherwise);
// E_OUTOFMEMORY when memory runs out; *out is null on failure.
HRESULT D3DXCreateMatrixStack(uint32_t flags, ID3DXMatrixStack** out);
