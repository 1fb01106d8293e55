/*
 * Records what a device draws as a list of closures that can be run again on a device. Begin
 * installs a tap, and each tapped draw or clear reaches Catch, which first appends the states and
 * textures that changed since the previous call and then the call itself with copies of its data.
 * End removes the tap but keeps the recording, so Replay can run it any number of times until
 * Forget or the next Begin drops it. The list's order matters: each call relies on the state set
 * by the closures before it.
 */
#include "platform/gfx/gfx_frame_capture.h"

#include <cstring>
#include <memory>
#include <utility>

#include "platform/gfx/gl_device.h"

namespace {

bool Same(const void* a, const void* b, size_t size) {
    return std::memcmp(a, b, size) == 0;
}

// Compares raw bytes, so -0.0 differs from 0.0 and a NaN equals an identical NaN. A needless
// difference only costs one repeated state call.
template <typename T>
bool Same(const T& a, const T& b) {
    return Same(&a, &b, sizeof(T));
}

// Compared member by member, since the padding after the bool may hold anything and would upset a
// comparison of the whole slot.
bool SameLight(const DeviceState::LightSlot& a, const DeviceState::LightSlot& b) {
    return a.enabled == b.enabled && Same(a.light, b.light);
}

}  // namespace

// The tap's closure points at this object, so it has to go before the object does. The device is
// not reference counted here and must outlive an active capture.
GfxFrameCapture::~GfxFrameCapture() {
    if (device_ != nullptr) {
        End();
    }
    Forget();
}

// Textures and closures have to go together: the closures hold plain texture pointers that stay
// valid only through the references in held_.
void GfxFrameCapture::Forget() {
    for (IDirect3DBaseTexture8* texture : held_) {
        texture->Release();
    }
    held_.clear();
    ops_.clear();
    // This makes the next caught call record the full state, whatever last_ still contains.
    haveState_ = false;
    std::memset(lastTextures_, 0, sizeof lastTextures_);
    draws_ = 0;
    triangles_ = 0;
    bytes_ = 0;
}

HRESULT GfxFrameCapture::Begin(IDirect3DDevice8* device) {
    Forget();
    // The closure captures this, so the object must stay at its address until End.
    const HRESULT hr = GfxSetTap(device, [this](const GfxTapCall& call) { Catch(call); });
    if (SUCCEEDED(hr)) {
        device_ = device;
    }
    return hr;
}

void GfxFrameCapture::End() {
    if (device_ != nullptr) {
        GfxSetTap(device_, GfxTap());
        device_ = nullptr;
    }
}

// Carries on after a failure and returns the first one. State closures report success regardless,
// so the result tells of draws and clears only. No closure begins or ends a scene; that is left to
// the caller.
HRESULT GfxFrameCapture::Replay(IDirect3DDevice8* device) const {
    HRESULT result = D3D_OK;
    for (const Op& op : ops_) {
        const HRESULT hr = op(device);
        if (FAILED(hr) && SUCCEEDED(result)) {
            result = hr;
        }
    }
    return result;
}

void GfxFrameCapture::Catch(const GfxTapCall& call) {
    if (call.device == nullptr) {
        return;
    }
    // Both comparisons need the previous state, so last_ and haveState_ are updated only after
    // them. A state set several times between two calls is recorded once, with its final value.
    AddStateChanges(*call.device);
    AddTextureChanges(*call.device);
    last_ = call.device->State();
    haveState_ = true;
    if (call.kind == GfxTapCall::Kind::Clear) {
        AddClear(call);
    } else {
        AddDraw(call);
    }
}

// Every state that differs from the last caught one (all of them the first time). The state
// calls' results are not checked: they only store, and a state the device refuses (a light slot
// only ever enabled) is one the caught frame drew without as well.
void GfxFrameCapture::AddStateChanges(const DeviceBase& device) {
    const DeviceState& s = device.State();
    const bool all = !haveState_;
    for (uint32_t i = 0; i < kD3DRenderStateCount; ++i) {
        if (all || s.renderStates[i] != last_.renderStates[i]) {
            const uint32_t value = s.renderStates[i];
            const auto state = static_cast<D3DRENDERSTATETYPE>(i);
            ops_.push_back([state, value](IDirect3DDevice8* d) {
                d->SetRenderState(state, value);
                return D3D_OK;
            });
        }
    }
    for (uint32_t stage = 0; stage < kD3DTextureStages; ++stage) {
        for (uint32_t i = 0; i < kD3DStageStateCount; ++i) {
            if (all || s.stageStates[stage][i] != last_.stageStates[stage][i]) {
                const uint32_t value = s.stageStates[stage][i];
                const auto type = static_cast<D3DTEXTURESTAGESTATETYPE>(i);
                ops_.push_back([stage, type, value](IDirect3DDevice8* d) {
                    d->SetTextureStageState(stage, type, value);
                    return D3D_OK;
                });
            }
        }
    }
    auto matrix = [this](D3DTRANSFORMSTATETYPE type, const D3DMATRIX& now, const D3DMATRIX& was,
                         bool always) {
        if (always || !Same(now, was)) {
            // The closure takes a copy of the matrix, not the reference, because the device's own
            // matrix will have changed by the time of the replay.
            ops_.push_back([type, now](IDirect3DDevice8* d) {
                d->SetTransform(type, &now);
                return D3D_OK;
            });
        }
    };
    matrix(D3DTS_VIEW, s.view, last_.view, all);
    matrix(D3DTS_PROJECTION, s.projection, last_.projection, all);
    for (uint32_t i = 0; i < 4; ++i) {
        matrix(D3DTS_WORLDMATRIX(i), s.world[i], last_.world[i], all);
    }
    for (uint32_t i = 0; i < kD3DTextureStages; ++i) {
        matrix(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + i), s.texture[i],
               last_.texture[i], all);
    }
    if (all || !Same(s.material, last_.material)) {
        const D3DMATERIAL8 material = s.material;
        ops_.push_back([material](IDirect3DDevice8* d) {
            d->SetMaterial(&material);
            return D3D_OK;
        });
    }
    if (all || !Same(s.viewport, last_.viewport)) {
        const D3DVIEWPORT8 viewport = s.viewport;
        ops_.push_back([viewport](IDirect3DDevice8* d) {
            d->SetViewport(&viewport);
            return D3D_OK;
        });
    }
    for (const auto& [index, slot] : s.lights) {
        const auto was = last_.lights.find(index);
        // The order of the tests matters: the slot is looked into only once the index is known to
        // be in the last state.
        if (all || was == last_.lights.end() || !SameLight(slot, was->second)) {
            // Plain copies, since a C++17 lambda cannot capture structured bindings.
            const uint32_t i = index;
            const DeviceState::LightSlot light = slot;
            // A slot only ever enabled holds no valid light: its set is refused, the enable not.
            ops_.push_back([i, light](IDirect3DDevice8* d) {
                d->SetLight(i, &light.light);
                d->LightEnable(i, light.enabled ? 1 : 0);
                return D3D_OK;
            });
        }
    }
    if (all || s.vertexShader != last_.vertexShader) {
        const uint32_t shader = s.vertexShader;
        ops_.push_back([shader](IDirect3DDevice8* d) {
            d->SetVertexShader(shader);
            return D3D_OK;
        });
    }
}

