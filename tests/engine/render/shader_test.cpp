// Shader runtime: wave forms, passes applied and put back on the recording device, copies.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "engine/render/shader.h"
#include "platform/d3dx/d3dx_math.h"
#include "render_test_device.h"

namespace {

// One row of the wave table: the settings of an AnimatedValue, the time at which it is read and
// the result.
struct WaveCase {
    const char* name;
    WaveFunction wave;
    float amplitude;
    float period;
    float phase;
    float base;
    float time;
    float expected;
};

// Sets the fields directly, so the wave functions are tested without the Constant and Wave
// helpers.
AnimatedValue Wave(const WaveCase& c) {
    AnimatedValue v;
    v.evaluate = c.wave;
    v.amplitude = c.amplitude;
    v.period = c.period;
    v.phase = c.phase;
    v.base = c.base;
    return v;
}

// The position in the cycle is phase plus time / period, and the wave there is scaled by amplitude
// and raised by base. For the sawtooth with amplitude 2, period 4 and base 1, time 1 is at 0.25,
// which gives 2 * 0.25 + 1 = 1.5; the inverse gives 2 * 0.75 + 1 = 2.5. The sine runs from 0 up to
// its amplitude at half a period and never below base.
TEST(AnimatedValueTest, WaveTable) {
    // Edges in the table: a constant ignores its base, the rectangle is still low at exactly one
    // half, and a period of 0 leaves the position at the phase whatever the time. A negative phase
    // is not wrapped: -0.25 gives 2 * -0.25 + 1 = 0.5, where 0.75 would give 2.5.
    const WaveCase cases[] = {
        {"constant", WaveConstant, 3.5f, 1, 0, 7, 12.0f, 3.5f},
        {"sin low at 0", WaveSin, 1, 2, 0, 0, 0.0f, 0.0f},
        {"sin half way up", WaveSin, 1, 2, 0, 0, 0.5f, 0.5f},
        {"sin peak", WaveSin, 1, 2, 0, 0, 1.0f, 1.0f},
        {"sin with base", WaveSin, 2, 1, 0, 3, 0.5f, 5.0f},
        {"rectangle start", WaveRectangle, 1, 1, 0, 0, 0.0f, 0.0f},
        {"rectangle at one half", WaveRectangle, 1, 1, 0, 0, 0.5f, 0.0f},
        {"rectangle high", WaveRectangle, 1, 1, 0, 0, 0.75f, 1.0f},
        {"triangle start", WaveTriangle, 1, 1, 0, 0, 0.0f, 0.0f},
        {"triangle peak", WaveTriangle, 1, 1, 0, 0, 0.5f, 1.0f},
        {"triangle down", WaveTriangle, 1, 1, 0, 0, 0.75f, 0.5f},
        {"sawtooth", WaveSawtooth, 2, 4, 0, 1, 1.0f, 1.5f},
        {"sawtooth negative phase", WaveSawtooth, 2, 1, -0.25f, 1, 0.0f, 0.5f},
        {"invsawtooth", WaveInvSawtooth, 2, 4, 0, 1, 1.0f, 2.5f},
        {"period 0 stands at the phase", WaveSawtooth, 2, 0, 0.25f, 1, 5.0f, 1.5f},
        {"period 0 sin", WaveSin, 1, 0, 0.5f, 0, 3.0f, 1.0f},
    };
    for (const WaveCase& c : cases) {
        EXPECT_NEAR(Wave(c).Evaluate(c.time), c.expected, 1e-5f) << c.name;
    }
}

// The device object on the recording device with a pass or two to apply.
class ShaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(render.Created(), S_OK); }
    void TearDown() override {
        for (IDirect3DTexture8* t : textures) {
            t->Release();
        }
    }
    RecordingJournal& Journal() { return render.Journal(); }
    IDirect3DTexture8* MakeTexture() {
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(render.Device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t),
                  S_OK);
        textures.push_back(t);
        // Removes the creation from the journal, along with anything recorded before it, so call
        // this before the calls a test wants to see.
        Journal().Clear();
        return t;
    }
    // The state calls of the journal, without their kind of object.
    std::vector<std::string> StateCalls() {
        std::vector<std::string> out;
        for (const RecordedCall& c : render.Journal().Calls()) {
            out.push_back(c.text);
        }
        return out;
    }
    // Every render state and texture stage state the runtime can touch, as the device holds them.
    std::vector<uint32_t> DeviceStates() {
        IDirect3DDevice8* d = render.Device();
        std::vector<uint32_t> out;
        for (D3DRENDERSTATETYPE s :
             {D3DRS_ALPHABLENDENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE, D3DRS_LIGHTING}) {
            uint32_t v = 0;
            d->GetRenderState(s, &v);
            out.push_back(v);
        }
        for (uint32_t stage = 0; stage < 3; ++stage) {
            for (uint32_t type = D3DTSS_COLOROP; type <= D3DTSS_ALPHAARG0; ++type) {
                uint32_t v = 0;
                d->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &v);
                out.push_back(v);
            }
            IDirect3DBaseTexture8* t = nullptr;
            d->GetTexture(stage, &t);
            // Only whether a texture is bound goes into the list, not which one.
            out.push_back(t != nullptr ? 1u : 0u);
            if (t != nullptr) {
                // GetTexture adds a reference, which has to be given back or the texture would
                // never be freed.
                t->Release();
            }
            D3DMATRIX m;
            d->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &m);
            // Row 0 shows scaling and rotation and row 2 holds the translation of two-component
            // coordinates, so these rows are enough to notice a changed transform.
            for (float f : m.m[0]) {
                out.push_back(static_cast<uint32_t>(f * 1000.0f));
            }
            for (float f : m.m[2]) {
                out.push_back(static_cast<uint32_t>(f * 1000.0f));
            }
        }
        D3DMATERIAL8 material;
        d->GetMaterial(&material);
        out.push_back(static_cast<uint32_t>(material.Diffuse.r * 1000.0f));
        out.push_back(static_cast<uint32_t>(material.Power * 1000.0f));
        return out;
    }

    RecordingMirn3D render;
    std::vector<IDirect3DTexture8*> textures;
    // ApplyPass takes the time by address, so the tests need an object to point to.
    const double time = 0.0;
};

