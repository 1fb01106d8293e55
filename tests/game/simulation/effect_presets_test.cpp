/*
 * Checks the particle effects that the game object creates for tags and nodes. A table gives one
 * row per preset. For each row the main test builds a fresh lab with one probe element, calls the
 * matching creator through a switch, and compares the entry it gets with the row: texture, seed,
 * emitter settings, orientation, linked affectors and the place where the entry is recorded. The
 * smaller tests run the lab for some steps and count live particles, look at the sparkle's light
 * cone, and build labs with textures or shaders left out. Affectors are members of the game object
 * shared between effects, so they are compared by address.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/scene/tag_category.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::LabOptions;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2.0f;
// The probe is placed here and its tag sits at the element's origin, so this is the expected
// position both of the node and of effects made at the tag.
const D3DXVECTOR3 kTagAt(1.0f, 2.0f, 0.0f);
const D3DXVECTOR3 kTagDir(0.6f, 0.8f, 0.0f);  // the probe tag's world direction
const D3DXVECTOR3 kZero(0, 0, 0);
// Steam is created under this key and looked up again under it, so Make and ExpectRecorded must
// use the same constant.
constexpr uint32_t kSteamKey = 2;

// An element with one heat tag at kTagAt looking along kTagDir.
ObjectTreeNode* PlaceProbe(Lab& lab) {
    // The template is added on each call, so a test that wants two probes in one lab adds this
    // name twice and gets two separate elements, each with its own tag.
    ObjectTreeNode* probe = lab.AddTemplate(
        TemplateSpec("tmo_probe")
            .Object(
                ObjectSpec().Box({0, 0, 0}, {0.1f, 0.1f, 0.1f}).Tag("Heat01", {0, 0, 0}, kTagDir)));
    return lab.Place(probe, kTagAt);
}

// Scoped, because several names such as kSteam, kGas and kBrick appear again among the unscoped
// affectors below and would clash otherwise. A new preset needs a case in Make and a row in the
// table.
enum class Preset {
    kSparkle,
    kSparkleWithCone,
    kRocketBurst,
    kRocketFlame,
    kFuseSpark,
    kIdleFuse,
    kSteam,
    kGas,
    kFlame,
    kExplosionFlash,
    kExplosionSmoke,
    kWind,
    kBalloon,
    kBrick,
    kSmoke,
    kElectricSpark,
};

// The entry the preset made for the probe's tag (the smoke of an explosion for
// kExplosionSmoke).
EffectEntry* Make(Lab& lab, Preset preset, ObjectTreeNode* probe, Tag* tag) {
    CZORGame& g = *lab.game;
    switch (preset) {
        case Preset::kSparkle:
            return g.CreateSparkleEffect(tag, false);
        case Preset::kSparkleWithCone:
            return g.CreateSparkleEffect(tag, true);
        case Preset::kRocketBurst:
            return g.CreateRocketBurstEffect(tag);
        case Preset::kRocketFlame:
            return g.CreateRocketFlameEffect(tag);
        case Preset::kFuseSpark:
            // This creator receives only a position, not a tag, which is why its row expects the
            // tag's attachments to stay empty.
            return g.CreateFuseSparkEffect(tag->worldPosition);
        case Preset::kIdleFuse:
            return g.CreateIdleFuseEffect(tag);
        case Preset::kSteam:
            // Steam takes the node, a place, a direction and a key instead of a tag; the tag
            // serves here only to supply the place.
            return g.CreateSteamEffect(probe, tag->worldPosition, kTagDir, kSteamKey);
        case Preset::kGas:
            return g.CreateGasEffect(tag);
        case Preset::kFlame:
            return g.CreateFlameEffect(tag);
        case Preset::kExplosionFlash:
            return g.CreateExplosionEffect(tag);
        case Preset::kExplosionSmoke:
            // One call makes both the flash and the smoke. The return value is the flash, so the
            // smoke has to be fetched from the tag's second attachment, where the creator left it.
            g.CreateExplosionEffect(tag);
            return tag->second.As<EffectEntry>(TagAttachmentKind::kEffect);
        case Preset::kWind:
            return g.CreateWindEffect(tag);
        case Preset::kBalloon:
            return g.CreateBalloonExplodeEffect(tag);
        case Preset::kBrick:
            // The brick effect belongs to the node, so it is given the probe itself and the
            // position check later uses the node's position.
            return g.CreateBrickExplosionEffect(probe);
        case Preset::kSmoke:
            return g.CreateSmokeEffect(tag);
        case Preset::kElectricSpark:
            return g.CreateElectricSparkEffect(tag);
    }
    // Every enumerator returns above; this line covers a value outside the enumeration, and the
    // caller's null assertion would then stop the test.
    return nullptr;
}

// Where the entry must be found after creation: on no attachment of the tag, in its first or
// second attachment, in the node's effects under the steam key, or in the node's brick effect.
enum class Recorded { kNowhere, kFirst, kSecond, kNodeKey, kBrick };
// The expected orientation of the emitter: the identity, turned to minus y, or turned to the probe
// tag's direction.
enum class Turned { kNot, kDown, kTag };

// The looks' affectors, named in the rows.
enum Affector {
    // Unscoped so that the rows can list these names bare. They are only labels, since the real
    // objects exist per lab and AffectorOf resolves them at check time.
    kSparkleGradient,
    kRandomForce,
    kWhite,
    kFlicker,
    kRocket,
    kFuze,
    kSteam,
    kGas,
    kFlame,
    kExplosion,
    kSmoke,
    kWind,
    kBrick,
    kPuff,
    kContact,
    kGravity
};

// Maps a label to the address of the member in this lab's game. Returning the address lets the
// test prove that an emitter is linked to the shared affector itself and not to an equal copy.
ParticleAffector* AffectorOf(CZORGame& g, Affector a) {
    switch (a) {
        case kSparkleGradient:
            return &g.m_Gradients[kGradientSparkle];
        case kRandomForce:
            return &g.m_RandomForce;
        case kWhite:
            return &g.m_Gradients[kGradientWhite];
        case kFlicker:
            return &g.m_Flicker;
        case kRocket:
            return &g.m_Gradients[kGradientRocket];
        case kFuze:
            return &g.m_Gradients[kGradientFuze];
        case kSteam:
            return &g.m_Gradients[kGradientSteam];
        case kGas:
            return &g.m_Gradients[kGradientGas];
        case kFlame:
            return &g.m_Gradients[kGradientFlame];
        case kExplosion:
            return &g.m_Gradients[kGradientExplosion];
        case kSmoke:
            return &g.m_Gradients[kGradientSmoke];
        case kWind:
            return &g.m_Gradients[kGradientWind];
        case kBrick:
            return &g.m_Gradients[kGradientBrick];
        case kPuff:
            return &g.m_Gradients[kGradientPuff];
        case kContact:
            return &g.m_Gradients[kGradientContact];
        case kGravity:
            return &g.m_ParticleGravity;
    }
    return nullptr;
}

// One expected effect. The rows are filled by position, so the order of these members is the order
// of the values in every row; a member inserted in the middle means editing all rows.
struct PresetRow {
    const char* what;
    Preset preset;
    // Selects which of the entry's two emitter pointers must be set; the other one must be null.
    int8_t kind;
    const char* texture;
    uint8_t blend;
    uint32_t capacity;
    int32_t seedBelow;  // the seed is this fixed value when negative (-seed - 1), else below it
    // Compared with the cone's GetColorB for cone rows and with the box's GetColor for box rows.
    uint32_t colour;
    float life, rate, size, sizeSpread, speed, speedSpread;
    // The cone's order is tilt, turn, tilt spread, turn spread. A box row writes one value; the
    // rest become zero and are not compared.
    float shape[4];            // cone: the four angles; box: the shape size in [0]
    // Cone rows put kZero here as a filler, because the value is read only for boxes.
    D3DXVECTOR3 boxDirection;  // box: emission direction (mode 2 always)
    Turned turned;
    // The order counts: the emitter's affector list is compared as a sequence, so the same
    // affectors linked in another order fail.
    std::vector<Affector> affectors;
    // The state directly after creation. False does not mean that no particles exist: the rocket
    // burst has already had its one update by then.
    bool emitting;
    Recorded recorded;
};

constexpr int8_t kCone = EffectList::kKindCone;
constexpr int8_t kBox = EffectList::kKindBox;
// Decoded in the test as -(-3) - 1 = 2. The shift by one lets a fixed seed 0 be written as -1,
// which stays distinct from a limit.
constexpr int32_t kSeed2 = -3;  // the fixed seed 2

// clang-format off
const PresetRow kRows[] = {
    // The sparkle: fixed seed 2, two affectors, off, first attachment.
    {"sparkle", Preset::kSparkle, kCone, "TEXTURE_SPARKLE", 0, 100, kSeed2, 0, 0.3f, 100, 0.1f,
     1.0f, 0.5f, 1.0f, {kHalfPi, kHalfPi, 0, 0}, kZero, Turned::kNot,
     {kSparkleGradient, kRandomForce}, false, Recorded::kFirst},
    // The same with its light cone in the second attachment.
    {"sparkle with cone", Preset::kSparkleWithCone, kCone, "TEXTURE_SPARKLE", 0, 100, kSeed2, 0,
     0.3f, 100, 0.1f, 1.0f, 0.5f, 1.0f, {kHalfPi, kHalfPi, 0, 0}, kZero, Turned::kNot,
     {kSparkleGradient, kRandomForce}, false, Recorded::kFirst},
    // The burst: seed below 1000, turned down, one update then off.
    {"rocket burst", Preset::kRocketBurst, kCone, "TEXTURE_ROCKET_EFFECT", 0, 2000, 1000, 0, 2.0f,
     10000, 1.0f, 0, 10.0f, 0.75f, {kPi, kPi, kPi, kPi}, kZero, Turned::kDown, {kWhite, kFlicker},
     false, Recorded::kFirst},
    {"rocket flame", Preset::kRocketFlame, kCone, "TEXTURE_ROCKET_EFFECT", 0, 2000, 100, 0, 0.3f,
     500, 1.0f, 0, 6.0f, 1.0f, {kHalfPi, kPi, 0, 0.2f}, kZero, Turned::kDown, {kRocket}, false,
     Recorded::kFirst},
    // The burning fuze's sparks are not recorded on any tag.
    {"fuse spark", Preset::kFuseSpark, kCone, "TEXTURE_FUZE", 0, 1000, 100, 0, 0.5f, 150, 0.1f, 0,
     0.3f, 0.5f, {kHalfPi, kPi, kPi, kPi}, kZero, Turned::kNot, {kFuze}, true, Recorded::kNowhere},
    {"idle fuse", Preset::kIdleFuse, kCone, "TEXTURE_FUZE", 0, 1000, 100, 0, 0.5f, 150, 0.1f, 0,
     0.3f, 0.5f, {kHalfPi, kPi, kPi, kPi}, kZero, Turned::kNot, {kFuze}, false, Recorded::kFirst},
    // Steam goes through the node's effect attachment under its key, turned to the direction.
    {"steam", Preset::kSteam, kCone, "TEXTURE_STEAM_EFFECT", 1, 1000, 100, 0, 1.0f, 25, 0, 0, 1.0f,
     0.25f, {kHalfPi, kPi, 0, 0.1f}, kZero, Turned::kTag, {kSteam}, true, Recorded::kNodeKey},
    {"gas", Preset::kGas, kCone, "TEXTURE_STEAM_EFFECT", 1, 1000, 100, 0, 2.0f, 0, 0, 0, 0, 0.25f,
     {kHalfPi, kPi, 0, 0}, kZero, Turned::kTag, {kGas}, true, Recorded::kFirst},
    {"flame", Preset::kFlame, kCone, "TEXTURE_FLAME2", 0, 1000, 100, 0, 0.3f, 250, 0.1f, 0, 1.0f,
     0.1f, {kHalfPi, kPi, 0, 0}, kZero, Turned::kTag, {kFlame}, false, Recorded::kFirst},
    {"explosion flash", Preset::kExplosionFlash, kCone, "TEXTURE_EXPLOSION_EFFECT", 1, 1000, 100,
     0, 0.3f, 2500, 0, 0, 4.0f, 1.0f, {kHalfPi, 0, 0, kPi}, kZero, Turned::kNot, {kExplosion},
     true, Recorded::kFirst},
    // The explosion's smoke: one update of the step, then off, in the second attachment.
    {"explosion smoke", Preset::kExplosionSmoke, kBox, "TEXTURE_STEAM_EFFECT", 1, 1000, 100, 0,
     0.5f, 500, 0, 0, 0.5f, 1.0f, {0.5f}, {0, 1, 0}, Turned::kNot, {kSmoke}, false,
     Recorded::kSecond},
    {"wind", Preset::kWind, kBox, "TEXTURE_WIND_EFFECT", 1, 200, 100, 0, 2.0f, 0, 0, 0, 0, 0.5f,
     {0.5f}, {1, 0, 0}, Turned::kNot, {kWind}, true, Recorded::kFirst},
    // The balloon has its own colour and no affector.
    {"balloon", Preset::kBalloon, kCone, "TEXTURE_BALLOON_EXPLODE_EFFECT", 1, 1000, 100,
     0x9FCF0000, 0.1f, 2500, 0.3f, 1.0f, 8.0f, 1.0f, {kHalfPi, 0, 0, kPi}, kZero, Turned::kNot,
     {}, true, Recorded::kFirst},
    // The brick sits at its node and is kept in the node's brick effect.
    {"brick", Preset::kBrick, kBox, "TEXTURE_BRICK_EXPL_EFFECT", 1, 1000, 100, 0xFFFFFFFF, 0.3f,
     300, 1.0f, 1.0f, 0.1f, 1.0f, {0.05f}, {0, -1, 0}, Turned::kNot, {kBrick}, true,
     Recorded::kBrick},
    {"smoke", Preset::kSmoke, kBox, "TEXTURE_STEAM_EFFECT", 1, 1000, 100, 0xFFFFFFFF, 2.0f, 1500,
     1.0f, 1.0f, 0.5f, 1.0f, {0.25f}, {0, 1, 0}, Turned::kNot, {kPuff}, true, Recorded::kFirst},
    {"electric spark", Preset::kElectricSpark, kCone, "TEXTURE_CONTACT", 0, 1000, 100, 0, 0.2f,
     500, 0, 0, 2.0f, 1.0f, {kHalfPi, 0, 0, kPi}, kZero, Turned::kNot, {kContact, kGravity}, true,
     Recorded::kFirst},
};
// clang-format on

// Whether some seed below the limit gives the emitter's random table.
bool SeededBelow(const ParticleEmitter& emitter, uint32_t capacity, int32_t limit) {
    // The seed cannot be read back, so each candidate is tried: the reference is initialised again
    // with the same capacity and its random values are compared. A limit of 100 tries seeds 0 to
    // 99. A cone serves as reference for box emitters too, which relies on both kinds filling
    // their table in the same way.
    ParticleConeEmitter reference;
    for (int32_t seed = 0; seed < limit; ++seed) {
        reference.Init(capacity, static_cast<uint32_t>(seed));
        bool same = true;
        // The first difference ends the comparison, so a wrong seed is usually dropped after one
        // value; sixteen equal values are taken as a match.
        for (uint32_t i = 0; i < 16 && same; ++i) {
            same = reference.GetRandom(i) == emitter.GetRandom(i);
        }
        if (same) {
            return true;
        }
    }
    return false;
}

D3DXQUATERNION TurnedTo(const D3DXVECTOR3& direction) {
    // The expected quaternion comes from the emitter's own SetDirection. The test therefore checks
    // which direction a preset chose, not the arithmetic of the turn. The result is returned by
    // value because the reference dies with this function.
    ParticleConeEmitter reference;
    reference.SetDirection(direction);
    return reference.GetOrientation();
}

// Compares component by component, so a quaternion with all signs flipped would fail although it
// describes the same rotation.
void ExpectOrientation(const ParticleEmitter& emitter, const D3DXQUATERNION& want) {
    const D3DXQUATERNION& got = emitter.GetOrientation();
    EXPECT_NEAR(got.x, want.x, 1e-6f);
    EXPECT_NEAR(got.y, want.y, 1e-6f);
    EXPECT_NEAR(got.z, want.z, 1e-6f);
    EXPECT_NEAR(got.w, want.w, 1e-6f);
}

// Returns void because ASSERT_NE needs that. A failed assertion here leaves only this helper, and
// the calling test goes on with its remaining checks.
void ExpectRecorded(const PresetRow& row, const EffectEntry* entry, const ObjectTreeNode* probe,
                    const Tag* tag) {
    const TagAttachment& first = tag->first;
    switch (row.recorded) {
        case Recorded::kNowhere:
            EXPECT_TRUE(first.IsEmpty());
            EXPECT_TRUE(tag->second.IsEmpty());
            break;
        case Recorded::kFirst:
            EXPECT_EQ(first.As<EffectEntry>(TagAttachmentKind::kEffect), entry);
            break;
        case Recorded::kSecond:
            EXPECT_EQ(tag->second.As<EffectEntry>(TagAttachmentKind::kEffect), entry);
            break;
        case Recorded::kNodeKey:
            // Must come before the next line, which dereferences the result.
            ASSERT_NE(probe->FindEffect(kSteamKey), nullptr);
            EXPECT_EQ(probe->FindEffect(kSteamKey)->entry, entry);
            EXPECT_TRUE(first.IsEmpty());
            break;
        case Recorded::kBrick:
            EXPECT_EQ(probe->brickEffect, entry);
            EXPECT_TRUE(first.IsEmpty());
            break;
    }
}

TEST(EffectPresets, EveryPresetMakesItsEntryAsTabled) {
    for (const PresetRow& row : kRows) {
        SCOPED_TRACE(row.what);
        // A new lab for each row, so that entry counts, attachments and shared affectors carry
        // nothing over from the preset before.
        Lab lab;
        ObjectTreeNode* probe = PlaceProbe(lab);
        Tag* tag = Lab::TagOf(probe, "Heat01");
        ASSERT_NE(tag, nullptr);
        const uint32_t before = lab.Effects().GetCount();
        EffectEntry* entry = Make(lab, row.preset, probe, tag);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(lab.Effects().Contains(entry));
        // Both explosion rows go through the same creator, which adds the flash and the smoke
        // together, so each of them raises the count by two.
        EXPECT_EQ(lab.Effects().GetCount(), before + (row.preset == Preset::kExplosionSmoke ||
                                                              row.preset == Preset::kExplosionFlash
                                                          ? 2u
                                                          : 1u));
        EXPECT_EQ(entry->texture, lab.gfx.Find(row.texture));
        EXPECT_EQ(entry->blend, row.blend);
        // The casts bring both branches to the common base class; pointers to two sibling classes
        // have no common type for the conditional operator.
        const ParticleEmitter* emitter = row.kind == kCone
                                             ? static_cast<const ParticleEmitter*>(entry->cone)
                                             : static_cast<const ParticleEmitter*>(entry->box);
        ASSERT_NE(emitter, nullptr);
        EXPECT_TRUE(row.kind == kCone ? entry->box == nullptr : entry->cone == nullptr);
        EXPECT_EQ(emitter->GetCapacity(), row.capacity);
        if (row.seedBelow < 0) {
            ParticleConeEmitter reference;
            // For the fixed seed no search is needed: -3 gives seed 2, and one value of the random
            // table is compared with a reference built from the same capacity and seed.
            reference.Init(row.capacity, static_cast<uint32_t>(-row.seedBelow - 1));
            EXPECT_EQ(emitter->GetRandom(7), reference.GetRandom(7));
        } else {
            EXPECT_TRUE(SeededBelow(*emitter, row.capacity, row.seedBelow));
        }
        EXPECT_FLOAT_EQ(emitter->GetLifeTime(), row.life);
        EXPECT_FLOAT_EQ(emitter->GetRate(), row.rate);
        EXPECT_FLOAT_EQ(emitter->GetSize(), row.size);
        EXPECT_FLOAT_EQ(emitter->GetSizeSpread(), row.sizeSpread);
        EXPECT_FLOAT_EQ(emitter->GetSpeed(), row.speed);
        EXPECT_FLOAT_EQ(emitter->GetSpeedSpread(), row.speedSpread);
        if (row.kind == kCone) {
            EXPECT_EQ(entry->cone->GetColorB(), row.colour);
            EXPECT_FLOAT_EQ(entry->cone->GetTilt(), row.shape[0]);
            EXPECT_FLOAT_EQ(entry->cone->GetTurn(), row.shape[1]);
            EXPECT_FLOAT_EQ(entry->cone->GetTiltSpread(), row.shape[2]);
            EXPECT_FLOAT_EQ(entry->cone->GetTurnSpread(), row.shape[3]);
        } else {
            EXPECT_EQ(entry->box->GetColor(), row.colour);
            EXPECT_EQ(entry->box->GetEmitMode(), ParticleBoxEmitter::kModeSphere);
            EXPECT_FLOAT_EQ(entry->box->GetExtent(0), row.shape[0]);
            EXPECT_EQ(entry->box->GetEmitDirection(), row.boxDirection);
        }
        EXPECT_EQ(emitter->GetPosition(), row.preset == Preset::kBrick ? probe->pos : kTagAt);
        switch (row.turned) {
            case Turned::kNot:
                ExpectOrientation(*emitter, D3DXQUATERNION(0, 0, 0, 1));
                break;
            case Turned::kDown:
                ExpectOrientation(*emitter, TurnedTo({0, -1, 0}));
                break;
            case Turned::kTag:
                ExpectOrientation(*emitter, TurnedTo(kTagDir));
                break;
        }
        std::vector<const void*> linked;
        // The loop has no step of its own because GetNextAs moves the position on and makes it
        // null after the last affector.
        for (PtrListPos p = emitter->GetAffectors().GetHeadPosition(); p != nullptr;) {
            linked.push_back(emitter->GetAffectors().GetNextAs<ParticleAffector>(p));
        }
        std::vector<const void*> wanted;
        for (Affector a : row.affectors) {
            // Both lists are built from ParticleAffector pointers before they become untyped, so
            // equal objects give equal addresses.
            wanted.push_back(AffectorOf(*lab.game, a));
        }
        EXPECT_EQ(linked, wanted);
        EXPECT_EQ(emitter->IsEmitting() != 0, row.emitting);
        ExpectRecorded(row, entry, probe, tag);
        // The second attachment holds the light cone for this sparkle and the smoke for an
        // explosion. After any other preset it must be empty, also for those recorded on the node.
        if (row.preset == Preset::kSparkleWithCone) {
            EXPECT_NE(tag->second.As<EmitterCone>(TagAttachmentKind::kCone), nullptr);
        } else if (row.preset != Preset::kExplosionSmoke && row.preset != Preset::kExplosionFlash) {
            EXPECT_TRUE(tag->second.IsEmpty());
        }
    }
}

// The live particles of an emitter.
uint32_t Live(const ParticleEmitter* emitter) {
    return emitter->GetLiveCount();
}

TEST(EffectBehaviour, RocketBurstFliesApartOnceAndMakesNoNewParticle) {
    Lab lab;
    Tag* tag = Lab::TagOf(PlaceProbe(lab), "Heat01");
    const EffectEntry* burst = lab.game->CreateRocketBurstEffect(tag);
    const uint32_t first = Live(burst->cone);
    // The bounds bracket 250, which is 0.025 of the tabled rate of 10000. A second update of that
    // size would bring about 500 and fail.
    EXPECT_GE(first, 240u);
    EXPECT_LE(first, 260u);
    // The particles live 2 s: half a second later every one is still there and none is new.
    lab.Run(50);
    EXPECT_EQ(Live(burst->cone), first);
    EXPECT_EQ(burst->cone->IsEmitting(), 0u);
}

// Both presets are switched on but have rate 0 in the table, so the rate alone holds them back.
// Compare the idle fuze below, which has a rate and is switched off.
TEST(EffectBehaviour, GasAndWindEmitNothingUntilARateIsSet) {
    Lab lab;
    ObjectTreeNode* probe = PlaceProbe(lab);
    // Both effects are recorded in a tag's first attachment, so each gets a probe of its own.
    ObjectTreeNode* other = PlaceProbe(lab);
    const EffectEntry* gas = lab.game->CreateGasEffect(Lab::TagOf(probe, "Heat01"));
    const EffectEntry* wind = lab.game->CreateWindEffect(Lab::TagOf(other, "Heat01"));
    lab.Run(10);
    EXPECT_EQ(Live(gas->cone), 0u);
    EXPECT_EQ(Live(wind->box), 0u);
    // The entry is const, but that does not extend to the emitter it points to, so its rate can
    // still be changed.
    gas->cone->SetRate(100);
    wind->box->SetRate(100);
    lab.Run(10);
    EXPECT_GT(Live(gas->cone), 0u);
    EXPECT_GT(Live(wind->box), 0u);
}

TEST(EffectBehaviour, IdleFuzeEffectExistsAndEmitsNothingUntilSwitchedOn) {
    Lab lab;
    const EffectEntry* idle = lab.game->CreateIdleFuseEffect(Lab::TagOf(PlaceProbe(lab), "Heat01"));
    lab.Run(10);
    EXPECT_TRUE(lab.Effects().Contains(idle));
    EXPECT_EQ(Live(idle->cone), 0u);
    // Switching on is enough, since the preset has already set the rate to 150.
    idle->cone->SetEmitting(1);
    lab.Run(10);
    EXPECT_GT(Live(idle->cone), 0u);
}

TEST(EffectBehaviour, TwoSparklesShareOneRandomForce) {
    Lab lab;
    const EffectEntry* a = lab.game->CreateSparkleEffect(Lab::TagOf(PlaceProbe(lab), "Heat01"), 0);
    const EffectEntry* b = lab.game->CreateSparkleEffect(Lab::TagOf(PlaceProbe(lab), "Heat01"), 1);
    const RandomForceAffector* force = &lab.game->m_RandomForce;
    // The const_cast only fits the pointer to Find's parameter; the affector is not modified.
    EXPECT_NE(a->cone->GetAffectors().Find(const_cast<RandomForceAffector*>(force)), nullptr);
    EXPECT_NE(b->cone->GetAffectors().Find(const_cast<RandomForceAffector*>(force)), nullptr);
    // The affector keeps its own list of emitters, so the link is checked from both sides. Two
    // means one registration per sparkle and none from elsewhere in the lab.
    EXPECT_EQ(force->GetEmitters().GetCount(), 2u);
}

TEST(EffectBehaviour, SparkleLightConeHasItsApexBelowTheTag) {
    Lab lab;
    Tag* tag = Lab::TagOf(PlaceProbe(lab), "Heat01");
    lab.game->CreateSparkleEffect(tag, true);
    const EmitterCone* cone = tag->second.As<EmitterCone>(TagAttachmentKind::kCone);
    ASSERT_NE(cone, nullptr);
    EXPECT_NEAR(cone->GetApex().x, kTagAt.x, 1e-5f);
    EXPECT_NEAR(kTagAt.y - cone->GetApex().y, 0.2099f, 1e-4f);
    EXPECT_FLOAT_EQ(cone->GetScale(), 1.0f);
    // The limit is an angle in radians: 17 degrees times 0.017453292 is about 0.2967.
    EXPECT_NEAR(cone->GetLimit(), 17.0f * 0.017453292f, 1e-6f);
    EXPECT_FLOAT_EQ(cone->GetLength(), 0.2f);
    EXPECT_NEAR(cone->GetFar() - cone->GetNear(), 0.8f, 1e-5f);
    float intensity = 0;
    D3DXVECTOR3 direction;
    // This point is about 0.71 above the apex and is lit. The next one, 0.05 below the tag, is
    // still about 0.16 above the apex but gets no light, so being above the apex is not
    // sufficient. The two output values are required by the call and not checked.
    EXPECT_EQ(cone->IntensityAt(kTagAt + D3DXVECTOR3(0, 0.5f, 0), &intensity, &direction), 1);
    EXPECT_EQ(cone->IntensityAt(kTagAt - D3DXVECTOR3(0, 0.05f, 0), &intensity, &direction), 0);
    // The cone must also be registered in the game's cone set, not just attached to the tag.
    EXPECT_EQ(lab.game->m_Cones.GetConeCount(), 1u);
}

TEST(EffectLooks, GradientsAndAffectorsAreConfigured) {
    Lab lab;
    const CZORGame& g = *lab.game;
    for (const ColorGradientAffector& gradient : g.m_Gradients) {
        EXPECT_EQ(gradient.GetColourMode(), ColorGradientAffector::kColourGradient);
    }
    EXPECT_EQ(g.m_Gradients[kGradientSparkle].GetAlphaMode(), 1u);
    EXPECT_EQ(g.m_Gradients[kGradientSteam].GetAlphaMode(), 2u);
    EXPECT_FLOAT_EQ(g.m_ParticleGravity.GetRate(), 20.0f);
}

TEST(EffectLooks, UnknownTextureLeavesTheLookBareAndItsPresetsStillWork) {
    LabOptions options;
    // Gas and steam both use this texture, so leaving out one name covers two presets, while the
    // wind texture shows that the others still load.
    options.withoutTextures = {"TEXTURE_STEAM_EFFECT"};
    Lab lab(options);
    EXPECT_EQ(lab.game->m_pEffectTextures[kTextureSteam], nullptr);
    EXPECT_NE(lab.game->m_pEffectTextures[kTextureWind], nullptr);
    ObjectTreeNode* probe = PlaceProbe(lab);
    Tag* tag = Lab::TagOf(probe, "Heat01");
    const EffectEntry* gas = lab.game->CreateGasEffect(tag);
    ASSERT_NE(gas, nullptr);
    EXPECT_EQ(gas->texture, nullptr);
    // The emitter is still set up as tabled; a missing texture leaves only the texture pointer
    // null.
    EXPECT_EQ(gas->cone->GetCapacity(), 1000u);
    // The same probe can carry both effects, because gas occupies the tag's first attachment and
    // steam goes under the node's key.
    const EffectEntry* steam = lab.game->CreateSteamEffect(probe, kTagAt, kTagDir, kSteamKey);
    ASSERT_NE(steam, nullptr);
    EXPECT_EQ(steam->texture, nullptr);
    EXPECT_EQ(lab.Effects().GetCount(), 2u);
}

TEST(EffectLooks, UnknownShaderNameLeavesItsPointerNull) {
    LabOptions options;
    // One name feeds a single pointer and the other an element of an array, so both ways of
    // storing a shader are covered.
    options.withoutShaders = {"lightning", "symbol_stretch_2"};
    Lab lab(options);
    EXPECT_EQ(lab.game->m_pLightningShader, nullptr);
    // The array index is one below the number in the name: symbol_stretch_2 is element 1. Its
    // neighbour must still be found, so a missing name does not shift or stop the rest.
    EXPECT_EQ(lab.game->m_pStretchSymbolShader[1], nullptr);
    EXPECT_EQ(lab.game->m_pStretchSymbolShader[0], lab.shaders.Find("symbol_stretch_1"));
    EXPECT_EQ(lab.game->m_pFuseShader, lab.shaders.Find("fuze"));
    EXPECT_EQ(lab.game->m_pSelectionValidShader, lab.shaders.Find("selection_valid"));
    EXPECT_EQ(lab.game->m_pSelectionInvalidShader, lab.shaders.Find("selection_invalid"));
    EXPECT_EQ(lab.game->m_pSelectedElementShader, lab.shaders.Find("selected_element"));
    EXPECT_EQ(lab.game->m_pTargetLineShader, lab.shaders.Find("target_line"));
    EXPECT_EQ(lab.game->m_pGoalSymbolShader, lab.shaders.Find("symbol_goal"));
    EXPECT_EQ(lab.game->m_pUnlockSymbolShader, lab.shaders.Find("symbol_unlock"));
}

}  // namespace
