#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/model.h"
#include "engine/render/shader.h"
#include "game/scene/object3d.h"
#include "platform/d3dx/d3dx_math.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_test_device.h"
#include "tests/game/scene/drawing_models.h"

namespace {

std::string State(D3DRENDERSTATETYPE state, uint32_t value) {
    return "SetRenderState(" + std::to_string(state) + ", " + std::to_string(value) + ")";
}
const std::string kDraw = "DrawIndexedPrimitive";
const std::string kVolume = "DrawPrimitive";

struct VolumeVertex {
    float x, y, z;
    uint32_t diffuse;
};

// Objects of one manager on the recording device object, which has a D24S8 buffer (and the
// given stencil and primitive caps: none by default).
class ObjectDrawingTest : public ::testing::Test {
protected:
    explicit ObjectDrawingTest(uint32_t stencilCaps = 0, uint32_t primitiveMiscCaps = 0)
        : gpu_(64, 64, 64, stencilCaps, primitiveMiscCaps),
          manager_(nullptr, nullptr, &gpu_.Object(), nullptr) {}

    void SetUp() override {
        ASSERT_EQ(gpu_.Created(), S_OK);
        ASSERT_EQ(gpu_.Object().GetPresentParameters()->AutoDepthStencilFormat, D3DFMT_D24S8);
        ASSERT_TRUE(dir_.Ok());
    }

    Model* LoadModel(const ModelSource& source) {
        const std::string path = dir_.Path("m" + std::to_string(models_.size()) + ".upw");
        WriteBytes(path, ModelFileBytes(source));
        auto model = std::make_unique<Model>();
        EXPECT_EQ(model->Load(gpu_.Device(), path.c_str()), S_OK);
        models_.push_back(std::move(model));
        return models_.back().get();
    }
    // A unit box of its own (so that its index buffer names it in the journal), in the
    // manager, its shadow volume created.
    Object3D* AddObject(const char* name, uint32_t layer = 0, int frames = 1) {
        std::vector<D3DXVECTOR3> offsets;
        for (int i = 0; i < frames; ++i) {
            offsets.push_back({static_cast<float>(i), 0, 0});
        }
        Model* model = LoadModel(BoxModel({0, 0, 0}, {0.5f, 0.5f, 0.5f}, offsets));
        Object3D* object = new Object3D(&gpu_.Object(), nullptr);
        object->SetName(name);
        object->SetModel(nullptr, model);
        object->renderLayer = layer;
        EXPECT_TRUE(manager_.Add(object));
        object->BuildTags(nullptr);
        names_[RecordingName(model->GetIndexBuffer())] = name;
        gpu_.Journal().Clear();
        return object;
    }
    // "plain", then "mirrored" (x scale -1).
    void AddPlainAndMirrored() {
        AddObject("plain");
        Object3D* mirrored = AddObject("mirrored");
        mirrored->absoluteScale = {-1, 1, 1};
        mirrored->UpdateWorldMatrix();
    }
    Shader* MakeShader(uint32_t passes) {
        shaders_.push_back(std::make_unique<Shader>(&gpu_.Object()));
        for (uint32_t i = 0; i < passes; ++i) {
            ShaderPass* pass = shaders_.back()->AddPass();
            pass->lighting = 0;
            // Each pass marks itself with a state it sets and puts back.
            if (i == 0) {
                pass->shadeMode = D3DSHADE_FLAT;
            } else {
                pass->fillMode = D3DFILL_WIREFRAME;
            }
        }
        return shaders_.back().get();
    }

