// An animated texture transform drawn for real on the OpenGL device (offscreen video driver).
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <vector>

#include "engine/render/mirn3d.h"
#include "engine/render/shader.h"
#include "engine/render/vertex_formats.h"
#include "platform/gfx/d3d8.h"
#include "platform/gfx/gl_device.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"

namespace {

constexpr uint32_t kSize = 64;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;

class ShaderGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformSetBackend(PlatformBackend::Sdl);
        PlatformWindowDesc desc;
        desc.clientWidth = kSize;
        desc.clientHeight = kSize;
        ASSERT_EQ(window.Create(desc), S_OK);
        ASSERT_EQ(device.Create(&window, kSize, kSize, 32, 0, 0, 0, 4, 4, 4, nullptr, 0, 0), S_OK);
        ASSERT_TRUE(MakeQuadrantTexture());
    }
    void TearDown() override {
        if (texture != nullptr) {
            texture->Release();
        }
        device.ReleaseAll();
        window.Destroy();
    }

    // 8 by 8 texels: red, green on the top rows, blue, yellow below.
    bool MakeQuadrantTexture() {
        IDirect3DDevice8* d = device.GetDevice();
        if (FAILED(d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture))) {
            return false;
        }
        D3DLOCKED_RECT locked;
        if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
            return false;
        }
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 8; ++x) {
                const uint32_t rgb = y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kYellow);
                const uint32_t argb = 0xFF000000u | rgb;
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &argb,
                            4);
            }
        }
        texture->UnlockRect(0);
        return true;
    }

    // The screen covered by texture coordinates 0 to 1, drawn with the shader's one pass.
    std::vector<uint32_t> Draw(Shader& shader, double time) {
        IDirect3DDevice8* d = device.GetDevice();
        d->SetRenderState(D3DRS_ZENABLE, 0);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        d->BeginScene();
        const float s = static_cast<float>(kSize);
        const VertexPRC2T1 quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                      {s, 0, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0},
                                      {0, s, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1},
                                      {s, s, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1}};
        const ShaderPass* pass = shader.GetPass(0);
        EXPECT_EQ(shader.ApplyPass(pass, &time), S_OK);
        d->SetVertexShader(kFvfPRC2T1);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(VertexPRC2T1)), S_OK);
        shader.RestorePass(pass);
        d->EndScene();
        std::vector<uint32_t> picture;
        EXPECT_EQ(GfxReadBackBuffer(d, 0, 0, kSize, kSize, &picture), S_OK);
        return picture;
    }

    PlatformWindow window;
    Mirn3D device;
    IDirect3DTexture8* texture = nullptr;
};

AnimatedValue Sawtooth(float amplitude, float period) {
    AnimatedValue v;
    v.evaluate = WaveSawtooth;
    v.amplitude = amplitude;
    v.period = period;
    return v;
}

TEST_F(ShaderGlTest, AnimatedTextureTransformSamplesWhereItSays) {
    struct Case {
        const char* name;
        AnimatedValue rotation;
        AnimatedValue moveU;
        double time;
        uint32_t quadrants[4];  // top left, top right, bottom left, bottom right of the screen
    };
    const Case cases[] = {
        {"standing still",
         AnimatedValue::Constant(0),
         AnimatedValue::Constant(0),
         0.0,
         {kRed, kGreen, kBlue, kYellow}},
        // Half way through a period of 2: moved by half the texture, which wraps.
        {"moved half across",
         AnimatedValue::Constant(0),
         Sawtooth(1, 2),
         1.0,
         {kGreen, kRed, kYellow, kBlue}},
        // Half way to pi: a quarter turn about the centre, (u, v) reads (1 - v, u).
        {"turned a quarter",
         Sawtooth(std::numbers::pi_v<float>, 4),
         AnimatedValue::Constant(0),
         2.0,
         {kGreen, kYellow, kRed, kBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shader shader(&device);
        ShaderPass* pass = shader.AddPass();
        pass->lighting = 0;
        TextureStage* stage = pass->AddStage();
        stage->texture = texture;
        stage->transformOn = 1;
        stage->rotation = c.rotation;
        stage->translateU = c.moveU;
        stage->translateV = AnimatedValue::Constant(0);
        const std::vector<uint32_t> picture = Draw(shader, c.time);
        ASSERT_EQ(picture.size(), size_t{kSize} * kSize);
        const uint32_t probes[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
        for (int q = 0; q < 4; ++q) {
            const uint32_t at = picture[probes[q][1] * kSize + probes[q][0]] & 0xFFFFFF;
            EXPECT_EQ(at, c.quadrants[q]) << "quadrant " << q << std::hex << " got " << at;
        }
    }
}

}  // namespace
