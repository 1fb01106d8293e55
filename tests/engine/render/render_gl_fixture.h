/*
 * Draws through Mirn3D on an OpenGL device and lets a test compare the resulting pixels. SetUp
 * opens a small window and creates the device on it, a test draws with device_, and ReadBack
 * copies the back buffer into picture_, from which At takes single pixels. At sees only what the
 * last ReadBack stored, so ReadBack must follow the drawing. Textures from MakeTexture belong to
 * the fixture and are released in TearDown.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/mirn3d.h"
#include "platform/gfx/gl_device.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"

// The device object on the OpenGL device (offscreen video driver) in a small window, with the
// picture read back after drawing.
class RenderGlTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 320;
    static constexpr uint32_t kHeight = 240;

    void SetUp() override {
        PlatformSetBackend(PlatformBackend::Sdl);
        PlatformWindowDesc desc;
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        ASSERT_EQ(window_.Create(desc), S_OK);
        ASSERT_EQ(
            gpu_.Create(&window_, kWidth, kHeight, 32, 0, 0, 0, 256, 256, 1024, nullptr, 0, 0),
            S_OK);
        device_ = gpu_.GetDevice();
        // With depth test, culling and lighting off, a test's quad is drawn whatever its depth or
        // winding and keeps its own vertex colours.
        device_->SetRenderState(D3DRS_ZENABLE, 0);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_LIGHTING, 0);
    }
    void TearDown() override {
        // The textures go first, while the device that made them still exists.
        for (IDirect3DTexture8* t : textures_) {
            t->Release();
        }
        gpu_.ReleaseAll();
        window_.Destroy();
    }

    // A texture of width x height texels from 0xAARRGGBB values, top row first.
    IDirect3DTexture8* MakeTexture(uint32_t width, uint32_t height,
                                   const std::vector<uint32_t>& argb) {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(
            device_->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
            S_OK);
        if (texture == nullptr) {
            return nullptr;
        }
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        for (uint32_t y = 0; y < height; ++y) {
            // Rows are copied one by one because Pitch, the distance in bytes between rows, may be
            // larger than width * 4.
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        &argb[static_cast<size_t>(y) * width], width * 4);
        }
        texture->UnlockRect(0);
        textures_.push_back(texture);
        return texture;
    }

    void ReadBack() {
        ASSERT_EQ(GfxReadBackBuffer(device_, 0, 0, kWidth, kHeight, &picture_), S_OK);
    }
    uint32_t At(int x, int y) const {
        // The mask drops alpha, so results compare with 0xRRGGBB values. (80, 60) reads index 60 *
        // 320 + 80 = 19280.
        return picture_[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] & 0xFFFFFF;
    }

    PlatformWindow window_;
    Mirn3D gpu_;
    IDirect3DDevice8* device_ = nullptr;
    std::vector<IDirect3DTexture8*> textures_;
    std::vector<uint32_t> picture_;
};

// Whether two 0xRRGGBB colours differ by at most tolerance in every channel.
inline ::testing::AssertionResult ColourWithin(uint32_t actual, uint32_t expected, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance) {
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << actual << " instead of 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}
