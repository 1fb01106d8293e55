// The shader script reader and the library: tokens, grammar, tables, textures, cut tokens.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/core/proto.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/shader_library.h"
#include "render_test_device.h"
#include "tests/engine/core/temp_folder.h"

namespace {

using Check = std::function<void(const ShaderLibrary&)>;

// One row of the script table: the script is parsed into an empty library, and check then looks at
// what came out. The name only labels failures.
struct ScriptCase {
    const char* name;
    std::string script;
    Check check;
};

// The only pass of the named shader (null, and a failure, when it is not so).
const ShaderPass* OnlyPass(const ShaderLibrary& library, const char* name) {
    const Shader* shader = library.Find(name);
    EXPECT_NE(shader, nullptr) << name;
    if (shader == nullptr) {
        return nullptr;
    }
    // A wrong count is reported but does not stop the helper, so a caller still gets the first
    // pass and its own checks run as well.
    EXPECT_EQ(shader->GetPassCount(), 1u) << name;
    return shader->GetPass(0);
}

// Builds on OnlyPass, so it also reports a failure when the shader is missing or has other than
// one pass.
const TextureStage* OnlyStage(const ShaderLibrary& library, const char* name) {
    const ShaderPass* pass = OnlyPass(library, name);
    if (pass == nullptr) {
        return nullptr;
    }
    EXPECT_EQ(pass->GetStageCount(), 1u) << name;
    return pass->GetStage(0);
}

uint32_t PassCount(const ShaderLibrary& library, const char* name) {
    const Shader* shader = library.Find(name);
    // 999 stands for a missing shader, so that it cannot be confused with a shader that exists but
    // has 0 passes.
    return shader != nullptr ? shader->GetPassCount() : 999u;
}

// Seven characters more than a name can hold, for the case that cuts names. It is defined before
// kCases because the table uses it while it is being initialised.
const std::string kLong70(70, 'n');

const ScriptCase kCases[] = {
    {"CR LF separates lines", "s\r\n{\r\npass\r\n{\r\nfill wireframe\r\nshade flat\r\n}\r\n}\r\n",
     [](const ShaderLibrary& l) {
         const ShaderPass* p = OnlyPass(l, "s");
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(p->fillMode, uint32_t{D3DFILL_WIREFRAME});
         EXPECT_EQ(p->shadeMode, uint32_t{D3DSHADE_FLAT});
     }},
    {"a lone line feed joins the words around it",
     "s {\r\npass {\r\nfill wireframe\nshade flat\r\n}\r\n}\r\n",
     [](const ShaderLibrary& l) {
         const ShaderPass* p = OnlyPass(l, "s");
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(p->fillMode, uint32_t{D3DFILL_SOLID});  // "wireframe\nshade" is no mode
         // The joined word also swallowed the shade keyword, so flat stands alone, means nothing,
         // and the shade mode keeps its default.
         EXPECT_EQ(p->shadeMode, uint32_t{D3DSHADE_GOURAUD});
     }},
    {"a file of line feeds only runs together", "a\n{\npass\n{\nfill point\n}\n}\n",
     [](const ShaderLibrary& l) {
         EXPECT_EQ(l.Find("a"), nullptr);
         // One name, and the next word ("point\n}\n}\n") is no brace.
         EXPECT_EQ(PassCount(l, "a\n{\npass\n{\nfill"), 0u);
         // The word after the name is used up in the search for a brace, so it does not become a
         // second shader.
         EXPECT_EQ(l.GetCount(), 1u);
     }},
    {"comment at the very end without a line end",
     "// shaders\r\ns { pass { fill point } } // the end",
     [](const ShaderLibrary& l) {
         const ShaderPass* p = OnlyPass(l, "s");
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(p->fillMode, uint32_t{D3DFILL_POINT});
         // A count of 1 shows that no word of either comment, the one ended by CR LF or the one
         // ended by the end of the text, was taken for a shader name.
         EXPECT_EQ(l.GetCount(), 1u);
     }},
    {"inside a token // is text", "a//b { pass { } }",
     [](const ShaderLibrary& l) { EXPECT_EQ(PassCount(l, "A//B"), 1u); }},
    {"a later definition replaces the earlier whatever the case",
     "Glow { pass { } }\r\nother { }\r\nGLOW { pass { } pass { } }",
     [](const ShaderLibrary& l) {
         // Three definitions leave two records. The old Glow is removed and GLOW goes to the end
         // with its own spelling, which moves other from place 1 to place 0.
         ASSERT_EQ(l.GetCount(), 2u);
         EXPECT_EQ(PassCount(l, "glow"), 2u);
         EXPECT_STREQ(l.GetRecord(0)->name, "other");
         EXPECT_STREQ(l.GetRecord(1)->name, "GLOW");
     }},
    {"a name without its brace is an empty shader and loses the next word",
     "lonely junk next { pass { } }",
     [](const ShaderLibrary& l) {
         // The word junk is read where the brace should be and is lost. Reading then starts afresh
         // at next, which gets its pass.
         EXPECT_EQ(PassCount(l, "lonely"), 0u);
         EXPECT_EQ(l.Find("junk"), nullptr);
         EXPECT_EQ(PassCount(l, "next"), 1u);
     }},
    {"a pass without its brace keeps its defaults", "s { pass fill point pass { } }",
     [](const ShaderLibrary& l) {
         // Without a brace the first pass has no body, so fill and point set nothing, yet it
         // counts as a pass and the second one is still read.
         ASSERT_EQ(PassCount(l, "s"), 2u);
         EXPECT_EQ(l.Find("s")->GetPass(0)->fillMode, uint32_t{D3DFILL_SOLID});
     }},
    {"blocks still open at the end are closed", "s { pass { stage { address clamp mirror",
     [](const ShaderLibrary& l) {
         // Three blocks are open when the text ends. The last word, mirror, has nothing behind it
         // and still counts as the second argument of address.
         const TextureStage* st = OnlyStage(l, "s");
         ASSERT_NE(st, nullptr);
         EXPECT_EQ(st->addressU, uint32_t{D3DTADDRESS_CLAMP});
         EXPECT_EQ(st->addressV, uint32_t{D3DTADDRESS_MIRROR});
     }},
    {"blend with a bad factor still enables blending",
     "s { pass { blend foo srcalpha } } t { pass { BLEND SrcColor InvDstColor } }",
     [](const ShaderLibrary& l) {
         // The two factors are read separately: foo is unknown and leaves the source at ONE, while
         // srcalpha still reaches the destination.
         const ShaderPass* p = OnlyPass(l, "s");
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(p->blendEnable, 1u);
         EXPECT_EQ(p->srcBlend, uint32_t{D3DBLEND_ONE});
         EXPECT_EQ(p->destBlend, uint32_t{D3DBLEND_SRCALPHA});
         // Shader t has the same keyword and factors in mixed case, which must match as well.
         const ShaderPass* q = OnlyPass(l, "t");
         ASSERT_NE(q, nullptr);
         EXPECT_EQ(q->srcBlend, uint32_t{D3DBLEND_SRCCOLOR});
         EXPECT_EQ(q->destBlend, uint32_t{D3DBLEND_INVDESTCOLOR});
     }},
    {"fill with no mode consumes the word; lighting keeps an unknown switch",
     "s { pass { fill shade flat lighting maybe } } t { pass { lighting off } }",
     [](const ShaderLibrary& l) {
         // The keyword fill takes the next word, shade, as its mode and finds no such mode. That
         // leaves flat without a keyword, so both modes stay at their defaults. The unknown switch
         // maybe leaves lighting at 1.
         const ShaderPass* p = OnlyPass(l, "s");
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(p->fillMode, uint32_t{D3DFILL_SOLID});
         EXPECT_EQ(p->shadeMode, uint32_t{D3DSHADE_GOURAUD});
         EXPECT_EQ(p->lighting, 1u);
         EXPECT_EQ(OnlyPass(l, "t")->lighting, 0u);
     }},
    {"colours: constants and a wave in brackets",
     "s { pass { diffuse 1 1 1 0.5 emissive sin (0.5, 2, 0.25, 0.1) 0.2 0.3 0.4 power 12 } }",
     [](const ShaderLibrary& l) {
         // A colour is four values in a row, and each may be a number or a wave. Here emissive
         // takes the sine with its four numbers as value 0, and 0.2, 0.3 and 0.4 as values 1 to 3.
         // Brackets and commas only separate.
         const ShaderPass* p = OnlyPass(l, "s");
         ASSERT_NE(p, nullptr);
         EXPECT_FLOAT_EQ(p->diffuse[0].Evaluate(3.0), 1.0f);
         EXPECT_FLOAT_EQ(p->diffuse[3].Evaluate(3.0), 0.5f);
         EXPECT_EQ(p->emissive[0].evaluate, &WaveSin);
         // The numbers of a wave come in the order amplitude, period, phase, base.
         EXPECT_FLOAT_EQ(p->emissive[0].amplitude, 0.5f);
         EXPECT_FLOAT_EQ(p->emissive[0].period, 2.0f);
         EXPECT_FLOAT_EQ(p->emissive[0].phase, 0.25f);
         EXPECT_FLOAT_EQ(p->emissive[0].base, 0.1f);
         EXPECT_EQ(p->emissive[1].evaluate, &WaveConstant);
         EXPECT_FLOAT_EQ(p->emissive[3].Evaluate(0), 0.4f);
         EXPECT_FLOAT_EQ(p->power.Evaluate(0), 12.0f);
         // The script never mentions specular, so this is the default.
         EXPECT_FLOAT_EQ(p->specular[0].Evaluate(0), 0.0f);
     }},
    {"every wave keyword",
     "s { pass { diffuse sawtooth 1 1 0 0 invsawtooth 1 1 0 0 Rectangle 1 1 0 0 "
     "TRIANGLE 1 1 0 0 specular nonsense 0 0 0 } }",
     [](const ShaderLibrary& l) {
         // The sixteen numbers are shared out four to a wave, so each keyword has to start exactly
         // where the previous wave ended. One number too many or too few would shift all that
         // follow.
         const ShaderPass* p = OnlyPass(l, "s");
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(p->diffuse[0].evaluate, &WaveSawtooth);
         EXPECT_EQ(p->diffuse[1].evaluate, &WaveInvSawtooth);
         EXPECT_EQ(p->diffuse[2].evaluate, &WaveRectangle);
         EXPECT_EQ(p->diffuse[3].evaluate, &WaveTriangle);
         EXPECT_FLOAT_EQ(p->specular[0].Evaluate(0), 0.0f);  // no number reads as 0
     }},
    {"tcmod switches the transform on after its fifth wave",
     "on { pass { stage { tcmod 2 2 0 sin (0.5, 1, 0, 0) -0.25 } } }\r\n"
     "off { pass { stage { tcmod 2 2 0 0",
     [](const ShaderLibrary& l) {
         // The five values are scaleU, scaleV, rotation, translateU and translateV. In the shader
         // named on they are 2, 2, 0, the sine and -0.25.
         const TextureStage* on = OnlyStage(l, "on");
         ASSERT_NE(on, nullptr);
         EXPECT_EQ(on->transformOn, 1u);
         EXPECT_FLOAT_EQ(on->scaleU.Evaluate(0), 2.0f);
         EXPECT_EQ(on->translateU.evaluate, &WaveSin);
         EXPECT_FLOAT_EQ(on->translateV.Evaluate(0), -0.25f);
         const TextureStage* off = OnlyStage(l, "off");
         ASSERT_NE(off, nullptr);
         // Only four of the five values are there when the text ends. Those already read are kept,
         // as scaleU shows, but the transform stays off.
         EXPECT_EQ(off->transformOn, 0u);
         EXPECT_FLOAT_EQ(off->scaleU.Evaluate(0), 2.0f);
     }},
    {"a wave keyword short of its numbers leaves the transform off",
     "s { pass { stage { tcmod 1 1 0 0 sin 1 2",
     [](const ShaderLibrary& l) {
         const TextureStage* st = OnlyStage(l, "s");
         ASSERT_NE(st, nullptr);
         // The fifth value has begun with sin, but only two of its four numbers follow, so it does
         // not count as read.
         EXPECT_EQ(st->transformOn, 0u);
     }},
    {"tcgen: sets 0 to 7 and the three generation flags",
     "a { pass { stage { tcgen 1 } } } b { pass { stage { tcgen reflection } } } "
     "c { pass { stage { tcgen Normal } } } d { pass { stage { tcgen position } } } "
     "e { pass { stage { tcgen 9 } } } f { pass { stage { tcgen -1 } } } "
     "g { pass { stage { tcgen 7 } } } h { pass { stage { tcgen abc } } }",
     [](const ShaderLibrary& l) {
         // The keys are pointers, so the map sorts them by address. That does no harm because the
         // map is only walked through, never searched by name.
         const std::map<const char*, uint32_t> expected = {
             {"a", 1},
             {"b", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
             {"c", D3DTSS_TCI_CAMERASPACENORMAL},
             {"d", D3DTSS_TCI_CAMERASPACEPOSITION},
             {"e", 0},
             {"f", 0},
             {"g", 7},
             {"h", 0}};
         for (const auto& [name, index] : expected) {
             // Sets 9 and -1 lie outside 0 to 7 and abc is no number, so all three end at set 0.
             const TextureStage* st = OnlyStage(l, name);
             ASSERT_NE(st, nullptr);
             EXPECT_EQ(st->texCoordIndex, index) << name;
         }
     }},
    {"stages count from 0 in each pass and take their defaults from the index",
     "s { pass { stage { colorop add diffuse tfactor alphaop lerp specular temp } "
     "stage { } } pass { stage { colorop nothing texture nothing } } }",
     [](const ShaderLibrary& l) {
         const Shader* s = l.Find("s");
         ASSERT_NE(s, nullptr);
         ASSERT_EQ(s->GetPassCount(), 2u);
         const ShaderPass* first = s->GetPass(0);
         ASSERT_EQ(first->GetStageCount(), 2u);
         // An operation keyword is followed by the operation and its two arguments, in that order.
         const TextureStage* st = first->GetStage(0);
         EXPECT_EQ(st->colorOp, uint32_t{D3DTOP_ADD});
         EXPECT_EQ(st->colorArg1, D3DTA_DIFFUSE);
         EXPECT_EQ(st->colorArg2, D3DTA_TFACTOR);
         EXPECT_EQ(st->alphaOp, uint32_t{D3DTOP_LERP});
         EXPECT_EQ(st->alphaArg1, D3DTA_SPECULAR);
         EXPECT_EQ(st->alphaArg2, D3DTA_TEMP);
         // The second stage is empty, so this is the default for index 1.
         EXPECT_EQ(first->GetStage(1)->colorOp, uint32_t{D3DTOP_DISABLE});
         const TextureStage* again = s->GetPass(1)->GetStage(0);
         // The unknown operation leaves the default in place. MODULATE is the default of index 0
         // only, so it also proves that counting started again in the second pass; an index
         // carried on from the first pass would give DISABLE.
         EXPECT_EQ(again->colorOp, uint32_t{D3DTOP_MODULATE});
         EXPECT_EQ(again->colorArg1, D3DTA_TEXTURE);
         EXPECT_EQ(again->colorArg2, D3DTA_CURRENT);
     }},
    {"over-long name is cut to 63 characters", kLong70 + " { pass { } }",
     [](const ShaderLibrary& l) {
         // The stored name has 63 letters and is found whatever the case. The name given to Find
         // is not cut, so the full 70 letters do not match.
         EXPECT_EQ(PassCount(l, std::string(63, 'N').c_str()), 1u);
         EXPECT_EQ(l.Find(kLong70.c_str()), nullptr);
     }},
    {"over-long argument is cut and matches nothing",
     "s { pass { fill wireframe" + std::string(40, 'x') + " shade flat } }",
     [](const ShaderLibrary& l) {
         const ShaderPass* p = OnlyPass(l, "s");
         ASSERT_NE(p, nullptr);
         // The 49-character word still counts as the argument of fill. It is used up without
         // setting a mode, and shade flat behind it is read as usual.
         EXPECT_EQ(p->fillMode, uint32_t{D3DFILL_SOLID});
         EXPECT_EQ(p->shadeMode, uint32_t{D3DSHADE_FLAT});
     }},
    {"over-long other token is skipped whole",
     "s { pass { " + std::string(3000, 'q') + " fill point } }",
     [](const ShaderLibrary& l) {
         const ShaderPass* p = OnlyPass(l, "s");
         ASSERT_NE(p, nullptr);
         // The 3000 letters are passed over as one unknown word, and reading goes on with fill.
         EXPECT_EQ(p->fillMode, uint32_t{D3DFILL_POINT});
     }},
};

// The library on the recording device object; textures from a name table.
class ShaderLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(render.Created(), S_OK);
        library.Init();
        // The device has to be set before Parse, because the shaders take it from the library.
        library.SetDevice(&render.Object());
    }
    ShaderTextureSource Textures() {
        return [this](const char* file) -> IDirect3DTexture8* {
            // Each request is noted before the lookup, so asked also holds the names that are not
            // in known, in the order of the script.
            asked.push_back(file);
            auto it = known.find(file);
            return it != known.end() ? it->second : nullptr;
        };
    }
    void Parse(const std::string& script) {
        library.Parse(script.data(), script.size(), Textures());
    }