    // The objects whose models were drawn, in order.
    std::vector<std::string> DrawnObjects() const {
        std::vector<std::string> out;
        std::string indices;
        for (const RecordedCall& call : Journal().Calls()) {
            if (call.name == "SetIndices") {
                indices = call.text.substr(call.text.find('(') + 1);
                indices = indices.substr(0, indices.find(','));
            } else if (call.name == kDraw) {
                out.push_back(names_.at(indices));
            }
        }
        return out;
    }
    // Render states and draws, in order.
    std::vector<std::string> StatesAndDraws() const {
        std::vector<std::string> out;
        for (const RecordedCall& call : Journal().Calls()) {
            if (call.name == "SetRenderState") {
                out.push_back(call.text);
            } else if (call.name == kDraw || call.name == kVolume) {
                out.push_back(call.name);
            }
        }
        return out;
    }
    std::vector<VolumeVertex> DrawnVolume(size_t nth) const {
        std::vector<VolumeVertex> out;
        size_t seen = 0;
        for (const RecordedCall& call : Journal().Calls()) {
            if (call.name == kVolume && seen++ == nth) {
                out.resize(call.vertices.size() / sizeof(VolumeVertex));
                std::memcpy(out.data(), call.vertices.data(), out.size() * sizeof(VolumeVertex));
            }
        }
        return out;
    }
    // The volume of the object's model built apart with the given extrusion.
    std::vector<VolumeVertex> ExpectedVolume(Object3D* object, D3DXVECTOR3 extrusion,
                                             bool blended) {
        ShadowVolume volume;
        EXPECT_EQ(volume.Create(gpu_.Device(), object->GetModel()), S_OK);
        if (blended) {
            volume.BuildFromLight(&extrusion, static_cast<uint32_t>(object->frameA),
                                  static_cast<uint32_t>(object->frameB), object->frameBlend);
        } else {
            volume.BuildDirectional(&extrusion);
        }
        uint8_t* bytes = nullptr;
        EXPECT_EQ(volume.GetVertexBuffer()->Lock(0, 0, &bytes, 0), S_OK);
        std::vector<VolumeVertex> out(volume.GetVertexCount());
        std::memcpy(out.data(), bytes, out.size() * sizeof(VolumeVertex));
        volume.GetVertexBuffer()->Unlock();
        return out;
    }
    static void ExpectSameVolume(const std::vector<VolumeVertex>& drawn,
                                 const std::vector<VolumeVertex>& expected) {
        ASSERT_EQ(drawn.size(), expected.size());
        ASSERT_FALSE(drawn.empty());
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_NEAR(drawn[i].x, expected[i].x, 1e-5f) << i;
            EXPECT_NEAR(drawn[i].y, expected[i].y, 1e-5f) << i;
            EXPECT_NEAR(drawn[i].z, expected[i].z, 1e-5f) << i;
        }
    }

    const RecordingJournal& Journal() const { return *gpu_.Setup().journal; }
    size_t Locks() const {
        size_t n = 0;
        for (const RecordedCall& call : Journal().Calls()) {
            n += call.name.size() > 5 && call.name.compare(call.name.size() - 5, 5, ".Lock") == 0;
        }
        return n;
    }
    std::string Last(const char* call) const {
        const RecordedCall* last = Journal().Last(call);
        return last != nullptr ? last->text : std::string();
    }
    uint32_t RenderState(D3DRENDERSTATETYPE state) {
        uint32_t value = 0;
        gpu_.Device()->GetRenderState(state, &value);
        return value;
    }
    D3DXMATRIX World() {
        D3DXMATRIX world;
        gpu_.Device()->GetTransform(D3DTS_WORLD, &world);
        return world;
    }
    bool SameWorld(const D3DXMATRIX& expected) {
        const D3DXMATRIX world = World();
        return std::memcmp(&world, &expected, sizeof(world)) == 0;
    }

    mutable RecordingMirn3D gpu_;
    TempFolder dir_;
    std::vector<std::unique_ptr<Model>> models_;
    std::vector<std::unique_ptr<Shader>> shaders_;
    std::map<std::string, std::string> names_;
    Object3DManager manager_;
};

