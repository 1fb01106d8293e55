/*
 * Builds small model files in memory, loads them through Model and checks what it keeps, what it
 * refuses and which device calls its drawing makes. A ModelSource describes the file,
 * ModelFileBytes turns it into bytes, the fixture writes these to a temporary folder, and Model
 * reads them back from there. Its header overrides and edits of the finished bytes make damage
 * that a plain description cannot express. Drawing is judged by the recording device's journal,
 * which tests clear after setup so that creation calls don't count. The last test repeats the main
 * path through the device object, where the caller owns the loaded model.
 */
#include "engine/render/model.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/proto.h"
#include "engine/render/shadow_volume.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_test_device.h"
#include "tools/model_writer.h"

namespace {

// The default normal already has unit length along +z, so a test that gives only a position is not
// affected by normalising.
ModelSourceVertex Vertex(float x, float y, float z, float nx = 0, float ny = 0, float nz = 1,
                         float u = 0, float v = 0) {
    return {x, y, z, nx, ny, nz, u, v};
}

// A triangle model of the given version with frames that move it along x.
ModelSource Triangle(uint32_t version, uint32_t frames = 1) {
    ModelSource m;
    m.version = version;
    for (uint32_t f = 0; f < frames; ++f) {
        // Frame f starts at x = f, so a drawn or measured x tells which frame was read: frame 2
        // spans x from 2 to 3.
        const float dx = static_cast<float>(f);
        m.frames.push_back({Vertex(dx, 0, 0), Vertex(dx + 1, 0, 0), Vertex(dx, 1, 0)});
    }
    m.triangles = {0, 1, 2};
    return m;
}

// Collision shapes alone: no frames, triangles or vertices.
ModelSource CollisionOnly() {
    ModelSource m;
    // Version 2 is needed here because a version 1 file has no shapes, and without them nothing
    // would be left to load.
    m.version = 2;
    m.spheres = {{0, 0, 0, 1}};
    // Fifteen numbers make a box: centre, extents, then three axes of three numbers each. Here the
    // box sits at x = 5, clear of the unit sphere at the origin, and its axes are those of the
    // world.
    m.boxes = {{5, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1}};
    return m;
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.Ok()); }

    // Calls that leave the name at its default overwrite the same file, so a path returned earlier
    // then refers to the newest bytes.
    std::string Write(const std::string& bytes, const char* name = "m.upw") {
        const std::string path = dir_.Path(name);
        WriteBytes(path, bytes);
        return path;
    }
    // The path string is a temporary that lives until the end of the full expression, so its
    // c_str() stays valid during the load.
    HRESULT Load(Model& model, const ModelSource& source) {
        return model.Load(gpu_.Device(), Write(ModelFileBytes(source)).c_str());
    }

    TempFolder dir_;
    RecordingRenderDevice gpu_;
};

// One row of the well-formed table: the name labels a failure, and the two counts are what the
// loaded model must report for the source.
struct LoadCase {
    const char* name;
    ModelSource source;
    uint32_t spheres;
    uint32_t boxes;
};

TEST_F(ModelTest, LoadsWellFormedFiles) {
    ModelSource withShapes = Triangle(2);
    withShapes.spheres = {{0, 0, 0, 1}, {1, 2, 3, 4}};
    withShapes.boxes = {{0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1}};
    ModelSource linksNone = Triangle(1);
    // The link section is switched on but no vertex gets a list, so the loader has to step over
    // three zero counts.
    linksNone.links = true;
    ModelSource linksSome = Triangle(3);
    linksSome.links = true;
    // The middle vertex has pairs and its neighbours have none, so the reader must handle a change
    // of length from vertex to vertex. The sphere behind the links is found only if that section
    // was passed exactly.
    linksSome.vertexLinks = {{}, {7, 8, 9, 10}, {}};
    linksSome.spheres = {{0, 0, 0, 1}};
    ModelSource tagged = Triangle(1, 2);
    // The second name is longer than the name field can hold, which must not make the file
    // invalid.
    tagged.tags = {{"snap_a", {}}, {"a_name_longer_than_fifteen", {}}};
    const std::vector<LoadCase> cases = {
        {"version 1, no shapes", Triangle(1), 0, 0},
        {"version 2, S = B = 0", Triangle(2), 0, 0},
        {"version 2 with shapes", withShapes, 2, 1},
        {"links with every n = 0", linksNone, 0, 0},
        {"links with pairs, version 3", linksSome, 1, 0},
        {"two frames, two tags", tagged, 0, 0},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        ASSERT_EQ(Load(model, c.source), S_OK);
        EXPECT_EQ(model.IsLoaded(), 1u);
        EXPECT_EQ(model.GetSphereCount(), c.spheres);
        EXPECT_EQ(model.GetBoxCount(), c.boxes);
        EXPECT_EQ(model.GetHeader()->vertices, 3u);
        EXPECT_EQ(model.GetHeader()->frames, c.source.frames.size());
    }
}

