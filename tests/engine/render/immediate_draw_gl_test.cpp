/*
 * Draws sprites, a wire box and a wire sphere on a real OpenGL device and checks the colours of
 * chosen pixels. The fixture opens a window, creates the device on it and makes one vertex buffer
 * for each of the two vertex formats used. The single test draws everything into one cleared scene
 * and copies the back buffer into picture_, which At and ColourNear then read, so neither means
 * anything before that copy. The shapes have different colours and lie apart, so that a probe can
 * belong to only one of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/render/immediate_draw.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/gfx/d3d8.h"
#include "platform/gfx/gl_device.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"
#include "tests/platform/windowed_params.h"

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00,
                   kCyan = 0x00FFFF, kBlack = 0;

// The primitives drawn for real on the OpenGL device (offscreen video driver), read back.
class ImmediateDrawGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the backend is chosen before the window is created, and the device
        // needs the finished window.
        PlatformSetBackend(PlatformBackend::Sdl);
        PlatformWindowDesc desc;
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        ASSERT_EQ(window_.Create(desc), S_OK);
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS pp = WindowedParams(D3DFMT_D16);
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, &window_,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
                  S_OK);
        // Capacities count vertices. The largest user of pct2_ is the sphere of 32 segments with 3
        // * 33 = 99 vertices; a sprite needs 4.
        pct2_ = MakeBuffer(kFvfPCT2, 128);
        prc_ = MakeBuffer(kFvfPRC2T1, 8);
    }
    // Runs even when SetUp stopped at a failed assertion, hence the null checks. Buffers go before
    // their device, and the window goes last because the device was created on it.
    void TearDown() override {
        for (IDirect3DVertexBuffer8* b : {pct2_.buffer, prc_.buffer}) {
            if (b != nullptr) {
                b->Release();
            }
        }
        if (device_ != nullptr) {
            device_->Release();
        }
        if (d3d_ != nullptr) {
            d3d_->Release();
        }
        window_.Destroy();
    }

    DynamicVertexBuffer MakeBuffer(uint32_t fvf, uint32_t capacity) {
        IDirect3DVertexBuffer8* vb = nullptr;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return a buffer.
        EXPECT_EQ(device_->CreateVertexBuffer(capacity * kDynamicVertexStride, D3DUSAGE_WRITEONLY,
                                              fvf, D3DPOOL_SYSTEMMEM, &vb),
                  S_OK);
        return DynamicVertexBuffer{device_, vb, capacity, fvf};
    }

    // Whether some pixel within one of (x, y) has the colour (exactly, alpha aside).
    ::testing::AssertionResult ColourNear(int x, int y, uint32_t rgb) const {
        // Where exactly a line or an edge falls may differ by a pixel with the rasteriser, so the
        // 3 by 3 block around the spot is searched.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (At(x + dx, y + dy) == rgb) {
                    return ::testing::AssertionSuccess();
                }
            }
        }
        return ::testing::AssertionFailure() << "no " << std::hex << rgb << " near (" << std::dec
                                             << x << ", " << y << "): " << std::hex << At(x, y);
    }
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= static_cast<int>(kWidth) || y >= static_cast<int>(kHeight)) {
            // Pixels outside the picture give a value with the top byte set. It can never equal a
            // masked colour, so a probe off the edge fails instead of reading past the vector.
            return 0xFFFFFFFF;
        }
        return picture_[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] & 0xFFFFFF;
    }

    PlatformWindow window_;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    DynamicVertexBuffer pct2_{};
    DynamicVertexBuffer prc_{};
    std::vector<uint32_t> picture_;
};

}  // namespace

TEST_F(ImmediateDrawGlTest, SpritesAndWireShapesLandWhereTheMathSays) {
    // Without lighting the vertex colours arrive unchanged, and without depth test and culling
    // neither z nor winding can hide a shape.
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    device_->SetRenderState(D3DRS_ZENABLE, 0);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // World units are pixels: x to the right from the centre, y upwards.
    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixOrthoLH(&projection, kWidth, kHeight, -100, 100);
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetTransform(D3DTS_VIEW, &identity);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    // Turns a pixel position into world units: (230.5, 170.5) becomes (230.5 - 160, 120 - 170.5) =
    // (70.5, -50.5).
    const auto world = [](float px, float py, float z) {
        return D3DXVECTOR3(px - kWidth / 2.0f, kHeight / 2.0f - py, z);
    };

    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), S_OK);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    const D3DXVECTOR3 spriteAt(20, 30, 0.5f);
    // The sprites carry screen coordinates and bypass the three matrices. This one is placed by
    // its top left corner, the two turned ones below by their centre.
    EXPECT_EQ(immediate::DrawSprite2D(prc_, &spriteAt, 40, 20, 0xFFFF0000, 0, 0, 1, 1), S_OK);
    const D3DXVECTOR3 quarterAt(150, 60, 0.5f);
    EXPECT_EQ(immediate::DrawSprite2DTransformed(prc_, &quarterAt, 40, 20, 0xFF00FF00, kPi / 2),
              S_OK);
    const D3DXVECTOR3 tiltedAt(250, 60, 0.5f);
    EXPECT_EQ(immediate::DrawSprite2DTransformed(prc_, &tiltedAt, 60, 30, 0xFF0000FF, kPi / 6),
              S_OK);
    // Edges through pixel centres: columns 200 and 260, rows 150 and 190.
    const D3DXVECTOR3 boxCentre = world(230.5f, 170.5f, 5), half(30, 20, 1);
    const float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Looking straight along z without perspective, the near and far faces of the box fall on each
    // other, so it shows as one rectangle of 60 by 40.
    EXPECT_EQ(immediate::DrawWireBox(pct2_, &boxCentre, &half, axes, 0xFFFFFF00), S_OK);
    const D3DXVECTOR3 sphereCentre = world(80.5f, 170.5f, 5);
    EXPECT_EQ(immediate::DrawWireSphere(pct2_, &sphereCentre, 30, 0xFF00FFFF, 32), S_OK);
    ASSERT_EQ(device_->EndScene(), S_OK);
    ASSERT_EQ(GfxReadBackBuffer(device_, 0, 0, kWidth, kHeight, &picture_), S_OK);

    // Colours are looked for within a pixel of the spot; black is exact, further out.
    const struct {
        const char* what;
        int x, y;
        uint32_t rgb;
    } probes[] = {
        // The sprite covers columns 20 to 59 and rows 30 to 49.
        {"sprite top left", 20, 30, kRed},
        {"sprite bottom right", 59, 49, kRed},
        {"above left of the sprite", 18, 28, kBlack},
        {"below right of the sprite", 61, 51, kBlack},
        // A quarter turn of 40 by 20 about (150, 60) stands 20 wide and 40 high.
        {"turned sprite top left", 140, 40, kGreen},
        {"turned sprite bottom right", 159, 79, kGreen},
        {"above the turned sprite", 150, 38, kBlack},
        {"left of the turned sprite", 138, 60, kBlack},
        {"right of the turned sprite", 162, 60, kBlack},
        {"below the turned sprite", 150, 81, kBlack},
        {"tilted sprite centre", 250, 60, kBlue},
        // The box's corners and edges; its inside stays empty.
        {"box corner", 200, 150, kYellow},
        {"box corner", 260, 150, kYellow},
        {"box corner", 200, 190, kYellow},
        {"box corner", 260, 190, kYellow},
        {"box top edge", 230, 150, kYellow},
        {"box left edge", 200, 170, kYellow},
        {"inside the box", 230, 170, kBlack},
        {"left of the box", 197, 170, kBlack},
        // The circle about z is a ring of radius 30, the other two circles are its diameters.
        {"sphere top", 80, 140, kCyan},
        {"sphere right", 110, 170, kCyan},
        {"sphere left", 50, 170, kCyan},
        {"sphere bottom", 80, 200, kCyan},
        {"sphere centre", 80, 170, kCyan},
        {"sphere at 45 degrees", 101, 149, kCyan},
        {"inside the ring", 95, 155, kBlack},
        {"right of the ring", 113, 170, kBlack},
    };
    for (const auto& p : probes) {
        // Black has to match exactly: a search around the spot could find background next to a
        // shape and would prove nothing. These spots therefore keep at least two pixels away from
        // the drawn edges.
        if (p.rgb == kBlack) {
            EXPECT_EQ(At(p.x, p.y), kBlack) << p.what;
        } else {
            EXPECT_TRUE(ColourNear(p.x, p.y, p.rgb)) << p.what;
        }
    }

    // Thirty degrees clockwise: each corner where RotationZ and the translation put it.
    D3DXMATRIX turn, move, m;
    D3DXMatrixRotationZ(&turn, kPi / 6);
    D3DXMatrixTranslation(&move, tiltedAt.x, tiltedAt.y, 0);
    // D3DX multiplies row vectors, so the left matrix acts first: turn about the origin, then
    // move. Swapped, the sprite's centre would itself be swung around the screen origin.
    D3DXMatrixMultiply(&m, &turn, &move);
    const D3DXVECTOR3 corners[4] = {{-30, -15, 0}, {30, -15, 0}, {-30, 15, 0}, {30, 15, 0}};
    for (const D3DXVECTOR3& c : corners) {
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &c, &m);
        // Two pixels in towards the centre is inside, two pixels out is outside.
        const float len = std::sqrt(c.x * c.x + c.y * c.y);
        const float ux = (p.x - tiltedAt.x) / len, uy = (p.y - tiltedAt.y) / len;
        EXPECT_TRUE(
            ColourNear(static_cast<int>(p.x - 2 * ux), static_cast<int>(p.y - 2 * uy), kBlue))
            << c.x << "," << c.y;
        EXPECT_EQ(At(static_cast<int>(p.x + 2 * ux), static_cast<int>(p.y + 2 * uy)), kBlack)
            << c.x << "," << c.y;
    }
}