TEST_F(ObjectDrawingTest, LayerZeroDrawsLayersInUseBelowTenInListOrder) {
    AddObject("a");
    AddObject("up", 2);
    AddObject("overlay", 12);
    AddObject("b");
    Object3D* off = AddObject("inactive", 5);
    off->active = 0;

    manager_.Render(1.0, 0);
    EXPECT_EQ(DrawnObjects(), (std::vector<std::string>{"a", "b", "up"}));
    EXPECT_EQ(manager_.drawnCount, 3u);

    gpu_.Journal().Clear();
    manager_.Render(1.0, 12);
    EXPECT_EQ(DrawnObjects(), (std::vector<std::string>{"overlay"}));
    EXPECT_EQ(manager_.drawnCount, 4u);  // the caller resets it, not the render

    // An object moved to the front is drawn first within its layer.
    manager_.MoveToFront(manager_.FindByName("b"));
    gpu_.Journal().Clear();
    manager_.Render(1.0, 0);
    EXPECT_EQ(DrawnObjects(), (std::vector<std::string>{"b", "a", "up"}));
    // A nonzero layer is exactly that layer.
    gpu_.Journal().Clear();
    manager_.Render(1.0, 2);
    EXPECT_EQ(DrawnObjects(), (std::vector<std::string>{"up"}));
}

TEST_F(ObjectDrawingTest, MirroredObjectsCullClockwiseFacesAroundTheirDraw) {
    const struct {
        const char* what;
        D3DXVECTOR3 nodeScale;
        D3DXVECTOR3 ownScale;
        bool mirrored;
    } cases[] = {
        {"node scale -x", {-1, 1, 1}, {1, 1, 1}, true},
        {"own scale -y", {1, 1, 1}, {1, -1, 1}, true},
        // Two flips would cancel in the matrix, but the object still counts as mirrored.
        {"both", {-1, 1, 1}, {1, -1, 1}, true},
        {"neither", {1, 1, 1}, {1, 1, 1}, false},
    };
    Object3D* object = AddObject("o");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        object->absoluteScale = c.nodeScale;
        object->scal = c.ownScale;
        gpu_.Journal().Clear();
        EXPECT_EQ(object->RenderFull(0.0), 1);
        const std::vector<std::string> mirrored = {
            State(D3DRS_LIGHTING, 0), State(D3DRS_CULLMODE, D3DCULL_CW), kDraw,
            State(D3DRS_CULLMODE, D3DCULL_CCW), State(D3DRS_LIGHTING, 1)};
        const std::vector<std::string> plain = {State(D3DRS_LIGHTING, 0), kDraw,
                                                State(D3DRS_LIGHTING, 1)};
        EXPECT_EQ(StatesAndDraws(), c.mirrored ? mirrored : plain);
    }
}

TEST_F(ObjectDrawingTest, StatesAroundOneObject) {
    Object3D* object = AddObject("o");
    object->absolutePosition = {1, 2, 3};
    object->UpdateWorldMatrix();

    // Without depth test; the object's world matrix is WORLD while it draws, then the old top.
    object->depthTest = 0;
    object->RenderFull(0.0);
    EXPECT_EQ(StatesAndDraws(),
              (std::vector<std::string>{State(D3DRS_ZENABLE, 0), State(D3DRS_LIGHTING, 0), kDraw,
                                        State(D3DRS_LIGHTING, 1), State(D3DRS_ZENABLE, 1)}));
    const std::vector<std::string> worlds = Journal().Texts("SetTransform");
    ASSERT_EQ(worlds.size(), 2u);
    EXPECT_EQ(worlds[0], "SetTransform(256, 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1)");
    EXPECT_EQ(worlds[1], "SetTransform(256, 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)");

    // Two passes: apply, draw, restore, each in order; no lighting switch of its own.
    object->depthTest = 1;
    object->SetShader(MakeShader(2));
    gpu_.Journal().Clear();
    object->RenderFull(0.0);
    EXPECT_EQ(StatesAndDraws(),
              (std::vector<std::string>{
                  State(D3DRS_SHADEMODE, D3DSHADE_FLAT), State(D3DRS_LIGHTING, 0), kDraw,
                  State(D3DRS_SHADEMODE, D3DSHADE_GOURAUD), State(D3DRS_LIGHTING, 1),
                  State(D3DRS_FILLMODE, D3DFILL_WIREFRAME), State(D3DRS_LIGHTING, 0), kDraw,
                  State(D3DRS_FILLMODE, D3DFILL_SOLID), State(D3DRS_LIGHTING, 1)}));
}

