/*
 * Loads models, textures and fonts through the handler, by script and by single path, and checks
 * the entries it keeps. The fixture writes real files into a temporary folder, and each of its
 * tests calls Init with the recording device before loading anything. A static callback stores the
 * entry count at the moment it runs, which shows whether progress is reported before or after an
 * entry joins the list. The last test works without the handler and reads the binary font metrics
 * format directly.
 */
#include "engine/render/gfx_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/value_script.h"
#include "engine/render/font_metrics.h"
#include "engine/render/model.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_test_device.h"
#include "tools/font_builder.h"
#include "tools/model_writer.h"

namespace {

const std::string kFixtures = std::string(ZOR_TEST_DATA) + "/fixtures/gfx/";

// The resources the fixture scripts name, made in a temporary folder: a model, two textures
// and a font (texture and metrics) from the font builder.
class GfxHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.Ok());
        ASSERT_EQ(gpu_.Created(), S_OK);
        for (const char* sub : {"models", "textures", "fonts"}) {
            std::filesystem::create_directory(dir_.Path(sub));
        }
        ModelSource model;
        model.version = 1;
        model.frames = {
            {{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 0}}};
        model.triangles = {0, 1, 2};
        ASSERT_EQ(WriteModelFile(dir_.Path("models/crate.upw").c_str(), model), S_OK);
        // 128 zero bytes cover the larger picture, 8 by 4 pixels of 4 bytes. The 2 by 2 PNG takes
        // only the first 16, in rows of 8 bytes. The sizes differ so that a width tells which file
        // was loaded.
        const uint8_t pixels[8 * 4 * 4] = {};
        ASSERT_NE(stbi_write_tga(dir_.Path("textures/skin.tga").c_str(), 8, 4, 4, pixels), 0);
        ASSERT_NE(stbi_write_png(dir_.Path("textures/other.png").c_str(), 2, 2, 4, pixels, 8), 0);
        BuiltFont font;
        std::string error;
        ASSERT_TRUE(BuildFont({kFont, 16, 256}, &font, &error)) << error;
        ASSERT_TRUE(
            WriteBuiltFont(font, dir_.Path("fonts/menu.png"), dir_.Path("fonts/menu.fnt"), &error))
            << error;
        // The slash is needed because the prefix goes straight in front of a script's file names,
        // as the GetFile check on the crate shows.
        prefix_ = dir_.Root() + "/";
    }

    // Static so that it fits a plain function pointer. The fixture comes back in through the
    // integer argument, so a test that wants counts has to register its own address with the
    // callback.
    static void Count(uintptr_t argument) {
        GfxHandlerTest* self = reinterpret_cast<GfxHandlerTest*>(argument);
        self->progress_.push_back(self->handler_.GetCount());
    }

    static constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    TempFolder dir_;
    RecordingMirn3D gpu_;
    // Declared after gpu_ and therefore destroyed before it, while the device still exists.
    GfxHandler handler_;
    std::string prefix_;
    std::vector<uint32_t> progress_;  // the entry count seen by each callback
};

TEST_F(GfxHandlerTest, LoadsAScriptInOrderWithProgress) {
    ASSERT_EQ(handler_.Init(&gpu_.Object()), S_OK);
    handler_.SetProgressCallback(&Count, reinterpret_cast<uintptr_t>(this));
    ASSERT_EQ(handler_.LoadScript((kFixtures + "resources.vsc").c_str(), prefix_.c_str()), S_OK);
    ASSERT_EQ(handler_.GetCount(), 6u);
    // The callback runs after each entry is read, before it is added.
    EXPECT_EQ(progress_, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    const std::vector<std::string> names = {"MODEL_CRATE", "TEX_SKIN", "FONT_MENU_FONT",
                                            "SOUND_THING", "TEX_SKIN", "FONT_MENU_TEXTURE"};
    // Entries keep their load order, and a repeated name takes a place of its own: TEX_SKIN is
    // both entry 1 and entry 4.
    for (uint32_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(handler_.GetEntry(i)->GetName(), names[i].c_str());
    }
    GfxEntry* model = handler_.Find("MODEL_CRATE");
    ASSERT_NE(model->GetModel(), nullptr);
    EXPECT_EQ(model->GetModel()->IsLoaded(), 1u);
    EXPECT_EQ(model->GetTexture(), nullptr);
    EXPECT_EQ(model->GetFile(), (prefix_ + "models/crate.upw").c_str());

    // Duplicate names: both load, Find gives the first. The "\" and the letter case resolve.
    GfxEntry* skin = handler_.Find("TEX_SKIN");
    ASSERT_EQ(skin, handler_.GetEntry(1));
    ASSERT_NE(skin->GetTexture(), nullptr);
    EXPECT_EQ(skin->GetTexture()->GetWidth(), 8u);
    EXPECT_EQ(skin->GetTexture()->GetHeight(), 4u);
    EXPECT_EQ(skin->GetModel(), nullptr);
    // Value scripts find a section by its name, so the second one reads the first one's keys.
    EXPECT_EQ(handler_.GetEntry(4)->GetTexture()->GetWidth(), 8u);

    const FontMetrics* font = handler_.Find("FONT_MENU_FONT")->GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Glyph('A').height, 16u);
    EXPECT_GT(font->Glyph('A').width, 0u);

    // An entry of no known kind still counts among the six, but it holds nothing and its three
    // getters give null.
    GfxEntry* unknown = handler_.Find("SOUND_THING");
    EXPECT_EQ(unknown->GetKind(), kGfxNone);
    EXPECT_EQ(unknown->IsLoaded(), 0u);
    EXPECT_EQ(unknown->GetModel(), nullptr);
    EXPECT_EQ(unknown->GetTexture(), nullptr);
    EXPECT_EQ(unknown->GetFont(), nullptr);
    EXPECT_EQ(handler_.Find("NOT_THERE"), nullptr);
    EXPECT_EQ(handler_.FindByFile((prefix_ + "fonts/menu.png").c_str()),
              handler_.Find("FONT_MENU_TEXTURE"));

    // The setting reaches a texture that was loaded before the call.
    handler_.SetTextureLod(2);
    EXPECT_EQ(skin->GetTexture()->GetTexture()->GetLOD(), 2u);
    // Comes last because skin and the other entry pointers are used up to here.
    handler_.FreeAll();
    EXPECT_EQ(handler_.GetCount(), 0u);
}

