/*
 * Keeps a growable array of matrices whose last used element is the top. The factory reserves
 * storage and puts an identity in place before handing the stack out, and Pop refuses to go below
 * one matrix, so the other operations can use the top without checking for an empty stack.
 */
#include "platform/d3dx/d3dx_matrix_stack.h"

#include <cstdlib>
#include <new>

#include "platform/d3dx/d3dx_math.h"

namespace {
constexpr uint32_t kInitialCapacity = 16;
}

HRESULT D3DXCreateMatrixStack(uint32_t flags, ID3DXMatrixStack** out) {
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    *out = nullptr;
    if (flags != 0) {
        return E_INVALIDARG;
    }
    ID3DXMatrixStack* stack = new (std::nothrow) ID3DXMatrixStack();
    if (stack == nullptr) {
        return E_OUTOFMEMORY;
    }
    if (!stack->Reserve(kInitialCapacity)) {
        // The count is still 1, so this Release deletes the stack.
        stack->Release();
        return E_OUTOFMEMORY;
    }
    stack->m_nCount = 1;
    D3DXMatrixIdentity(&stack->m_pData[0]);
    *out = stack;
    return S_OK;
}

ID3DXMatrixStack::~ID3DXMatrixStack() {
    std::free(m_pData);
}

uint32_t ID3DXMatrixStack::AddRef() {
    return ++m_nRefs;
}

uint32_t ID3DXMatrixStack::Release() {
    const uint32_t refs = --m_nRefs;
    if (refs == 0) {
        delete this;
    }
    return refs;
}

bool ID3DXMatrixStack::Reserve(uint32_t capacity) {
    if (capacity <= m_nCapacity) {
        return true;
    }
    // On failure realloc leaves the old block valid, so the members change only after success.
    // Growth may move the array, which makes pointers from an earlier GetTop stale.
    void* grown = std::realloc(m_pData, static_cast<size_t>(capacity) * sizeof(D3DXMATRIX));
    if (grown == nullptr) {
        return false;
    }
    m_pData = static_cast<D3DXMATRIX*>(grown);
    m_nCapacity = capacity;
    return true;
}

HRESULT ID3DXMatrixStack::Push() {
    if (m_nCount == m_nCapacity) {
        // Doubles from 16 to 32 and so on; the first test keeps the doubling from wrapping around.
        if (m_nCapacity > UINT32_MAX / 2 || !Reserve(m_nCapacity * 2)) {
            return E_OUTOFMEMORY;
        }
    }
    m_pData[m_nCount] = m_pData[m_nCount - 1];
    ++m_nCount;
    return S_OK;
}

HRESULT ID3DXMatrixStack::Pop() {
    if (m_nCount <= 1) {
        return E_FAIL;
    }
    --m_nCount;
    return S_OK;
}

HRESULT ID3DXMatrixStack::LoadIdentity() {
    D3DXMatrixIdentity(GetTop());
    return S_OK;
}

HRESULT ID3DXMatrixStack::LoadMatrix(const D3DXMATRIX* m) {
    if (m == nullptr) {
        return E_INVALIDARG;
    }
    *GetTop() = *m;
    return S_OK;
}

HRESULT ID3DXMatrixStack::MultMatrix(const D3DXMATRIX* m) {
    if (m == nullptr) {
        return E_INVALIDARG;
    }
    D3DXMatrixMultiply(GetTop(), GetTop(), m);
    return S_OK;
}

HRESULT ID3DXMatrixStack::Translate(float x, float y, float z) {
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, x, y, z);
    // The move comes after the top's own transform: with a top that scales by 2, Translate(5, 0,
    // 0) takes x = 1 to 7.
    return MultMatrix(&t);
}

D3DXMATRIX* ID3DXMatrixStack::GetTop() {
    return &m_pData[m_nCount - 1];
}