TEST_F(ObjectDrawingTest, EqualFramesDrawFromTheModelAndDifferentOnesBlended) {
    Object3D* object = AddObject("o", 0, 4);
    const std::string own =
        "SetStreamSource(0, " + RecordingName(object->GetModel()->GetVertexBuffer()) + ", 32)";
    const std::string pnt1 =
        "SetStreamSource(0, " + RecordingName(gpu_.Object().GetPNT1Buffer()) + ", 32)";
    const std::string indices = RecordingName(object->GetModel()->GetIndexBuffer());

    object->frameA = 2;
    object->frameB = 2;
    object->RenderFull(0.0);
    EXPECT_EQ(Last("SetStreamSource"), own);
    EXPECT_EQ(Last("SetIndices"), "SetIndices(" + indices + ", 16)");  // frame 2 of 8 vertices

    object->frameB = 3;
    object->frameBlend = 0.5f;
    gpu_.Journal().Clear();
    object->RenderFull(0.0);
    EXPECT_EQ(Last("SetStreamSource"), pnt1);
    const std::vector<VertexPNT1> blended = gpu_.Drawn<VertexPNT1>(kDraw.c_str());
    ASSERT_EQ(blended.size(), 8u);
    EXPECT_FLOAT_EQ(blended[0].x, 2.5f - 0.5f);  // frames 2 and 3 moved by 2 and 3 along x

    // The short form: a blend of exactly 0 is frame 0, whatever the frames say.
    object->SetShader(MakeShader(1));
    object->frameBlend = 0.0f;
    gpu_.Journal().Clear();
    EXPECT_EQ(object->Render(0.0), 1);
    EXPECT_EQ(Last("SetStreamSource"), own);
    EXPECT_EQ(Last("SetIndices"), "SetIndices(" + indices + ", 0)");
    // Otherwise frames a and b blended, through the shader's passes only.
    object->frameBlend = 0.5f;
    gpu_.Journal().Clear();
    EXPECT_EQ(object->Render(0.0), 1);
    EXPECT_EQ(Last("SetStreamSource"), pnt1);
    EXPECT_EQ(StatesAndDraws(),
              (std::vector<std::string>{
                  State(D3DRS_SHADEMODE, D3DSHADE_FLAT), State(D3DRS_LIGHTING, 0), kDraw,
                  State(D3DRS_SHADEMODE, D3DSHADE_GOURAUD), State(D3DRS_LIGHTING, 1)}));
}

