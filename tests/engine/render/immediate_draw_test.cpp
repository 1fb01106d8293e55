/*
 * Checks the exact vertices and device calls of the immediate drawing functions on a device that
 * records instead of rendering. Buffer makes a vertex buffer, fills it with a marker byte and
 * clears the journal, so that a test afterwards sees only the calls of the draw itself. Read
 * copies the vertices back, and bytes still holding the marker show what a draw left alone.
 * Results can be injected for named device calls, which is how failing locks and draws are
 * produced. Buffers have to be made before the calls a test wants to inspect, since making one
 * empties the journal.
 */
#include "engine/render/immediate_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/gfx/recording_device.h"
#include "tests/platform/d3dx_near.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr uint8_t kUntouched = 0xAB;  // the byte every buffer is filled with before a draw

// A recording device with dynamic buffers of chosen sizes, every byte preset to kUntouched.
class DynamicBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        setup_ = std::make_shared<RecordingSetup>();
        D3DPRESENT_PARAMETERS params{};
        params.Windowed = 1;
        params.BackBufferCount = 1;
        device_ = new RecordingDevice(setup_, params, 0);
    }
    // The fixture owns the buffers handed out by Buffer. They are released here, before the
    // device, so tests never release them.
    void TearDown() override {
        for (IDirect3DVertexBuffer8* b : buffers_) {
            b->Release();
        }
        device_->Release();
    }

    // Capacity counts vertices of kDynamicVertexStride bytes, a stride shared by the formats used
    // here. The returned struct holds plain pointers and can be copied freely while the fixture
    // lives.
    DynamicVertexBuffer Buffer(uint32_t fvf, uint32_t capacity) {
        IDirect3DVertexBuffer8* vb = nullptr;
        EXPECT_EQ(device_->CreateVertexBuffer(capacity * kDynamicVertexStride, D3DUSAGE_WRITEONLY,
                                              fvf, D3DPOOL_SYSTEMMEM, &vb),
                  S_OK);
        buffers_.push_back(vb);
        uint8_t* data = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
        std::memset(data, kUntouched, capacity * kDynamicVertexStride);
        vb->Unlock();
        // Drops the creation, Lock and Unlock just made. Checks for an empty journal rely on this.
        Journal().Clear();
        return DynamicVertexBuffer{device_, vb, capacity, fvf};
    }

    // The buffer's first count vertices as they are now.
    template <class Vertex>
    std::vector<Vertex> Read(const DynamicVertexBuffer& vb, uint32_t count) {
        uint8_t* data = nullptr;
        // This Lock is recorded as well, so a test that counts locks or expects no calls has to
        // look at the journal before reading.
        EXPECT_EQ(vb.buffer->Lock(0, 0, &data, 0), S_OK);
        std::vector<Vertex> out(count);
        std::memcpy(out.data(), data, count * sizeof(Vertex));
        vb.buffer->Unlock();
        return out;
    }

    RecordingJournal& Journal() { return *setup_->journal; }
    size_t Locks(const DynamicVertexBuffer& vb) {
        return Journal().Count(RecordingName(vb.buffer) + ".Lock");
    }
    // The buffer and format stay bound afterwards; the draws were exactly these.
    void ExpectBoundAndDrawn(const DynamicVertexBuffer& vb, const std::vector<std::string>& draws) {
        // GetStreamSource adds a reference to the buffer it returns, which is why it is released
        // below; otherwise the buffer would outlive TearDown.
        IDirect3DVertexBuffer8* bound = nullptr;
        uint32_t stride = 0;
        ASSERT_EQ(device_->GetStreamSource(0, &bound, &stride), S_OK);
        EXPECT_EQ(bound, vb.buffer);
        EXPECT_EQ(stride, kDynamicVertexStride);
        if (bound != nullptr) {
            bound->Release();
        }
        uint32_t fvf = 0;
        // In Direct3D 8 the vertex shader slot also holds the fixed-function vertex format, so
        // this reads back the bound format.
        device_->GetVertexShader(&fvf);
        EXPECT_EQ(fvf, vb.fvf);
        EXPECT_EQ(Journal().Texts("DrawPrimitive"), draws);
    }
    IDirect3DBaseTexture8* BoundTexture() {
        IDirect3DBaseTexture8* texture = nullptr;
        device_->GetTexture(0, &texture);
        if (texture != nullptr) {
            // The reference is given back at once, so the result serves for comparing with null or
            // another pointer, not for use.
            texture->Release();
        }
        return texture;
    }
    // Names of the device calls in order, buffer calls included.
    std::vector<std::string> CallNames() {
        std::vector<std::string> names;
        for (const RecordedCall& c : Journal().Calls()) {
            names.push_back(c.name);
        }
        return names;
    }

    std::shared_ptr<RecordingSetup> setup_;
    RecordingDevice* device_ = nullptr;
    std::vector<IDirect3DVertexBuffer8*> buffers_;
};