TEST_F(ModelTest, KeepsShapesTagsAndLinks) {
    ModelSource m = Triangle(2, 2);
    m.links = true;
    // Numbers are stored flat and counted in pairs: two numbers give a link count of 1, four give
    // 2.
    m.vertexLinks = {{1, 2}, {}, {3, 4, 5, 6}};
    // The tag carries one matrix for each of the two frames. Translations sit in the last row, so
    // frame 0 has _43 = 7 and frame 1 has _41 = 8.
    m.tags = {{"exactly_16_chars",
               {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1},
                {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 8, 9, 10, 1}}}};
    m.spheres = {{1, 2, 3, 4}};
    m.boxes = {{1, 2, 3, 4, 5, 6, 1, 0, 0, 0, 1, 0, 0, 0, 1}};
    std::string bytes = ModelFileBytes(m);
    // The writer cuts names to 15; overwrite the name with 16 letters and no terminator.
    const size_t nameAt = 92 + 12 + 2 * 3 * 32;
    bytes.replace(nameAt, 16, "ABCDEFGHIJKLMNOP");
    Model model;
    ASSERT_EQ(model.Load(gpu_.Device(), Write(bytes).c_str()), S_OK);
    // Fifteen of the sixteen letters survive, because the last place in the name is needed for the
    // terminator.
    EXPECT_STREQ(model.GetTagRecord(0), "ABCDEFGHIJKLMNO");
    // The second argument chooses the frame, so reading both frames shows that the matrices are
    // neither swapped nor shared.
    EXPECT_EQ(model.GetTagMatrix(0, 1)->_41, 8.0f);
    EXPECT_EQ(model.GetTagMatrix(0, 0)->_43, 7.0f);
    EXPECT_EQ(model.GetLinkCount(0), 1u);
    EXPECT_EQ(model.GetLinkCount(2), 2u);
    EXPECT_EQ(model.GetSphere(0)->radius, 4.0f);
    EXPECT_EQ(model.GetBox(0)->extents.z, 6.0f);
    EXPECT_EQ(model.GetBox(0)->axis[2].z, 1.0f);
}

TEST_F(ModelTest, StoresTheLowSixteenBitsOfEachIndex) {
    ModelSource m;
    m.version = 1;
    m.frames.push_back({});
    for (int i = 0; i < 3; ++i) {
        m.frames[0].push_back(Vertex(static_cast<float>(i), 0, 0));
    }
    // 65537 is 0x10001, whose low sixteen bits are 1. The range check must therefore see the
    // shortened index: 1 is below the vertex count of 3, while 65537 is not.
    m.triangles = {0, 65537, 2};
    Model model;
    ASSERT_EQ(Load(model, m), S_OK);
    ASSERT_EQ(model.Draw(gpu_.Device(), 0), S_OK);
    const RecordedCall* draw = gpu_.Journal().Last("DrawIndexedPrimitive");
    ASSERT_NE(draw, nullptr);
    // Three 16-bit indices, 0, 1 and 2, each with the low byte first.
    const std::vector<uint8_t> expected = {0, 0, 1, 0, 2, 0};
    EXPECT_EQ(draw->indices, expected);
}