TEST_F(ShaderTest, DefaultPassSendsOnlyTheMaterial) {
    Shader shader(&render.Object());
    ShaderPass* pass = shader.AddPass();
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(shader.ApplyPass(pass, &time), S_OK);
    // A new pass agrees with the state the device starts in, and such states are not sent. The
    // material is sent even at its defaults.
    EXPECT_EQ(StateCalls(), std::vector<std::string>{"SetMaterial(diffuse 0.5 0.5 0.5 1, ambient "
                                                     "0 0 0 0, specular 0 0 0 0, emissive 0 0 0 "
                                                     "0, power 0)"});
    Journal().Clear();
    shader.RestorePass(pass);
    ASSERT_EQ(Journal().Count("SetMaterial"), 1u);
    // Together with the count above, this shows that SetMaterial is the only call made to restore.
    EXPECT_EQ(Journal().Calls().size(), 1u);
}

TEST_F(ShaderTest, StageWithoutTextureLeavesTheBoundTextureAlone) {
    Shader shader(&render.Object());
    ShaderPass* pass = shader.AddPass();
    // Two stages at their defaults, the first with MODULATE and the second disabled, as the device
    // has them already.
    pass->AddStage();
    pass->AddStage();
    render.Device()->SetTexture(0, MakeTexture());
    // MakeTexture cleared the journal before SetTexture was recorded, so it has to be cleared
    // again.
    Journal().Clear();
    shader.ApplyPass(pass, &time);
    shader.RestorePass(pass);
    // A null texture in a stage means no change. Sending it would unbind the texture that the
    // caller has set.
    EXPECT_EQ(Journal().Count("SetTexture"), 0u);
    EXPECT_EQ(Journal().Count("SetTextureStageState"), 0u);
    EXPECT_EQ(Journal().Count("SetTransform"), 0u);
}