template <class Vertex>
D3DXVECTOR3 Position(const Vertex& v) {
    return D3DXVECTOR3(v.x, v.y, v.z);
}
D3DXVECTOR3 Normal(const VertexPNT1& v) {
    return D3DXVECTOR3(v.nx, v.ny, v.nz);
}

// True if none of the n bytes differs from the marker, meaning that the draw wrote nothing there.
bool UntouchedBytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        if (b[i] != kUntouched) {
            return false;
        }
    }
    return true;
}

const float kIdentityAxes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace

TEST_F(DynamicBufferTest, WireBoxCornerTable) {
    const DynamicVertexBuffer pct2 = Buffer(kFvfPCT2, 24);
    const D3DXVECTOR3 centre(1, 2, 3), half(1, 2, 3);
    // c0 = (0, 0, 0), E0 = (2, 0, 0), E1 = (0, 4, 0), E2 = (0, 0, 6).
    ASSERT_EQ(immediate::DrawWireBox(pct2, &centre, &half, kIdentityAxes, 0xFFFFFF00), S_OK);
    // Twelve edges as pairs of ends: the first row goes round the face at y = 0, the second round
    // the face at y = 4, and the third joins the two along E1. The lower corner is centre minus
    // half, here the origin. Small whole numbers are exact in float, so the comparison below
    // allows no tolerance.
    const D3DXVECTOR3 want[24] = {
        {0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 6}, {2, 0, 6}, {0, 0, 6}, {0, 0, 6}, {0, 0, 0},
        {0, 4, 0}, {2, 4, 0}, {2, 4, 0}, {2, 4, 6}, {2, 4, 6}, {0, 4, 6}, {0, 4, 6}, {0, 4, 0},
        {0, 0, 0}, {0, 4, 0}, {2, 0, 0}, {2, 4, 0}, {2, 0, 6}, {2, 4, 6}, {0, 0, 6}, {0, 4, 6},
    };
    const std::vector<VertexPCT2> v = Read<VertexPCT2>(pct2, 24);
    for (int i = 0; i < 24; ++i) {
        EXPECT_TRUE(Near(Position(v[i]), want[i], 0)) << "vertex " << i;
        EXPECT_EQ(v[i].diffuse, 0xFFFFFF00u);
        EXPECT_TRUE(UntouchedBytes(&v[i].u0, 16)) << "texture coordinates of vertex " << i;
    }
    // 24 vertices taken in pairs make 12 separate lines in one call.
    ExpectBoundAndDrawn(pct2, {"DrawPrimitive(2, 0, 12)"});
    EXPECT_EQ(BoundTexture(), nullptr);
}

TEST_F(DynamicBufferTest, WireBoxFollowsTheAxes) {
    const DynamicVertexBuffer pct2 = Buffer(kFvfPCT2, 24);
    // Axis 0 along y, axis 1 along -x, axis 2 along z.
    const float axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const D3DXVECTOR3 centre(0, 0, 0), half(1, 2, 0.5f);
    ASSERT_EQ(immediate::DrawWireBox(pct2, &centre, &half, axes, 1), S_OK);
    const std::vector<VertexPCT2> v = Read<VertexPCT2>(pct2, 24);
    EXPECT_TRUE(Near(Position(v[0]), {2, -1, -0.5f}));    // c0
    EXPECT_TRUE(Near(Position(v[1]), {2, 1, -0.5f}));     // c0 + E0
    EXPECT_TRUE(Near(Position(v[17]), {-2, -1, -0.5f}));  // c0 + E1
    EXPECT_TRUE(Near(Position(v[3]), {2, 1, 0.5f}));      // c0 + E0 + E2
}

