/*
 * Runs renderer code against a device that records its calls, so that tests can check the calls
 * and the vertices passed with them. RecordingRenderDevice owns a bare recording device and the
 * vertex buffers made on it, while RecordingMirn3D puts a whole Mirn3D on one through a creator
 * function. Both hand their setup to the device and read the results from the journal in that
 * setup. DrawnVertices turns the raw bytes of a recorded call back into typed vertices.
 */
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/dynamic_vertices.h"
#include "engine/render/vertex_formats.h"
#include "platform/gfx/recording_device.h"

// The vertices the last recorded call of this name drew.
template <class Vertex>
std::vector<Vertex> DrawnVertices(const RecordingJournal& journal, const char* call) {
    const RecordedCall* last = journal.Last(call);
    std::vector<Vertex> out;
    if (last != nullptr) {
        // Vertex must have the layout the call really used, since only the byte count is known
        // here. Bytes short of a whole vertex are dropped, and a call that was never recorded
        // gives an empty vector.
        out.resize(last->vertices.size() / sizeof(Vertex));
        std::memcpy(out.data(), last->vertices.data(), out.size() * sizeof(Vertex));
    }
    return out;
}

// A recording device with its dynamic buffers, for the renderer's tests.
class RecordingRenderDevice {
public:
    RecordingRenderDevice() {
        setup_ = std::make_shared<RecordingSetup>();
        D3DPRESENT_PARAMETERS params{};
        params.Windowed = 1;
        params.BackBufferCount = 1;
        device_ = new RecordingDevice(setup_, params, 0);
    }
    ~RecordingRenderDevice() {
        for (IDirect3DVertexBuffer8* b : buffers_) {
            b->Release();
        }
        device_->Release();
    }
    RecordingRenderDevice(const RecordingRenderDevice&) = delete;
    RecordingRenderDevice& operator=(const RecordingRenderDevice&) = delete;

    RecordingDevice* Device() { return device_; }
    RecordingSetup& Setup() { return *setup_; }
    RecordingJournal& Journal() { return *setup_->journal; }

    // A dynamic buffer of capacity vertices (kept for the device's lifetime).
    DynamicVertexBuffer Buffer(uint32_t fvf, uint32_t capacity) {
        IDirect3DVertexBuffer8* vb = nullptr;
        // Space is reserved at kDynamicVertexStride bytes per vertex whatever the fvf. With
        // capacity 0 or a failed creation the result has a null buffer and capacity 0.
        if (capacity != 0 && SUCCEEDED(device_->CreateVertexBuffer(capacity * kDynamicVertexStride,
                                                                   D3DUSAGE_WRITEONLY, fvf,
                                                                   D3DPOOL_SYSTEMMEM, &vb))) {
            buffers_.push_back(vb);
        }
        return DynamicVertexBuffer{device_, vb, vb != nullptr ? capacity : 0, fvf};
    }

    // The vertices the last call of this name drew.
    template <class Vertex>
    std::vector<Vertex> Drawn(const char* call) {
        return DrawnVertices<Vertex>(Journal(), call);
    }

private:
    std::shared_ptr<RecordingSetup> setup_;
    RecordingDevice* device_ = nullptr;
    std::vector<IDirect3DVertexBuffer8*> buffers_;
};

#include "engine/render/mirn3d.h"

// The device object on the recording device, created windowed 640 by 480 with the given buffer
// capacities, the given stencil and primitive caps and no log.
class RecordingMirn3D {
public:
    explicit RecordingMirn3D(uint32_t pnt1 = 64, uint32_t pct2 = 64, uint32_t prc2t1 = 64,
                             uint32_t stencilCaps = 0, uint32_t primitiveMiscCaps = 0) {
        setup_ = std::make_shared<RecordingSetup>();
        setup_->caps.StencilCaps = stencilCaps;
        setup_->caps.PrimitiveMiscCaps = primitiveMiscCaps;
        // The creator has to be set before Create, which then builds its device on the recording
        // one.
        device_.SetDirect3DCreator(
            [this](uint32_t) -> IDirect3D8* { return CreateRecordingDirect3D(setup_); });
        created_ =
            device_.Create(nullptr, 640, 480, 32, 0, 0, 0, pnt1, pct2, prc2t1, nullptr, 0, 0);
        // Drops the calls made during creation, so a test's journal starts with its own.
        setup_->journal->Clear();
    }
    HRESULT Created() const { return created_; }
    Mirn3D& Object() { return device_; }
    IDirect3DDevice8* Device() { return device_.GetDevice(); }
    RecordingSetup& Setup() { return *setup_; }
    RecordingJournal& Journal() { return *setup_->journal; }

    template <class Vertex>
    std::vector<Vertex> Drawn(const char* call) {
        return DrawnVertices<Vertex>(Journal(), call);
    }

private:
    std::shared_ptr<RecordingSetup> setup_;
    Mirn3D device_;
    HRESULT created_ = E_FAIL;
};
