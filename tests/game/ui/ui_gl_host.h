#pragma once

// The game UI test kit, part four: the host on the OpenGL device (offscreen video driver,
// 1024 x 768, so one design unit is one pixel at scale 1), with the menu font built from DejaVu
// Sans and skin textures at the sizes the skin's texture coordinates imply, and a picture saver
// writing <build folder>/artefacts/ui/<name>.png for a person to look at.
//
// A test program that uses it includes tests/gl_driver_leaks.h from one of its files; colours
// compare with ColourWithin of tests/engine/render/render_gl_fixture.h.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/gl_device.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"
#include "tests/artefact_picture.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_gl_fixture.h"
#include "tests/game/ui/ui_test_host.h"
#include "tests/game/ui/ui_test_kit.h"

class GlUiHost : public UiTestHost {
public:
    static constexpr uint32_t kWidth = 1024;
    static constexpr uint32_t kHeight = 768;

    GlUiHost() {
        PlatformSetBackend(PlatformBackend::Sdl);
        PlatformWindowDesc desc;
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        if (FAILED(window_.Create(desc)) ||
            FAILED(gpu_.Create(&window_, kWidth, kHeight, 32, 0, 0, 0, 1024, 1024, 8192, nullptr, 0,
                               0))) {
            return;
        }
        created_ = S_OK;
        IDirect3DDevice8* device = gpu_.GetDevice();
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        UiSkinOptions options;
        options.sizedTextures = true;
        options.builtFont = true;
        LoadSkin(&gpu_, options);
    }
    ~GlUiHost() override {
        ReleaseSkin();
        gpu_.ReleaseAll();
        window_.Destroy();
    }

    HRESULT Created() const { return created_; }
    IDirect3DDevice8* Device() { return gpu_.GetDevice(); }

    // Reads the back buffer into the picture.
    HRESULT ReadBack() { return GfxReadBackBuffer(Device(), 0, 0, kWidth, kHeight, &picture_); }
    // A pixel of the picture as 0xRRGGBB.
    uint32_t At(int x, int y) const {
        return picture_[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] & 0xFFFFFF;
    }
    // Writes the picture as artefacts/ui/<name>.png below the build folder; its path, or "" when
    // the write failed.
    std::string SavePicture(const std::string& name) const {
        return SaveArtefactPicture("ui", name, picture_, kWidth, kHeight);
    }

private:
    PlatformWindow window_;
    Mirn3D gpu_;
    HRESULT created_ = E_FAIL;
    std::vector<uint32_t> picture_;
};

// The brightness of a 0xRRGGBB colour (sum of the channels).
inline int UiBrightness(uint32_t rgb) {
    return static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
}

// The fixture of the GL pictures: the host, a root on it and a temporary folder for layouts.
class UiGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetUiTestState();
        ASSERT_EQ(host_.Created(), S_OK);
        ASSERT_EQ(host_.Loaded(), S_OK);
        ASSERT_TRUE(dir_.Ok());
    }
    void TearDown() override { ResetUiTestState(); }

    // Clears to a dark blue, begins the scene and draws the root; EndPicture ends the scene and
    // reads the picture back, so that a test may draw more in between.
    void BeginPicture() {
        IDirect3DDevice8* device = host_.Device();
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102040, 1.0f, 0), S_OK);
        ASSERT_EQ(device->BeginScene(), S_OK);
        EXPECT_EQ(root_.Root().Render(&host_), S_OK);
    }
    void EndPicture() {
        ASSERT_EQ(host_.Device()->EndScene(), S_OK);
        ASSERT_EQ(host_.ReadBack(), S_OK);
    }
    void DrawPicture() {
        BeginPicture();
        EndPicture();
    }

    GlUiHost host_;
    TempFolder dir_;
    UiTestRoot root_{host_};
};
