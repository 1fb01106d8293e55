/*
 * Drives the draw calls, the camera and the world matrix stack on a recording device that keeps a
 * journal of Direct3D calls. The fixture creates the device object with small vertex buffers and
 * then clears the journal, so counts in a test cover its own calls alone. The tests read results
 * back through the bound stream, the device's transforms or the journal.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/mirn3d.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/gfx/recording_device.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The device object on the recording device, with small buffers, and no log.
class Mirn3DDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        setup->modes = {{640, 480, 0, D3DFMT_X8R8G8B8}};
        device.SetDirect3DCreator(
            [this](uint32_t) -> IDirect3D8* { return CreateRecordingDirect3D(setup); });
        // 64, 99 and 4 are the vertex capacities of the PNT1, PCT2 and PRC2T1 buffers; the sphere
        // check below depends on the 99.
        ASSERT_EQ(device.Create(nullptr, 640, 480, 32, 0, 0, 0, 64, 99, 4, nullptr, 0, 0), S_OK);
        journal().Clear();
    }
    RecordingJournal& journal() { return *setup->journal; }
    // The buffer the last DrawPrimitive drew from.
    IDirect3DVertexBuffer8* Bound() {
        IDirect3DVertexBuffer8* vb = nullptr;
        uint32_t stride = 0;
        // GetStreamSource adds a reference, given back at once: the result is a borrowed pointer
        // to compare, valid while the device object holds its buffers, or null when nothing is
        // bound.
        device.GetDevice()->GetStreamSource(0, &vb, &stride);
        if (vb != nullptr) {
            vb->Release();
        }
        return vb;
    }

    std::shared_ptr<RecordingSetup> setup = std::make_shared<RecordingSetup>();
    Mirn3D device;
};

}  // namespace

TEST_F(Mirn3DDrawTest, EachPrimitiveUsesItsBuffer) {
    const D3DXVECTOR3 p(1, 2, 3);
    const float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const Camera camera(0, 0, -10, 0, 0, 0, 1, 1, 100, 10, kPi / 4, 1, 0);
    const float grid[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // Initializers in braces run left to right, so the draws happen here in table order, and each
    // row keeps its result beside the buffer it should have used.
    const struct {
        const char* name;
        HRESULT result;
        IDirect3DVertexBuffer8* buffer;
    } cases[] = {
        {"wire box", device.DrawWireBox(&p, &p, axes, 0), device.GetPCT2Buffer()},
        {"wire sphere", device.DrawWireSphere(&p, 1, 0, 32), device.GetPCT2Buffer()},
        {"billboard", device.DrawBillboard(&p, 1, 1, 0, &camera), device.GetPCT2Buffer()},
        {"sprite", device.DrawSprite2D(&p, 1, 1, 0, 0, 0, 1, 1), device.GetPRC2T1Buffer()},
        {"turned sprite", device.DrawSprite2DTransformed(&p, 1, 1, 0, 1), device.GetPRC2T1Buffer()},
        {"grid", device.DrawGridSurface(grid, sizeof grid[0], 2, 2, 1, 0), device.GetPNT1Buffer()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, S_OK) << c.name;
    }
    // Calls ran in table order; the last one left its buffer bound.
    EXPECT_EQ(Bound(), device.GetPNT1Buffer());
    EXPECT_EQ(journal().Count(RecordingName(device.GetPCT2Buffer()) + ".Lock"), 3u);
    EXPECT_EQ(journal().Count(RecordingName(device.GetPRC2T1Buffer()) + ".Lock"), 2u);
    EXPECT_EQ(journal().Count(RecordingName(device.GetPNT1Buffer()) + ".Lock"), 1u);
    // 33 segments need 102 vertices of the 99.
    EXPECT_EQ(device.DrawWireSphere(&p, 1, 0, 33), D3DERR_INVALIDCALL);
}

TEST_F(Mirn3DDrawTest, AfterReleaseEveryDrawIsRefused) {
    device.ReleaseAll();
    const D3DXVECTOR3 p(0, 0, 0);
    const float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // With the buffers gone a draw has to fail with a code, not reach for a null buffer.
    EXPECT_EQ(device.DrawWireBox(&p, &p, axes, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device.DrawSprite2D(&p, 1, 1, 0, 0, 0, 1, 1), D3DERR_INVALIDCALL);
    const float grid[4][3] = {};
    EXPECT_EQ(device.DrawGridSurface(grid, 12, 2, 2, 0, 0), D3DERR_INVALIDCALL);
}

TEST_F(Mirn3DDrawTest, CameraApplyRebuildsLazilyAndSetsBothTransforms) {
    Camera camera(0, 0, -10, 0, 0, 0, 1, 0.5f, 100, 10, kPi / 4, 4.0f / 3.0f, 0);
    camera.SetPosition(D3DXVECTOR3(2, 0, -10));
    camera.SetLookAt(D3DXVECTOR3(2, 0, 0));
    EXPECT_EQ(camera.IsDirty(), 1u);
    camera.Apply(&device);
    EXPECT_EQ(camera.IsDirty(), 0u);
    D3DXMATRIX view, projection, want;
    device.GetDevice()->GetTransform(D3DTS_VIEW, &view);
    device.GetDevice()->GetTransform(D3DTS_PROJECTION, &projection);
    // Eye and target moved by the same 2 in x, so the camera still looks straight along z and the
    // view matrix is the eye's negation: (2, 0, -10) gives a translation of (-2, 0, 10).
    D3DXMatrixTranslation(&want, -2, 0, 10);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(view.m[r][c], want.m[r][c], 1e-6f) << r << "," << c;
        }
    }
    EXPECT_TRUE(projection == camera.GetProjection());
    EXPECT_EQ(journal().Count("SetTransform"), 2u);
    // A clean camera sets the same matrices again without a rebuild.
    camera.Apply(&device);
    EXPECT_EQ(journal().Count("SetTransform"), 4u);
    camera.Apply(nullptr);  // no device: nothing to set
    EXPECT_EQ(journal().Count("SetTransform"), 4u);
}

TEST_F(Mirn3DDrawTest, WorldStackPushTranslateSetPop) {
    ID3DXMatrixStack* stack = device.GetMatrixStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(*stack->GetTop() == D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    ASSERT_EQ(stack->Push(), S_OK);
    ASSERT_EQ(stack->Translate(1, 2, 3), S_OK);
    // The device copies the matrix, so the transform read back after Pop still holds the
    // translation although the stack's top is the identity again.
    device.GetDevice()->SetTransform(D3DTS_WORLD, stack->GetTop());
    ASSERT_EQ(stack->Pop(), S_OK);
    D3DXMATRIX world, want;
    device.GetDevice()->GetTransform(D3DTS_WORLD, &world);
    EXPECT_TRUE(world == *D3DXMatrixTranslation(&want, 1, 2, 3));
    EXPECT_EQ(stack->Depth(), 1u);
}
