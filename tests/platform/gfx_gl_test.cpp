/*
 * Draws demo scenes and hand-made quads on a real OpenGL device and compares the pixels read back
 * with expected colours, then runs the same scenes on a recording device and compares the calls
 * they make. The pixel tests share one window, Direct3D object and device, created once by the
 * fixture, so state set in one test can reach the next; that is why write masks, viewport and
 * blending are put back after use. The recording tests pass no window and release their own
 * device. The last test captures a frame, draws something else and replays the capture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/d3d8.h"
#include "platform/gfx/demo_scenes.h"
#include "platform/gfx/gfx_frame_capture.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/recording_device.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"
#include "tests/platform/windowed_params.h"

namespace {

// The fixed pixel probes below, such as (150, 150), must stay inside this size, and the full-frame
// comparison reads exactly this area.
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;

// A windowed device with a D24S8 depth-stencil buffer.
HRESULT CreateWindowedDevice(IDirect3D8* d3d, PlatformWindow* window, IDirect3DDevice8** device) {
    // Shared by both kinds of test: the OpenGL suite passes its window, the recording tests pass
    // null.
    D3DPRESENT_PARAMETERS pp = WindowedParams();
    return d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                             device);
}

// One window, Direct3D object and device on the offscreen video driver for the whole suite.
class GlDeviceTest : public ::testing::Test {
protected:
    // An early return leaves device_ null, and SetUp turns that into a failure of each test. The
    // backend is chosen before the window is created.
    static void SetUpTestSuite() {
        PlatformSetBackend(PlatformBackend::Sdl);
        window_ = new PlatformWindow();
        PlatformWindowDesc desc;
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        desc.style = WS_CAPTION | WS_SYSMENU;
        if (FAILED(window_->Create(desc))) {
            return;
        }
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        if (d3d_ == nullptr) {
            return;
        }
        CreateWindowedDevice(d3d_, window_, &device_);
    }
    // Releases in the reverse order of creation, device before Direct3D object before window. The
    // null checks cover a setup that stopped halfway.
    static void TearDownTestSuite() {
        if (device_ != nullptr) {
            device_->Release();
            device_ = nullptr;
        }
        if (d3d_ != nullptr) {
            d3d_->Release();
            d3d_ = nullptr;
        }
        delete window_;
        window_ = nullptr;
    }
    // A fatal failure here keeps the test body from running, so the bodies can use device_ without
    // checking it.
    void SetUp() override { ASSERT_NE(device_, nullptr) << "no OpenGL device on this machine"; }

    // Reads one pixel back and drops its alpha, so expected colours are plain RRGGBB. If the read
    // gives nothing, the EXPECT has already recorded the failure and the 0 only avoids indexing an
    // empty vector.
    static uint32_t Pixel(uint32_t x, uint32_t y) {
        std::vector<uint32_t> argb;
        EXPECT_EQ(GfxReadBackBuffer(device_, x, y, 1, 1, &argb), D3D_OK);
        return argb.empty() ? 0 : argb[0] & 0x00FFFFFFu;
    }
    // Channels within a small tolerance of the expected colour.
    static ::testing::AssertionResult Near(uint32_t x, uint32_t y, uint32_t rgb,
                                           int tolerance = 8) {
        const uint32_t got = Pixel(x, y);
        // Compares blue, green and red in turn (shifts 0, 8, 16), each on its own. With the
        // default tolerance of 8, 0x48 passes for an expected 0x40 and 0x49 does not.
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((got >> shift) & 0xFF);
            const int b = static_cast<int>((rgb >> shift) & 0xFF);
            if (std::abs(a - b) > tolerance) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << std::hex << got << ", expected " << rgb;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Static because they live as long as the suite, not one test; TearDownTestSuite owns their
    // release.
    static PlatformWindow* window_;
    static IDirect3D8* d3d_;
    static IDirect3DDevice8* device_;
};

PlatformWindow* GlDeviceTest::window_ = nullptr;
IDirect3D8* GlDeviceTest::d3d_ = nullptr;
IDirect3DDevice8* GlDeviceTest::device_ = nullptr;

TEST_F(GlDeviceTest, ReportsItsSurfaceAndNeverLosesItself) {
    GfxSurfaceInfo info;
    ASSERT_EQ(GfxGetSurfaceInfo(device_, &info), D3D_OK);
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    EXPECT_GE(info.depthBits, 24);
    EXPECT_GE(info.stencilBits, 8);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    D3DCAPS8 caps{};
    ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_GE(caps.MaxTextureBlendStages, 1u);
    // Major version 0 means that no programmable vertex shaders are offered, so SetVertexShader is
    // given FVF codes here.
    EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion), 0u);
}

TEST_F(GlDeviceTest, LitCubeThroughLeftHandedCameraWithCcwCulling) {
    ASSERT_EQ(DrawLitCubeScene(device_, kWidth, kHeight, 0.0f), D3D_OK);
    // Moved right in a left-handed world: the right half shows the cube's lit front face.
    const uint32_t cx = kWidth / 2 + 68;  // 1.5 units right at distance 4 with fov 45 degrees
    EXPECT_TRUE(Near(cx, kHeight / 2, 0xFF0000, 12));
    EXPECT_TRUE(Near(kWidth / 4, kHeight / 2, 0x000000));
    EXPECT_TRUE(Near(5, 5, 0x000000));
    // Turned, the two visible faces get less light; culling keeps the back faces out.
    ASSERT_EQ(DrawLitCubeScene(device_, kWidth, kHeight, 0.6f), D3D_OK);
    const uint32_t red = Pixel(cx, kHeight / 2);
    // The bounds leave room for the exact angle: the face must still be lit, yet clearly darker
    // than the full red seen head-on. Green and blue must be exactly zero.
    EXPECT_GT((red >> 16) & 0xFF, 100u);
    EXPECT_LT((red >> 16) & 0xFF, 250u);
    EXPECT_EQ(red & 0xFFFF, 0u);
    device_->Present();
}

TEST_F(GlDeviceTest, ScreenQuadsLandOnTheirPixelsAndDepth) {
    ASSERT_EQ(DrawScreenQuadScene(device_), D3D_OK);
    // The probes sit on both sides of the edges: 39 is out and 40 is in, 159 would be in and 160
    // is out. A mapping shifted by one pixel makes at least one of them fail.
    EXPECT_TRUE(Near(40, 30, 0x00FF00));  // first pixel inside
    EXPECT_TRUE(Near(79, 59, 0x00FF00));
    EXPECT_TRUE(Near(39, 30, 0x404040));   // just outside on the left
    EXPECT_TRUE(Near(40, 29, 0x404040));   // and above
    EXPECT_TRUE(Near(100, 45, 0xFF0000));  // nearer red covers green
    EXPECT_TRUE(Near(140, 45, 0xFF0000));  // red alone
    EXPECT_TRUE(Near(160, 45, 0x404040));  // right edge is exclusive
    EXPECT_TRUE(Near(60, 75, 0x00FF00));   // farther blue stays behind green
    EXPECT_TRUE(Near(60, 100, 0x0000FF));  // blue alone
    EXPECT_TRUE(Near(60, 130, 0x404040));  // bottom edge is exclusive
    device_->Present();
}

TEST_F(GlDeviceTest, StencilMasksWithWrappingIncrementAndDecrement) {
    ASSERT_EQ(DrawStencilScene(device_), D3D_OK);
    // The last draw of the scene passes where the reference value 1 is less than or equal to the
    // stencil value. So 1 and 255 show yellow while 0 stays black, and a decrement that stopped at
    // 0 instead of wrapping would leave the second probe black.
    EXPECT_TRUE(Near(50, 50, 0xFFFF00));   // incremented to 1
    EXPECT_TRUE(Near(130, 50, 0xFFFF00));  // decremented and wrapped to 255
    EXPECT_TRUE(Near(90, 50, 0x000000));   // left at 0
    EXPECT_TRUE(Near(10, 10, 0x000000));
    device_->Present();
}

TEST_F(GlDeviceTest, ClearIgnoresWriteMasksAndKeepsToTheViewport) {
    // Direct3D's Clear is not affected by the write masks, but glClear obeys them, so the device
    // has to open them for the clear. With the colour mask closed, a plain glClear would leave the
    // old picture.
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456u, 1.0f, 0), D3D_OK);
    EXPECT_TRUE(Near(0, 0, 0x123456, 1));
    // Origin (10, 20) and size 30 x 40 cover x 10 to 39 and y 20 to 59. The probes take the first
    // and last pixel inside, and the neighbours at x 9 and x 40, which must keep the first clear's
    // colour.
    D3DVIEWPORT8 vp{10, 20, 30, 40, 0.0f, 1.0f};
    device_->SetViewport(&vp);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFABCDEFu, 1.0f, 0), D3D_OK);
    EXPECT_TRUE(Near(10, 20, 0xABCDEF, 1));
    EXPECT_TRUE(Near(39, 59, 0xABCDEF, 1));
    EXPECT_TRUE(Near(40, 59, 0x123456, 1));
    EXPECT_TRUE(Near(9, 20, 0x123456, 1));
    // The device is shared with the other tests, so the masks and the full viewport go back.
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    vp = {0, 0, kWidth, kHeight, 0.0f, 1.0f};
    device_->SetViewport(&vp);
}

TEST_F(GlDeviceTest, ResetKeepsBuffersAndRefusesBadDrawRanges) {
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(
        device_->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, FVF_PRC2T1, D3DPOOL_SYSTEMMEM, &vb),
        D3D_OK);
    D3DPRESENT_PARAMETERS pp = WindowedParams();
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    uint8_t* data = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    vb->Unlock();
    // 64 bytes at a stride of 32 hold two vertices, one too few for a triangle.
    device_->SetStreamSource(0, vb, 32);
    device_->SetVertexShader(FVF_PRC2T1);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // 3 > 2
    // Index 7 lies beyond the two vertices passed in, so the call must be refused rather than read
    // past the array.
    const uint16_t indices[3] = {0, 1, 7};
    const float vertices[2][8] = {};
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 2, 1, indices, D3DFMT_INDEX16,
                                              vertices, 32),
              D3DERR_INVALIDCALL);
    device_->SetStreamSource(0, nullptr, 0);
    vb->Release();
}

// The same pictures on the recording device: the calls they make.
TEST(RecordedScenes, ScreenQuadSceneCalls) {
    // The test keeps its own reference to the setup, through which it reads the journal the device
    // writes.
    auto setup = std::make_shared<RecordingSetup>();
    IDirect3D8* d3d = CreateRecordingDirect3D(setup);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(CreateWindowedDevice(d3d, nullptr, &device), D3D_OK);
    // Drops what creating the device recorded, so the exact list below holds the scene's calls
    // alone.
    setup->journal->Clear();
    ASSERT_EQ(DrawScreenQuadScene(device), D3D_OK);
    // The buffer is 3 quads x 4 vertices x 32 bytes = 384 bytes, and each strip of two triangles
    // starts four vertices after the one before. The order is part of the check.
    EXPECT_EQ(setup->journal->Texts(),
              (std::vector<std::string>{
                  "Clear(0, 0x3, 0xFF404040, 1, 0)", "BeginScene()",
                  "CreateVertexBuffer(384, 0x8, 0x1C4, 2) = VB1", "VB1.Lock(0, 384, 0x2000)",
                  "VB1.Unlock()", "SetStreamSource(0, VB1, 32)", "SetVertexShader(0x1C4)",
                  "DrawPrimitive(5, 0, 2)", "DrawPrimitive(5, 4, 2)", "DrawPrimitive(5, 8, 2)",
                  "SetStreamSource(0, null, 0)", "EndScene()"}));
    const RecordedCall* draw = setup->journal->Last("DrawPrimitive");
    // A recorded draw carries only the vertices it uses: 4 x 32 = 128 bytes, not the whole buffer.
    // Offset 8 skips x and y to reach z of the first vertex.
    ASSERT_EQ(draw->vertices.size(), 128u);
    float z = 0.0f;
    std::memcpy(&z, draw->vertices.data() + 8, 4);
    EXPECT_FLOAT_EQ(z, 0.51f);
    device->Release();
    d3d->Release();
}

TEST(RecordedScenes, StencilAndCubeScenesSetTheirStates) {
    auto setup = std::make_shared<RecordingSetup>();
    IDirect3D8* d3d = CreateRecordingDirect3D(setup);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(CreateWindowedDevice(d3d, nullptr, &device), D3D_OK);
    ASSERT_EQ(DrawStencilScene(device), D3D_OK);
    // Only SetRenderState calls are listed, in order. The final entries switch stencil off and
    // depth testing and depth writes back on, so that the scene does not disturb what is drawn
    // after it.
    EXPECT_EQ(setup->journal->Texts("SetRenderState"),
              (std::vector<std::string>{
                  "SetRenderState(14, 0)", "SetRenderState(52, 1)", "SetRenderState(56, 8)",
                  "SetRenderState(57, 1)", "SetRenderState(27, 1)", "SetRenderState(19, 1)",
                  "SetRenderState(20, 2)", "SetRenderState(55, 7)", "SetRenderState(55, 8)",
                  "SetRenderState(27, 0)", "SetRenderState(7, 0)", "SetRenderState(56, 4)",
                  "SetRenderState(55, 1)", "SetRenderState(52, 0)", "SetRenderState(7, 1)",
                  "SetRenderState(14, 1)"}));
    EXPECT_EQ(setup->journal->Count("DrawPrimitive"), 3u);
    setup->journal->Clear();
    ASSERT_EQ(DrawLitCubeScene(device, 320, 240, 0.0f), D3D_OK);
    EXPECT_EQ(setup->journal->Texts("DrawPrimitive"),
              (std::vector<std::string>{"DrawPrimitive(4, 0, 12)"}));
    // The scene switches its light off again after drawing, so later scenes do not inherit it.
    EXPECT_EQ(setup->journal->Texts("LightEnable"),
              (std::vector<std::string>{"LightEnable(0, 1)", "LightEnable(0, 0)"}));
    // Twelve triangles, two for each of the six faces, make 36 vertices of 32 bytes.
    EXPECT_EQ(setup->journal->Last("DrawPrimitive")->vertices.size(), 36u * 32u);
    device->Release();
    d3d->Release();
}

}  // namespace

namespace {

// The field order and the 32-byte size must match the FVF layout, since sizeof is passed as the
// stride and the device finds each field by its offset.
struct TexturedVertex {  // FVF_PRC2T1
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

TEST_F(GlDeviceTest, TexturedQuadModulatesAndBlends) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};
    for (int row = 0; row < 2; ++row) {
        // Rows are copied one by one because Pitch may be larger than the 8 bytes that two texels
        // take.
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, texels + row * 2, 8);
    }
    texture->UnlockRect(0);

    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device_->BeginScene();
    device_->SetTexture(0, texture);
    // Point sampling gives each texel a flat 50 x 50 pixel quarter; linear filtering would mix
    // neighbours.
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetVertexShader(FVF_PRC2T1);
    // Diffuse grey 0x80 modulates the colour; the texel alpha blends over black.
    const uint32_t grey = 0xFF808080u;
    const TexturedVertex quad[4] = {{0, 0, 0.5f, 1, grey, 0, 0, 0},
                                    {100, 0, 0.5f, 1, grey, 0, 1, 0},
                                    {0, 100, 0.5f, 1, grey, 0, 0, 1},
                                    {100, 100, 0.5f, 1, grey, 0, 1, 1}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)),
              D3D_OK);
    // Unbinds the texture and restores the alpha stage and blending, which the untextured draw
    // further down relies on.
    device_->SetTexture(0, nullptr);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device_->EndScene();
    // Red 0xFF times grey 0x80 gives 0x80 at full alpha. For the white texel the result is 0x80
    // again, and its alpha of about one half over black brings it to 0x40.
    EXPECT_TRUE(Near(25, 25, 0x800000, 10));
    EXPECT_TRUE(Near(75, 25, 0x008000, 10));
    EXPECT_TRUE(Near(25, 75, 0x000080, 10));
    EXPECT_TRUE(Near(75, 75, 0x404040, 10));  // grey x half alpha over black
    EXPECT_TRUE(Near(150, 150, 0x000000));

    // Without a texture the same stage passes the vertex colour on.
    device_->BeginScene();
    // There is no clear in between: with blending off the quad replaces the old pixels, so
    // 0x404040 turns into the plain vertex grey 0x808080.
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)),
              D3D_OK);
    device_->EndScene();
    EXPECT_TRUE(Near(75, 75, 0x808080, 10));
    device_->Present();
    texture->Release();
}

// The frame benchmark's bare baseline: a caught frame sent again, after another scene has left
// its states behind, gives the same picture (the first replayed draw sets every state).
TEST_F(GlDeviceTest, CaughtFrameReplaysToTheSamePicture) {
    // One scene per row, with the number of draws its capture must hold. The cube needs a lambda
    // to fit the one-argument function pointer.
    struct Row {
        const char* name;
        HRESULT (*draw)(IDirect3DDevice8*);
        size_t draws;
    };
    const Row rows[] = {
        {"lit cube", [](IDirect3DDevice8* d) { return DrawLitCubeScene(d, kWidth, kHeight, 0.3f); },
         1},
        {"screen quads", DrawScreenQuadScene, 3},
        {"stencil", DrawStencilScene, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GfxFrameCapture capture;
        ASSERT_EQ(capture.Begin(device_), D3D_OK);
        ASSERT_EQ(row.draw(device_), D3D_OK);
        capture.End();
        EXPECT_EQ(capture.Draws(), row.draws);
        std::vector<uint32_t> drawn;
        ASSERT_EQ(GfxReadBackBuffer(device_, 0, 0, kWidth, kHeight, &drawn), D3D_OK);
        // Other states and another picture in between; the tap is off again.
        ASSERT_EQ(DrawLitCubeScene(device_, kWidth, kHeight, 1.2f), D3D_OK);
        // The count must not have grown with the cube drawn after End.
        EXPECT_EQ(capture.Draws(), row.draws);
        device_->BeginScene();
        ASSERT_EQ(capture.Replay(device_), D3D_OK);
        device_->EndScene();
        std::vector<uint32_t> replayed;
        ASSERT_EQ(GfxReadBackBuffer(device_, 0, 0, kWidth, kHeight, &replayed), D3D_OK);
        // Compared exactly, without tolerance, as both pictures come from the same device.
        // Anything the cube scene left in the picture or the states and the replay did not
        // overwrite would show up here.
        EXPECT_EQ(replayed, drawn);
    }
    device_->Present();
}

}  // namespace
