// Each kind of scene drawing (model, billboard, grid surface, particles, ribbon, stencil shadow)
// drawn for real on the OpenGL device and read back: where the object lands, its colour, and
// that the state changes between kinds reach the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/model.h"
#include "engine/render/particles.h"
#include "engine/render/point_list.h"
#include "engine/render/shadow_volume.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/cube_model.h"
#include "tests/engine/render/render_gl_fixture.h"
#include "tools/model_writer.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00,
                   kCyan = 0x00FFFF, kWhite = 0xFFFFFF, kGrey = 0x404040, kHalf = 0x808080;

// An orthographic camera on the -z side looking along +z: 40 pixels a unit, world (0, 0) at the
// centre of the 320 x 240 picture, y upwards.
class DrawingKindsGlTest : public RenderGlTest {
protected:
    void SetUp() override {
        RenderGlTest::SetUp();
        ASSERT_TRUE(dir_.Ok());
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixOrthoLH(&projection, 8.0f, 6.0f, 1.0f, 30.0f);
        device_->SetTransform(D3DTS_VIEW, &view);
        device_->SetTransform(D3DTS_PROJECTION, &projection);
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                       0xFF000000u | kGrey, 1.0f, 0);
        device_->BeginScene();
    }
    void TearDown() override {
        device_->EndScene();
        RenderGlTest::TearDown();
    }

    // The pixel of world point (x, y).
    static int Px(float x) { return static_cast<int>(160.0f + 40.0f * x); }
    static int Py(float y) { return static_cast<int>(120.0f - 40.0f * y); }
    ::testing::AssertionResult WorldColour(float x, float y, uint32_t rgb, int tolerance = 10) {
        return ColourWithin(At(Px(x), Py(y)), rgb, tolerance)
               << " at world (" << x << ", " << y << ")";
    }
    void SetWorld(float x, float y, float z) {
        D3DXMATRIX world;
        D3DXMatrixTranslation(&world, x, y, z);
        device_->SetTransform(D3DTS_WORLD, &world);
    }
    // One white directional light shining along +z and a material of the colour.
    void LightWith(uint32_t rgb) {
        D3DLIGHT8 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = D3DCOLORVALUE(1, 1, 1, 1);
        light.Direction = D3DVECTOR(0, 0, 1);
        device_->SetLight(0, &light);
        device_->LightEnable(0, 1);
        D3DMATERIAL8 material{};
        material.Diffuse = D3DCOLORVALUE(((rgb >> 16) & 0xFF) / 255.0f,
                                         ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f);
        device_->SetMaterial(&material);
        device_->SetRenderState(D3DRS_LIGHTING, 1);
    }
    void Load(Model* model, const ModelSource& source) {
        const std::string path = dir_.Path("m" + std::to_string(++made_) + ".upw");
        ASSERT_EQ(WriteModelFile(path.c_str(), source), S_OK);
        ASSERT_EQ(model->Load(device_, path.c_str()), S_OK);
    }
    // A quad of the colour in the plane z, from (x0, y0) to (x1, y1), unlit.
    void DrawQuad(float x0, float y0, float x1, float y1, float z, uint32_t argb) {
        const VertexPCT2 v[4] = {{x0, y1, z, argb, 0, 0, 0, 0},
                                 {x1, y1, z, argb, 0, 0, 0, 0},
                                 {x0, y0, z, argb, 0, 0, 0, 0},
                                 {x1, y0, z, argb, 0, 0, 0, 0}};
        device_->SetVertexShader(kFvfPCT2);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VertexPCT2)), S_OK);
    }

    const Camera camera_{0, 0, -10, 0, 0, 0, 1, 1, 30, 10, 0.8f, 4.0f / 3.0f, 1};
    TempFolder dir_;
    int made_ = 0;
};

ModelSourceVertex At(float x, float y, float z) {
    return {x, y, z, 0, 0, -1, 0, 0};
}

// A square of half size 1 in z = 0 facing the camera (normals along -z), in two frames: the
// second one moved 2 units right.
ModelSource FacingSquare() {
    ModelSource m;
    m.version = 1;
    m.frames = {{At(-1, -1, 0), At(-1, 1, 0), At(1, 1, 0), At(1, -1, 0)},
                {At(1, -1, 0), At(1, 1, 0), At(3, 1, 0), At(3, -1, 0)}};
    m.triangles = {0, 1, 2, 0, 2, 3};
    return m;
}