TEST_F(ModelTest, RefusesDamagedFiles) {
    ModelSource bigCounts = Triangle(2);
    // At 12 bytes a triangle this count needs 3 x 2^32 bytes, which becomes 0 in 32-bit
    // arithmetic. The refusal depends on a size check that does not wrap.
    bigCounts.headerTriangles = 0x40000000;
    ModelSource hugeFrames = Triangle(2);
    hugeFrames.headerFrames = 0xFFFFFFFF;
    ModelSource tooManyVertices = Triangle(1);
    // Sixteen-bit indices reach vertices 0 to 65535, so 65536 vertices are the most a frame can
    // have and this is one more.
    tooManyVertices.headerVertices = 65537;
    ModelSource indexPastEnd = Triangle(1);
    // With three vertices the highest valid index is 2, so 3 is the nearest wrong value.
    indexPastEnd.triangles = {0, 1, 3};
    ModelSource manyTags = Triangle(1);
    // The 16-byte names alone would take 2^32 bytes, again 0 if the product were kept in 32 bits.
    manyTags.headerTags = 0x10000000;
    ModelSource manyLinks = Triangle(1);
    manyLinks.links = true;
    manyLinks.vertexLinks = {{1, 2}};
    std::string bigLinkCount = ModelFileBytes(manyLinks);
    // The first link count lies after the header, one triangle and one frame, at byte 92 + 12 + 96
    // = 200. The low byte comes first, so it becomes 0x0FFFFFFF. The explicit length 4 keeps the
    // string at exactly the size of the field.
    bigLinkCount.replace(92 + 12 + 3 * 32, 4, std::string("\xFF\xFF\xFF\x0F", 4));
    ModelSource manyShapes = Triangle(2);
    std::string bigShapeCount = ModelFileBytes(manyShapes);
    // Without shapes the file ends in two 4-byte counts, so the first of them starts 8 bytes
    // before the end. The length argument is essential here: the text begins with zero bytes and
    // would otherwise be taken as empty.
    bigShapeCount.replace(bigShapeCount.size() - 8, 4, std::string("\x00\x00\x00\x10", 4));
    std::string wrongMagic = ModelFileBytes(Triangle(1));
    wrongMagic[3] = '2';
    ModelSource emptyVersion1;
    emptyVersion1.version = 1;
    ModelSource shapesAndTags = CollisionOnly();
    // A tag needs a matrix for each frame, and this model has no frames.
    shapesAndTags.tags = {{"hook", {}}};
    ModelSource verticesWithoutTriangles = Triangle(2);
    verticesWithoutTriangles.triangles.clear();
    ModelSource trianglesWithoutFrames = CollisionOnly();
    // Only the header claims a triangle. No frames or vertices exist for its indices to refer to.
    trianglesWithoutFrames.headerTriangles = 1;

    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty file", ""},
        {"wrong magic", wrongMagic},
        {"version 0", ModelFileBytes(Triangle(0))},
        {"triangle count past the file", ModelFileBytes(bigCounts)},
        {"frame count past the file", ModelFileBytes(hugeFrames)},
        {"more than 65536 vertices", ModelFileBytes(tooManyVertices)},
        {"index not below V", ModelFileBytes(indexPastEnd)},
        {"tag count past the file", ModelFileBytes(manyTags)},
        {"link count past the file", bigLinkCount},
        {"shape count past the file", bigShapeCount},
        {"nothing at all in version 1 (it has no shapes)", ModelFileBytes(emptyVersion1)},
        {"tags without frames", ModelFileBytes(shapesAndTags)},
        {"vertices without triangles", ModelFileBytes(verticesWithoutTriangles)},
        {"triangles without frames or vertices", ModelFileBytes(trianglesWithoutFrames)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Model model;
        ASSERT_EQ(Load(model, Triangle(2)), S_OK);  // a failing load releases what was loaded
        EXPECT_EQ(model.Load(gpu_.Device(), Write(bytes).c_str()), E_FAIL);
        EXPECT_EQ(model.IsLoaded(), 0u);
        // A version of 0 shows that the header was reset too, so callers can still read it after a
        // failed load without seeing the previous model's values.
        EXPECT_EQ(model.GetHeader()->version, 0u);
        EXPECT_EQ(model.GetSphereCount(), 0u);
    }
}