TEST_F(DynamicBufferTest, WireSphereHasThreeClosedCircles) {
    const uint32_t n = 4;
    // A circle of n segments takes n + 1 points because the first is repeated at the end to close
    // it. With n = 4 that makes 15 vertices for the three circles.
    const DynamicVertexBuffer pct2 = Buffer(kFvfPCT2, 3 * (n + 1));
    const D3DXVECTOR3 centre(10, 20, 30);
    ASSERT_EQ(immediate::DrawWireSphere(pct2, &centre, 2.0f, 0xFF7F7FFF, n), S_OK);
    // (r,0,0) about y: (2c, 0, -2s); (r,0,0) about z: (2c, 2s, 0); (0,0,r) about x: (0, -2s, 2c).
    const D3DXVECTOR3 want[15] = {
        {2, 0, 0}, {0, 0, -2}, {-2, 0, 0}, {0, 0, 2},  {2, 0, 0},
        {2, 0, 0}, {0, 2, 0},  {-2, 0, 0}, {0, -2, 0}, {2, 0, 0},
        {0, 0, 2}, {0, -2, 0}, {0, 0, -2}, {0, 2, 0},  {0, 0, 2},
    };
    const std::vector<VertexPCT2> v = Read<VertexPCT2>(pct2, 15);
    for (int i = 0; i < 15; ++i) {
        // Sines and cosines of quarter turns are not exactly 0 or 1 in float, so a small tolerance
        // is needed here, unlike for the box.
        EXPECT_TRUE(Near(Position(v[i]), want[i] + centre, 2e-5f)) << "vertex " << i;
        EXPECT_EQ(v[i].diffuse, 0xFF7F7FFFu);
        EXPECT_TRUE(UntouchedBytes(&v[i].u0, 16));
    }
    // The circles start at vertices 0, 5 and 10. They need three calls, since a single connected
    // line would also join the end of one circle to the start of the next.
    ExpectBoundAndDrawn(
        pct2, {"DrawPrimitive(3, 0, 4)", "DrawPrimitive(3, 5, 4)", "DrawPrimitive(3, 10, 4)"});
    EXPECT_EQ(BoundTexture(), nullptr);
}

TEST_F(DynamicBufferTest, WireSphereOfNoSegmentsIsRefused) {
    const DynamicVertexBuffer pct2 = Buffer(kFvfPCT2, 64);
    const D3DXVECTOR3 centre(0, 0, 0);
    EXPECT_EQ(immediate::DrawWireSphere(pct2, &centre, 1, 0, 0), D3DERR_INVALIDCALL);
    // 3 x (2^32) vertices would wrap in 32 bits; counted in 64 they are refused.
    EXPECT_EQ(immediate::DrawWireSphere(pct2, &centre, 1, 0, UINT32_MAX), D3DERR_INVALIDCALL);
    EXPECT_EQ(Journal().Calls().size(), 0u);
}