TEST_F(ObjectDrawingTest, Billboards) {
    Camera camera(0, 0, -5, 0, 0, 0, 1, 1, 100, 5, 1, 1.333f, 0);
    gpu_.Object().SetCamera(&camera);
    Object3D* sprite = AddObject("sprite");
    sprite->MakeBillboard(-0.5f, 0.25f);

    // Without a shader it is counted but not drawn.
    manager_.Render(0.0, 0);
    EXPECT_EQ(manager_.drawnCount, 1u);
    EXPECT_TRUE(Journal().Calls().empty());

    // With one: no depth writes, depth test on, a negative width culls clockwise faces.
    sprite->SetShader(MakeShader(1));
    sprite->absolutePosition = {1, 2, 3};
    manager_.Render(0.0, 0);
    EXPECT_EQ(StatesAndDraws(),
              (std::vector<std::string>{
                  State(D3DRS_ZWRITEENABLE, 0), State(D3DRS_ZENABLE, 1),
                  State(D3DRS_CULLMODE, D3DCULL_CW), State(D3DRS_SHADEMODE, D3DSHADE_FLAT),
                  State(D3DRS_LIGHTING, 0), kVolume, State(D3DRS_SHADEMODE, D3DSHADE_GOURAUD),
                  State(D3DRS_LIGHTING, 1), State(D3DRS_CULLMODE, D3DCULL_CCW),
                  State(D3DRS_ZWRITEENABLE, 1)}));
    const std::vector<VertexPCT2> quad = gpu_.Drawn<VertexPCT2>(kVolume.c_str());
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_EQ(quad[0].diffuse, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(quad[0].x, 0.5f);  // the negative half width flips the corners
    // Placed at the absolute position (the quad's own matrix, then the old WORLD back).
    EXPECT_NE(Journal().Texts("SetTransform").at(0).find(" 1 2 3 1)"), std::string::npos);
}

// The placement looks: the given shader's passes in place of the object's own, with the states
// of the full drawing; an inactive object is drawn too (the caller chose it).
TEST_F(ObjectDrawingTest, RenderWithShaderUsesTheGivenShader) {
    Object3D* object = AddObject("o");
    object->SetShader(MakeShader(1));
    object->depthTest = 0;
    object->active = 0;
    Shader* look = MakeShader(2);
    gpu_.Journal().Clear();
    EXPECT_EQ(object->RenderWithShader(look, 0.0), 1);
    EXPECT_EQ(StatesAndDraws(),
              (std::vector<std::string>{
                  State(D3DRS_ZENABLE, 0), State(D3DRS_SHADEMODE, D3DSHADE_FLAT),
                  State(D3DRS_LIGHTING, 0), kDraw, State(D3DRS_SHADEMODE, D3DSHADE_GOURAUD),
                  State(D3DRS_LIGHTING, 1), State(D3DRS_FILLMODE, D3DFILL_WIREFRAME),
                  State(D3DRS_LIGHTING, 0), kDraw, State(D3DRS_FILLMODE, D3DFILL_SOLID),
                  State(D3DRS_LIGHTING, 1), State(D3DRS_ZENABLE, 1)}));

    // No shader, no model: nothing at all.
    gpu_.Journal().Clear();
    EXPECT_EQ(object->RenderWithShader(nullptr, 0.0), 0);
    Object3D* missing = AddObject("without model");
    missing->SetModel(nullptr, nullptr);
    EXPECT_EQ(missing->RenderWithShader(look, 0.0), 0);
    EXPECT_TRUE(Journal().Calls().empty());

    // A billboard is drawn with the look although it has no shader of its own.
    Camera camera(0, 0, -5, 0, 0, 0, 1, 1, 100, 5, 1, 1.333f, 0);
    gpu_.Object().SetCamera(&camera);
    Object3D* sprite = AddObject("sprite");
    sprite->MakeBillboard(0.5f, 0.5f);
    EXPECT_EQ(sprite->RenderWithShader(look, 0.0), 1);
    EXPECT_EQ(Journal().Count(kVolume), 2u);
}

TEST_F(ObjectDrawingTest, ShortRenderDrawsNothingItCannotDraw) {
    Object3D* inactive = AddObject("inactive");
    inactive->SetShader(MakeShader(1));
    inactive->active = 0;
    Object3D* sprite = AddObject("sprite");
    sprite->SetShader(MakeShader(1));
    sprite->MakeBillboard(1, 1);
    Object3D* plain = AddObject("without shader");
    Object3D* missing = AddObject("without model");
    missing->SetShader(MakeShader(1));
    missing->SetModel(nullptr, nullptr);
    for (Object3D* object : {inactive, sprite, plain, missing}) {
        SCOPED_TRACE(object->GetName());
        EXPECT_EQ(object->Render(0.0), 0);
        EXPECT_TRUE(Journal().Calls().empty());
    }
}

TEST_F(ObjectDrawingTest, ObjectsWithoutModelAreCountedButNotDrawn) {
    Object3D* missing = AddObject("missing");
    missing->SetModel(nullptr, nullptr);
    Model unloaded;
    Object3D* empty = AddObject("unloaded");
    empty->SetModel(nullptr, &unloaded);
    AddObject("drawn");
    ID3DXMatrixStack* stack = gpu_.Object().GetMatrixStack();
    const uint32_t depth = stack->Depth();

    manager_.Render(0.0, 0);
    EXPECT_EQ(DrawnObjects(), (std::vector<std::string>{"drawn"}));
    EXPECT_EQ(manager_.drawnCount, 3u);
    EXPECT_EQ(stack->Depth(), depth);

    gpu_.Journal().Clear();
    manager_.RenderShadowPass();
    EXPECT_EQ(Journal().Count(kVolume), 2u);  // the drawn object's two passes only
    EXPECT_EQ(stack->Depth(), depth);
    EXPECT_EQ(manager_.shadowCount, 1u);
}

TEST_F(ObjectDrawingTest, ShadowPassNeedsAStencilBuffer) {
    Object3D* object = AddObject("o");
    gpu_.Object().GetPresentParameters()->AutoDepthStencilFormat = D3DFMT_D16;
    manager_.shadowCount = 7;
    manager_.RenderShadowPass();
    EXPECT_TRUE(Journal().Calls().empty());
    EXPECT_EQ(manager_.shadowCount, 0u);
    EXPECT_EQ(object->shadowDirty, 1);  // nothing rebuilt
}

TEST_F(ObjectDrawingTest, ShadowPassStatesAndPassOrder) {
    AddPlainAndMirrored();
    manager_.RenderShadowPass();
    const std::vector<std::string> expected = {
        // Count into the stencil buffer only.
        State(D3DRS_ZWRITEENABLE, 0), State(D3DRS_STENCILENABLE, 1),
        State(D3DRS_SHADEMODE, D3DSHADE_FLAT), State(D3DRS_ALPHABLENDENABLE, 1),
        State(D3DRS_SRCBLEND, D3DBLEND_ZERO), State(D3DRS_DESTBLEND, D3DBLEND_ONE),
        State(D3DRS_STENCILFUNC, D3DCMP_ALWAYS), State(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP),
        State(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP), State(D3DRS_STENCILREF, 1),
        State(D3DRS_STENCILMASK, 0xFFFFFFFF), State(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF),
        // Plain: up with the default counter-clockwise culling, down with clockwise.
        State(D3DRS_STENCILPASS, D3DSTENCILOP_INCR), kVolume, State(D3DRS_CULLMODE, D3DCULL_CW),
        State(D3DRS_STENCILPASS, D3DSTENCILOP_DECR), kVolume, State(D3DRS_CULLMODE, D3DCULL_CCW),
        // Mirrored: the culling swaps.
        State(D3DRS_STENCILPASS, D3DSTENCILOP_INCR), State(D3DRS_CULLMODE, D3DCULL_CW), kVolume,
        State(D3DRS_CULLMODE, D3DCULL_CCW), State(D3DRS_STENCILPASS, D3DSTENCILOP_DECR), kVolume,
        // Back to the usual drawing.
        State(D3DRS_SHADEMODE, D3DSHADE_GOURAUD), State(D3DRS_ZWRITEENABLE, 1),
        State(D3DRS_STENCILENABLE, 0), State(D3DRS_ALPHABLENDENABLE, 0)};
    EXPECT_EQ(StatesAndDraws(), expected);
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<uint32_t>(D3DCULL_CCW));
}