// Particles standing still where the test puts them, of size 1.
class PlacedEmitter : public ParticleEmitter {
public:
    PlacedEmitter(std::vector<D3DXVECTOR3> places, uint32_t colour)
        : places_(std::move(places)), colour_(colour) {
        EXPECT_EQ(Init(static_cast<uint32_t>(places_.size()), 1), S_OK);
        SetRate(static_cast<float>(places_.size()) * 100.0f);
        SetLifeTime(10.0f);
        const double dt = 0.01;
        Update(&dt);
    }

protected:
    void InitParticle(Particle* p) override {
        p->position = places_[made_ % places_.size()];
        p->velocity = D3DXVECTOR3(0, 0, 0);
        p->size = 1.0f;
        p->colour = colour_;
        p->life = 10.0;
        ++made_;
    }

private:
    std::vector<D3DXVECTOR3> places_;
    uint32_t colour_;
    size_t made_ = 0;
};

TEST_F(DrawingKindsGlTest, ModelIsLitByItsMaterialAndMovedByWorldAndFrame) {
    Model model;
    Load(&model, FacingSquare());
    LightWith(kRed);
    SetWorld(-2, 0, 0);
    ASSERT_EQ(model.Draw(device_, 0), S_OK);
    // The second frame under another world and material: both changes must reach the draw.
    SetWorld(-1, 1.5f, 0);
    LightWith(kBlue);
    ASSERT_EQ(model.Draw(device_, 1), S_OK);
    ReadBack();
    EXPECT_TRUE(WorldColour(-2.5f, -0.5f, kRed));
    EXPECT_TRUE(WorldColour(-3.5f, 0, kGrey));  // left of the square
    EXPECT_TRUE(WorldColour(1.0f, 2.0f, kBlue));
    EXPECT_TRUE(WorldColour(-0.5f, 2.0f, kGrey));  // frame 1 left the first square's place
    EXPECT_TRUE(WorldColour(1.0f, -1.5f, kGrey));
    // The light turned away leaves only the (black) ambient.
    D3DLIGHT8 light{};
    device_->GetLight(0, &light);
    light.Direction = D3DVECTOR(0, 0, -1);
    device_->SetLight(0, &light);
    SetWorld(2, -1.5f, 0);
    ASSERT_EQ(model.Draw(device_, 0), S_OK);
    ReadBack();
    EXPECT_TRUE(WorldColour(2, -1.5f, 0x000000));
}

TEST_F(DrawingKindsGlTest, BillboardFacesTheCameraWithItsColour) {
    const D3DXVECTOR3 wide(1, 1, 0), square(-2, -1, 0);
    ASSERT_EQ(gpu_.DrawBillboard(&wide, 1.0f, 0.5f, 0xFF000000u | kGreen, &camera_), S_OK);
    ASSERT_EQ(gpu_.DrawBillboard(&square, 0.5f, 0.5f, 0xFF000000u | kYellow, &camera_), S_OK);
    ReadBack();
    EXPECT_TRUE(WorldColour(1.8f, 1.3f, kGreen));
    EXPECT_TRUE(WorldColour(0.2f, 0.7f, kGreen));
    EXPECT_TRUE(WorldColour(1.0f, 1.7f, kGrey));  // above its half height
    EXPECT_TRUE(WorldColour(-2, -1, kYellow));
    EXPECT_TRUE(WorldColour(-2.7f, -1, kGrey));
}

TEST_F(DrawingKindsGlTest, GridSurfaceIsLitOnBothSides) {
    // A 3 x 3 grid over x -3..-1, y -1..1 in z = 0.
    std::vector<D3DXVECTOR3> points;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            points.emplace_back(-3.0f + i, -1.0f + j, 0.0f);
        }
    }
    LightWith(kGreen);
    ASSERT_EQ(gpu_.DrawGridSurface(points.data(), sizeof(D3DXVECTOR3), 3, 3, 1, 0), S_OK);
    // The same grid moved right with its back side: the normals turn, the light does not.
    SetWorld(4, 0, 0);
    LightWith(kCyan);
    ASSERT_EQ(gpu_.DrawGridSurface(points.data(), sizeof(D3DXVECTOR3), 3, 3, 1, 1), S_OK);
    ReadBack();
    const uint32_t front = At(Px(-2), Py(0));
    const uint32_t back = At(Px(2), Py(0));
    // One side faces the light in full, the other gets only the black ambient.
    EXPECT_TRUE((ColourWithin(front, kGreen, 10) && ColourWithin(back, 0, 10)) ||
                (ColourWithin(front, 0, 10) && ColourWithin(back, kCyan, 10)))
        << std::hex << front << " " << back;
    EXPECT_TRUE(WorldColour(-2.5f, 0.5f, front));
    EXPECT_TRUE(WorldColour(-3.5f, 0, kGrey));
    EXPECT_TRUE(WorldColour(0, 0, kGrey));
    EXPECT_TRUE(WorldColour(1.5f, -0.5f, back));
}

