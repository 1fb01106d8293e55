#include "engine/render/shadow_volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/model.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/cube_model.h"
#include "tests/engine/render/render_test_device.h"
#include "tools/model_writer.h"

namespace {

ModelSourceVertex At(float x, float y, float z) {
    return {x, y, z, 0, 0, 1, 0, 0};
}

struct Position {
    float x, y, z;
    uint32_t diffuse;
};

class ShadowVolumeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.Ok()); }

    void Load(Model& model, const ModelSource& source) {
        const std::string path = dir_.Path("m" + std::to_string(++made_) + ".upw");
        ASSERT_EQ(WriteModelFile(path.c_str(), source), S_OK);
        ASSERT_EQ(model.Load(gpu_.Device(), path.c_str()), S_OK);
    }
    std::vector<Position> Volume(const ShadowVolume& volume) {
        uint8_t* bytes = nullptr;
        EXPECT_EQ(volume.GetVertexBuffer()->Lock(0, 0, &bytes, 0), S_OK);
        std::vector<Position> out(volume.GetVertexCount());
        std::memcpy(out.data(), bytes, out.size() * sizeof(Position));
        volume.GetVertexBuffer()->Unlock();
        return out;
    }
    std::set<std::pair<int, int>> Edges(const ShadowVolume& volume) {
        std::set<std::pair<int, int>> edges;
        for (uint32_t i = 0; i < volume.GetEdgeCount(); ++i) {
            const ShadowEdge& e = volume.GetEdges()[i];
            edges.insert({std::min(e.a, e.b), std::max(e.a, e.b)});
        }
        return edges;
    }

    TempFolder dir_;
    RecordingRenderDevice gpu_;
    int made_ = 0;
};

// A triangle in z = 0 whose normal (p2 - p1) x (p1 - p0) points along -z, so it is selected by
// an extrusion with a negative z.
ModelSource OneTriangle() {
    ModelSource m;
    m.version = 1;
    m.frames = {{At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)}, {At(0, 0, 2), At(1, 0, 2), At(0, 1, 2)}};
    m.triangles = {0, 1, 2};
    return m;
}

TEST_F(ShadowVolumeTest, OneSelectedTriangleGivesEighteenVertices) {
    Model model;
    Load(model, OneTriangle());
    ShadowVolume volume;
    ASSERT_EQ(volume.Create(gpu_.Device(), &model), S_OK);
    const D3DXVECTOR3 down(0, 0, -1);
    ASSERT_EQ(volume.BuildDirectional(&down), S_OK);
    ASSERT_EQ(volume.GetVertexCount(), 18u);
    EXPECT_EQ(volume.GetEdgeCount(), 3u);
    const std::vector<Position> v = Volume(volume);
    // Edge (0, 1): A, B, A', B, B', A' with A' = A - 10 X.
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(v[1].x, 1.0f);
    EXPECT_EQ(v[2].z, 10.0f);
    EXPECT_EQ(v[3].x, 1.0f);
    EXPECT_EQ(v[4].z, 10.0f);
    EXPECT_EQ(v[5].x, 0.0f);
    gpu_.Journal().Clear();
    ASSERT_EQ(volume.Render(gpu_.Device()), S_OK);
    EXPECT_EQ(gpu_.Journal().Texts(),
              (std::vector<std::string>{
                  "SetVertexShader(0x42)",
                  "SetStreamSource(0, " + RecordingName(volume.GetVertexBuffer()) + ", 16)",
                  "DrawPrimitive(4, 0, 6)"}));

    // Lit from the other side nothing is selected and nothing is drawn.
    const D3DXVECTOR3 up(0, 0, 1);
    ASSERT_EQ(volume.BuildDirectional(&up), S_OK);
    EXPECT_EQ(volume.GetVertexCount(), 0u);
    gpu_.Journal().Clear();
    EXPECT_EQ(volume.Render(gpu_.Device()), S_OK);
    EXPECT_EQ(gpu_.Journal().Count("DrawPrimitive"), 0u);
}