TEST_F(ModelTest, CollisionOnlyModelKeepsItsShapesAndDrawsNothing) {
    Model model;
    ASSERT_EQ(Load(model, CollisionOnly()), S_OK);
    EXPECT_EQ(model.IsLoaded(), 1u);
    EXPECT_TRUE(model.IsCollisionOnly());
    EXPECT_EQ(model.GetSphereCount(), 1u);
    EXPECT_EQ(model.GetBoxCount(), 1u);
    EXPECT_EQ(model.GetVertexBuffer(), nullptr);
    gpu_.Journal().Clear();
    EXPECT_EQ(model.Draw(gpu_.Device(), 0), S_OK);
    const DynamicVertexBuffer pnt1 = gpu_.Buffer(kFvfPNT1, 3);
    // Creating the dynamic buffer can add journal entries, so they are dropped before checking
    // that the draw itself makes no device call.
    gpu_.Journal().Clear();
    EXPECT_EQ(model.DrawInterpolated(pnt1, 0, 1, 0.5f), S_OK);
    EXPECT_TRUE(gpu_.Journal().Calls().empty());
    // The shapes still pick: a ray down the z axis through the sphere and one past both.
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    // The first ray starts at z = -10 and runs into the unit sphere at the origin. The second is
    // parallel at x = 20, far beyond the box around x = 5.
    const D3DXVECTOR3 from(0, 0, -10), along(0, 0, 1), beside(20, 0, -10);
    float distance = 0;
    EXPECT_EQ(model.Pick(&world, &from, &along, &distance), 1);
    EXPECT_EQ(model.Pick(&world, &beside, &along, &distance), 0);
    D3DXVECTOR3 lo(7, 7, 7), hi(8, 8, 8);
    model.GetBoundingBox(&lo, &hi, 0);
    EXPECT_EQ(lo.x, 7.0f);  // no vertices: left alone
    ShadowVolume volume;
    // A shadow volume is built from triangles, so a model with shapes alone is refused rather than
    // giving an empty volume.
    EXPECT_EQ(volume.Create(gpu_.Device(), &model), D3DERR_INVALIDCALL);
}