TEST_F(DynamicBufferTest, BillboardFacesTheCameraAndRestoresWorld) {
    const DynamicVertexBuffer pct2 = Buffer(kFvfPCT2, 4);
    // The sine and cosine of the half angle form a unit quaternion for a turn of 0.7 radians about
    // y, so the camera does not look straight along z and the billboard has something to undo.
    const float s = std::sin(0.35f), c = std::cos(0.35f);
    const Camera camera(0, 0, -10, 0, s, 0, c, 1, 100, 10, kPi / 4, 1, 0);
    D3DXMATRIX objectWorld;
    D3DXMatrixTranslation(&objectWorld, 7, 8, 9);
    device_->SetTransform(D3DTS_WORLD, &objectWorld);
    // The transform set by the test itself must not count among the two SetTransform calls checked
    // below.
    Journal().Clear();

    const D3DXVECTOR3 position(1, 2, 3);
    ASSERT_EQ(immediate::DrawBillboard(pct2, &position, 0.5f, 2.0f, 0xFFFFFFFF, &camera), S_OK);

    // The size arguments are half extents: 0.5 and 2 give a quad 1 wide and 4 high. It is built
    // around the origin at z = 0, with v = 0 at the upper edge, and gets its place in the world
    // from the matrix.
    const struct {
        float x, y, u, v;
    } want[4] = {{-0.5f, 2, 0, 0}, {0.5f, 2, 1, 0}, {-0.5f, -2, 0, 1}, {0.5f, -2, 1, 1}};
    const std::vector<VertexPCT2> v = Read<VertexPCT2>(pct2, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Near(Position(v[i]), {want[i].x, want[i].y, 0}, 0)) << i;
        EXPECT_EQ(v[i].diffuse, 0xFFFFFFFFu);
        EXPECT_EQ(v[i].u0, want[i].u);
        EXPECT_EQ(v[i].v0, want[i].v);
        EXPECT_TRUE(UntouchedBytes(&v[i].u1, 8));
    }

    // The WORLD used for the draw undoes the camera's turn: the quad's normal (0, 0, 1) turned by
    // it and then by the view points straight along the view axis.
    D3DXMATRIX used;
    const std::vector<std::string> names = CallNames();
    const auto draw = std::find(names.begin(), names.end(), "DrawPrimitive");
    ASSERT_NE(draw, names.end());
    // One SetTransform before the draw places the quad and one after it puts the old WORLD back.
    EXPECT_EQ(std::count(names.begin(), names.end(), "SetTransform"), 2);
    EXPECT_EQ(std::count(names.begin(), draw, "SetTransform"), 1);
    D3DXQUATERNION inverse;
    D3DXQuaternionInverse(&inverse, &camera.GetOrientation());
    D3DXMatrixRotationQuaternion(&used, &inverse);
    // The fourth row of a D3DX matrix holds the translation, here the billboard's position.
    // D3DXVec3TransformNormal ignores it, so only the rotation decides the result below.
    used._41 = 1;
    used._42 = 2;
    used._43 = 3;
    D3DXMATRIX worldView;
    D3DXMatrixMultiply(&worldView, &used, &camera.GetView());
    D3DXVECTOR3 facing;
    const D3DXVECTOR3 normal(0, 0, 1);
    D3DXVec3TransformNormal(&facing, &normal, &worldView);
    EXPECT_TRUE(Near(facing, {0, 0, 1}));

    D3DXMATRIX after;
    device_->GetTransform(D3DTS_WORLD, &after);
    EXPECT_TRUE(after == objectWorld);
    ExpectBoundAndDrawn(pct2, {"DrawPrimitive(5, 0, 2)"});
}

TEST_F(DynamicBufferTest, FailedBillboardDrawStillRestoresWorld) {
    const DynamicVertexBuffer pct2 = Buffer(kFvfPCT2, 4);
    const Camera camera(0, 0, -10, 0, 0, 0, 1, 1, 100, 10, kPi / 4, 1, 0);
    D3DXMATRIX objectWorld;
    D3DXMatrixTranslation(&objectWorld, 7, 8, 9);
    device_->SetTransform(D3DTS_WORLD, &objectWorld);
    // Only the draw call fails, after WORLD has been replaced. The caller must get that error and
    // still find its own matrix on the device.
    setup_->Inject("DrawPrimitive", {D3DERR_DRIVERINTERNALERROR});
    const D3DXVECTOR3 position(1, 2, 3);
    EXPECT_EQ(immediate::DrawBillboard(pct2, &position, 1, 1, 0, &camera),
              D3DERR_DRIVERINTERNALERROR);
    D3DXMATRIX after;
    device_->GetTransform(D3DTS_WORLD, &after);
    EXPECT_TRUE(after == objectWorld);
}

