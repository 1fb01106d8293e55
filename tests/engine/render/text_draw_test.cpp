/*
 * Draws text through a recording device and checks the vertices, draw calls and log lines that
 * come out. The tests share one small font, whose cells are chosen so that screen edges and
 * texture coordinates can be worked out by hand. A test first checks the result of the draw, then
 * takes the calls or vertices from the recorder and compares glyphs with a common quad check.
 * Flat, transformed and scene text are covered, and so are texts too long for the vertex buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "engine/core/proto.h"
#include "engine/render/camera.h"
#include "engine/render/font_metrics.h"
#include "engine/render/mirn3d.h"
#include "platform/d3dx/d3dx_math.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_test_device.h"

namespace {

// A font with a line height of 10 in a 100 by 50 texture: A at (0, 0) 6 wide, B at (10, 0)
// 8 wide, the line feed's glyph 3 wide, é (0xE9) at (40, 20) 5 wide.
FontMetrics TestFont() {
    FontMetrics font;
    // Characters without a cell of their own below still count as 10 high. The counter is an int
    // because a uint8_t would wrap at 255 and never end the loop.
    for (int c = 0; c < 256; ++c) {
        font.Glyph(static_cast<uint8_t>(c)).height = 10;
    }
    font.Glyph('A') = {0, 0, 6, 10};
    font.Glyph('B') = {10, 0, 8, 10};
    font.Glyph('\n') = {30, 0, 3, 10};
    font.Glyph(0xE9) = {40, 20, 5, 10};
    return font;
}

struct Corner {
    float x, y, u, v;
};

// Checks one glyph's six vertices: two triangles that share the diagonal from upper right to lower
// left. Depth 0.5 and colour 0xFF102030 are fixed here, so the text must have been drawn with
// these.
void ExpectQuad(const VertexPRC2T1* slot, float left, float top, float right, float bottom,
                float lu, float tv, float ru, float bv) {
    const Corner expected[6] = {{left, top, lu, tv},     {right, top, ru, tv},
                                {left, bottom, lu, bv},  {right, top, ru, tv},
                                {right, bottom, ru, bv}, {left, bottom, lu, bv}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(slot[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(slot[i].y, expected[i].y);
        EXPECT_FLOAT_EQ(slot[i].u, expected[i].u);
        EXPECT_FLOAT_EQ(slot[i].v, expected[i].v);
        EXPECT_EQ(slot[i].z, 0.5f);
        EXPECT_EQ(slot[i].rhw, 1.0f);
        EXPECT_EQ(slot[i].diffuse, 0xFF102030u);
        EXPECT_EQ(slot[i].specular, 0u);
    }
}

TEST(TextDrawing, TwoGlyphsOnOneLine) {
    RecordingMirn3D gpu(0, 0, 64);
    ASSERT_EQ(gpu.Created(), S_OK);
    const FontMetrics font = TestFont();
    const D3DXVECTOR3 at(10, 20, 0.5f);
    ASSERT_EQ(gpu.Object().DrawText2D(&at, "AB", 2, &font, 100, 50, 0xFF102030, 1, 1, 1), S_OK);
    const std::vector<std::string> drawn = {
        "SetStreamSource(0, " + RecordingName(gpu.Object().GetPRC2T1Buffer()) + ", 32)",
        "SetVertexShader(0x1C4)", "DrawPrimitive(4, 0, 4)"};
    const std::vector<std::string> calls = gpu.Journal().Texts();
    // Without this check, end() - 3 could fall before the beginning.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()), drawn);
    const std::vector<VertexPRC2T1> v = gpu.Drawn<VertexPRC2T1>("DrawPrimitive");
    ASSERT_EQ(v.size(), 12u);
    ExpectQuad(&v[0], 10, 20, 16, 30, 0.0f, 0.0f, 0.06f, 0.2f);
    // B starts at 10 + 6 + 1 = 17, after A's width and the spacing of 1. Its cell spans texels 10
    // to 18 of 100, hence u from 0.1 to 0.18.
    ExpectQuad(&v[6], 17, 20, 25, 30, 0.1f, 0.0f, 0.18f, 0.2f);
}

TEST(TextDrawing, LineFeedStartsANewLineAndShowsNothing) {
    RecordingMirn3D gpu(0, 0, 64);
    const FontMetrics font = TestFont();
    const D3DXVECTOR3 at(10, 20, 0.5f);
    // Scales of 2 and 1.5 make A 12 wide and 15 high, so the second line starts at y = 20 + 15 =
    // 35 and x goes back to 10.
    ASSERT_EQ(gpu.Object().DrawText2D(&at, "A\nB", 3, &font, 100, 50, 0xFF102030, 2, 1.5f, 1),
              S_OK);
    EXPECT_EQ(gpu.Journal().Last("DrawPrimitive")->text, "DrawPrimitive(4, 0, 6)");
    const std::vector<VertexPRC2T1> v = gpu.Drawn<VertexPRC2T1>("DrawPrimitive");
    ASSERT_EQ(v.size(), 18u);
    ExpectQuad(&v[0], 10, 20, 22, 35, 0.0f, 0.0f, 0.06f, 0.2f);
    for (int i = 6; i < 12; ++i) {  // no area
        EXPECT_EQ(v[i].x, v[6].x);
        EXPECT_EQ(v[i].y, v[6].y);
    }
    ExpectQuad(&v[12], 10, 35, 26, 50, 0.1f, 0.0f, 0.18f, 0.2f);
}

TEST(TextDrawing, GlyphOfAnAccentedLetterAndTheTextWidth) {
    RecordingMirn3D gpu(0, 0, 64);
    const FontMetrics font = TestFont();
    const D3DXVECTOR3 at(0, 0, 0.5f);
    // As a plain char this byte can be negative; its glyph is found only if it is looked up as
    // unsigned 0xE9.
    const char text[] = "\xE9";
    ASSERT_EQ(gpu.Object().DrawText2D(&at, text, 1, &font, 100, 50, 0xFF102030, 1, 1, 0), S_OK);
    const std::vector<VertexPRC2T1> v = gpu.Drawn<VertexPRC2T1>("DrawPrimitive");
    ASSERT_EQ(v.size(), 6u);
    ExpectQuad(&v[0], 0, 0, 5, 10, 0.4f, 0.4f, 0.45f, 0.6f);

    // Spacing follows the last glyph too: 6 + 1 + 8 + 1 = 16.
    EXPECT_FLOAT_EQ(Mirn3D::GetTextWidth("AB", 2, &font, 1, 1), 16.0f);
    // A width counts the line feed like any glyph and scales the spacing as well: 2 x 17 + 3 x 2 =
    // 40.
    EXPECT_FLOAT_EQ(Mirn3D::GetTextWidth("A\nB", 3, &font, 2, 1), 2 * (6 + 3 + 8) + 3 * 2.0f);
    EXPECT_EQ(Mirn3D::GetTextWidth("A", 0, &font, 1, 1), 0.0f);
}

TEST(TextDrawing, EmptyTextAndSmallBuffers) {
    RecordingMirn3D noBuffer(0, 0, 0);
    const FontMetrics font = TestFont();
    const D3DXVECTOR3 at(0, 0, 0.5f);
    // With no room for vertices an empty text still succeeds, and no call reaches the device.
    EXPECT_EQ(noBuffer.Object().DrawText2D(&at, "", 0, &font, 100, 50, 0, 1, 1, 0), S_OK);
    EXPECT_EQ(noBuffer.Journal().Texts().size(), 0u);
    EXPECT_EQ(noBuffer.Object().DrawText2D(&at, "A", 1, &font, 100, 50, 0, 1, 1, 0),
              D3DERR_INVALIDCALL);

    // 13 vertices hold two glyphs: five characters go in batches of 2, 2 and 1, laid out as one.
    RecordingMirn3D small(0, 0, 13);
    const DynamicVertexBuffer vb = small.Object().GetDynamicPRC2T1();
    ASSERT_EQ(small.Object().DrawText2D(&at, "AB\nAB", 5, &font, 100, 50, 0xFF102030, 1, 1, 1),
              S_OK);
    // The batches are AB, the line feed with A, and B. The line feed takes a glyph's place in the
    // buffer though it shows nothing, so the second draw also has four triangles.
    EXPECT_EQ(small.Journal().Texts("DrawPrimitive"),
              (std::vector<std::string>{"DrawPrimitive(4, 0, 4)", "DrawPrimitive(4, 0, 4)",
                                        "DrawPrimitive(4, 0, 2)"}));
    EXPECT_EQ(small.Journal().Count(RecordingName(vb.buffer) + ".Lock"), 3u);
    const std::vector<VertexPRC2T1> last = small.Drawn<VertexPRC2T1>("DrawPrimitive");
    // The pen carries over between batches: this B is the first glyph of its batch but stands at x
    // = 6 + 1 = 7 on the second line.
    ExpectQuad(&last[0], 7, 10, 15, 20, 0.1f, 0.0f, 0.18f, 0.2f);

    small.Setup().Inject("Lock", {D3DERR_INVALIDCALL});
    EXPECT_EQ(small.Object().DrawText2D(&at, "A", 1, &font, 100, 50, 0, 1, 1, 0),
              D3DERR_INVALIDCALL);
}

TEST(TextDrawing, ATextInSeveralBatchesIsLoggedOnce) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string logPath = folder.Path("engine.log");
    ASSERT_EQ(EngineLog().Open(logPath.c_str(), nullptr), 1);
    RecordingMirn3D small(0, 0, 13);  // two glyphs a batch
    const FontMetrics font = TestFont();
    const D3DXVECTOR3 at(0, 0, 0.5f);
    // Two different texts in mixed order: remembering just the previous one would log four lines
    // instead of two.
    const char* texts[] = {"ABABABA", "ABABABA", "BABABAB", "ABABABA", "BABABAB"};
    for (const char* text : texts) {
        EXPECT_EQ(small.Object().DrawText2D(&at, text, 7, &font, 100, 50, 0, 1, 1, 0), S_OK);
    }
    EngineLog().Close();
    const std::string log = ReadBytes(logPath);
    const std::string line = "text of 7 characters drawn in batches of 2";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 2u) << log;  // one for each of the two texts
}

TEST(TextDrawing, TransformedTextMovesEveryVertex) {
    RecordingMirn3D gpu(0, 0, 64);
    const FontMetrics font = TestFont();
    const D3DXVECTOR3 at(10, 20, 0.5f);
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 100, 200, 0);
    ASSERT_EQ(gpu.Object().DrawText2DTransformed(&at, &shift, "AB", 2, &font, 100, 50, 0xFF102030,
                                                 1, 1, 1),
              S_OK);
    const std::vector<VertexPRC2T1> v = gpu.Drawn<VertexPRC2T1>("DrawPrimitive");
    ASSERT_EQ(v.size(), 12u);
    // B's edges from the plain case move by (100, 200), while its cell in the texture stays the
    // same.
    ExpectQuad(&v[6], 117, 220, 125, 230, 0.1f, 0.0f, 0.18f, 0.2f);
}

TEST(TextDrawing, SceneTextFacesTheCamera) {
    RecordingMirn3D gpu(0, 64, 0);
    const FontMetrics font = TestFont();
    const float half = std::sqrt(0.5f);
    // A camera turned a quarter about y.
    Camera camera(0, 0, -10, 0, half, 0, half, 1, 100, 10, 1, 1, 0);
    const D3DXVECTOR3 at(1, 2, 3);
    ASSERT_EQ(
        gpu.Object().DrawText3D(&at, &camera, "A\n", 2, &font, 100, 50, 0xFF102030, 0.1f, 0.2f, 1),
        S_OK);
    const std::vector<VertexPCT2> v = gpu.Drawn<VertexPCT2>("DrawPrimitive");
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[1].y, 2.0f);  // H = 10 x 0.2
    // Sizes are in scene units here: 6 x 0.1 = 0.6 wide. The line feed follows at 0.6 + 1 x 0.1 =
    // 0.7 and ends at 1.0.
    EXPECT_FLOAT_EQ(v[2].x, 0.6f);
    EXPECT_FLOAT_EQ(v[0].v0, 0.2f);  // lower-left corner takes the bottom of the cell
    EXPECT_FLOAT_EQ(v[6].x, 0.7f);   // the line feed draws its own glyph in line
    EXPECT_FLOAT_EQ(v[8].x, 1.0f);
    EXPECT_FLOAT_EQ(v[8].u0, 0.33f);
    EXPECT_EQ(v[8].u1, 0.0f);
    D3DXMATRIX world;
    ASSERT_EQ(gpu.Device()->GetTransform(D3DTS_WORLD, &world), S_OK);
    EXPECT_EQ(world._41, 1.0f);
    EXPECT_EQ(world._43, 3.0f);
    // The text's x axis runs along the camera's right: view * world maps it to screen x.
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &camera.GetOrientation());
    D3DXVECTOR3 right(1, 0, 0), turned;
    // A normal transform leaves the translation out, so just the two rotations act, and they must
    // cancel to give (1, 0, 0) again.
    D3DXVec3TransformNormal(&turned, &right, &world);
    D3DXVec3TransformNormal(&turned, &turned, &rotation);
    EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-6f);
    const std::vector<std::string> calls = gpu.Journal().Texts();
    // rfind at position 0 tests for a prefix: the world transform is set ahead of the last three
    // calls.
    EXPECT_EQ(calls[calls.size() - 4].rfind("SetTransform(256", 0), 0u);
}

}  // namespace
