// An animated texture transform drawn for real on the OpenGL device (offscreen video driver).
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "engine/render/shader.h"
#include "engine/render/vertex_formats.h"
#include "tests/engine/render/render_gl_fixture.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;

class ShaderGlTest : public RenderGlTest {
protected:
    // 8 by 8 texels: red, green on the top rows, blue, yellow below.
    IDirect3DTexture8* QuadrantTexture() {
        std::vector<uint32_t> argb;
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 8; ++x) {
                argb.push_back(0xFF000000u |
                               (y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kYellow)));
            }
        }
        return MakeTexture(8, 8, argb);
    }

    // The screen covered by texture coordinates 0 to 1, drawn with the shader's one pass.
    void Draw(Shader& shader, double time) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device_->BeginScene();
        const float w = static_cast<float>(kWidth), h = static_cast<float>(kHeight);
        const VertexPRC2T1 quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                      {w, 0, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0},
                                      {0, h, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1},
                                      {w, h, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1}};
        const ShaderPass* pass = shader.GetPass(0);
        EXPECT_EQ(shader.ApplyPass(pass, &time), S_OK);
        device_->SetVertexShader(kFvfPRC2T1);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(VertexPRC2T1)),
                  S_OK);
        shader.RestorePass(pass);
        device_->EndScene();
        ReadBack();
    }
};

TEST_F(ShaderGlTest, AnimatedTextureTransformSamplesWhereItSays) {
    struct Case {
        const char* name;
        AnimatedValue rotation;
        AnimatedValue moveU;
        double time;
        uint32_t quadrants[4];  // top left, top right, bottom left, bottom right of the screen
    };
    const AnimatedValue still = AnimatedValue::Constant(0);
    const Case cases[] = {
        {"standing still", still, still, 0.0, {kRed, kGreen, kBlue, kYellow}},
        // Half way through a period of 2: moved by half the texture, which wraps.
        {"moved half across",
         still,
         AnimatedValue::Wave(WaveSawtooth, 1, 2, 0, 0),
         1.0,
         {kGreen, kRed, kYellow, kBlue}},
        // Half way to pi: a quarter turn about the centre, (u, v) reads (1 - v, u).
        {"turned a quarter",
         AnimatedValue::Wave(WaveSawtooth, std::numbers::pi_v<float>, 4, 0, 0),
         still,
         2.0,
         {kGreen, kYellow, kRed, kBlue}},
    };
    IDirect3DTexture8* texture = QuadrantTexture();
    ASSERT_NE(texture, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shader shader(&gpu_);
        ShaderPass* pass = shader.AddPass();
        pass->lighting = 0;
        TextureStage* stage = pass->AddStage();
        stage->texture = texture;
        stage->transformOn = 1;
        stage->rotation = c.rotation;
        stage->translateU = c.moveU;
        stage->translateV = still;
        Draw(shader, c.time);
        const int probes[4][2] = {{80, 60}, {240, 60}, {80, 180}, {240, 180}};
        for (int q = 0; q < 4; ++q) {
            EXPECT_TRUE(ColourWithin(At(probes[q][0], probes[q][1]), c.quadrants[q], 0))
                << "quadrant " << q;
        }
    }
}

}  // namespace
