#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gfx/d3d8.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"
#include "tests/platform/windowed_params.h"

// A window of the given client size on the offscreen video driver with a windowed OpenGL device
// (D24S8), made for each test: no depth test, no culling, no lighting. CreateDevice makes the
// device again after a test released it.
template <uint32_t Width, uint32_t Height>
class GlWindowDeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = Width;
    static constexpr uint32_t kHeight = Height;

    void SetUp() override {
        PlatformSetBackend(PlatformBackend::Sdl);
        PlatformWindowDesc desc;
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        ASSERT_EQ(window_.Create(desc), S_OK);
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        ASSERT_EQ(CreateDevice(), S_OK);
    }
    void TearDown() override {
        if (device_ != nullptr) {
            device_->Release();
        }
        if (d3d_ != nullptr) {
            d3d_->Release();
        }
        window_.Destroy();
    }
    HRESULT CreateDevice() {
        D3DPRESENT_PARAMETERS pp = WindowedParams();
        const HRESULT hr = d3d_->CreateDevice(0, D3DDEVTYPE_HAL, &window_,
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_);
        if (SUCCEEDED(hr)) {
            device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            device_->SetRenderState(D3DRS_LIGHTING, 0);
        }
        return hr;
    }

    PlatformWindow window_;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
};
