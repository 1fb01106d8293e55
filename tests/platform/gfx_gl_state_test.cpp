// The OpenGL device sends a state only when it differs from what the context last got: these
// are the cases where the context's state moves under that record (a clear, a screen draw, a
// deleted texture name, rewritten indices), each checked in the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gfx/d3d8.h"
#include "platform/gfx/gl_device.h"
#include "tests/platform/gl_window_device.h"

namespace {

constexpr uint32_t kFvfScreen = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr uint32_t kFvfLit = D3DFVF_XYZ | D3DFVF_NORMAL;

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
};

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};

class GlStateTest : public GlWindowDeviceTest<160, 120> {
protected:
    void SetUp() override {
        GlWindowDeviceTest::SetUp();
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    }

    // A screen rectangle of the colour from (x0, y0) to (x1, y1) in pixels.
    HRESULT ScreenQuad(float x0, float y0, float x1, float y1, uint32_t argb) {
        const ScreenVertex v[4] = {{x0, y0, 0.5f, 1, argb},
                                   {x1, y0, 0.5f, 1, argb},
                                   {x0, y1, 0.5f, 1, argb},
                                   {x1, y1, 0.5f, 1, argb}};
        device_->SetVertexShader(kFvfScreen);
        return device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex));
    }
    // A lit rectangle in clip space (identity transforms) facing a light along +z.
    HRESULT LitQuad(float x0, float y0, float x1, float y1) {
        const LitVertex v[4] = {{x0, y1, 0.5f, 0, 0, -1},
                                {x1, y1, 0.5f, 0, 0, -1},
                                {x0, y0, 0.5f, 0, 0, -1},
                                {x1, y0, 0.5f, 0, 0, -1}};
        device_->SetVertexShader(kFvfLit);
        return device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex));
    }
    void SetLight(float r, float g, float b) {
        D3DLIGHT8 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = D3DCOLORVALUE(r, g, b, 1);
        light.Direction = D3DVECTOR(0, 0, 1);
        device_->SetLight(0, &light);
        device_->LightEnable(0, 1);
    }
    IDirect3DTexture8* SolidTexture(uint32_t argb) {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
                  S_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        for (int row = 0; row < 2; ++row) {
            uint32_t* texels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                           row * locked.Pitch);
            texels[0] = texels[1] = argb;
        }
        texture->UnlockRect(0);
        return texture;
    }
    uint32_t Pixel(uint32_t x, uint32_t y) {
        std::vector<uint32_t> argb;
        EXPECT_EQ(GfxReadBackBuffer(device_, x, y, 1, 1, &argb), S_OK);
        return argb.empty() ? 0 : argb[0] & 0xFFFFFF;
    }
};

TEST_F(GlStateTest, WriteMasksComeBackAfterAClear) {
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device_->SetRenderState(D3DRS_STENCILWRITEMASK, 0);
    ASSERT_EQ(ScreenQuad(0, 0, 80, 60, 0xFF00FF00u), S_OK);
    EXPECT_EQ(Pixel(40, 30), 0x000000u);
    // The clear writes with every mask open; the next draw must close them again.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFFFF0000u, 1.0f, 0),
              S_OK);
    ASSERT_EQ(ScreenQuad(0, 0, 80, 60, 0xFF00FF00u), S_OK);
    EXPECT_EQ(Pixel(40, 30), 0xFF0000u);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    ASSERT_EQ(ScreenQuad(0, 0, 80, 60, 0xFF00FF00u), S_OK);
    EXPECT_EQ(Pixel(40, 30), 0x00FF00u);
}

TEST_F(GlStateTest, ALightChangedAroundScreenDrawsReachesTheNextLitDraw) {
    D3DMATERIAL8 material{};
    material.Diffuse = D3DCOLORVALUE(1, 1, 1, 1);
    device_->SetMaterial(&material);
    device_->SetRenderState(D3DRS_LIGHTING, 1);
    SetLight(1, 0, 0);
    ASSERT_EQ(LitQuad(-1, 0, 0, 1), S_OK);  // the top-left quarter
    // A screen draw between: it uses no light, and the change must wait for the next lit draw.
    SetLight(0, 0, 1);
    ASSERT_EQ(ScreenQuad(100, 10, 120, 30, 0xFFFFFF00u), S_OK);
    ASSERT_EQ(LitQuad(0, -1, 1, 0), S_OK);  // the bottom-right quarter
    EXPECT_EQ(Pixel(40, 30), 0xFF0000u);
    EXPECT_EQ(Pixel(110, 20), 0xFFFF00u);
    EXPECT_EQ(Pixel(130, 110), 0x0000FFu);
    // A material change alone, with every render state as it was.
    material.Diffuse = D3DCOLORVALUE(0, 1, 1, 1);
    device_->SetMaterial(&material);
    SetLight(1, 1, 1);
    ASSERT_EQ(LitQuad(-1, -1, 0, 0), S_OK);
    EXPECT_EQ(Pixel(40, 90), 0x00FFFFu);
}