// A pass that changes everything the runtime knows.
void FillEverything(ShaderPass* pass, IDirect3DTexture8* texture) {
    // The values are chosen away from the defaults, because ApplyPass sends no call for a state
    // left at its default.
    pass->blendEnable = 1;
    pass->srcBlend = D3DBLEND_SRCALPHA;
    pass->destBlend = D3DBLEND_INVSRCALPHA;
    pass->fillMode = D3DFILL_WIREFRAME;
    pass->shadeMode = D3DSHADE_FLAT;
    TextureStage* first = pass->AddStage();
    first->texture = texture;
    first->addressU = D3DTADDRESS_CLAMP;
    first->texCoordIndex = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
    first->transformOn = 1;
    first->rotation = AnimatedValue::Constant(0.5f);
    first->colorOp = D3DTOP_ADD;
    first->colorArg2 = D3DTA_DIFFUSE;
    first->alphaArg1 = D3DTA_TFACTOR;
    TextureStage* second = pass->AddStage();
    second->addressV = D3DTADDRESS_MIRROR;
    second->colorOp = D3DTOP_MODULATE;  // the default of stage 0 only
    second->alphaOp = D3DTOP_SELECTARG1;
    second->alphaArg2 = D3DTA_TEXTURE;
}

TEST_F(ShaderTest, RestoreMirrorsApply) {
    // Once with lighting at its default and once turned off, so that restoring is also checked for
    // a pass that changes it.
    for (uint32_t lighting : {1u, 0u}) {
        SCOPED_TRACE(lighting);
        Shader shader(&render.Object());
        ShaderPass* pass = shader.AddPass();
        FillEverything(pass, MakeTexture());
        pass->lighting = lighting;
        // Must be read before ApplyPass, as it is the state that RestorePass has to bring back.
        const std::vector<uint32_t> before = DeviceStates();

        ASSERT_EQ(shader.ApplyPass(pass, &time), S_OK);
        std::vector<std::string> applied;
        for (const RecordedCall& c : Journal().Calls()) {
            // ApplyPass sends the two blend factors but RestorePass does not put them back, so
            // they are left out before the lists are compared.
            if (c.text.find("SetRenderState(" + std::to_string(D3DRS_SRCBLEND) + ",") != 0 &&
                c.text.find("SetRenderState(" + std::to_string(D3DRS_DESTBLEND) + ",") != 0) {
                // Cutting at the last comma removes the value, which differs between applying and
                // restoring. SetTextureStageState(0, 24, 2) becomes SetTextureStageState(0, 24, so
                // stage and state are still compared.
                applied.push_back(c.name + " " + c.text.substr(0, c.text.rfind(',')));
            }
        }
        // Makes sure the pass really changed the device; otherwise the comparison after restoring
        // would prove nothing.
        EXPECT_NE(before, DeviceStates());
        Journal().Clear();
        shader.RestorePass(pass);
        std::vector<std::string> restored;
        for (const RecordedCall& c : Journal().Calls()) {
            restored.push_back(c.name + " " + c.text.substr(0, c.text.rfind(',')));
        }
        // The same states in the same order (material and lighting by name only).
        ASSERT_EQ(applied.size(), restored.size());
        for (size_t i = 0; i < applied.size(); ++i) {
            EXPECT_EQ(applied[i].substr(0, applied[i].find('(')),
                      restored[i].substr(0, restored[i].find('(')));
            // The text of a material holds many values, and cutting at the last comma removes only
            // one, so the rest would differ. Its name was compared above.
            if (applied[i].rfind("SetMaterial", 0) != 0) {
                EXPECT_EQ(applied[i], restored[i]);
            }
        }
        EXPECT_EQ(before, DeviceStates());
        Journal().Clear();
    }
}

