#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/model.h"
#include "game/scene/object3d.h"
#include "platform/d3dx/d3dx_math.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_gl_fixture.h"
#include "tests/game/scene/drawing_models.h"

namespace {

// A box above a floor on the OpenGL device, its shadow counted into the stencil buffer by the
// shadow pass and darkened as the frame render does it.
class ObjectShadowGlTest : public RenderGlTest {
protected:
    // The view: orthographic along +z, 6 by 4.5 units over the 320 by 240 pixels.
    static constexpr float kViewWidth = 6.0f;
    static constexpr float kViewHeight = 4.5f;

    void SetUp() override {
        RenderGlTest::SetUp();
        ASSERT_EQ(gpu_.GetPresentParameters()->AutoDepthStencilFormat, D3DFMT_D24S8);
        ASSERT_TRUE(dir_.Ok());
        device_->SetRenderState(D3DRS_ZENABLE, 1);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        D3DXMATRIX view;
        D3DXMatrixTranslation(&view, 0, 0, 5);
        D3DXMATRIX projection;
        D3DXMatrixOrthoLH(&projection, kViewWidth, kViewHeight, 1, 20);
        device_->SetTransform(D3DTS_VIEW, &view);
        device_->SetTransform(D3DTS_PROJECTION, &projection);
    }
    void TearDown() override {
        manager_.DeleteAll();
        models_.clear();
        RenderGlTest::TearDown();
    }

    Object3D* Add(const ModelSource& source) {
        const std::string path = dir_.Path("m" + std::to_string(models_.size()) + ".upw");
        WriteBytes(path, ModelFileBytes(source));
        models_.push_back(std::make_unique<Model>());
        EXPECT_EQ(models_.back()->Load(device_, path.c_str()), S_OK);
        Object3D* object = new Object3D(&gpu_, nullptr);
        object->SetModel(nullptr, models_.back().get());
        EXPECT_TRUE(manager_.Add(object));
        object->BuildTags(nullptr);
        return object;
    }

    // A unit box from z = 0 to 1 in front of a floor at z = 3, the box mirrored in x or not,
    // its shadow reaching the floor; the frame as the game draws it.
    void DrawScene(bool mirrored) {
        Object3D* floor = Add(FloorModel(3.0f, 3.0f));
        floor->castsShadow = 0;
        Object3D* box = Add(BoxModel({0, 0, 0.5f}, {0.5f, 0.5f, 0.5f}));
        box->shadowLength = 0.5f;
        box->absoluteScale = {mirrored ? -1.0f : 1.0f, 1, 1};
        box->UpdateWorldMatrix();

        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                 0xFF000000, 1.0f, 0),
                  S_OK);
        ASSERT_EQ(device_->BeginScene(), S_OK);
        manager_.Render(0.0, 0);
        manager_.RenderShadowPass();
        ASSERT_EQ(manager_.shadowCount, 1u);
        Darken();
        ASSERT_EQ(device_->EndScene(), S_OK);
        ReadBack();
    }
    // Half black over every pixel whose stencil count is 1 or more.
    void Darken() {
        device_->SetRenderState(D3DRS_ZENABLE, 0);
        device_->SetRenderState(D3DRS_STENCILENABLE, 1);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device_->SetRenderState(D3DRS_STENCILREF, 1);
        device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
        device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        const D3DXVECTOR3 corner(0, 0, 0.5f);
        ASSERT_EQ(gpu_.DrawSprite2D(&corner, kWidth, kHeight, 0x80000000, 0, 0, 1, 1), S_OK);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device_->SetRenderState(D3DRS_ZENABLE, 1);
        device_->SetRenderState(D3DRS_STENCILENABLE, 0);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    }

    // The pixel of a point of the floor plane.
    uint32_t AtPoint(float x, float y) const {
        const int px = static_cast<int>((x / kViewWidth + 0.5f) * kWidth);
        const int py = static_cast<int>((0.5f - y / kViewHeight) * kHeight);
        return At(px, py);
    }
    // Kept in build/artefacts for a person to look at.
    void Save(const std::string& name) const {
        const std::string artefacts = std::string(ZOR_BUILD_DIR) + "/artefacts";
        std::filesystem::create_directories(artefacts);
        std::vector<uint8_t> rgb;
        for (uint32_t pixel : picture_) {
            rgb.insert(rgb.end(), {static_cast<uint8_t>(pixel >> 16),
                                   static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)});
        }
        EXPECT_NE(stbi_write_png((artefacts + "/" + name).c_str(), kWidth, kHeight, 3, rgb.data(),
                                 kWidth * 3),
                  0);
    }

    TempFolder dir_;
    std::vector<std::unique_ptr<Model>> models_;
    Object3DManager manager_{nullptr, nullptr, &gpu_, nullptr};
};

// The light (0.4, -0.5, 1.0) throws the box's shadow onto the floor 0.8 to 1.2 units right and
// 1.0 to 1.5 units down of the box.
TEST_F(ObjectShadowGlTest, ShadowHalvesTheFloorBehindTheBox) {
    std::vector<uint32_t> plain;
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "plain");
        manager_.DeleteAll();
        DrawScene(mirrored);
        Save(mirrored ? "object_shadow_mirrored_gl.png" : "object_shadow_gl.png");

        const uint32_t lit = AtPoint(-2.0f, 1.5f);
        EXPECT_NE(lit, 0u);
        const uint32_t halfChannel = ((lit & 0xFF) * 127 + 127) / 255;
        const uint32_t half = halfChannel * 0x010101;
        EXPECT_TRUE(ColourWithin(AtPoint(1.0f, -1.25f), half, 3));
        EXPECT_TRUE(ColourWithin(AtPoint(0.9f, -1.05f), half, 3));
        // Beside the shadow, and the box itself, are not darkened.
        EXPECT_TRUE(ColourWithin(AtPoint(2.3f, -1.25f), lit, 0));
        EXPECT_TRUE(ColourWithin(AtPoint(-1.0f, -1.25f), lit, 0));
        EXPECT_TRUE(ColourWithin(AtPoint(-1.0f, 1.0f), lit, 0));
        EXPECT_TRUE(ColourWithin(AtPoint(0.0f, 0.0f), lit, 0));
        if (!mirrored) {
            plain = picture_;
        } else {
            EXPECT_EQ(picture_, plain);  // the mirrored box gives the same picture
        }
    }
}

}  // namespace
