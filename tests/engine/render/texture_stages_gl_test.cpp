/*
 * Draws sprites under different texture stage states and compares pixels read back from the target
 * with colours computed on the CPU. Each test clears, draws between BeginScene and EndScene, calls
 * ReadBack and only then samples pixels. The first test runs a table of colour operations, where
 * each row carries a function for its expected colour; small helpers split packed colours into
 * channels from 0 to 1 and pack the result again. The others cover a stage without a texture and a
 * texture matrix.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/immediate_draw.h"
#include "platform/d3dx/d3dx_math.h"
#include "tests/engine/render/render_gl_fixture.h"

namespace {

struct Rgb {
    float r, g, b;
};

// Leaves alpha out, which has its own function: 0x80C04020 gives 192/255, 64/255 and 32/255.
Rgb Channels(uint32_t argb) {
    return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f};
}

float Alpha(uint32_t argb) {
    return (argb >> 24) / 255.0f;
}

// Clamps before rounding, because a formula may leave the range 0 to 1 where the stage result
// saturates. For the subtract row, red 192 - 48 packs as 144, but green 64 - 96 ends at 0. The top
// byte stays 0.
uint32_t Pack(const Rgb& c) {
    auto byte = [](float v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Fits operations that treat each channel alone; the dot product mixes them and is written out in
// its row.
Rgb PerChannel(const Rgb& a, const Rgb& b, const std::function<float(float, float)>& f) {
    return {f(a.r, b.r), f(a.g, b.g), f(a.b, b.b)};
}

// One row of the operation table: the stage's states and a formula for the result. arg0 counts
// just for the operations with three arguments, LERP and MULTIPLYADD; the other rows pass 1.
struct StageCase {
    const char* name;
    uint32_t op;
    uint32_t arg1, arg2, arg0;
    // The expected colour from texture, diffuse and factor.
    std::function<Rgb(uint32_t t, uint32_t d, uint32_t f)> expected;
};

class TextureStagesGlTest : public RenderGlTest {};

TEST_F(TextureStagesGlTest, StageOperationsMatchComputedColours) {
    // The three alphas differ, so a blend that took its factor from the wrong source would give
    // another colour. The four texels are equal, so filtering cannot change the sample.
    const uint32_t texel = 0x80C04020, diffuse = 0x40306090, factor = 0xC0A0A0A0;
    IDirect3DTexture8* texture = MakeTexture(2, 2, {texel, texel, texel, texel});
    ASSERT_NE(texture, nullptr);
    const uint32_t T = D3DTA_TEXTURE, D = D3DTA_DIFFUSE, F = D3DTA_TFACTOR;
    // Some of the table's functions capture this by reference, so it has to live as long as the
    // table.
    auto mul = [](float a, float b) { return a * b; };
    const std::vector<StageCase> cases = {
        {"selectarg1", D3DTOP_SELECTARG1, T, D, 1,
         [](uint32_t t, uint32_t, uint32_t) { return Channels(t); }},
        {"selectarg2", D3DTOP_SELECTARG2, T, D, 1,
         [](uint32_t, uint32_t d, uint32_t) { return Channels(d); }},
        {"modulate", D3DTOP_MODULATE, T, D, 1,
         [&](uint32_t t, uint32_t d, uint32_t) {
             return PerChannel(Channels(t), Channels(d), mul);
         }},
        {"modulate2x", D3DTOP_MODULATE2X, T, D, 1,
         [](uint32_t t, uint32_t d, uint32_t) {
             return PerChannel(Channels(t), Channels(d),
                               [](float a, float b) { return 2 * a * b; });
         }},
        {"modulate4x", D3DTOP_MODULATE4X, T, D, 1,
         [](uint32_t t, uint32_t d, uint32_t) {
             return PerChannel(Channels(t), Channels(d),
                               [](float a, float b) { return 4 * a * b; });
         }},
        {"add", D3DTOP_ADD, T, D, 1,
         [](uint32_t t, uint32_t d, uint32_t) {
             return PerChannel(Channels(t), Channels(d), [](float a, float b) { return a + b; });
         }},
        {"addsigned", D3DTOP_ADDSIGNED, T, D, 1,
         [](uint32_t t, uint32_t d, uint32_t) {
             return PerChannel(Channels(t), Channels(d),
                               [](float a, float b) { return a + b - 0.5f; });
         }},
        {"subtract", D3DTOP_SUBTRACT, T, D, 1,
         [](uint32_t t, uint32_t d, uint32_t) {
             return PerChannel(Channels(t), Channels(d), [](float a, float b) { return a - b; });
         }},
        {"blenddiffusealpha", D3DTOP_BLENDDIFFUSEALPHA, T, D, 1,
         [](uint32_t t, uint32_t d, uint32_t) {
             // s weighs the texture and 1 - s the diffuse colour. With a diffuse alpha of 64, red
             // is (192 x 64 + 48 x 191) / 255 = 84.
             const float s = Alpha(d);
             return PerChannel(Channels(t), Channels(d),
                               [s](float a, float b) { return a * s + b * (1 - s); });
         }},
        {"blendtexturealpha", D3DTOP_BLENDTEXTUREALPHA, T, D, 1,
         [](uint32_t t, uint32_t d, uint32_t) {
             // The texture's alpha of 128 gives a red of 120.
             const float s = Alpha(t);
             return PerChannel(Channels(t), Channels(d),
                               [s](float a, float b) { return a * s + b * (1 - s); });
         }},
        {"blendfactoralpha", D3DTOP_BLENDFACTORALPHA, T, D, 1,
         [](uint32_t t, uint32_t d, uint32_t f) {
             // The factor's alpha of 192 gives a red of 156.
             const float s = Alpha(f);
             return PerChannel(Channels(t), Channels(d),
                               [s](float a, float b) { return a * s + b * (1 - s); });
         }},
        {"tfactor argument", D3DTOP_MODULATE, T, F, 1,
         [&](uint32_t t, uint32_t, uint32_t f) {
             return PerChannel(Channels(t), Channels(f), mul);
         }},
        {"lerp by diffuse", D3DTOP_LERP, T, F, D,
         [](uint32_t t, uint32_t d, uint32_t f) {
             // arg0, the diffuse colour, is a separate weight for each channel: red is (48 x 192 +
             // 207 x 160) / 255 = 166.
             const Rgb s = Channels(d), a = Channels(t), b = Channels(f);
             return Rgb{s.r * a.r + (1 - s.r) * b.r, s.g * a.g + (1 - s.g) * b.g,
                        s.b * a.b + (1 - s.b) * b.b};
         }},
        {"multiplyadd", D3DTOP_MULTIPLYADD, T, F, D,
         [](uint32_t t, uint32_t d, uint32_t f) {
             // arg0 is the term added: red is 48 + 192 x 160 / 255 = 168.
             const Rgb s = Channels(d), a = Channels(t), b = Channels(f);
             return Rgb{s.r + a.r * b.r, s.g + a.g * b.g, s.b + a.b * b.b};
         }},
        // No fixed-function form: drawn as SELECTARG1.
        {"bumpenvmap", D3DTOP_BUMPENVMAP, T, D, 1,
         [](uint32_t t, uint32_t, uint32_t) { return Channels(t); }},
        {"dotproduct3", D3DTOP_DOTPRODUCT3, T, D, 1,
         [](uint32_t t, uint32_t d, uint32_t) {
             const Rgb a = Channels(t), b = Channels(d);
             // Channels count as signed values around 0.5, and one sum goes to all three. For
             // these colours it is about -0.29, which Pack turns into 0.
             const float dot = 4 * ((a.r - 0.5f) * (b.r - 0.5f) + (a.g - 0.5f) * (b.g - 0.5f) +
                                    (a.b - 0.5f) * (b.b - 0.5f));
             return Rgb{dot, dot, dot};
         }},
    };
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), S_OK);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    device_->SetTexture(0, texture);
    device_->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    const DynamicVertexBuffer prc = gpu_.GetDynamicPRC2T1();
    for (size_t i = 0; i < cases.size(); ++i) {
        const StageCase& c = cases[i];
        // All four states are written for every case, since a stage state holds until it is
        // changed and would carry over from the case before.
        device_->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        device_->SetTextureStageState(0, D3DTSS_COLORARG0, c.arg0);
        // Cells of 40 by 40, eight to a row: case 9 is drawn at (40, 40) and sampled in its
        // middle, at (60, 60).
        const D3DXVECTOR3 at(static_cast<float>(i % 8) * 40, static_cast<float>(i / 8) * 40, 0.5f);
        EXPECT_EQ(immediate::DrawSprite2D(prc, &at, 40, 40, diffuse, 0, 0, 1, 1), S_OK);
    }
    ASSERT_EQ(device_->EndScene(), S_OK);
    ReadBack();
    for (size_t i = 0; i < cases.size(); ++i) {
        const StageCase& c = cases[i];
        const uint32_t expected = Pack(c.expected(texel, diffuse, factor));
        EXPECT_TRUE(ColourWithin(
            At(static_cast<int>(i % 8) * 40 + 20, static_cast<int>(i / 8) * 40 + 20), expected, 2))
            << c.name;
    }
}

TEST_F(TextureStagesGlTest, AStageWithoutTextureReadsOpaqueWhite) {
    device_->SetTexture(0, nullptr);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), S_OK);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    const DynamicVertexBuffer prc = gpu_.GetDynamicPRC2T1();
    // MODULATE shows the diffuse colour.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    const D3DXVECTOR3 first(10, 10, 0.5f);
    EXPECT_EQ(immediate::DrawSprite2D(prc, &first, 50, 50, 0xFF336699, 0, 0, 1, 1), S_OK);
    // ADD of the texture argument gives white.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    const D3DXVECTOR3 second(70, 10, 0.5f);
    // The sum 1 + diffuse saturates in every channel; a black texture argument would show the
    // diffuse colour instead.
    EXPECT_EQ(immediate::DrawSprite2D(prc, &second, 50, 50, 0xFF336699, 0, 0, 1, 1), S_OK);
    // The default alpha (SELECTARG1 of the texture) is opaque whatever the diffuse alpha.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const D3DXVECTOR3 third(130, 10, 0.5f);
    // If the diffuse alpha of 0x20 were used to blend over black, red would drop from 51 to about
    // 6.
    EXPECT_EQ(immediate::DrawSprite2D(prc, &third, 50, 50, 0x20336699, 0, 0, 1, 1), S_OK);
    ASSERT_EQ(device_->EndScene(), S_OK);
    ReadBack();
    EXPECT_TRUE(ColourWithin(At(35, 35), 0x336699, 1));
    EXPECT_TRUE(ColourWithin(At(95, 35), 0xFFFFFF, 1));
    EXPECT_TRUE(ColourWithin(At(155, 35), 0x336699, 1));
}

TEST_F(TextureStagesGlTest, TextureScaledByTwoAboutItsCentre) {
    // Four columns of colours; point sampling so every pixel shows one texel.
    const uint32_t a = 0xFFFF0000, b = 0xFF00FF00, c = 0xFF0000FF, d = 0xFFFFFFFF;
    IDirect3DTexture8* texture = MakeTexture(4, 1, {a, b, c, d});
    ASSERT_NE(texture, nullptr);
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    // Moved to the centre, scaled, moved back: the texture-space translation sits in row 2.
    D3DXMATRIX toCentre, scale, back, m;
    D3DXMatrixIdentity(&toCentre);
    toCentre._31 = -0.5f;
    toCentre._32 = -0.5f;
    D3DXMatrixIdentity(&back);
    back._31 = 0.5f;
    back._32 = 0.5f;
    D3DXMatrixScaling(&scale, 2, 2, 1);
    // With row vectors the leftmost matrix acts first, so the order of these products matters. The
    // result is u' = 2u - 0.5, and the z scale of 1 keeps the translation row unscaled until the
    // move back.
    D3DXMatrixMultiply(&m, &toCentre, &scale);
    D3DXMatrixMultiply(&m, &m, &back);
    device_->SetTransform(D3DTS_TEXTURE0, &m);
    device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), S_OK);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    const D3DXVECTOR3 at(0, 0, 0.5f);
    EXPECT_EQ(
        immediate::DrawSprite2D(gpu_.GetDynamicPRC2T1(), &at, 160, 40, 0xFFFFFFFF, 0, 0, 1, 1),
        S_OK);
    ASSERT_EQ(device_->EndScene(), S_OK);
    ReadBack();
    // Screen u = x / 160 samples u' = 2 (u - 0.5) + 0.5, wrapped.
    struct Sample {
        int x;
        uint32_t colour;
    };
    // x = 48 gives u = 0.3 and u' = 0.1, in the first column. The last two need the wrap: x = 16
    // gives -0.3, which becomes 0.7 in the third column, and x = 144 gives 1.3, which becomes 0.3
    // in the second.
    for (const Sample& s : {Sample{48, a}, Sample{72, b}, Sample{88, c}, Sample{112, d},
                            Sample{16, c}, Sample{144, b}}) {
        EXPECT_TRUE(ColourWithin(At(s.x, 20), s.colour & 0xFFFFFF, 1)) << s.x;
    }
}

}  // namespace