// A device that offers two-sided stencil and honours the colour write mask, as the OpenGL one.
class TwoSidedShadowTest : public ObjectDrawingTest {
protected:
    TwoSidedShadowTest()
        : ObjectDrawingTest(D3DSTENCILCAPS_TWOSIDED, D3DPMISCCAPS_COLORWRITEENABLE) {}
};

TEST_F(TwoSidedShadowTest, EachVolumeIsOneDrawWithCullingAndColourWritesOff) {
    AddPlainAndMirrored();
    manager_.RenderShadowPass();
    const std::vector<std::string> expected = {
        State(D3DRS_ZWRITEENABLE, 0), State(D3DRS_STENCILENABLE, 1),
        State(D3DRS_SHADEMODE, D3DSHADE_FLAT), State(D3DRS_COLORWRITEENABLE, 0),
        State(D3DRS_ALPHABLENDENABLE, 0), State(D3DRS_SRCBLEND, D3DBLEND_ZERO),
        State(D3DRS_DESTBLEND, D3DBLEND_ONE), State(D3DRS_STENCILFUNC, D3DCMP_ALWAYS),
        State(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP), State(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP),
        State(D3DRS_STENCILREF, 1), State(D3DRS_STENCILMASK, 0xFFFFFFFF),
        State(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF),
        // Both faces at once, the counter-clockwise ones as the clockwise ones but for the pass.
        State(D3DRS_TWOSIDEDSTENCILMODE, 1), State(D3DRS_CULLMODE, D3DCULL_NONE),
        State(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS),
        State(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP),
        State(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP),
        // Plain: the clockwise faces (those the default culling keeps) up, the others down.
        State(D3DRS_STENCILPASS, D3DSTENCILOP_INCR),
        State(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR), kVolume,
        // Mirrored: the other way round.
        State(D3DRS_STENCILPASS, D3DSTENCILOP_DECR),
        State(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_INCR), kVolume,
        State(D3DRS_TWOSIDEDSTENCILMODE, 0), State(D3DRS_CULLMODE, D3DCULL_CCW),
        State(D3DRS_SHADEMODE, D3DSHADE_GOURAUD), State(D3DRS_ZWRITEENABLE, 1),
        State(D3DRS_STENCILENABLE, 0), State(D3DRS_ALPHABLENDENABLE, 0),
        State(D3DRS_COLORWRITEENABLE, 0xF)};
    EXPECT_EQ(StatesAndDraws(), expected);
    EXPECT_EQ(manager_.shadowCount, 2u);
}