TEST_F(ShaderTest, TooManyStagesSendsNothing) {
    Shader shader(&render.Object());
    ShaderPass* pass = shader.AddPass();
    // One stage more than the device reports it can blend.
    const uint32_t stages = render.Object().GetCaps().MaxTextureBlendStages + 1;
    for (uint32_t i = 0; i < stages; ++i) {
        pass->AddStage()->addressU = D3DTADDRESS_CLAMP;
    }
    pass->blendEnable = 1;
    EXPECT_EQ(shader.ApplyPass(pass, &time), D3DERR_INVALIDCALL);
    // Not even the blend state was sent, which has nothing to do with stages. The count is
    // therefore checked before the first call, and a refused pass leaves nothing to restore.
    EXPECT_TRUE(Journal().Calls().empty());
}

// A texture coordinate through the stage's matrix as Direct3D takes two-component coordinates.
D3DXVECTOR2 MapTexCoord(const D3DMATRIX& m, float u, float v) {
    // The row (u, v, 1) times the matrix, so the translation is in the third row and not in the
    // fourth as for positions.
    return D3DXVECTOR2(u * m._11 + v * m._21 + m._31, u * m._12 + v * m._22 + m._32);
}

D3DMATRIX AppliedTextureMatrix(RecordingMirn3D& render) {
    D3DMATRIX m;
    // Gives the matrix a defined content even if GetTransform should write nothing.
    D3DXMatrixIdentity(&m);
    render.Device()->GetTransform(D3DTS_TEXTURE0, &m);
    return m;
}

// Scale and rotation work about (0.5, 0.5) and the move comes last. Scaled by 2, corner 0 goes to
// (0 - 0.5) * 2 + 0.5 = -0.5. In the last case (1, 0.5) is (0.5, 0) from the centre, a quarter
// turn makes that (0, 0.5), back from the centre it is (0.5, 1), and the move by 0.25 gives (0.75,
// 1).
TEST_F(ShaderTest, TextureTransformWorksAboutTheCentre) {
    struct Case {
        const char* name;
        float scale;
        float rotation;
        float moveU;
        D3DXVECTOR2 from;
        D3DXVECTOR2 to;
    };
    const Case cases[] = {
        {"scaled keeps the centre", 2, 0, 0, {0.5f, 0.5f}, {0.5f, 0.5f}},
        {"scaled moves a corner out", 2, 0, 0, {0, 0}, {-0.5f, -0.5f}},
        {"rotated, then moved", 1, std::numbers::pi_v<float> / 2, 0.25f, {1, 0.5f}, {0.75f, 1}},
    };
    for (const Case& c : cases) {
        Shader shader(&render.Object());
        ShaderPass* pass = shader.AddPass();
        TextureStage* stage = pass->AddStage();
        stage->transformOn = 1;
        stage->scaleU = stage->scaleV = AnimatedValue::Constant(c.scale);
        stage->rotation = AnimatedValue::Constant(c.rotation);
        stage->translateU = AnimatedValue::Constant(c.moveU);
        stage->translateV = AnimatedValue::Constant(0);
        ASSERT_EQ(shader.ApplyPass(pass, &time), S_OK);
        // State 24 is the texture transform flags and 2 asks for two coordinates. Nothing else of
        // the stage differs from its defaults, so this is its only state call.
        EXPECT_EQ(Journal().Texts("SetTextureStageState"),
                  std::vector<std::string>{"SetTextureStageState(0, 24, 2)"});
        const D3DXVECTOR2 mapped = MapTexCoord(AppliedTextureMatrix(render), c.from.x, c.from.y);
        EXPECT_NEAR(mapped.x, c.to.x, 1e-5f) << c.name;
        EXPECT_NEAR(mapped.y, c.to.y, 1e-5f) << c.name;
        // Puts the transform flags back, so that the next case has to send them again and finds
        // exactly one call in the empty journal.
        shader.RestorePass(pass);
        Journal().Clear();
    }
}