    // Declared before library, so it is destroyed after it and the device object outlives the
    // shaders that point to it.
    RecordingMirn3D render;
    ShaderLibrary library;
    std::map<std::string, IDirect3DTexture8*> known;
    std::vector<std::string> asked;
};

TEST_F(ShaderLibraryTest, ScriptTable) {
    for (const ScriptCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // One library serves the whole table. Without this, shaders of earlier scripts would spoil
        // the counts of later ones.
        library.Clear();
        Parse(c.script);
        // A failed ASSERT inside a check leaves only that function, so the remaining scripts are
        // still tried.
        c.check(library);
    }
}

TEST_F(ShaderLibraryTest, ShadersGetTheLibrarysDevice) {
    Parse("s { }");
    ASSERT_NE(library.Find("S"), nullptr);
    EXPECT_EQ(library.Find("S")->GetDevice(), &render.Object());
    EXPECT_EQ(library.Find("t"), nullptr);
    // A null name is allowed and finds nothing.
    EXPECT_EQ(library.Find(nullptr), nullptr);
}

TEST_F(ShaderLibraryTest, TexturesComeFromTheSourceByFileName) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(
        render.Device()->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
        S_OK);
    known["data/textures/glow.tga"] = texture;
    const std::string longFile(300, 'f');
    Parse(
        "a { pass { stage { texture data/textures/glow.tga } } }\r\n"
        "b { pass { stage { texture data/textures/glow.tga texture missing.tga } } }\r\n"
        "c { pass { stage { texture " +
        longFile + " } } }");
    EXPECT_EQ(library.Find("a")->GetPass(0)->GetStage(0)->texture, texture);
    // The second texture line of a stage replaces the first even when its file is not found, so
    // the stage ends with no texture.
    EXPECT_EQ(library.Find("b")->GetPass(0)->GetStage(0)->texture, nullptr);
    // One request comes from a, two from b and one from c. The glow texture is asked for twice, so
    // the library itself does not remember textures by name.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[2], "missing.tga");
    // File names have a longer limit than shader names: 259 of the 300 characters are left.
    EXPECT_EQ(asked[3], std::string(259, 'f'));
    texture->Release();
}