TEST_F(ShadowVolumeTest, CubeKeepsOnlyItsSilhouette) {
    Model model;
    Load(model, CubeModel());
    ShadowVolume volume;
    ASSERT_EQ(volume.Create(gpu_.Device(), &model), S_OK);
    // Along -z the faces facing -z... select exactly the one face whose normal is -z: its four
    // edges remain, its diagonal cancels.
    const D3DXVECTOR3 x(0, 0, -1);
    ASSERT_EQ(volume.BuildDirectional(&x), S_OK);
    EXPECT_EQ(Edges(volume), (std::set<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(volume.GetVertexCount(), 24u);
    // A diagonal direction selects three faces; the silhouette is the hexagon around them.
    const D3DXVECTOR3 corner(-1, -1, -1);
    ASSERT_EQ(volume.BuildDirectional(&corner), S_OK);
    EXPECT_EQ(Edges(volume),
              (std::set<std::pair<int, int>>{{1, 3}, {1, 5}, {2, 3}, {2, 6}, {4, 5}, {4, 6}}));
}

TEST_F(ShadowVolumeTest, EdgesCancelInEitherOrder) {
    Model model;
    Load(model, OneTriangle());
    ShadowVolume volume;
    ASSERT_EQ(volume.Create(gpu_.Device(), &model), S_OK);
    uint32_t count = volume.AddEdge(0, 1, 2);
    count = volume.AddEdge(count, 3, 4);
    count = volume.AddEdge(count, 5, 6);
    ASSERT_EQ(count, 3u);
    count = volume.AddEdge(count, 1, 2);  // the same order also cancels
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(volume.GetEdges()[0].a, 5);  // the last pair moved into its place
    count = volume.AddEdge(count, 4, 3);   // and the reverse order
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(volume.AddEdge(count, 6, 5), 0u);  // the only pair: the count drops to 0
}

// A square of two triangles with vertices of their own, as a hard edge or a texture seam has
// them; the second frame moves the second triangle by apart along z.
ModelSource SeamSquare(float apart) {
    ModelSource m;
    m.version = 1;
    m.frames = {
        {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(1, 0, 0), At(1, 1, 0), At(0, 1, 0)},
        {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(1, 0, apart), At(1, 1, apart), At(0, 1, apart)}};
    m.triangles = {0, 1, 2, 3, 4, 5};
    return m;
}

// The diagonal's two coincident edges, one each way, cancel; they do not when the second frame
// moves one triangle off. A triangle with two ends at one point (a sphere's pole) leaves its one
// real edge once each way, so nothing.
TEST_F(ShadowVolumeTest, SeamEdgesBetweenDuplicatedVerticesCancel) {
    ModelSource pole;
    pole.version = 1;
    pole.frames = {{At(0, 0, 0), At(0, 0, 0), At(0, 1, 0)}};
    pole.triangles = {0, 1, 2};
    const struct {
        const char* name;
        ModelSource source;
        std::set<std::pair<int, int>> edges;
    } kCases[] = {
        {"welded", SeamSquare(0.0f), {{0, 1}, {0, 2}, {3, 4}, {4, 5}}},
        {"apart in frame 1", SeamSquare(1.0f), {{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}, {3, 5}}},
        {"pole", pole, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Model model;
        Load(model, c.source);
        ShadowVolume volume;
        ASSERT_EQ(volume.Create(gpu_.Device(), &model), S_OK);
        const D3DXVECTOR3 down(0, 0, -1);
        ASSERT_EQ(volume.BuildDirectional(&down), S_OK);
        EXPECT_EQ(Edges(volume), c.edges);
        EXPECT_EQ(volume.GetVertexCount(), 6 * c.edges.size());
    }
}

TEST_F(ShadowVolumeTest, BlendedFramesAndFailures) {
    Model model;
    Load(model, OneTriangle());
    ShadowVolume volume;
    ASSERT_EQ(volume.Create(gpu_.Device(), &model), S_OK);
    const D3DXVECTOR3 down(0, 0, -1);
    ASSERT_EQ(volume.BuildDirectional(&down), S_OK);
    const std::vector<Position> frameA = Volume(volume);
    ASSERT_EQ(volume.BuildFromLight(&down, 0, 1, 0.0f), S_OK);
    const std::vector<Position> blendedA = Volume(volume);
    ASSERT_EQ(blendedA.size(), frameA.size());
    EXPECT_EQ(std::memcmp(blendedA.data(), frameA.data(), frameA.size() * sizeof(Position)), 0);
    ASSERT_EQ(volume.BuildFromLight(&down, 0, 1, 0.5f), S_OK);
    EXPECT_EQ(Volume(volume)[0].z, 1.0f);
    ASSERT_EQ(volume.BuildFromLight(&down, 0, 9, 1.0f), S_OK);  // frame 9 is clamped to 1
    EXPECT_EQ(Volume(volume)[0].z, 2.0f);

    gpu_.Setup().Inject("Lock", {D3D_OK, D3DERR_INVALIDCALL});
    gpu_.Journal().Clear();
    EXPECT_EQ(volume.BuildDirectional(&down), D3DERR_INVALIDCALL);
    const std::string vb = RecordingName(model.GetVertexBuffer());
    EXPECT_EQ(gpu_.Journal().Count(vb + ".Unlock"), 1u);
    EXPECT_EQ(volume.GetVertexCount(), 0u);

    Model empty;
    ShadowVolume none;
    EXPECT_EQ(none.Create(gpu_.Device(), &empty), D3DERR_INVALIDCALL);
    EXPECT_EQ(none.GetVertexBuffer(), nullptr);
    EXPECT_EQ(none.GetModel(), nullptr);
    EXPECT_EQ(none.BuildDirectional(&down), D3DERR_INVALIDCALL);
    gpu_.Setup().Inject("CreateVertexBuffer", {D3DERR_OUTOFVIDEOMEMORY});
    EXPECT_EQ(none.Create(gpu_.Device(), &model), D3DERR_OUTOFVIDEOMEMORY);

    // The model reloaded as collision shapes alone has no mesh to build from.
    ModelSource shapes;
    shapes.version = 2;
    shapes.spheres = {{0, 0, 0, 1}};
    Load(model, shapes);
    EXPECT_EQ(volume.BuildDirectional(&down), D3DERR_INVALIDCALL);
    EXPECT_EQ(volume.GetVertexCount(), 0u);
}

}  // namespace