TEST_F(DynamicBufferTest, BillboardWithoutCameraIsRefused) {
    const DynamicVertexBuffer pct2 = Buffer(kFvfPCT2, 4);
    const D3DXVECTOR3 position(0, 0, 0);
    // The camera is checked first: the buffer is large enough, yet the journal stays empty.
    EXPECT_EQ(immediate::DrawBillboard(pct2, &position, 1, 1, 0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(Journal().Calls().size(), 0u);
}

TEST_F(DynamicBufferTest, SpriteUsesItsCoordinatesAsGiven) {
    const DynamicVertexBuffer prc = Buffer(kFvfPRC2T1, 4);
    const D3DXVECTOR3 position(10.25f, 20.5f, 0.5f);
    // Left u greater than right u: the texture shows mirrored, the vertex order stays.
    ASSERT_EQ(
        immediate::DrawSprite2D(prc, &position, 100, 50, 0x80FF0000, 1.0f, 0.25f, 0.0f, 0.75f),
        S_OK);
    const struct {
        float x, y, u, v;
    } want[4] = {{10.25f, 20.5f, 1, 0.25f},
                 {110.25f, 20.5f, 0, 0.25f},
                 {10.25f, 70.5f, 1, 0.75f},
                 {110.25f, 70.5f, 0, 0.75f}};
    const std::vector<VertexPRC2T1> v = Read<VertexPRC2T1>(prc, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, want[i].x) << i;
        EXPECT_EQ(v[i].y, want[i].y) << i;
        EXPECT_EQ(v[i].z, 0.5f);
        EXPECT_EQ(v[i].rhw, 1.0f);
        EXPECT_EQ(v[i].diffuse, 0x80FF0000u);
        EXPECT_EQ(v[i].specular, 0u);
        EXPECT_EQ(v[i].u, want[i].u);
        EXPECT_EQ(v[i].v, want[i].v);
    }
    ExpectBoundAndDrawn(prc, {"DrawPrimitive(5, 0, 2)"});
}

TEST_F(DynamicBufferTest, TransformedSpriteTurnsAboutItsCentre) {
    const DynamicVertexBuffer prc = Buffer(kFvfPRC2T1, 4);
    const D3DXVECTOR3 centre(100, 50, 0.25f);
    const struct {
        float angle;
        D3DXVECTOR3 corners[4];
    } cases[] = {
        // Angle 0 covers (x - w/2, y - h/2) to (x + w/2, y + h/2).
        {0, {{98, 49, 0.25f}, {102, 49, 0.25f}, {98, 51, 0.25f}, {102, 51, 0.25f}}},
        // A quarter turn: the top-left corner goes to the top right (clockwise, y downwards).
        {kPi / 2, {{101, 48, 0.25f}, {101, 52, 0.25f}, {99, 48, 0.25f}, {99, 52, 0.25f}}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(immediate::DrawSprite2DTransformed(prc, &centre, 4, 2, 0xFF00FF00, c.angle),
                  S_OK);
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        const std::vector<VertexPRC2T1> v = Read<VertexPRC2T1>(prc, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(Near(Position(v[i]), c.corners[i], 1e-5f))
                << "angle " << c.angle << " vertex " << i;
            EXPECT_EQ(v[i].rhw, 1.0f);
            EXPECT_EQ(v[i].diffuse, 0xFF00FF00u);
            EXPECT_EQ(v[i].specular, 0u);
            EXPECT_EQ(v[i].u, uv[i][0]);
            EXPECT_EQ(v[i].v, uv[i][1]);
        }
    }
}

namespace {

// Imitates a caller's larger record with the position first. The grid function gets the record
// size as its stride; stepping by the position alone would run into mass and tag, whose extreme
// values in FlatGrid would show up in the vertices.
struct FlatPoint {
    float x, y, z;
    float mass;  // the records carry more than the position
    uint32_t tag;
};

std::vector<FlatPoint> FlatGrid(uint32_t nx, uint32_t ny) {
    std::vector<FlatPoint> points;
    for (uint32_t j = 0; j < ny; ++j) {
        for (uint32_t i = 0; i < nx; ++i) {
            // Points are stored row by row with i running fastest, so point (i, j) is at index j *
            // nx + i, at height 0.
            points.push_back({static_cast<float>(i), static_cast<float>(j), 0, 1e30f, 0xFFFFFFFF});
        }
    }
    return points;
}

}  // namespace

// Needed vertices per primitive: exactly enough draws, one fewer is refused before any Lock.
TEST_F(DynamicBufferTest, CapacityBoundary) {
    const D3DXVECTOR3 p(1, 2, 3);
    const Camera camera(0, 0, -10, 0, 0, 0, 1, 1, 100, 10, kPi / 4, 1, 0);
    const std::vector<FlatPoint> grid = FlatGrid(7, 7);
    const struct {
        const char* name;
        uint32_t fvf;
        // For the sphere 3 * (32 + 1) = 99, for the grid 6 * 6 cells of 6 vertices = 216, for the
        // box 12 edges of 2 = 24.
        uint32_t needed;
        std::function<HRESULT(const DynamicVertexBuffer&)> draw;
    } cases[] = {
        {"wire box", kFvfPCT2, 24,
         [&](const DynamicVertexBuffer& vb) {
             return immediate::DrawWireBox(vb, &p, &p, kIdentityAxes, 0);
         }},
        {"wire sphere of 32 segments", kFvfPCT2, 99,
         [&](const DynamicVertexBuffer& vb) {
             return immediate::DrawWireSphere(vb, &p, 1, 0, 32);
         }},
        {"billboard", kFvfPCT2, 4,
         [&](const DynamicVertexBuffer& vb) {
             return immediate::DrawBillboard(vb, &p, 1, 1, 0, &camera);
         }},
        {"sprite", kFvfPRC2T1, 4,
         [&](const DynamicVertexBuffer& vb) {
             return immediate::DrawSprite2D(vb, &p, 1, 1, 0, 0, 0, 1, 1);
         }},
        {"transformed sprite", kFvfPRC2T1, 4,
         [&](const DynamicVertexBuffer& vb) {
             return immediate::DrawSprite2DTransformed(vb, &p, 1, 1, 0, 0.5f);
         }},
        {"grid of 7 by 7", kFvfPNT1, 216,
         [&](const DynamicVertexBuffer& vb) {
             return immediate::DrawGridSurface(vb, grid.data(), sizeof(FlatPoint), 7, 7, 1, 0);
         }},
    };
    for (const auto& c : cases) {
        // Both buffers are made before the first draw, because Buffer clears the journal. That
        // also gives each case an empty journal for the check after the refused draw.
        const DynamicVertexBuffer enough = Buffer(c.fvf, c.needed);
        const DynamicVertexBuffer short_ = Buffer(c.fvf, c.needed - 1);
        EXPECT_EQ(c.draw(short_), D3DERR_INVALIDCALL) << c.name;
        EXPECT_EQ(Journal().Calls().size(), 0u) << c.name << ": nothing touched";
        EXPECT_EQ(c.draw(enough), S_OK) << c.name;
        const RecordedCall* lock = Journal().Last(RecordingName(enough.buffer) + ".Lock");
        ASSERT_NE(lock, nullptr) << c.name;
        // The lock covers just the bytes to be written, not the whole buffer by a size of 0. The
        // box asks for 24 * 32 = 768 bytes.
        EXPECT_EQ(lock->text, RecordingName(enough.buffer) + ".Lock(0, " +
                                  std::to_string(c.needed * 32) + ", 0x0)")
            << c.name;
        EXPECT_EQ(c.draw(DynamicVertexBuffer{device_, nullptr, 0, c.fvf}), D3DERR_INVALIDCALL)
            << c.name << ": no buffer";
    }
}

TEST_F(DynamicBufferTest, LockFailureIsPassedOnAndNothingElseHappens) {
    // Large enough for each draw below, so the errors can only come from Lock. The sphere of 8
    // segments takes the most, 3 * 9 = 27 vertices.
    const DynamicVertexBuffer pct2 = Buffer(kFvfPCT2, 99);
    const DynamicVertexBuffer prc = Buffer(kFvfPRC2T1, 4);
    const D3DXVECTOR3 p(0, 0, 0);
    const Camera camera(0, 0, -10, 0, 0, 0, 1, 1, 100, 10, kPi / 4, 1, 0);
    // One failure for each of the five draws, used up in order.
    setup_->Inject("Lock",
                   {E_OUTOFMEMORY, E_OUTOFMEMORY, E_OUTOFMEMORY, E_OUTOFMEMORY, E_OUTOFMEMORY});
    EXPECT_EQ(immediate::DrawWireBox(pct2, &p, &p, kIdentityAxes, 0), E_OUTOFMEMORY);
    EXPECT_EQ(immediate::DrawWireSphere(pct2, &p, 1, 0, 8), E_OUTOFMEMORY);
    EXPECT_EQ(immediate::DrawBillboard(pct2, &p, 1, 1, 0, &camera), E_OUTOFMEMORY);
    EXPECT_EQ(immediate::DrawSprite2D(prc, &p, 1, 1, 0, 0, 0, 1, 1), E_OUTOFMEMORY);
    EXPECT_EQ(immediate::DrawSprite2DTransformed(prc, &p, 1, 1, 0, 0), E_OUTOFMEMORY);
    // Only Lock calls may be recorded: no Unlock, no state change and no draw. The billboard must
    // therefore lock before it touches WORLD. The name of an Unlock call does not contain ".Lock",
    // so it would be caught too.
    for (const std::string& name : CallNames()) {
        EXPECT_NE(name.find(".Lock"), std::string::npos) << name << " after a failed Lock";
    }
}

namespace {

// Signed area of a triangle's xy projection: negative when it winds clockwise seen from -z.
float SignedAreaXY(const VertexPNT1& a, const VertexPNT1& b, const VertexPNT1& c) {
    // For the corners (0, 0), (1, 1), (1, 0) this gives 1 * 0 - 1 * 1 = -1, the winding of a front
    // triangle. The size is twice the area, but only the sign is used.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

}  // namespace

TEST_F(DynamicBufferTest, GridOfTwoByTwoIsOneCell) {
    const DynamicVertexBuffer pnt1 = Buffer(kFvfPNT1, 6);
    // A, B, C flat, D lifted: face A C B = (0, 0, 1), face A D C = (1, -1, 1).
    const FlatPoint points[4] = {
        {0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0},  // A = (0, 0), B = (1, 0)
        {0, 1, 1, 0, 0},
        {1, 1, 0, 0, 0},  // D = (0, 1), C = (1, 1)
    };
    // A and C belong to both triangles, so their normals add the face vectors (0, 0, -1) and (-1,
    // 1, -1) to (-1, 1, -2), whose length is the root of 6. The vectors are added at full length
    // and scaled only afterwards; scaling each one first would give another direction.
    const float r6 = 1 / std::sqrt(6.0f), r3 = 1 / std::sqrt(3.0f);
    struct Expected {
        D3DXVECTOR3 position, normal;
        float u, v;
    };
    const Expected A{{0, 0, 0}, {-r6, r6, -2 * r6}, 0, 1};  // both triangles
    const Expected B{{1, 0, 0}, {0, 0, -1}, 1, 1};          // A C B only
    const Expected C{{1, 1, 0}, {-r6, r6, -2 * r6}, 1, 0};  // both
    const Expected D{{0, 1, 1}, {-r3, r3, -r3}, 0, 0};      // A D C only
    const struct {
        uint32_t back;
        Expected order[6];
        float sign;
    } sides[] = {{0, {A, C, B, A, D, C}, 1}, {1, {C, A, B, D, A, C}, -1}};
    for (const auto& side : sides) {
        // Both sides use the same buffer. Each draw writes from vertex 0 again, so the vertices
        // have to be read before the next one.
        ASSERT_EQ(immediate::DrawGridSurface(pnt1, points, sizeof(FlatPoint), 2, 2, 1, side.back),
                  S_OK);
        const std::vector<VertexPNT1> v = Read<VertexPNT1>(pnt1, 6);
        for (int k = 0; k < 6; ++k) {
            const Expected& e = side.order[k];
            EXPECT_TRUE(Near(Position(v[k]), e.position, 0)) << side.back << " " << k;
            EXPECT_TRUE(Near(Normal(v[k]), e.normal * side.sign)) << side.back << " " << k;
            EXPECT_EQ(v[k].u, e.u);
            EXPECT_EQ(v[k].v, e.v);
        }
    }
    EXPECT_EQ(Journal().Texts("DrawPrimitive"),
              (std::vector<std::string>{"DrawPrimitive(4, 0, 2)", "DrawPrimitive(4, 0, 2)"}));
}

TEST_F(DynamicBufferTest, GridOfThreeByThreeCoordinatesNormalsAndWinding) {
    // 2 by 2 cells of two triangles with three vertices each make 24.
    const DynamicVertexBuffer pnt1 = Buffer(kFvfPNT1, 24);
    const std::vector<FlatPoint> points = FlatGrid(3, 3);
    const struct {
        uint32_t normals, back;
        D3DXVECTOR3 normal;
        float areaSign;  // clockwise seen from -z for the front, from +z for the back
    } sides[] = {
        {1, 0, {0, 0, -1}, -1},
        {1, 1, {0, 0, 1}, 1},
        {0, 0, {0, 0, 0}, -1},
        {0, 1, {0, 0, 0}, 1},
    };
    for (const auto& side : sides) {
        ASSERT_EQ(immediate::DrawGridSurface(pnt1, points.data(), sizeof(FlatPoint), 3, 3,
                                             side.normals, side.back),
                  S_OK);
        const std::vector<VertexPNT1> v = Read<VertexPNT1>(pnt1, 24);
        for (int k = 0; k < 24; ++k) {
            // A flat grid's point (i, j) lies at (i, j, 0): u = i / 2, v = 1 - j / 2.
            EXPECT_EQ(v[k].u, v[k].x / 2) << k;
            EXPECT_EQ(v[k].v, 1 - v[k].y / 2) << k;
            EXPECT_EQ(v[k].z, 0.0f);
            EXPECT_TRUE(Near(Normal(v[k]), side.normal, 0)) << k;
            if (side.normals == 0) {
                // With normals off the back side must not turn zeros into negative zeros. A
                // comparison cannot see that, as -0 equals 0, so the sign bits are looked at.
                EXPECT_FALSE(std::signbit(v[k].nx) || std::signbit(v[k].ny) ||
                             std::signbit(v[k].nz));
            }
        }
        for (int t = 0; t < 8; ++t) {
            // Multiplying by the expected sign makes both sides positive. Being strictly greater
            // than 0 also rules out triangles without area.
            EXPECT_GT(SignedAreaXY(v[3 * t], v[3 * t + 1], v[3 * t + 2]) * side.areaSign, 0)
                << "triangle " << t << " back " << side.back;
        }
        // Cell (i, j) fills the vertices from 6 (i (ny - 1) + j), its corners in winding order.
        for (uint32_t ci = 0; ci < 2; ++ci) {
            for (uint32_t cj = 0; cj < 2; ++cj) {
                const float x = static_cast<float>(ci), y = static_cast<float>(cj);
                const D3DXVECTOR3 a(x, y, 0), b(x + 1, y, 0), c(x + 1, y + 1, 0), d(x, y + 1, 0);
                const D3DXVECTOR3 front[6] = {a, c, b, a, d, c};
                const D3DXVECTOR3 back[6] = {c, a, b, d, a, c};
                // Cells are ordered with j running fastest: cell (0, 1) starts at vertex 6 and
                // cell (1, 0) at vertex 12.
                const uint32_t base = 6 * (ci * 2 + cj);
                for (uint32_t k = 0; k < 6; ++k) {
                    const VertexPNT1& got = v[base + k];
                    EXPECT_TRUE(Near(Position(got), side.back != 0 ? back[k] : front[k], 0))
                        << "cell " << ci << "," << cj << " vertex " << k;
                }
            }
        }
    }
}

TEST_F(DynamicBufferTest, GridNarrowerThanTwoIsRefused) {
    const DynamicVertexBuffer pnt1 = Buffer(kFvfPNT1, 64);
    const std::vector<FlatPoint> points = FlatGrid(3, 3);
    // A cell needs two points in each direction. One point gives none, and with zero points an
    // unsigned count minus one would wrap to a huge number.
    const uint32_t sizes[][2] = {{1, 3}, {3, 1}, {0, 0}, {0, 5}};
    for (const auto& s : sizes) {
        EXPECT_EQ(
            immediate::DrawGridSurface(pnt1, points.data(), sizeof(FlatPoint), s[0], s[1], 1, 0),
            D3DERR_INVALIDCALL);
    }
    // 6 x 65535 x 65535 vertices overflow 32 bits; counted in 64 they are simply too many.
    EXPECT_EQ(immediate::DrawGridSurface(pnt1, points.data(), 0, 65536, 65536, 0, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(Journal().Calls().size(), 0u);
}