// A 2 by 2 uncompressed 32-bit TGA, top row first.
std::string TinyTga() {
    // The header is 18 bytes, zero except for the fields set below. Width and height are two bytes
    // each with the low byte first, so setting one byte is enough for 2.
    std::string bytes(18, '\0');
    bytes[2] = 2;   // true colour
    bytes[12] = 2;  // width
    bytes[14] = 2;  // height
    bytes[16] = 32;
    bytes[17] = 0x28;  // 8 alpha bits, top-left origin
    // The pixels: 2 * 2 * 4 bytes, with every channel at 0x7F.
    bytes.append(16, '\x7F');
    return bytes;
}

// Goes the whole way from files on disk: the library reads the script, the graphics handler loads
// the textures, the journal counts the loads, and the messages end up in a log file that is read
// back.
TEST(ShaderLibraryLoadTest, LoadsThroughTheGraphicsHandlerAndLogs) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    CProto log;
    ASSERT_EQ(log.Open(folder.Path("shaders.log").c_str(), "w"), 1);
    auto setup = std::make_shared<RecordingSetup>();
    Mirn3D device;
    device.SetDirect3DCreator([setup](uint32_t) { return CreateRecordingDirect3D(setup); });
    ASSERT_EQ(device.Create(nullptr, 640, 480, 32, 0, 0, 0, 16, 16, 16, &log, 0, 0), S_OK);
    GfxHandler handler;
    ASSERT_EQ(handler.Init(&device), S_OK);

    ShaderLibrary library;
    library.Init();
    library.SetDevice(&device);
    const std::string texture = folder.Path("glow.tga");
    WriteBytes(texture, TinyTga());
    const std::string script = folder.Path("shaders.shd");
    // The 80-letter name is there to bring the cut message into the log. Shaders a and b name the
    // same texture file, and c names one that does not exist.
    WriteBytes(script, std::string(80, 'L') + " { pass { fill point } }\r\n" +
                           "a { pass { stage { texture " + texture + " } } }\r\n" +
                           "b { pass { stage { texture " + texture + " } } }\r\n" +
                           "c { pass { stage { texture " + folder.Path("none.tga") + " } } }\r\n");
    EXPECT_EQ(library.Load(folder.Path("none.shd").c_str(), &handler), E_FAIL);
    // A script that cannot be opened adds nothing to the library.
    EXPECT_EQ(library.GetCount(), 0u);
    EXPECT_EQ(library.Load(script.c_str(), &handler), S_OK);
    // Shader c counts too: a missing texture fails neither its shader nor the load.
    ASSERT_EQ(library.GetCount(), 4u);

    const GfxEntry* entry = handler.FindByFile(texture.c_str());
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->GetTexture(), nullptr);
    IDirect3DTexture8* loaded = entry->GetTexture()->GetTexture();
    EXPECT_NE(loaded, nullptr);
    EXPECT_EQ(library.Find("a")->GetPass(0)->GetStage(0)->texture, loaded);
    EXPECT_EQ(library.Find("b")->GetPass(0)->GetStage(0)->texture, loaded);
    EXPECT_EQ(library.Find("c")->GetPass(0)->GetStage(0)->texture, nullptr);
    // Two shaders name the file but it was loaded once, so the handler answered the second request
    // with the texture it already had. The missing file adds no record.
    EXPECT_EQ(setup->journal->Texts("D3DX.CreateTextureFromFile").size(), 1u);
    // The stages hold pointers to the handler's textures, so the shaders go before the handler
    // frees them, and the handler goes before the device. The log was given to the device, so it
    // is closed last, and it must be closed before its text is read below.
    library.Clear();
    EXPECT_EQ(library.GetCount(), 0u);
    handler.FreeAll();
    device.ReleaseAll();
    log.Close();

    const std::string text = ReadBytes(folder.Path("shaders.log"));
    EXPECT_NE(text.find("Loading shader script " + folder.Path("none.shd") + "...\n"),
              std::string::npos);
    EXPECT_NE(text.find(" : ...failed.\n"), std::string::npos);
    EXPECT_NE(text.find("Loading shader script " + script + "...\n"), std::string::npos);
    EXPECT_NE(text.find("token longer than 63 characters cut"), std::string::npos);
    EXPECT_NE(text.find(" : ...ok.\n"), std::string::npos);
}

}  // namespace
