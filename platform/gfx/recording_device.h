#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/d3d8.h"
#include "platform/gfx/device_base.h"

// A headless device for unit tests: every call lands in a journal with its arguments (draws also
// keep a copy of the vertex and index bytes they read), all state is kept as on a real device and
// can be read back, and the adapter, the caps and the failures are set up by the test.
//
// Journal lines: "Name(arg, arg, ...)" with integers in decimal, FVF codes, flags and colours in
// hex, floats with %g; objects are named by kind and creation number ("VB1", "IB2", "TEX1").
// Calls on the Direct3D object start with "D3D.", buffer calls with the buffer's name.

struct RecordedCall {
    std::string name;  // "SetRenderState", "VB1.Lock", "D3D.CreateDevice", ...
    std::string text;  // the whole line
    std::vector<uint8_t> vertices;
    std::vector<uint8_t> indices;
};

class RecordingJournal {
public:
    void Add(RecordedCall call) { calls_.push_back(std::move(call)); }
    const std::vector<RecordedCall>& Calls() const { return calls_; }
    std::vector<std::string> Texts() const;
    // The lines of the calls with this name, in order.
    std::vector<std::string> Texts(const std::string& name) const;
    size_t Count(const std::string& name) const;
    // The last call with this name, null when none.
    const RecordedCall* Last(const std::string& name) const;
    void Clear() { calls_.clear(); }

private:
    std::vector<RecordedCall> calls_;
};

struct RecordingSetup {
    RecordingSetup();

    D3DCAPS8 caps;  // both the adapter's and the created device's caps
    std::vector<D3DDISPLAYMODE> modes;
    D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
    uint32_t windowWidth = 640;  // the client area a windowed device with size 0 gets
    uint32_t windowHeight = 480;
    std::vector<D3DFORMAT> depthFormats{D3DFMT_D16, D3DFMT_D24S8};
    std::vector<D3DMULTISAMPLE_TYPE> multiSampleTypes{D3DMULTISAMPLE_NONE};
    // Creating a device with hardware vertex processing fails (D3DERR_NOTAVAILABLE) when false.
    bool hardwareVertexProcessing = true;
    // TestCooperativeLevel's answers, one per call; D3D_OK once used up.
    std::deque<HRESULT> cooperativeLevels;

    // Failure injection: the results the next calls of an operation give, one per call (D3D_OK
    // lets the call go through). Operations: "D3D.GetDeviceCaps", "D3D.GetAdapterDisplayMode",
    // "D3D.CreateDevice", "GetDeviceCaps", "CreateVertexBuffer", "CreateIndexBuffer",
    // "CreateTexture", "Lock" (vertex and index buffers), "LockRect", "Reset", "Present",
    // "DrawPrimitive", "DrawIndexedPrimitive".
    void Inject(const std::string& operation, std::initializer_list<HRESULT> results);
    HRESULT NextResult(const std::string& operation);

    std::shared_ptr<RecordingJournal> journal = std::make_shared<RecordingJournal>();
    uint32_t vertexBuffers = 0;  // creation counters for the object names
    uint32_t indexBuffers = 0;
    uint32_t textures = 0;

private:
    std::map<std::string, std::deque<HRESULT>> injected_;
};

// A Direct3D object over a setup; the setup is shared with the devices it creates.
IDirect3D8* CreateRecordingDirect3D(std::shared_ptr<RecordingSetup> setup);

class RecordingDevice : public DeviceBase {
public:
    RecordingDevice(std::shared_ptr<RecordingSetup> setup, const D3DPRESENT_PARAMETERS& params,
                    uint32_t behaviorFlags);

    const D3DPRESENT_PARAMETERS& PresentParameters() const { return params_; }
    // The texture loader's note of a file it turned into texture: "D3DX.CreateTextureFromFile(
    // path, width, height) = TEXn" with the decoded size of the top level.
    void RecordTextureLoad(const std::string& path, uint32_t width, uint32_t height,
                           const GfxUnknown* texture);
    uint32_t BehaviorFlags() const { return behaviorFlags_; }
    RecordingSetup& Setup() { return *setup_; }

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const D3DRECT* source, const D3DRECT* dest, PlatformWindow* overrideWindow,
                    const void* dirtyRegion) override;
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) override;
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR color, float z,
                  uint32_t stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT SetLight(uint32_t index, const D3DLIGHT8* light) override;
    HRESULT LightEnable(uint32_t index, int32_t enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) override;
    HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture8* texture) override;
    HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 uint32_t value) override;
    HRESULT SetVertexShader(uint32_t handle) override;
    HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer8* buffer,
                            uint32_t stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, uint32_t baseVertexIndex) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                          uint32_t primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t numVertices,
                                 uint32_t startIndex, uint32_t primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t numVertices,
                                   uint32_t primitiveCount, const void* indices,
                                   D3DFORMAT indexFormat, const void* vertices,
                                   uint32_t stride) override;

private:
    void Record(const std::string& name, const std::string& args,
                const std::string& created = std::string());

    std::shared_ptr<RecordingSetup> setup_;
    D3DPRESENT_PARAMETERS params_;
    uint32_t behaviorFlags_;
};

// The name a recording resource appears under in the journal ("VB3"), "null" for none.
std::string RecordingName(const GfxUnknown* object);
