// Shadow volumes: the silhouette edges of the selected faces and their extruded sides.
#include "engine/render/shadow_volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/model.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_test_device.h"
#include "tools/model_writer.h"

namespace {

ModelSourceVertex At(float x, float y, float z) {
    return {x, y, z, 0, 0, 1, 0, 0};
}

// The unit cube [0, 1]^3 with every face wound counter-clockwise seen from outside.
ModelSource Cube() {
    ModelSource m;
    std::vector<ModelSourceVertex> frame;
    for (int i = 0; i < 8; ++i) {
        frame.push_back(At(static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1),
                           static_cast<float>((i >> 2) & 1)));
    }
    m.frames.push_back(frame);
    // Quads as a, b, c, d counter-clockwise from outside.
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2},
                                  {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
    for (const auto& q : quads) {
        m.triangles.insert(m.triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
    return m;
}

using Edge = std::pair<uint16_t, uint16_t>;

class ShadowVolumeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.Ok()); }

    // Loads the source into model.
    void Load(const ModelSource& source) {
        const std::string path = dir.Path("m.upw");
        WriteBytes(path, ModelFileBytes(source));
        ASSERT_EQ(model.Load(gpu.Device(), path.c_str()), S_OK);
        ASSERT_EQ(volume.Create(gpu.Device(), &model), S_OK);
    }
    // The kept edges, each with its smaller index first.
    std::set<Edge> Edges() const {
        std::set<Edge> out;
        for (uint32_t e = 0; e < volume.GetEdgeCount(); ++e) {
            const ShadowEdge& edge = volume.GetEdges()[e];
            out.insert({std::min(edge.a, edge.b), std::max(edge.a, edge.b)});
        }
        return out;
    }
    // The positions the last build wrote.
    std::vector<D3DXVECTOR3> Written() {
        std::vector<D3DXVECTOR3> out;
        uint8_t* data = nullptr;
        EXPECT_EQ(volume.GetVertexBuffer()->Lock(0, 0, &data, 0), S_OK);
        for (uint32_t i = 0; i < volume.GetVertexCount(); ++i) {
            float xyz[3];
            std::memcpy(xyz, data + i * ShadowVolume::kStride, sizeof xyz);
            out.emplace_back(xyz[0], xyz[1], xyz[2]);
        }
        volume.GetVertexBuffer()->Unlock();
        return out;
    }

    TempFolder dir;
    RecordingRenderDevice gpu;
    Model model;
    ShadowVolume volume;
};

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST_F(ShadowVolumeTest, OneSelectedTriangleKeepsAllThreeEdges) {
    ModelSource m;
    m.frames = {{At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)}};
    m.triangles = {0, 1, 2};
    Load(m);
    const D3DXVECTOR3 away(0, 0, -1);
    ASSERT_EQ(volume.BuildDirectional(&away), S_OK);
    EXPECT_EQ(volume.GetVertexCount(), 18u);
    EXPECT_EQ(Edges(), (std::set<Edge>{{0, 1}, {1, 2}, {0, 2}}));
    // Edge (0, 1) first: A, B, A', B, B', A' with the copies pushed by -10 x X.
    const std::vector<D3DXVECTOR3> v = Written();
    ExpectNear(v[0], {0, 0, 0});
    ExpectNear(v[1], {1, 0, 0});
    ExpectNear(v[2], {0, 0, 10});
    ExpectNear(v[3], {1, 0, 0});
    ExpectNear(v[4], {1, 0, 10});
    ExpectNear(v[5], {0, 0, 10});

    gpu.Journal().Clear();
    EXPECT_EQ(volume.Render(gpu.Device()), S_OK);
    EXPECT_EQ(gpu.Journal().Texts(),
              (std::vector<std::string>{
                  "SetVertexShader(0x42)",
                  "SetStreamSource(0, " + RecordingName(volume.GetVertexBuffer()) + ", 16)",
                  "DrawPrimitive(4, 0, 6)"}));

    // Facing the other way nothing is selected and nothing is drawn.
    const D3DXVECTOR3 towards(0, 0, 1);
    ASSERT_EQ(volume.BuildDirectional(&towards), S_OK);
    EXPECT_EQ(volume.GetVertexCount(), 0u);
    gpu.Journal().Clear();
    volume.Render(gpu.Device());
    EXPECT_EQ(gpu.Journal().Texts("DrawPrimitive"),
              std::vector<std::string>{"DrawPrimitive(4, 0, 0)"});
}