TEST_F(ObjectDrawingTest, ShadowVolumesAreRebuiltOnlyWhenFlagged) {
    Object3D* a = AddObject("a");
    Object3D* b = AddObject("b");
    manager_.RenderShadowPass();
    EXPECT_EQ(manager_.shadowCount, 2u);
    EXPECT_EQ(a->shadowDirty, 0);
    EXPECT_EQ(b->shadowDirty, 0);

    gpu_.Journal().Clear();
    manager_.RenderShadowPass();
    EXPECT_EQ(manager_.shadowCount, 0u);
    EXPECT_EQ(Journal().Count(kVolume), 4u);  // unchanged volumes are drawn all the same
    EXPECT_EQ(Locks(), 0u);

    manager_.InvalidateShadows(1);
    manager_.RenderShadowPass();
    EXPECT_EQ(manager_.shadowCount, 2u);

    // Scaled to nothing, the world matrix has no inverse: nothing is built, the flag stays, and
    // the old volume is still drawn (where it covers no pixel).
    a->absoluteScale = {0, 0, 0};
    a->UpdateWorldMatrix();
    manager_.InvalidateShadows(1);
    gpu_.Journal().Clear();
    manager_.RenderShadowPass();
    EXPECT_EQ(manager_.shadowCount, 1u);
    EXPECT_EQ(a->shadowDirty, 1);
    EXPECT_EQ(Journal().Count(kVolume), 4u);
}

