#pragma once

#include <atomic>
#include <cstdint>

#include "platform/gfx/d3d8_types.h"

// Our Direct3D-8-style device interfaces. Objects are reference counted: a creator hands out one
// reference, Release drops one and frees the object at zero. The device holds its own reference
// on every bound stream, index buffer and texture, so releasing a bound object is safe.

class GfxUnknown {
public:
    GfxUnknown(const GfxUnknown&) = delete;
    GfxUnknown& operator=(const GfxUnknown&) = delete;

    uint32_t AddRef() { return ++refs_; }
    uint32_t Release() {
        const uint32_t left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    GfxUnknown() = default;
    virtual ~GfxUnknown() = default;

private:
    std::atomic<uint32_t> refs_{1};
};

// Vertex and index buffers live in CPU memory on every device: Lock gives a pointer into them, and
// WRITEONLY buffers stay readable.
class IDirect3DVertexBuffer8 : public GfxUnknown {
public:
    // size 0 locks from the offset to the end.
    virtual HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

class IDirect3DIndexBuffer8 : public GfxUnknown {
public:
    virtual HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

class IDirect3DBaseTexture8 : public GfxUnknown {
public:
    // The most detailed mip level the device may use; gives the previous level.
    virtual uint32_t SetLOD(uint32_t lod) = 0;
    virtual uint32_t GetLOD() = 0;
    virtual uint32_t GetLevelCount() = 0;
    virtual D3DRESOURCETYPE GetType() = 0;
};

class IDirect3DTexture8 : public IDirect3DBaseTexture8 {
public:
    virtual HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) = 0;
    // rect null locks the whole level.
    virtual HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const D3DRECT* rect,
                             uint32_t flags) = 0;
    virtual HRESULT UnlockRect(uint32_t level) = 0;
};

class IDirect3DDevice8 : public GfxUnknown {
public:
    // ---- device ----
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
    virtual HRESULT Present(const D3DRECT* source = nullptr, const D3DRECT* dest = nullptr,
                            PlatformWindow* overrideWindow = nullptr,
                            const void* dirtyRegion = nullptr) = 0;

    // ---- resources ----
    virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) = 0;
    virtual HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) = 0;
    virtual HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DIndexBuffer8** buffer) = 0;

    // ---- frame ----
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // Clears the viewport (or the given rectangles within it); write masks do not apply.
    virtual HRESULT Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR color,
                          float z, uint32_t stencil) = 0;

    // ---- fixed-function state ----
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
    virtual HRESULT SetLight(uint32_t index, const D3DLIGHT8* light) = 0;
    virtual HRESULT GetLight(uint32_t index, D3DLIGHT8* light) = 0;
    virtual HRESULT LightEnable(uint32_t index, int32_t enable) = 0;
    virtual HRESULT GetLightEnable(uint32_t index, int32_t* enable) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) = 0;
    virtual HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture8* texture) = 0;
    // Adds a reference to the texture handed out (as the original interface does).
    virtual HRESULT GetTexture(uint32_t stage, IDirect3DBaseTexture8** texture) = 0;
    virtual HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                         uint32_t value) = 0;
    virtual HRESULT GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                         uint32_t* value) = 0;

    // ---- vertex input ----
    // The handle is a flexible vertex format code (fixed function only).
    virtual HRESULT SetVertexShader(uint32_t handle) = 0;
    virtual HRESULT GetVertexShader(uint32_t* handle) = 0;
    virtual HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer8* buffer,
                                    uint32_t stride) = 0;
    virtual HRESULT GetStreamSource(uint32_t stream, IDirect3DVertexBuffer8** buffer,
                                    uint32_t* stride) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, uint32_t baseVertexIndex) = 0;
    virtual HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, uint32_t* baseVertexIndex) = 0;

    // ---- drawing ----
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                                  uint32_t primitiveCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, uint32_t minIndex,
                                         uint32_t numVertices, uint32_t startIndex,
                                         uint32_t primitiveCount) = 0;
    // The UP forms draw from caller memory and leave stream 0 and the indices unbound.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                                    const void* vertices, uint32_t stride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex,
                                           uint32_t numVertices, uint32_t primitiveCount,
                                           const void* indices, D3DFORMAT indexFormat,
                                           const void* vertices, uint32_t stride) = 0;
};

class IDirect3D8 : public GfxUnknown {
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter) = 0;
    virtual HRESULT EnumAdapterModes(uint32_t adapter, uint32_t index, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT format,
                                               int32_t windowed,
                                               D3DMULTISAMPLE_TYPE multiSample) = 0;
    virtual HRESULT CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      uint32_t usage, D3DRESOURCETYPE resourceType,
                                      D3DFORMAT checkFormat) = 0;
    virtual HRESULT CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE type,
                                           D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                           D3DFORMAT depthStencilFormat) = 0;
    virtual HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE type, PlatformWindow* focusWindow,
                                 uint32_t behaviorFlags, D3DPRESENT_PARAMETERS* params,
                                 IDirect3DDevice8** device) = 0;
};

// The OpenGL implementation (platform/gfx/gl_device.cpp); null for a wrong SDK version or when
// the video subsystem cannot start.
IDirect3D8* Direct3DCreate8(uint32_t sdkVersion);