TEST_F(ShadowVolumeTest, CubeKeepsOnlyItsSilhouette) {
    Load(Cube());
    // Faces turned away from X are selected: -x, -y and -z; the silhouette is a hexagon.
    const D3DXVECTOR3 slanted(0.3f, 0.5f, 1.0f);
    volume.BuildDirectional(&slanted);
    EXPECT_EQ(Edges(), (std::set<Edge>{{2, 6}, {4, 6}, {1, 5}, {4, 5}, {1, 3}, {2, 3}}));
    EXPECT_EQ(volume.GetVertexCount(), 36u);
    // Along an axis the four sides count as selected (a zero product is), leaving the top
    // face's rim.
    const D3DXVECTOR3 up(0, 0, 1);
    volume.BuildDirectional(&up);
    EXPECT_EQ(Edges(), (std::set<Edge>{{4, 5}, {5, 7}, {6, 7}, {4, 6}}));
    EXPECT_EQ(volume.GetVertexCount(), 24u);
}

TEST_F(ShadowVolumeTest, EdgeListedInTheSameOrderTwiceCancels) {
    // Two triangles that both list (1, 2), with opposite normals both at a zero product.
    ModelSource m;
    m.frames = {{At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(1, 1, 0)}};
    m.triangles = {0, 1, 2, 1, 2, 3};
    Load(m);
    const D3DXVECTOR3 side(1, 0, 0);
    volume.BuildDirectional(&side);
    EXPECT_EQ(Edges(), (std::set<Edge>{{0, 1}, {0, 2}, {2, 3}, {1, 3}}));

    // The bookkeeping itself: the last edge fills a removed edge's place.
    uint32_t count = 0;
    count = volume.AddEdge(count, 0, 1);
    count = volume.AddEdge(count, 2, 3);
    count = volume.AddEdge(count, 4, 5);
    count = volume.AddEdge(count, 1, 0);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(volume.GetEdges()[0].a, 4);
    EXPECT_EQ(volume.GetEdges()[1].a, 2);
    count = volume.AddEdge(count, 2, 3);
    count = volume.AddEdge(count, 4, 5);
    EXPECT_EQ(count, 0u);
}

TEST_F(ShadowVolumeTest, BlendedFramesMatchTheirEnds) {
    ModelSource m;
    m.frames = {{At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)}, {At(4, 0, 2), At(6, 0, 2), At(4, 3, 2)}};
    m.triangles = {0, 1, 2};
    Load(m);
    const D3DXVECTOR3 away(0, 0, -1);
    volume.BuildDirectional(&away);
    const std::vector<D3DXVECTOR3> frameA = Written();
    volume.BuildFromLight(&away, 1, 1, 0.7f);
    const std::vector<D3DXVECTOR3> frameB = Written();
    ASSERT_EQ(frameA.size(), 18u);
    ASSERT_EQ(frameB.size(), 18u);

    volume.BuildFromLight(&away, 0, 1, 0.0f);
    const std::vector<D3DXVECTOR3> w0 = Written();
    volume.BuildFromLight(&away, 0, 1, 1.0f);
    const std::vector<D3DXVECTOR3> w1 = Written();
    volume.BuildFromLight(&away, 0, 1, 0.5f);
    const std::vector<D3DXVECTOR3> half = Written();
    for (size_t i = 0; i < 18; ++i) {
        ExpectNear(w0[i], frameA[i]);
        ExpectNear(w1[i], frameB[i]);
        ExpectNear(half[i], (frameA[i] + frameB[i]) * 0.5f);
    }
    // A frame past the last is the last.
    volume.BuildFromLight(&away, 7, 9, 0.25f);
    const std::vector<D3DXVECTOR3> clamped = Written();
    ASSERT_EQ(clamped.size(), 18u);
    ExpectNear(clamped[0], frameB[0]);
}

TEST_F(ShadowVolumeTest, CreateRefusesWhatCannotBeBuilt) {
    Model empty;
    EXPECT_EQ(volume.Create(gpu.Device(), &empty), D3DERR_INVALIDCALL);
    EXPECT_EQ(volume.GetModel(), nullptr);
    EXPECT_EQ(volume.GetVertexBuffer(), nullptr);
    const D3DXVECTOR3 away(0, 0, -1);
    EXPECT_EQ(volume.BuildDirectional(&away), D3DERR_INVALIDCALL);
    EXPECT_EQ(volume.Render(gpu.Device()), D3DERR_INVALIDCALL);

    Load(Cube());
    gpu.Journal().Clear();
    gpu.Setup().Inject("CreateVertexBuffer", {E_OUTOFMEMORY});
    EXPECT_EQ(volume.Create(gpu.Device(), &model), E_OUTOFMEMORY);
    EXPECT_EQ(volume.GetModel(), nullptr);
    EXPECT_EQ(gpu.Journal().Texts("CreateVertexBuffer").size(), 1u);
    EXPECT_NE(gpu.Journal().Texts("CreateVertexBuffer")[0].find("(3456, "), std::string::npos);
}

}  // namespace