TEST_F(ObjectDrawingTest, ShadowPassSkipsWhatCastsNoShadow) {
    const struct {
        const char* what;
        void (*make)(Object3D*);
    } cases[] = {
        {"inactive", [](Object3D* o) { o->active = 0; }},
        {"casts no shadow", [](Object3D* o) { o->castsShadow = 0; }},
        {"billboard", [](Object3D* o) { o->MakeBillboard(1, 1); }},
        {"without model", [](Object3D* o) { o->SetModel(nullptr, nullptr); }},
        {"volume never created", [](Object3D* o) { o->GetShadowVolume()->Release(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager_.DeleteAll();
        c.make(AddObject(c.what));
        manager_.RenderShadowPass();
        EXPECT_EQ(Journal().Count(kVolume), 0u);
        EXPECT_EQ(Journal().Count("SetTransform"), 1u);  // only WORLD from the top at the end
        EXPECT_EQ(manager_.shadowCount, 0u);
    }
}

TEST_F(ObjectDrawingTest, ExtrusionIsTheLightInModelSpaceTimesMinusTheShadowLength) {
    const struct {
        const char* what;
        float turnZ;
        D3DXVECTOR3 extrusion;
    } cases[] = {
        {"identity", 0.0f, {0.4f * -0.075f, -0.5f * -0.075f, 1.0f * -0.075f}},
        // Turned by 90 degrees about z: the light turned back, (x, y) -> (y, -x).
        {"turned about z", 1.5707964f, {-0.5f * -0.075f, -0.4f * -0.075f, 1.0f * -0.075f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager_.DeleteAll();
        Object3D* object = AddObject(c.what);
        object->rotationUsed = {0, 0, c.turnZ};
        object->UpdateWorldMatrix();
        manager_.RenderShadowPass();
        ExpectSameVolume(DrawnVolume(0), ExpectedVolume(object, c.extrusion, false));
    }
}

TEST_F(ObjectDrawingTest, BlendedFramesBuildTheBlendedShape) {
    Object3D* object = AddObject("o", 0, 2);
    object->frameA = 0;
    object->frameB = 1;
    object->frameBlend = 0.5f;
    manager_.RenderShadowPass();
    const D3DXVECTOR3 extrusion(0.4f * -0.075f, -0.5f * -0.075f, 1.0f * -0.075f);
    ExpectSameVolume(DrawnVolume(0), ExpectedVolume(object, extrusion, true));
    // Halfway between the box at 0 and the box at 1 along x: its left side at x = 0 (the
    // extruded copies lie further right, the light having a positive x).
    float minX = 1e9f;
    for (const VolumeVertex& v : DrawnVolume(0)) {
        minX = std::min(minX, v.x);
    }
    EXPECT_NEAR(minX, 0.0f, 1e-5f);
}

TEST_F(ObjectDrawingTest, FailingDrawsStopNothingAndLeaveStackAndStatesAsTheyWere) {
    AddObject("first");
    AddObject("second");
    ID3DXMatrixStack* stack = gpu_.Object().GetMatrixStack();
    const uint32_t depth = stack->Depth();
    const D3DXMATRIX world = World();

    gpu_.Setup().Inject("DrawIndexedPrimitive", {E_FAIL});
    manager_.Render(0.0, 0);
    EXPECT_EQ(DrawnObjects(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(stack->Depth(), depth);
    EXPECT_TRUE(SameWorld(world));

    gpu_.Setup().Inject("DrawPrimitive", {E_FAIL, E_FAIL});
    gpu_.Journal().Clear();
    manager_.RenderShadowPass();
    EXPECT_EQ(Journal().Count(kVolume), 4u);
    EXPECT_EQ(RenderState(D3DRS_STENCILENABLE), 0u);
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(stack->Depth(), depth);
    EXPECT_TRUE(SameWorld(world));

    // A failing volume build is tried again in the next pass.
    manager_.InvalidateShadows(1);
    gpu_.Setup().Inject("Lock", {E_FAIL});
    manager_.RenderShadowPass();
    EXPECT_EQ(manager_.shadowCount, 1u);
    manager_.RenderShadowPass();
    EXPECT_EQ(manager_.shadowCount, 1u);
}

}  // namespace