TEST_F(DrawingKindsGlTest, ParticlesAndRibbonsDrawUnlitInTheirColours) {
    const PlacedEmitter sparks({{-3, 2, 0}, {-1, 2, 0}, {1, 2, 0}}, 0xFF000000u | kYellow);
    ASSERT_EQ(sparks.GetLiveCount(), 3u);
    ASSERT_EQ(sparks.Render(&gpu_, 1.0f, 1.0f, &camera_), S_OK);
    PointList ribbon;
    ribbon.Append(D3DXVECTOR3(-3, -1, 0));
    ribbon.Append(D3DXVECTOR3(0, -1, 0));
    ribbon.Append(D3DXVECTOR3(0, -2, 0));
    const D3DXVECTOR3 eye(0, 0, -10);
    ASSERT_EQ(ribbon.RenderStrip(&gpu_, &eye, 0.5f, 0xFF000000u | kCyan), S_OK);
    ReadBack();
    for (float x : {-3.0f, -1.0f, 1.0f}) {
        EXPECT_TRUE(WorldColour(x, 2, kYellow));
        EXPECT_TRUE(WorldColour(x + 0.3f, 2.3f, kYellow));
        EXPECT_TRUE(WorldColour(x + 1.0f, 2.0f, kGrey));  // between the particles
    }
    EXPECT_TRUE(WorldColour(-1.5f, -1.0f, kCyan));
    EXPECT_TRUE(WorldColour(-1.5f, -1.15f, kCyan));
    EXPECT_TRUE(WorldColour(-1.5f, -1.5f, kGrey));  // outside the width
    EXPECT_TRUE(WorldColour(0, -1.5f, kCyan));      // the bend down
    EXPECT_TRUE(WorldColour(1.0f, -1.5f, kGrey));
}

// A cube in front of a white wall, its shadow volume pushed away from a light up-left, counted
// in the stencil by both windings, and a half-black screen quad where the count is not zero.
TEST_F(DrawingKindsGlTest, StencilShadowDarkensTheWallToHalf) {
    Model cube;
    Load(&cube, CubeModel());
    ShadowVolume volume;
    ASSERT_EQ(volume.Create(device_, &cube), S_OK);
    DrawQuad(-4, -3, 4, 3, 5, 0xFF000000u | kWhite);
    LightWith(kRed);
    ASSERT_EQ(cube.Draw(device_, 0), S_OK);

    const D3DXVECTOR3 towardsLight(-0.4f, 0, -1);
    ASSERT_EQ(volume.BuildDirectional(&towardsLight), S_OK);
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device_->SetRenderState(D3DRS_STENCILENABLE, 1);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    ASSERT_EQ(volume.Render(device_), S_OK);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    ASSERT_EQ(volume.Render(device_), S_OK);

    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    device_->SetRenderState(D3DRS_STENCILREF, 0);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    const D3DXVECTOR3 corner(0, 0, 0);
    ASSERT_EQ(gpu_.DrawSprite2D(&corner, static_cast<float>(kWidth), static_cast<float>(kHeight),
                                0x80000000u, 0, 0, 1, 1),
              S_OK);
    ReadBack();
    EXPECT_TRUE(WorldColour(0, 0, kRed));
    EXPECT_TRUE(WorldColour(2.4f, 0, kHalf, 4));  // behind the cube along the light
    EXPECT_TRUE(WorldColour(1.5f, 0.5f, kHalf, 4));
    EXPECT_TRUE(WorldColour(3.8f, 0, kWhite, 4));     // past the shadow's end
    EXPECT_TRUE(WorldColour(-2.0f, 0, kWhite, 4));    // on the light's side
    EXPECT_TRUE(WorldColour(2.4f, 1.5f, kWhite, 4));  // above it
}

}  // namespace