// Compares by pointer, and the first time records empty stages too, so that a replay clears
// leftover bindings. The texture itself is kept, not a copy of its pixels: later changes to them
// show in the replay.
void GfxFrameCapture::AddTextureChanges(const DeviceBase& device) {
    for (uint32_t stage = 0; stage < kD3DTextureStages; ++stage) {
        IDirect3DBaseTexture8* texture = device.BoundTexture(stage);
        if (haveState_ && texture == lastTextures_[stage]) {
            continue;
        }
        lastTextures_[stage] = texture;
        if (texture != nullptr) {
            // The reference also stops the address from being reused by a new texture, which would
            // then pass for the old one. A texture bound several times is held once for each.
            texture->AddRef();
            held_.push_back(texture);
        }
        ops_.push_back([stage, texture](IDirect3DDevice8* d) {
            d->SetTexture(stage, texture);
            return D3D_OK;
        });
    }
}

void GfxFrameCapture::AddDraw(const GfxTapCall& call) {
    if (call.vertices == nullptr || call.stride == 0) {
        return;
    }
    // The copy makes the replay independent of the original buffers. It is shared, so copying the
    // closure does not copy the bytes.
    auto vertices = std::make_shared<std::vector<uint8_t>>(
        call.vertices, call.vertices + static_cast<size_t>(call.vertexCount) * call.stride);
    const D3DPRIMITIVETYPE type = call.type;
    const uint32_t count = call.primitiveCount;
    const uint32_t stride = call.stride;
    ++draws_;
    bytes_ += vertices->size();
    // Points and lines count as draws but add no triangles.
    if (type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN) {
        triangles_ += count;
    }
    if (call.indices == nullptr) {
        ops_.push_back([type, count, stride, vertices](IDirect3DDevice8* d) {
            return d->DrawPrimitiveUP(type, count, vertices->data(), stride);
        });
        return;
    }
    // The number of indices follows from the primitives: a list of 12 triangles has 36, which is
    // 72 bytes at 2 bytes each.
    const uint32_t indexCount = D3DPrimitiveVertexCount(type, count);
    const auto* first = static_cast<const uint8_t*>(call.indices);
    auto indices = std::make_shared<std::vector<uint8_t>>(
        first, first + static_cast<size_t>(indexCount) * call.indexSize);
    bytes_ += indices->size();
    const D3DFORMAT format = call.indexSize == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
    const uint32_t vertexCount = call.vertexCount;
    ops_.push_back(
        [type, count, stride, vertices, indices, format, vertexCount](IDirect3DDevice8* d) {
            // Indices count from the start of the copied vertices, with 0 as the lowest and
            // vertexCount as the size of the range.
            return d->DrawIndexedPrimitiveUP(type, 0, vertexCount, count, indices->data(), format,
                                             vertices->data(), stride);
        });
}

// The rectangles are copied, as the caller's array need not outlive the call. Without any, the
// replay passes a count of 0 and null, which clears the whole viewport.
void GfxFrameCapture::AddClear(const GfxTapCall& call) {
    std::vector<D3DRECT> rects;
    if (call.rects != nullptr) {
        rects.assign(call.rects, call.rects + call.rectCount);
    }
    const uint32_t flags = call.clearFlags;
    const D3DCOLOR colour = call.colour;
    const float z = call.z;
    const uint32_t stencil = call.stencil;
    ops_.push_back([rects, flags, colour, z, stencil](IDirect3DDevice8* d) {
        return d->Clear(static_cast<uint32_t>(rects.size()), rects.empty() ? nullptr : rects.data(),
                        flags, colour, z, stencil);
    });
}
