#pragma once

#include <cstdint>
#include <map>

#include "platform/gfx/d3d8.h"

// The state every device keeps: render states, stage states, transforms, material, lights,
// viewport, bindings. It starts with the original interface's defaults (culling CCW, depth
// LESSEQUAL, lighting on, ambient 0, local viewer, stage 0 MODULATE / SELECTARG1, ...).
struct DeviceState {
    uint32_t renderStates[kD3DRenderStateCount];
    uint32_t stageStates[kD3DTextureStages][kD3DStageStateCount];
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DMATRIX world[4];
    D3DMATRIX texture[kD3DTextureStages];
    D3DMATERIAL8 material;
    D3DVIEWPORT8 viewport;
    struct LightSlot {
        D3DLIGHT8 light;
        bool enabled;
    };
    std::map<uint32_t, LightSlot> lights;
    uint32_t vertexShader = 0;

    // The defaults of a device whose render target is width by height; depth testing is on when
    // the device has an automatic depth buffer.
    void SetDefaults(uint32_t width, uint32_t height, bool autoDepthStencil);
    // Address of a transform's slot, null for a state the device does not keep.
    D3DMATRIX* Transform(D3DTRANSFORMSTATETYPE state);
};

// A device base implementing the state calls on DeviceState, with the validation of the original
// (D3DERR_INVALIDCALL for null pointers and out-of-range indices). Which groups changed since the
// last draw is kept in a dirty mask for devices that apply state lazily.
class DeviceBase : public IDirect3DDevice8 {
public:
    enum Dirty : uint32_t {
        kDirtyRenderStates = 1,
        kDirtyStages = 2,
        kDirtyTransforms = 4,
        kDirtyMaterial = 8,
        kDirtyLights = 16,
        kDirtyViewport = 32,
        kDirtyTextures = 64,
        kDirtyAll = 127,
    };

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT SetLight(uint32_t index, const D3DLIGHT8* light) override;
    HRESULT GetLight(uint32_t index, D3DLIGHT8* light) override;
    HRESULT LightEnable(uint32_t index, int32_t enable) override;
    HRESULT GetLightEnable(uint32_t index, int32_t* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) override;
    HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture8* texture) override;
    HRESULT GetTexture(uint32_t stage, IDirect3DBaseTexture8** texture) override;
    HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 uint32_t value) override;
    HRESULT GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 uint32_t* value) override;
    HRESULT SetVertexShader(uint32_t handle) override;
    HRESULT GetVertexShader(uint32_t* handle) override;
    HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer8* buffer,
                            uint32_t stride) override;
    HRESULT GetStreamSource(uint32_t stream, IDirect3DVertexBuffer8** buffer,
                            uint32_t* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, uint32_t baseVertexIndex) override;
    HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, uint32_t* baseVertexIndex) override;
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) override;
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;

    const DeviceState& State() const { return state_; }
    IDirect3DBaseTexture8* BoundTexture(uint32_t stage) const {
        return stage < kD3DTextureStages ? textures_[stage] : nullptr;
    }
    IDirect3DVertexBuffer8* BoundStream() const { return stream_; }
    uint32_t BoundStride() const { return streamStride_; }
    IDirect3DIndexBuffer8* BoundIndices() const { return indices_; }
    uint32_t BoundBaseVertex() const { return baseVertexIndex_; }

protected:
    DeviceBase() = default;
    ~DeviceBase() override;

    // Drops the bindings (streams, indices, textures) and their references.
    void UnbindAll();
    // The state a draw call reads: stream 0 range check for DrawPrimitive and friends.
    HRESULT CheckStreamRange(uint32_t firstVertex, uint32_t vertexCount) const;
    HRESULT CheckIndexRange(uint32_t startIndex, uint32_t indexCount) const;
    bool InScene() const { return inScene_; }

    DeviceState state_{};
    uint32_t dirty_ = kDirtyAll;
    bool inScene_ = false;

private:
    IDirect3DBaseTexture8* textures_[kD3DTextureStages] = {};
    IDirect3DVertexBuffer8* stream_ = nullptr;
    uint32_t streamStride_ = 0;
    IDirect3DIndexBuffer8* indices_ = nullptr;
    uint32_t baseVertexIndex_ = 0;
};

// Multiplies two matrices for row vectors: out = a * b.
D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b);