TEST_F(ModelTest, RefusesEveryTruncation) {
    // Links, tags, spheres and boxes are all present, so the cuts fall inside each of these
    // sections as well as the header, indices and vertices.
    ModelSource m = Triangle(2, 2);
    m.links = true;
    m.vertexLinks = {{1, 2}, {}, {3, 4}};
    m.tags = {{"tag", {}}};
    m.spheres = {{0, 0, 0, 1}};
    m.boxes = {{0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const std::string whole = ModelFileBytes(m);
    for (size_t size = 0; size < whole.size(); ++size) {
        Model model;
        ASSERT_EQ(model.Load(gpu_.Device(), Write(whole.substr(0, size)).c_str()), E_FAIL) << size;
        ASSERT_EQ(model.IsLoaded(), 0u);
    }
    Model model;
    // The uncut file must load, otherwise the refusals above could come from a bad sample instead
    // of from the missing bytes.
    EXPECT_EQ(model.Load(gpu_.Device(), Write(whole).c_str()), S_OK);
}

TEST_F(ModelTest, LoadWithoutDeviceOrFile) {
    Model model;
    // A null device is reported as an invalid call, unlike the E_FAIL for a file that cannot be
    // read, so callers can tell the two apart.
    EXPECT_EQ(model.Load(nullptr, "whatever"), D3DERR_INVALIDCALL);
    EXPECT_EQ(model.Load(gpu_.Device(), dir_.Path("missing.upw").c_str()), E_FAIL);
    // The queued result makes the next buffer creation fail. Its code must reach the caller
    // unchanged, and the model must not stay half loaded.
    gpu_.Setup().Inject("CreateVertexBuffer", {D3DERR_OUTOFVIDEOMEMORY});
    EXPECT_EQ(Load(model, Triangle(1)), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(model.IsLoaded(), 0u);
}

TEST_F(ModelTest, DrawsAFrameWithItsBaseVertex) {
    ModelSource m;
    m.version = 1;
    for (int f = 0; f < 3; ++f) {
        m.frames.emplace_back();
        for (int i = 0; i < 100; ++i) {
            // x holds the frame number and y the vertex number, so one drawn vertex identifies its
            // source.
            m.frames.back().push_back(Vertex(static_cast<float>(f), static_cast<float>(i), 0));
        }
    }
    m.triangles = {0, 1, 2, 97, 98, 99};
    Model model;
    ASSERT_EQ(Load(model, m), S_OK);
    gpu_.Journal().Clear();
    ASSERT_EQ(model.Draw(gpu_.Device(), 2), S_OK);
    // All frames share one vertex buffer. Frame 2 is chosen by the base vertex 2 x 100 = 200,
    // while the indices stay relative to the frame. The draw covers 100 vertices and two triangles
    // of a list.
    const std::vector<std::string> expected = {"SetStreamSource(0, VB1, 32)",
                                               "SetVertexShader(0x112)", "SetIndices(IB1, 200)",
                                               "DrawIndexedPrimitive(4, 0, 100, 0, 2)"};
    EXPECT_EQ(gpu_.Journal().Texts(), expected);
    // The sixth index is 99, which with the base 200 reads vertex 299, the last one of frame 2.
    EXPECT_EQ(gpu_.Drawn<VertexPNT1>("DrawIndexedPrimitive")[5].x, 2.0f);
    // A frame past the last is clamped to it, and said once per model.
    const std::string logPath = dir_.Path("engine.log");
    ASSERT_EQ(EngineLog().Open(logPath.c_str(), nullptr), 1);
    ASSERT_EQ(model.Draw(gpu_.Device(), 7), S_OK);
    EXPECT_EQ(gpu_.Journal().Texts("SetIndices").back(), "SetIndices(IB1, 200)");
    ASSERT_EQ(model.Draw(gpu_.Device(), 9), S_OK);
    D3DXVECTOR3 lo, hi;
    // The box query shares the clamping and the single message with drawing, so it must add no
    // second line for frame 9.
    model.GetBoundingBox(&lo, &hi, 9);
    EXPECT_EQ(lo.x, 2.0f);
    EngineLog().Close();
    const std::string text = ReadBytes(logPath);
    const std::string line = "model: frame 7 beyond the last frame 2, clamped\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // The first and last place of the phrase are the same only if it occurs once.
    EXPECT_EQ(text.find("beyond the last frame"), text.rfind("beyond the last frame"));
}

TEST_F(ModelTest, InterpolatesFramesOnTheCpu) {
    ModelSource m = Triangle(1, 2);
    // The normals have length 3 on purpose, so a result that was only blended and not normalised
    // would be noticed.
    m.frames[0][0] = Vertex(0, 0, 0, 0, 0, 3, 0, 0);
    m.frames[1][0] = Vertex(4, 2, 0, 3, 0, 0, 1, 0.5f);
    Model model;
    ASSERT_EQ(Load(model, m), S_OK);
    const DynamicVertexBuffer pnt1 = gpu_.Buffer(kFvfPNT1, 3);

    ASSERT_EQ(model.DrawInterpolated(pnt1, 0, 0, 0.5f), S_OK);
    std::vector<VertexPNT1> drawn = gpu_.Drawn<VertexPNT1>("DrawIndexedPrimitive");
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].nz, 1.0f);  // frame a itself, normal made unit
    EXPECT_EQ(drawn[1].x, 1.0f);
    // Blended vertices are written at the start of the dynamic buffer, so the base vertex is 0
    // whatever frames were blended.
    EXPECT_EQ(gpu_.Journal().Texts("SetIndices").back(), "SetIndices(IB1, 0)");

    ASSERT_EQ(model.DrawInterpolated(pnt1, 0, 1, 0.5f), S_OK);
    drawn = gpu_.Drawn<VertexPNT1>("DrawIndexedPrimitive");
    // Halfway between the frames: x = (0 + 4) / 2 = 2, y = 1, u = 0.5 and v = 0.25. The normals
    // (0, 0, 3) and (3, 0, 0) average to (1.5, 0, 1.5), which has components of about 0.707 once
    // it is unit length.
    EXPECT_EQ(drawn[0].x, 2.0f);
    EXPECT_EQ(drawn[0].y, 1.0f);
    EXPECT_EQ(drawn[0].u, 0.5f);
    EXPECT_EQ(drawn[0].v, 0.25f);
    EXPECT_NEAR(drawn[0].nx, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(drawn[0].nz, std::sqrt(0.5f), 1e-6f);
}

TEST_F(ModelTest, InterpolationFailuresLockNothingOrUnlockAll) {
    Model model;
    ASSERT_EQ(Load(model, Triangle(1, 2)), S_OK);
    // Room for two vertices where the frame has three: the capacity is checked before the first
    // device call, so the journal stays empty.
    const DynamicVertexBuffer small = gpu_.Buffer(kFvfPNT1, 2);
    gpu_.Journal().Clear();
    EXPECT_EQ(model.DrawInterpolated(small, 0, 1, 0.5f), D3DERR_INVALIDCALL);
    EXPECT_EQ(gpu_.Journal().Texts().size(), 0u);

    const DynamicVertexBuffer pnt1 = gpu_.Buffer(kFvfPNT1, 8);
    // The first lock succeeds and the second fails. The one already taken must be given back, or
    // the caller's buffer would stay locked for later draws.
    gpu_.Setup().Inject("Lock", {D3D_OK, D3DERR_INVALIDCALL});
    gpu_.Journal().Clear();
    EXPECT_EQ(model.DrawInterpolated(pnt1, 0, 1, 0.5f), D3DERR_INVALIDCALL);
    const std::string name = RecordingName(pnt1.buffer);
    EXPECT_EQ(gpu_.Journal().Count(name + ".Lock"), 1u);
    EXPECT_EQ(gpu_.Journal().Count(name + ".Unlock"), 1u);
    EXPECT_EQ(gpu_.Journal().Count("DrawIndexedPrimitive"), 0u);
}

TEST_F(ModelTest, BoundingBoxOfAFrame) {
    ModelSource one;
    one.version = 1;
    // With one vertex both corners must equal it. A search that began at the origin would give 0
    // for the low x and the high y.
    one.frames = {{Vertex(1, -2, 3)}};
    one.triangles = {0, 0, 0};
    Model model;
    ASSERT_EQ(Load(model, one), S_OK);
    D3DXVECTOR3 lo(9, 9, 9), hi(9, 9, 9);
    model.GetBoundingBox(&lo, &hi, 0);
    EXPECT_EQ(lo, D3DXVECTOR3(1, -2, 3));
    EXPECT_EQ(hi, D3DXVECTOR3(1, -2, 3));

    ASSERT_EQ(Load(model, Triangle(1, 3)), S_OK);
    model.GetBoundingBox(&lo, &hi, 2);
    EXPECT_EQ(lo, D3DXVECTOR3(2, 0, 0));
    EXPECT_EQ(hi, D3DXVECTOR3(3, 1, 0));

    gpu_.Setup().Inject("Lock", {D3DERR_INVALIDCALL});
    // The preset 9s show that a failed lock leaves the caller's corners as they were, instead of
    // storing a partial box.
    lo = hi = D3DXVECTOR3(9, 9, 9);
    model.GetBoundingBox(&lo, &hi, 0);
    EXPECT_EQ(lo, D3DXVECTOR3(9, 9, 9));

    Model empty;
    empty.GetBoundingBox(&lo, &hi, 0);
    EXPECT_EQ(hi, D3DXVECTOR3(9, 9, 9));
}

}  // namespace

namespace {

TEST(ModelOnTheDeviceObject, LoadsDrawsAndLogs) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    // The argument sets how many vertices the device object's buffer holds, two here and eight
    // further down, to reach both the refusal and the successful draw.
    RecordingMirn3D gpu(2);
    ASSERT_EQ(gpu.Created(), S_OK);
    const std::string path = dir.Path("tri.upw");
    ASSERT_EQ(WriteModelFile(path.c_str(), Triangle(2, 2)), S_OK);
    Model* model = nullptr;
    ASSERT_EQ(gpu.Object().LoadModel(path.c_str(), &model), S_OK);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->IsLoaded(), 1u);
    // The device object's PNT1 buffer holds 2 vertices: too few for 3.
    EXPECT_EQ(model->DrawInterpolated(&gpu.Object(), 0, 1, 0.5f), D3DERR_INVALIDCALL);
    // LoadModel hands over a model that the caller must delete, and this happens while the device
    // it was loaded on still exists.
    delete model;
    // Any non-null address serves here and it is never dereferenced. It shows that a failed load
    // overwrites the caller's pointer with null.
    model = reinterpret_cast<Model*>(&gpu);
    EXPECT_EQ(gpu.Object().LoadModel(dir.Path("none.upw").c_str(), &model), E_FAIL);
    EXPECT_EQ(model, nullptr);

    RecordingMirn3D roomy(8);
    ASSERT_EQ(roomy.Object().LoadModel(path.c_str(), &model), S_OK);
    EXPECT_EQ(model->DrawInterpolated(&roomy.Object(), 0, 1, 1.0f), S_OK);
    // A weight of 1 gives the second frame alone, whose first vertex is at x = 1.
    EXPECT_EQ(roomy.Drawn<VertexPNT1>("DrawIndexedPrimitive")[0].x, 1.0f);
    delete model;
}

}  // namespace
