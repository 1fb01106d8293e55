#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/file_io.h"
#include "engine/render/font_metrics.h"
#include "tests/engine/core/temp_folder.h"
#include "tools/font_builder.h"

namespace {

const std::string kTool = std::string(ZOR_BUILD_DIR) + "/tools/fontbuild";
const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int RunTool(const std::string& arguments) {
    const int status = std::system((kTool + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FontBuildTool, WritesTextureAndMetrics) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    const std::string texture = dir.Path("menu.tga"), metrics = dir.Path("menu.fnt");
    ASSERT_EQ(RunTool(kFont + " 16 256 " + texture + " " + metrics), 0);
    EXPECT_EQ(ReadBytes(metrics).size(), 1538u);
    EXPECT_GT(ReadBytes(texture).size(), 18u);
    FontMetrics font;
    ASSERT_EQ(font.Read(metrics.c_str()), S_OK);
    EXPECT_EQ(font.LineHeight(), 16);
    EXPECT_GT(font.Glyph('W').width, font.Glyph('i').width);
    EXPECT_GT(font.Glyph(0xE9).width, 0);  // é
    EXPECT_EQ(font.Glyph('\n').width, 0);  // control codes have no glyph
    EXPECT_EQ(font.Glyph(0x81).width, 0);  // nor the unassigned codes
}

// Text drawn with an additive or darkening blend uses the texture's colour, text drawn with
// source alpha its alpha: the glyphs are white on black, the coverage in both.
TEST(FontBuildTool, GlyphsAreWhiteOnBlackWithTheCoverageInAlpha) {
    BuiltFont font;
    std::string error;
    ASSERT_TRUE(BuildFont({kFont, 40, 512}, &font, &error)) << error;
    EXPECT_EQ(font.lineHeight, 40);
    size_t inked = 0;
    for (size_t i = 0; i < font.rgba.size(); i += 4) {
        const uint8_t* p = &font.rgba[i];
        ASSERT_TRUE(p[0] == p[3] && p[1] == p[3] && p[2] == p[3]) << "texel " << i / 4;
        inked += p[3] > 128 ? 1 : 0;
    }
    EXPECT_GT(inked, 1000u);
    // The bottom rows hold no glyph: black and clear.
    const size_t last = font.rgba.size() - 4;
    EXPECT_EQ(font.rgba[last] + font.rgba[last + 3], 0);
}

// A halo adds a dark rim in alpha only, next to the ink and inside each glyph's cell; the colour
// and the ink stay as without it.
TEST(FontBuildTool, AHaloDarkensTheRimInAlphaOnly) {
    BuiltFont plain;
    BuiltFont rimmed;
    std::string error;
    ASSERT_TRUE(BuildFont({kFont, 40, 512, 0}, &plain, &error)) << error;
    ASSERT_TRUE(BuildFont({kFont, 40, 512, 2}, &rimmed, &error)) << error;
    ASSERT_EQ(plain.rgba.size(), rimmed.rgba.size());
    size_t rim = 0;
    for (size_t i = 0; i < plain.rgba.size(); i += 4) {
        ASSERT_EQ(plain.rgba[i], rimmed.rgba[i]) << "texel " << i / 4;
        ASSERT_GE(rimmed.rgba[i + 3], plain.rgba[i + 3]) << "texel " << i / 4;
        rim += plain.rgba[i + 3] == 0 && rimmed.rgba[i + 3] > 0 ? 1 : 0;
    }
    EXPECT_GT(rim, 1000u);
    // The clear column after the first glyph of the first row stays clear.
    const BuiltGlyph& first = rimmed.glyphs[' ' + 1];
    const size_t gap =
        (static_cast<size_t>(first.y + 20) * rimmed.size + first.x + first.width) * 4;
    EXPECT_EQ(rimmed.rgba[gap + 3], 0);
}

TEST(FontBuildTool, RefusesBadArguments) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    EXPECT_EQ(RunTool(""), 2);
    EXPECT_EQ(
        RunTool(dir.Path("none.ttf") + " 24 256 " + dir.Path("a.tga") + " " + dir.Path("a.fnt")),
        1);
    // Too small a texture for all glyphs.
    EXPECT_EQ(RunTool(kFont + " 64 64 " + dir.Path("b.tga") + " " + dir.Path("b.fnt")), 1);
    EXPECT_EQ(RunTool(kFont + " 24 256 " + dir.Path("c.bmp") + " " + dir.Path("c.fnt")), 1);
    // A halo above 4 texels.
    EXPECT_EQ(RunTool(kFont + " 24 256 " + dir.Path("d.png") + " " + dir.Path("d.fnt") + " 5"), 1);
    EXPECT_FALSE(FileExists(dir.Path("b.fnt").c_str()));
}

}  // namespace