TEST_F(GfxHandlerTest, AMissingFileStopsTheLoadKeepingEarlierEntries) {
    ASSERT_EQ(handler_.Init(&gpu_.Object()), S_OK);
    handler_.SetProgressCallback(&Count, 0);  // argument 0: never called
    EXPECT_EQ(handler_.LoadScript((kFixtures + "missing_file.vsc").c_str(), prefix_.c_str()),
              E_FAIL);
    // The entry loaded before the failing one stays in the list; the failure does not roll the
    // script back.
    ASSERT_EQ(handler_.GetCount(), 1u);
    EXPECT_EQ(handler_.GetEntry(0)->GetName(), "TEX_FIRST");
    EXPECT_TRUE(progress_.empty());
    // A script that is not there fails and is not created.
    EXPECT_EQ(handler_.LoadScript(dir_.Path("none.vsc").c_str(), nullptr), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("none.vsc")));
}

TEST_F(GfxHandlerTest, GetOrLoadLoadsOncePerFileAndKind) {
    ASSERT_EQ(handler_.Init(&gpu_.Object()), S_OK);
    handler_.SetProgressCallback(&Count, reinterpret_cast<uintptr_t>(this));
    const std::string file = dir_.Path("textures/other.png");
    GfxEntry* first = handler_.GetOrLoad(file.c_str(), kGfxTexture);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(handler_.GetOrLoad(file.c_str(), kGfxTexture), first);
    EXPECT_EQ(gpu_.Journal().Count("D3DX.CreateTextureFromFile"), 1u);
    // A single 1: the repeated request reports nothing, and the callback runs once the entry is in
    // the list. LoadScript reports 0 for its first entry instead.
    EXPECT_EQ(progress_, (std::vector<uint32_t>{1}));  // after the entry was added
    EXPECT_EQ(first->GetName(), file.c_str());
    // The same file as another kind makes a second entry (here a failing one: no entry).
    EXPECT_EQ(handler_.GetOrLoad(file.c_str(), kGfxModel), nullptr);
    EXPECT_EQ(handler_.GetCount(), 1u);
    const std::string font = dir_.Path("fonts/menu.fnt");
    GfxEntry* metrics = handler_.GetOrLoad(font.c_str(), kGfxFont);
    ASSERT_NE(metrics, nullptr);
    EXPECT_NE(handler_.GetOrLoad(font.c_str(), kGfxTexture), metrics);  // no image: null
    EXPECT_EQ(handler_.GetCount(), 2u);
    EXPECT_EQ(handler_.GetOrLoad(dir_.Path("none.png").c_str(), kGfxTexture), nullptr);
    // The same path loads as a texture above, so it is the kind 7 that gets refused.
    EXPECT_EQ(handler_.GetOrLoad(file.c_str(), 7), nullptr);
}

TEST(FontMetricsFile, ReadsExactlySizedFilesAndRefusesShortOnes) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    // The layout built here is a two-byte height, then 256 records of x, y and width, each value
    // two bytes with the low one first: 2 + 256 * 6 = 1538 bytes. Adding 1000 to y makes its high
    // byte matter: glyph 255 has y = 1255, stored as E7 04.
    std::string bytes;
    bytes.push_back(20);
    bytes.push_back(0);
    for (int c = 0; c < 256; ++c) {
        for (int v : {c, c + 1000, c % 7}) {
            bytes.push_back(static_cast<char>(v & 0xFF));
            bytes.push_back(static_cast<char>(v >> 8));
        }
    }
    ASSERT_EQ(bytes.size(), 1538u);
    WriteBytes(dir.Path("f.fnt"), bytes);
    FontMetrics font;
    ASSERT_EQ(font.Read(dir.Path("f.fnt").c_str()), S_OK);
    for (int c = 0; c < 256; ++c) {
        const GlyphRecord& g = font.Glyph(static_cast<uint8_t>(c));
        ASSERT_EQ(g.x, c);
        ASSERT_EQ(g.y, c + 1000);
        ASSERT_EQ(g.width, c % 7);
        // The records hold no height of their own, so each glyph gets the one from the header.
        ASSERT_EQ(g.height, 20);
    }
    WriteBytes(dir.Path("short.fnt"), bytes.substr(0, 1537));
    FontMetrics untouched;
    EXPECT_EQ(untouched.Read(dir.Path("short.fnt").c_str()), E_FAIL);
    // The height 20 stands at the start of the short file too, so a 0 here shows that the failed
    // read did not pass it on to the glyphs.
    EXPECT_EQ(untouched.Glyph(255).height, 0);
    EXPECT_EQ(untouched.Read(dir.Path("none.fnt").c_str()), E_FAIL);
}

}  // namespace