TEST_F(GlStateTest, ATextureMadeAfterAReleaseShowsItsOwnTexels) {
    IDirect3DTexture8* red = SolidTexture(0xFFFF0000u);
    device_->SetTexture(0, red);
    ASSERT_EQ(ScreenQuad(0, 0, 80, 60, 0xFFFFFFFFu), S_OK);
    EXPECT_EQ(Pixel(40, 30), 0xFF0000u);
    // Its OpenGL name is freed with it and may be handed to the next texture.
    device_->SetTexture(0, nullptr);
    red->Release();
    IDirect3DTexture8* blue = SolidTexture(0xFF0000FFu);
    device_->SetTexture(0, blue);
    ASSERT_EQ(ScreenQuad(80, 0, 160, 60, 0xFFFFFFFFu), S_OK);
    EXPECT_EQ(Pixel(120, 30), 0x0000FFu);
    // Rewritten texels of a bound texture go up again.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(blue->LockRect(0, &locked, nullptr, 0), S_OK);
    std::memset(locked.pBits, 0xFF, 8);
    std::memset(static_cast<uint8_t*>(locked.pBits) + locked.Pitch, 0xFF, 8);
    blue->UnlockRect(0);
    ASSERT_EQ(ScreenQuad(0, 60, 80, 120, 0xFFFFFFFFu), S_OK);
    EXPECT_EQ(Pixel(40, 90), 0xFFFFFFu);
    device_->SetTexture(0, nullptr);
    blue->Release();
}

TEST_F(GlStateTest, RewrittenIndicesAreCheckedAgainstTheStream) {
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, kFvfScreen,
                                          D3DPOOL_SYSTEMMEM, &vb),
              S_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &ib), S_OK);
    const ScreenVertex quad[4] = {{0, 0, 0.5f, 1, 0xFF00FF00u},
                                  {80, 0, 0.5f, 1, 0xFF00FF00u},
                                  {0, 60, 0.5f, 1, 0xFF00FF00u},
                                  {80, 60, 0.5f, 1, 0xFF00FF00u}};
    uint8_t* bytes = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &bytes, 0), S_OK);
    std::memcpy(bytes, quad, sizeof quad);
    vb->Unlock();
    const uint16_t good[3] = {0, 1, 3};
    ASSERT_EQ(ib->Lock(0, 0, &bytes, 0), S_OK);
    std::memcpy(bytes, good, sizeof good);
    ib->Unlock();
    device_->SetStreamSource(0, vb, sizeof(ScreenVertex));
    device_->SetIndices(ib, 0);
    device_->SetVertexShader(kFvfScreen);
    ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), S_OK);
    EXPECT_EQ(Pixel(70, 10), 0x00FF00u);
    const uint16_t past[3] = {0, 1, 4};
    ASSERT_EQ(ib->Lock(0, 0, &bytes, 0), S_OK);
    std::memcpy(bytes, past, sizeof past);
    ib->Unlock();
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3DERR_INVALIDCALL);
    device_->SetStreamSource(0, nullptr, 0);
    device_->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}

}  // namespace

// Two-sided mode: the clockwise faces take the STENCIL* states and the counter-clockwise ones
// the CCW_STENCIL* states; with the mode off again both take the clockwise ones, though the
// counter-clockwise states were the last sent.
TEST_F(GlStateTest, TwoSidedStencilCountsEachFaceByItsWinding) {
    D3DCAPS8 caps{};
    ASSERT_EQ(device_->GetDeviceCaps(&caps), S_OK);
    if ((caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED) == 0) {
        GTEST_SKIP() << "the context has no separate stencil for the two faces";
    }
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), S_OK);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device_->SetRenderState(D3DRS_STENCILENABLE, 1);
    device_->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, 1);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    device_->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
    // Clockwise twice over the left half of the top, counter-clockwise once over its middle.
    ASSERT_EQ(ScreenQuad(0, 0, 80, 60, 0), S_OK);
    ASSERT_EQ(ScreenQuad(0, 0, 80, 60, 0), S_OK);
    ASSERT_EQ(ScreenQuad(120, 0, 40, 60, 0), S_OK);
    // Off again: a counter-clockwise face counts up over the bottom.
    device_->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, 0);
    ASSERT_EQ(ScreenQuad(160, 60, 0, 120, 0), S_OK);

    // Each count shown in its own colour.
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    const struct {
        uint32_t count;
        uint32_t colour;
    } kCounts[] = {{2, 0xFF00FF00u}, {1, 0xFF0000FFu}, {255, 0xFFFF0000u}};
    for (const auto& c : kCounts) {
        device_->SetRenderState(D3DRS_STENCILREF, c.count);
        ASSERT_EQ(ScreenQuad(0, 0, kWidth, kHeight, c.colour), S_OK);
    }
    EXPECT_EQ(Pixel(20, 30), 0x00FF00u);   // up twice
    EXPECT_EQ(Pixel(60, 30), 0x0000FFu);   // up twice, down once
    EXPECT_EQ(Pixel(100, 30), 0xFF0000u);  // down once from 0: wrapped
    EXPECT_EQ(Pixel(140, 30), 0x000000u);
    EXPECT_EQ(Pixel(80, 90), 0x0000FFu);  // up once
}
