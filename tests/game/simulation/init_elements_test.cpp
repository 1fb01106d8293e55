/*
 * Places parts of each kind on the table, runs the element set-up on them and checks what it hangs
 * on their tags and which objects it gives a private shader. KindTemplate shapes a part from its
 * name, and kRows holds the result expected for that shape, so the two must change together. A
 * part has to be placed before the set-up runs, because cones, emitters and cloth are compared
 * with the tag's position and direction in the world. Later tests look closer at single kinds, at
 * a repeated set-up and at connection tags, and the last ones call SetPocketLamp directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/shader.h"
#include "game/scene/particle_chain.h"
#include "game/scene/tag_category.h"
#include "platform/d3dx/d3dx_math.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// Pi / 180. The expected spreads are written in degrees and the cones report their limit in
// radians, so 30 becomes about 0.5236.
constexpr float kDegrees = 0.017453292f;
// Deliberately away from the origin: a cone or an emitter left at the tag's local position, or at
// the table's centre, would then fail the position checks.
const D3DXVECTOR3 kPlace(0.5f, -0.25f, 0.0f);

ObjectSpec Body() {
    return ObjectSpec().Box({0, 0, 0}, {0.1f, 0.1f, 0.1f});
}
// A billboard with a shader from the library. The objects built here are the ones whose look the
// set-up changes, so they need a shader of their own.
ObjectSpec Glow() {
    return ObjectSpec().Billboard(0.1f, 0.1f).Shader("element_glow");
}

// One template per kind of the element set-up, shaped as the set-up expects it.
TemplateSpec KindTemplate(const std::string& name, float valF) {
    // The order of the Object calls matters, since kRows names objects by index. In the magnifier,
    // for example, two bodies come first, so its glowing lenses are objects 2 and 3.
    TemplateSpec t(name);
    t.ValF(valF);
    if (name == "tmo_light_pocketlamp") {
        // The x scale of -1 mirrors the lamp, which lets a test see whether the light's billboard
        // takes over the sign.
        t.Scale({-1, 1, 1})
            .Object(Body().Tag("Light01", {0.2f, 0, 0}, {1, 0.5f, 0}))
            .Object(ObjectSpec().Billboard(0.15f, 0.1f))
            .Child(TemplateSpec("tmo_light_pocketlamp_glass").Object(Body()));
    } else if (name == "tmo_light_magnifier") {
        t.Object(Body().Tag("Light01", {0, 0.1f, 0}, {0, 1, 0}))
            .Object(Body())
            .Object(Glow())
            .Object(Glow());
    } else if (name == "tmo_power_lamp") {
        t.Object(Body()).Child(TemplateSpec("tmo_power_lamp_bulb").Object(Glow()).Object(Glow()));
    } else if (name == "tmo_boiler") {
        t.Object(Body()).Object(Body()).Object(Glow());
    } else if (name.find("tmo_candle") == 0 || name.find("tmo_heat_") == 0) {
        // Matched by the start of the name, so both candles and all the heat sources in kRows
        // share this shape, with the glow as object 1.
        t.Object(Body().Tag("Heat01", {0, 0.2f, 0}, {0, 1, 0})).Object(Glow());
    } else if (name == "tmo_windmill" || name == "tmo_wind_bellows") {
        t.Object(Body().Tag("Wind01", {0.3f, 0, 0}, {1, 0, 0}));
    } else if (name == "tmo_belt_flag") {
        t.Object(Body().Tag("Flag01", {0, 0.5f, 0}, {0, 0, 1}));
    } else if (name == "tmo_magnetic_permanent") {
        // Three poles, though the set-up serves two, so that a test can see the third left empty.
        // The first direction, (1, 1, 0), is not of unit length, which shows that the cone's
        // direction is normalised.
        t.Object(Body()
                     .Tag("Magnetic01", {0.2f, 0.1f, 0}, {1, 1, 0})
                     .Tag("Magnetic02", {-0.2f, 0, 0}, {-1, 0, 0})
                     .Tag("Magnetic03", {0, -0.2f, 0}, {0, -1, 0}));
    } else if (name == "tmo_flask") {
        t.Object(Body().Tag("Gas01", {0, 0.15f, 0}, {0.6f, 0.8f, 0}));
    }
    return t;
}

// Spread is in degrees. Range is the distance between the cone's near and far ends, not the far
// end itself, so it holds wherever the cone begins.
struct ConeWant {
    float scale, spread, length, range;
};
constexpr ConeWant kNoCone = {0, 0, 0, 0};
constexpr ConeWant kPocketLamp = {0.3f, 30, 0.3f, 1.5f};
constexpr ConeWant kSparkleLight = {1.0f, 17, 0.2f, 0.8f};
// A range of 0 means that near and far coincide; the wind cones are described by scale, spread and
// length alone.
constexpr ConeWant kWindmill = {0.3f, 15, 1.5f, 0};
constexpr ConeWant kBellows = {0.3f, 15, 0.5f, 0};
constexpr ConeWant kMagnet = {0.15f, 25, 0.5f, 2.0f};

using Kind = TagAttachmentKind;
// Differs from 0 on purpose: 0 means that an effect exists but is switched off, as for the unlit
// big candle, while -1 means that there is no effect to ask.
constexpr int kNoEmitter = -1;

// One kind of part and the state expected after the set-up. A null tag means that nothing may be
// attached at all, and the test then checks that the effect and cone counts are zero.
struct InitRow {
    const char* name;
    float valF;
    const char* tag;  // the tag the set-up attaches to (null: none)
    Kind first;       // what the tag's attachments hold
    Kind second;
    ConeWant cone;       // of the cone (or wind pair) in the second attachment
    bool reversedFirst;  // the first attachment is a cone pointing against the tag
    int emitting;        // of the effect in the first attachment
    // Private shaders: object indices of the element, then of its child 0.
    std::vector<int> privateObjects;
    std::vector<int> privateChildObjects;
};

// clang-format off
const InitRow kRows[] = {
    // The light cone, the look from VALF and the light's width mirrored with the element.
    {"tmo_light_pocketlamp", 1, "Light01", Kind::kNone, Kind::kCone, kPocketLamp, false,
     kNoEmitter, {1}, {0}},
    // Input cone against the tag, output cone along it; the lens glows.
    {"tmo_light_magnifier", 0, "Light01", Kind::kCone, Kind::kCone, kPocketLamp, true,
     kNoEmitter, {2, 3}, {}},
    {"tmo_power_lamp", 0, nullptr, Kind::kNone, Kind::kNone, kNoCone, false, kNoEmitter, {},
     {0, 1}},
    {"tmo_boiler", 0, nullptr, Kind::kNone, Kind::kNone, kNoCone, false, kNoEmitter, {2}, {}},
    // A candle shines: sparkle and light cone, lit by VALF.
    {"tmo_candle", 1, "Heat01", Kind::kEffect, Kind::kCone, kSparkleLight, false, 1, {1}, {}},
    {"tmo_candle_big", 0, "Heat01", Kind::kEffect, Kind::kCone, kSparkleLight, false, 0, {1}, {}},
    {"tmo_heat_blowtorch", 1, "Heat01", Kind::kEffect, Kind::kNone, kNoCone, false, 1, {}, {}},
    {"tmo_heat_cannon", 0, "Heat01", Kind::kEffect, Kind::kNone, kNoCone, false, 0, {}, {}},
    {"tmo_heat_rocket", 1, "Heat01", Kind::kEffect, Kind::kNone, kNoCone, false, 1, {}, {}},
    {"tmo_heat_dynamite", 0, "Heat01", Kind::kEffect, Kind::kNone, kNoCone, false, 0, {}, {}},
    // The windmill blows: its pair and a wind effect that waits for a rate.
    {"tmo_windmill", 0, "Wind01", Kind::kEffect, Kind::kWindPair, kWindmill, false, 1, {}, {}},
    // The flag's cloth hangs from its "Flag" tag.
    {"tmo_belt_flag", 0, "Flag01", Kind::kCloth, Kind::kNone, kNoCone, false, kNoEmitter, {}, {}},
    {"tmo_wind_bellows", 0, "Wind01", Kind::kNone, Kind::kWindPair, kBellows, false, kNoEmitter,
     {}, {}},
    {"tmo_magnetic_permanent", 0, "Magnetic01", Kind::kNone, Kind::kCone, kMagnet, false,
     kNoEmitter, {}, {}},
    {"tmo_flask", 0, "Gas01", Kind::kEffect, Kind::kNone, kNoCone, false, 1, {}, {}},
};
// clang-format on

D3DXVECTOR3 FlatUnit(const D3DXVECTOR3& v, float sign = 1.0f) {
    // Drops z and scales the rest to length 1, so (1, 1, 0) gives about (0.707, 0.707, 0), and a
    // sign of -1 turns it round. The direction needs a part in the plane, or the length is 0; the
    // flag's tag points along z but has no cone, so it never gets here.
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return D3DXVECTOR3(sign * v.x / length, sign * v.y / length, 0.0f);
}

void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// The cone must start at the tag's world position and point along its flattened world direction,
// or against it when sign is -1. A failed ASSERT leaves only this function, and the calling test
// goes on.
void ExpectCone(const EmitterCone* cone, const ConeWant& want, const Tag& tag, float sign) {
    ASSERT_NE(cone, nullptr);
    EXPECT_FLOAT_EQ(cone->GetScale(), want.scale);
    EXPECT_NEAR(cone->GetLimit(), want.spread * kDegrees, 1e-6f);
    EXPECT_FLOAT_EQ(cone->GetLength(), want.length);
    EXPECT_NEAR(cone->GetFar() - cone->GetNear(), want.range, 1e-5f);
    ExpectNear(cone->GetDirection(), FlatUnit(tag.worldDirection, sign));
    ExpectNear(cone->GetNominal(), tag.worldPosition);
}

const EmitterCone* ConeIn(const TagAttachment& slot) {
    // A wind pair carries its cone inside, while a plain cone fills the attachment itself.
    // Resolving that here lets ExpectCone check both in the same way.
    if (slot.kind == Kind::kWindPair) {
        return &slot.As<WindPair>(Kind::kWindPair)->cone;
    }
    return slot.As<EmitterCone>(Kind::kCone);
}

void ExpectPrivate(const ObjectTreeNode* node, const std::vector<int>& objects) {
    for (int i : objects) {
        // Checks the index first, since the next line goes through the pointer. A template with
        // too few objects then fails with a message and does not crash the run.
        ASSERT_NE(node->GetO(i), nullptr);
        EXPECT_TRUE(node->GetO(i)->HasPrivateShader()) << node->GetName() << " object " << i;
    }
}

TEST(InitElements, EveryKindGetsItsState) {
    for (const InitRow& row : kRows) {
        SCOPED_TRACE(row.name);
        // A new lab for each row, so the counts of effects and cones belong to this part alone and
        // can be compared with zero.
        Lab lab;
        ObjectTreeNode* element =
            lab.Place(lab.AddTemplate(KindTemplate(row.name, row.valF)), kPlace);
        ASSERT_NE(element, nullptr);
        lab.InitPlaced();
        EXPECT_EQ(element->unscaledPosRel, 1);
        ExpectPrivate(element, row.privateObjects);
        if (!row.privateChildObjects.empty()) {
            ExpectPrivate(element->GetChild(0), row.privateChildObjects);
        }
        // Kinds without a tag, such as the boiler, change only their shaders. Their tag columns
        // mean nothing, so the row ends after the counts.
        if (row.tag == nullptr) {
            EXPECT_EQ(lab.Effects().GetCount(), 0u);
            EXPECT_EQ(lab.game->m_Cones.GetConeCount(), 0u);
            continue;
        }
        const Tag* tag = Lab::TagOf(element, row.tag);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->first.kind, row.first);
        EXPECT_EQ(tag->second.kind, row.second);
        if (row.second != Kind::kNone) {
            ExpectCone(ConeIn(tag->second), row.cone, *tag, 1.0f);
        }
        // The magnifier's two cones share one description and differ in direction: light comes in
        // against the tag and leaves along it.
        if (row.reversedFirst) {
            ExpectCone(ConeIn(tag->first), row.cone, *tag, -1.0f);
        }
        if (row.emitting != kNoEmitter) {
            const EffectEntry* entry = tag->first.As<EffectEntry>(Kind::kEffect);
            ASSERT_NE(entry, nullptr);
            // An effect entry holds either a cone emitter or a box emitter. Whichever is set is
            // read through the common base, as only the emitting state and the position matter
            // here.
            const ParticleEmitter* emitter =
                entry->cone != nullptr ? static_cast<ParticleEmitter*>(entry->cone) : entry->box;
            EXPECT_EQ(emitter->IsEmitting(), static_cast<uint32_t>(row.emitting));
            EXPECT_EQ(emitter->GetPosition(), tag->worldPosition);
        }
    }
}

TEST(InitElements, PocketLampConeStartsAtItsNearDistanceAndItsLightFollowsTheMirror) {
    Lab lab;
    ObjectTreeNode* lamp =
        lab.Place(lab.AddTemplate(KindTemplate("tmo_light_pocketlamp", 1)), kPlace);
    lab.InitPlaced();
    const EmitterCone* cone = Lab::TagOf(lamp, "Light01")->second.As<EmitterCone>(Kind::kCone);
    ASSERT_NE(cone, nullptr);
    // The near end is not 0, so the beam starts a little in front of the tag; with the range of
    // 1.5, its far end is at about 1.698.
    EXPECT_NEAR(cone->GetNear(), 0.1977f, 1e-4f);
    EXPECT_NEAR(cone->GetFar(), cone->GetNear() + 1.5f, 1e-5f);
    EXPECT_FLOAT_EQ(lamp->GetO(1)->billboardWidth, -0.15f);  // the element's x scale is -1
    // A second set-up after the mirroring is undone must give +0.15. The sign is therefore taken
    // from the current scale each time, and the stored width is not simply multiplied by it again.
    lamp->scal.x = 1.0f;
    lab.InitPlaced();
    EXPECT_FLOAT_EQ(lamp->GetO(1)->billboardWidth, 0.15f);
}

TEST(InitElements, MagnifierLensGlowsFaintlyRedInItsLastPass) {
    Lab lab;
    ObjectTreeNode* magnifier =
        lab.Place(lab.AddTemplate(KindTemplate("tmo_light_magnifier", 0)), kPlace);
    lab.InitPlaced();
    // Objects 2 and 3 are the two glow billboards. Red at 0.2 against 0.05 for green and blue
    // gives the faint red tint.
    for (int i : {2, 3}) {
        const Shader* lens = magnifier->GetO(i)->GetShader();
        ASSERT_EQ(lens->GetPassCount(), 2u);
        const ShaderPass* last = lens->GetPass(1);
        EXPECT_FLOAT_EQ(last->emissive[0].amplitude, 0.2f);
        EXPECT_FLOAT_EQ(last->emissive[1].amplitude, 0.05f);
        EXPECT_FLOAT_EQ(last->emissive[2].amplitude, 0.05f);
        // The first pass still equals the library's shader, so the set-up changed only the last
        // pass of the private copy.
        EXPECT_FLOAT_EQ(lens->GetPass(0)->emissive[0].amplitude,
                        lab.shaders.Find("element_glow")->GetPass(0)->emissive[0].amplitude);
    }
}

TEST(InitElements, MagnetConesPointAlongTheirTagsFromTheirTags) {
    Lab lab;
    ObjectTreeNode* magnet =
        lab.Place(lab.AddTemplate(KindTemplate("tmo_magnetic_permanent", 0)), kPlace);
    lab.InitPlaced();
    for (const char* name : {"Magnetic01", "Magnetic02"}) {
        SCOPED_TRACE(name);
        const Tag* pole = Lab::TagOf(magnet, name);
        ExpectCone(pole->second.As<EmitterCone>(Kind::kCone), kMagnet, *pole, 1.0f);
        // The tags lie at about (0.7, -0.15) and (0.3, -0.25), so both are further than 0.3 from
        // the origin. Without that, a cone wrongly left at the origin might pass the position
        // check.
        EXPECT_GT(D3DXVec3Length(&pole->worldPosition), 0.3f);  // away from the table's origin
    }
    EXPECT_TRUE(Lab::TagOf(magnet, "Magnetic03")->second.IsEmpty());  // only the first two
    // One cone for each of the first two poles, counted in the whole game, so the third tag has
    // not caused an unattached one either.
    EXPECT_EQ(lab.game->m_Cones.GetConeCount(), 2u);
}

TEST(InitElements, FlagClothHangsSettledFromItsTag) {
    Lab lab;
    ObjectTreeNode* flag = lab.Place(lab.AddTemplate(KindTemplate("tmo_belt_flag", 0)), kPlace);
    lab.InitPlaced();
    const Tag* tag = Lab::TagOf(flag, "Flag01");
    FlagEntry* entry = tag->first.As<FlagEntry>(Kind::kCloth);
    ASSERT_NE(entry, nullptr);
    // The entry hangs on the tag and is also listed among the game's flags; both must name the
    // same object.
    EXPECT_TRUE(lab.game->m_pFlags->Contains(entry));
    EXPECT_EQ(entry->shader, lab.shaders.Find("flag"));
    ParticleChain& cloth = *entry->cloth;
    ExpectNear(cloth.GetOrigin(), tag->worldPosition);
    // Spread out 0.42 to the side at first, it now hangs down close to its pole.
    const D3DXVECTOR3 corner = cloth.GetParticle(6, 6)->position;
    // If the set-up had only created the cloth, this corner would still be 0.42 to the side.
    // Closer than 0.2 sideways and more than 0.3 below the tag means that the cloth has already
    // been moved on in time.
    EXPECT_LT(corner.x - tag->worldPosition.x, 0.2f);
    EXPECT_LT(corner.y, tag->worldPosition.y - 0.3f);
    // Settled: one more step hardly moves any particle.
    std::vector<D3DXVECTOR3> before;
    // Stored row by row, so particle (i, j) is found at j * columns + i. The loop after the update
    // must use the same order, or it would compare different particles.
    for (int j = 0; j < cloth.GetRows(); ++j) {
        for (int i = 0; i < cloth.GetColumns(); ++i) {
            before.push_back(cloth.GetParticle(i, j)->position);
        }
    }
    cloth.Update(0.01);
    for (int j = 0; j < cloth.GetRows(); ++j) {
        for (int i = 0; i < cloth.GetColumns(); ++i) {
            ExpectNear(cloth.GetParticle(i, j)->position, before[j * cloth.GetColumns() + i],
                       1e-3f);
        }
    }
}

TEST(InitElements, FlaskGasIsTurnedToItsTagAndEmits) {
    Lab lab;
    ObjectTreeNode* flask = lab.Place(lab.AddTemplate(KindTemplate("tmo_flask", 0)), kPlace);
    lab.InitPlaced();
    const Tag* gas = Lab::TagOf(flask, "Gas01");
    const EffectEntry* entry = gas->first.As<EffectEntry>(Kind::kEffect);
    ASSERT_NE(entry, nullptr);
    // A second emitter is turned to the same direction and serves as the yardstick, so the test
    // need not repeat how a direction becomes an orientation.
    ParticleConeEmitter reference;
    reference.SetDirection(gas->worldDirection);
    EXPECT_EQ(entry->cone->GetOrientation(), reference.GetOrientation());
    EXPECT_EQ(entry->cone->IsEmitting(), 1u);
}

// All kinds share one lab and one spot. The set-up runs twice, and no count may grow: what already
// hangs on a tag has to be kept and not made again.
TEST(InitElements, SecondRunOnTheSameListMakesNothingNew) {
    Lab lab;
    for (const InitRow& row : kRows) {
        lab.Place(lab.AddTemplate(KindTemplate(row.name, row.valF)), kPlace);
    }
    lab.InitPlaced();
    const uint32_t effects = lab.Effects().GetCount();
    const uint32_t cones = lab.game->m_Cones.GetConeCount();
    const uint32_t pairs = lab.game->m_Cones.GetWindPairCount();
    // Checked against known or non-zero numbers first, because equal counts after the second run
    // would also hold if nothing had ever been made. The two wind pairs are the windmill's and the
    // bellows'.
    EXPECT_EQ(lab.game->m_pFlags->GetCount(), 1u);
    EXPECT_GT(effects, 0u);
    EXPECT_GT(cones, 0u);
    EXPECT_EQ(pairs, 2u);
    lab.InitPlaced();
    EXPECT_EQ(lab.Effects().GetCount(), effects);
    EXPECT_EQ(lab.game->m_Cones.GetConeCount(), cones);
    EXPECT_EQ(lab.game->m_Cones.GetWindPairCount(), pairs);
    EXPECT_EQ(lab.game->m_pFlags->GetCount(), 1u);
}

// Two plugged elements: a power cable end, a rope end, a belt wheel and a pipe.
TemplateSpec Connected(const char* name) {
    // The pipe tag is the control: its link value must survive the reset that clears the other
    // three.
    return TemplateSpec(name).Object(Body()
                                         .Tag("Power01", {0.1f, 0, 0}, {1, 0, 0})
                                         .Tag("Rope01", {0, 0.1f, 0}, {0, 1, 0})
                                         .Tag("Wheel01", {0, -0.1f, 0}, {0, -1, 0})
                                         .Tag("Pipe01", {-0.1f, 0, 0}, {-1, 0, 0}));
}

TEST(InitElements, ConnectionTagsLoseTheirLinkValueAndKeepTheirLock) {
    Lab lab;
    ObjectTreeNode* a = lab.Place(lab.AddTemplate(Connected("tmo_battery")), {-1, 0, 0});
    ObjectTreeNode* b = lab.Place(lab.AddTemplate(Connected("tmo_motor")), {1, 0, 0});
    lab.Link(Lab::TagOf(a, "Power01"), Lab::TagOf(b, "Power01"));
    for (ObjectTreeNode* e : {a, b}) {
        // Returning false lets the walk go on to the next tag, so all four get the value 3,
        // including the pipe tag at the end.
        e->ForEachTag([](Tag& tag) {
            tag.linkValue = 3.0f;
            return false;
        });
    }
    Lab::TagOf(a, "Power01")->lock = 1;
    Lab::TagOf(b, "Power01")->lock = 1;
    // A bar part's set-up resets the machine's connection tags too.
    ObjectTreeNode* part = lab.AddToBar(lab.AddTemplate(Connected("tmo_generator")), 2);
    // The list handed in is the bar's, which holds neither a nor b. Their tags must be cleared all
    // the same, so the reset does not depend on which list is being set up.
    lab.Level().InitElements(lab.Level().m_pBar->GetChildren());
    EXPECT_EQ(part->unscaledPosRel, 1);
    for (ObjectTreeNode* e : {a, b}) {
        for (const char* name : {"Power01", "Rope01", "Wheel01"}) {
            EXPECT_EQ(Lab::TagOf(e, name)->linkValue, 0.0f) << name;
        }
        EXPECT_EQ(Lab::TagOf(e, "Pipe01")->linkValue, 3.0f);  // not a connection tag
        EXPECT_EQ(Lab::TagOf(e, "Power01")->lock, 1u);
    }
    // Clearing the link value leaves the link itself in place: the two power tags still name each
    // other as partners.
    EXPECT_EQ(Lab::TagOf(a, "Power01")->partner, Lab::TagOf(b, "Power01"));
}

// The pocket lamp's look.
struct LampLook {
    // The switch position. In both looks the light's colour is half the glass's, and when the lamp
    // is off the glass stays faintly visible with an alpha of 0.3.
    float valF;
    float light[3];  // the light's first-pass second colour
    float glass[3];  // the glass's first-pass second colour
    float glassAlpha;
};

TEST(SetPocketLamp, LightAndGlassFollowVALF) {
    const LampLook kLooks[] = {
        {1, {0.5f, 0.5f, 0.4f}, {1, 1, 0.8f}, 1.0f},
        {0, {0, 0, 0}, {0, 0, 0}, 0.3f},
    };
    for (const LampLook& look : kLooks) {
        SCOPED_TRACE(look.valF);
        Lab lab;
        // The lamp is built with the opposite VALF and set once, then switched. The final look
        // therefore has to come from the second call, on shaders that are already private, and not
        // from the first set-up.
        ObjectTreeNode* lamp =
            lab.Place(lab.AddTemplate(KindTemplate("tmo_light_pocketlamp", 1 - look.valF)), kPlace);
        lab.game->SetPocketLamp(lamp);
        lamp->valF = look.valF;
        lab.game->SetPocketLamp(lamp);
        const ShaderPass* light = lamp->GetO(1)->GetShader()->GetPass(0);
        const ShaderPass* glass = lamp->GetChild(0)->GetO(0)->GetShader()->GetPass(0);
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(light->ambient[c].amplitude, look.light[c]);
            EXPECT_FLOAT_EQ(glass->ambient[c].amplitude, look.glass[c]);
        }
        EXPECT_FLOAT_EQ(glass->diffuse[3].amplitude, look.glassAlpha);
    }
}

TEST(SetPocketLamp, EachObjectGetsItsPrivateShaderOnce) {
    Lab lab;
    ObjectTreeNode* lamp =
        lab.Place(lab.AddTemplate(KindTemplate("tmo_light_pocketlamp", 1)), kPlace);
    // Taken before the first call, while the object still uses the shared shader. The red value is
    // copied as a number, so a later change to the shared shader would show.
    const Shader* library = lamp->GetO(1)->GetShader();
    const float libraryRed = library->GetPass(0)->ambient[0].amplitude;
    lab.game->SetPocketLamp(lamp);
    const Shader* light = lamp->GetO(1)->GetShader();
    const Shader* glass = lamp->GetChild(0)->GetO(0)->GetShader();
    EXPECT_NE(light, library);
    EXPECT_TRUE(lamp->GetO(1)->HasPrivateShader());
    // Neither a second call nor the full set-up may make another copy: the pointers have to stay
    // the same. A new shader each time would also drop the state held by the old one.
    lab.game->SetPocketLamp(lamp);
    lab.InitPlaced();
    EXPECT_EQ(lamp->GetO(1)->GetShader(), light);
    EXPECT_EQ(lamp->GetChild(0)->GetO(0)->GetShader(), glass);
    // The lamp's body is not part of the light, so it keeps sharing its shader.
    EXPECT_FALSE(lamp->GetO(0)->HasPrivateShader());
    // The library's shader keeps its own colour.
    EXPECT_FLOAT_EQ(library->GetPass(0)->ambient[0].amplitude, libraryRed);
    EXPECT_FLOAT_EQ(light->GetPass(0)->ambient[0].amplitude, 0.5f);
}

}  // namespace