TEST_F(ShaderTest, AnimatedMaterialIsEvaluatedAtTheTime) {
    Shader shader(&render.Object());
    ShaderPass* pass = shader.AddPass();
    pass->diffuse[0].evaluate = WaveTriangle;
    // A constant would now give 1 and a triangle at time 0 would give 0, so the 0.5 expected below
    // can only come from the wave at 0.25, half way up its rise.
    pass->diffuse[0].amplitude = 1;
    pass->power = AnimatedValue::Constant(8);
    const double at = 0.25;
    shader.ApplyPass(pass, &at);
    D3DMATERIAL8 material;
    render.Device()->GetMaterial(&material);
    EXPECT_FLOAT_EQ(material.Diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(material.Power, 8.0f);
}

TEST_F(ShaderTest, CopyIsDeepButSharesTextures) {
    Shader source(&render.Object());
    IDirect3DTexture8* texture = MakeTexture();
    FillEverything(source.AddPass(), texture);
    source.AddPass()->lighting = 0;

    Shader copy;
    copy.AddPass();  // cleared by the copy
    ASSERT_EQ(copy.Copy(&source), S_OK);
    EXPECT_EQ(copy.GetDevice(), &render.Object());
    ASSERT_EQ(copy.GetPassCount(), 2u);
    ASSERT_EQ(copy.GetPass(0)->GetStageCount(), 2u);
    EXPECT_EQ(copy.GetPass(0)->GetStage(0)->texture, texture);
    // The stages are separate objects, although the texture pointer in them is the same.
    EXPECT_NE(copy.GetPass(0)->GetStage(0), source.GetPass(0)->GetStage(0));
    EXPECT_EQ(copy.GetPass(1)->lighting, 0u);

    // Changing the copy must not reach the source. The change is undone further down, before the
    // two are compared by what they send.
    copy.GetPass(0)->GetStage(1)->addressV = D3DTADDRESS_WRAP;
    EXPECT_EQ(source.GetPass(0)->GetStage(1)->addressV, uint32_t{D3DTADDRESS_MIRROR});
    // The copy draws exactly like the source.
    source.ApplyPass(source.GetPass(0), &time);
    const std::vector<std::string> fromSource = StateCalls();
    // The device must be back in its earlier state before the copy is applied, so that both passes
    // start from the same point and their calls can be compared.
    source.RestorePass(source.GetPass(0));
    Journal().Clear();
    copy.GetPass(0)->GetStage(1)->addressV = D3DTADDRESS_MIRROR;
    copy.ApplyPass(copy.GetPass(0), &time);
    EXPECT_EQ(StateCalls(), fromSource);

    Shader empty(&render.Object());
    Shader other;
    // Copying a shader without passes succeeds and still takes over the device.
    ASSERT_EQ(other.Copy(&empty), S_OK);
    EXPECT_EQ(other.GetPassCount(), 0u);
    EXPECT_EQ(other.GetDevice(), &render.Object());
}

TEST(TextureStageTest, OperationDefaultsDependOnTheIndex) {
    const TextureStage first(0);
    const TextureStage later(3);
    EXPECT_EQ(first.colorOp, uint32_t{D3DTOP_MODULATE});
    EXPECT_EQ(first.alphaOp, uint32_t{D3DTOP_SELECTARG1});
    EXPECT_EQ(later.colorOp, uint32_t{D3DTOP_DISABLE});
    EXPECT_EQ(later.alphaOp, uint32_t{D3DTOP_DISABLE});
    ShaderPass pass;
    pass.AddStage();
    // The pass numbers its stages itself: the second one gets index 1 and so starts disabled.
    EXPECT_EQ(pass.AddStage()->colorOp, uint32_t{D3DTOP_DISABLE});
}

}  // namespace
