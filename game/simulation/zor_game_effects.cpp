// The effect looks and the presets that every element effect is made with.
#include <cstdint>

#include "engine/core/random.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/shader_library.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2.0f;

// Keys of the textures, in EffectTexture order.
const char* const kTextureKeys[kEffectTextureCount] = {
    "TEXTURE_SPARKLE",
    "TEXTURE_FLAME2",
    "TEXTURE_FUZE",
    "TEXTURE_ROCKET_EFFECT",
    "TEXTURE_STEAM_EFFECT",
    "TEXTURE_EXPLOSION_EFFECT",
    "TEXTURE_BALLOON_EXPLODE_EFFECT",
    "TEXTURE_WIND_EFFECT",
    "TEXTURE_BRICK_EXPL_EFFECT",
    "TEXTURE_CONTACT",
};

// One colour gradient: alpha mode, three colours (0xAARRGGBB) with the middle time, the life
// (that of the emitters using it) and three sizes with the middle time.
struct GradientLook {
    // Index into m_Gradients, so the rows of the table may stand in any order.
    EffectGradient gradient;
    uint32_t alphaMode;
    uint32_t colours[3];
    double colourTime;
    // Typed a second time in the presets as their life field, and nothing ties the two together.
    // When one changes, the other must follow: kGradientGas has 2.0 here and kGas has 2.0f there.
    double life;
    float sizes[3];
    double sizeTime;
};

const GradientLook kGradientLooks[] = {
    {kGradientSparkle, 1, {0xFFFF3F00, 0xFFFFFF7F, 0x00000000}, 0.5, 0.3, {0.05f, 0.05f, 0}, 0.7},
    {kGradientFlame, 1, {0x004F1F1F, 0xFF001FAF, 0x00000000}, 0.25, 0.3, {0.1f, 0.15f, 0.1f}, 0.15},
    {kGradientFuze, 1, {0x00FFFFAF, 0xFFFF3F00, 0x00000000}, 0.5, 0.5, {0.05f, 0.06f, 0}, 0.15},
    {kGradientGas, 2, {0x0000FF00, 0xFF00FF00, 0x00000000}, 0.25, 2.0, {0.2f, 0.4f, 0.5f}, 0.5},
    {kGradientRocket, 1, {0x00FFFFAF, 0xFFFF0000, 0x00000000}, 0.7, 0.3, {0.2f, 0.2f, 0.1f}, 0.15},
    {kGradientWhite, 1, {0xFFFFFFFF, 0xFFFFFFFF, 0x00000000}, 0.3, 2.0, {0.3f, 0.2f, 0}, 0.25},
    {kGradientExplosion, 2, {0xFFFFFFFF, 0xFFFFFFCF, 0xFFFF0000}, 0.1, 0.3, {1.0f, 0.1f, 0}, 0.5},
    {kGradientSmoke, 2, {0xFF7F7F7F, 0xFF9F9F9F, 0x007F7F7F}, 0.8, 0.5, {0.5f, 2.0f, 3.0f}, 0.5},
    {kGradientWind, 2, {0x00FFFFFF, 0xFF7F7F7F, 0x007F7F7F}, 0.5, 2.0, {0.1f, 0.05f, 0}, 0.5},
    {kGradientBrick, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0x00FFFFFF}, 0.5, 0.3, {0.2f, 0.4f, 0.6f}, 0.5},
    {kGradientPuff, 2, {0xFFFFFFFF, 0x7FFFFFFF, 0x00FFFFFF}, 0.5, 2.0, {1.0f, 1.5f, 2.0f}, 0.5},
    {kGradientContact,
     2,
     {0xFFFFFFFF, 0xFFFFFFFF, 0x00000000},
     0.5,
     0.2,
     {0.05f, 0.04f, 0.02f},
     0.5},
    {kGradientSteam, 2, {0x007F7F7F, 0xFFFFFFFF, 0x007F7F7F}, 0.5, 1.0, {0.1f, 0.4f, 0.6f}, 0.75},
};

// The flicker that shakes the rocket burst.
constexpr float kFlickerFactor = 0.95f;
constexpr float kFlickerDrift = -0.7f;
// The wiggle of every sparkle, set again by each sparkle preset.
constexpr float kSparkleForceFrequency = 10.0f;
const D3DXVECTOR3 kSparkleForceDirection(0.0015f, 0.0f, 0.002f);
// The light cone of a sparkle: lamps, candles, boilers and the start screen shine with it.
constexpr ConeShape kSparkleCone = {1.0f, 17.0f, 0.2f, 0.8f};
// The one update of the rocket burst.
constexpr double kBurstTime = 0.025;

}  // namespace

// The range check makes any int32_t a valid argument. An index below 0 or from kEffectTextureCount
// upwards gives null instead of a read beyond the table.
const char* EffectTextureKey(int32_t texture) {
    return texture >= 0 && texture < kEffectTextureCount ? kTextureKeys[texture] : nullptr;
}

// One row of the preset table. Cone emitters (kind 2) take the four angles; box emitters (kind
// 1) the emission mode, the shape size (angles[0]) and the emission direction.
struct CZORGame::EffectPreset {
    // Extra affectors besides the gradient.
    static constexpr uint32_t kFlicker = 1;
    // Each affector has a bit of its own because ConfigureEffect tests them with a mask, so a
    // preset may combine them. A further one would have to be 8.
    static constexpr uint32_t kRandomForce = 2;
    static constexpr uint32_t kGravity = 4;
    // How the emitter is turned.
    enum class Turn : uint8_t { kNone, kFixed, kGiven };
    // The emitting state after the preset.
    enum class Emit : uint8_t { kOff, kOn, kBurst, kOneStep };

    // Picks the emitter in ConfigureEffect, where every value other than kKindCone is treated as a
    // box.
    int8_t kind;
    EffectTexture texture;
    uint8_t blend;
    uint32_t capacity;
    int32_t seed;  // >= 0: that seed; < 0: MirnRand() % -seed
    // Reaches a cone through SetColorB but a box through SetColor.
    uint32_t colour;
    float life;
    float rate;
    float size;
    float sizeSpread;
    float speed;
    float speedSpread;
    // A box reads angles[0] alone; the other three are ignored for it.
    float angles[4];
    uint32_t emitMode;
    D3DXVECTOR3 emitDirection;
    // With kNone the emitter keeps the direction it already has, and both the orientation field
    // and the caller's direction are ignored.
    Turn turn;
    D3DXVECTOR3 orientation;  // for Turn::kFixed
    EffectGradient gradient;
    uint32_t affectors;
    // With kOff the effect is set up but silent, and whoever holds the entry has to switch it on.
    // kBurst and kOneStep emit during a single update inside ConfigureEffect and end switched off.
    Emit emit;
};

namespace {

using Preset = CZORGame::EffectPreset;
constexpr int8_t kCone = EffectList::kKindCone;
constexpr int8_t kBox = EffectList::kKindBox;
constexpr uint8_t kAdd = EffectEntry::kAdditive;
constexpr uint8_t kAlpha = EffectEntry::kAlphaBlended;
// Negative, so the seed is drawn anew for each effect as MirnRand() % 100, and two effects of one
// preset need not look alike.
constexpr int32_t kRand100 = -100;
// These vectors are copied into the presets below when the program starts. Objects of one source
// file are initialised in the order of their definition, so the vectors must stay above the
// presets.
const D3DXVECTOR3 kNone(0, 0, 0);
const D3DXVECTOR3 kUp(0, 1, 0);
const D3DXVECTOR3 kDown(0, -1, 0);
const D3DXVECTOR3 kRight(1, 0, 0);
constexpr uint32_t kSphere = ParticleBoxEmitter::kModeSphere;

// clang-format off
const Preset kSparkle = {kCone, kTextureSparkle, kAdd, 100, 2, 0, 0.3f, 100, 0.1f, 1.0f, 0.5f,
    1.0f, {kHalfPi, kHalfPi, 0, 0}, 0, kNone, Preset::Turn::kNone, kNone, kGradientSparkle,
    Preset::kRandomForce, Preset::Emit::kOff};
// The only preset with the flicker, and the only one that draws its seed from 1000 values instead
// of 100. It emits for one update of kBurstTime, and its particles then live on for up to 2
// seconds.
const Preset kRocketBurst = {kCone, kTextureRocket, kAdd, 2000, -1000, 0, 2.0f, 10000, 1.0f, 0,
    10.0f, 0.75f, {kPi, kPi, kPi, kPi}, 0, kNone, Preset::Turn::kFixed, kDown, kGradientWhite,
    Preset::kFlicker, Preset::Emit::kBurst};
const Preset kRocketFlame = {kCone, kTextureRocket, kAdd, 2000, kRand100, 0, 0.3f, 500, 1.0f, 0,
    6.0f, 1.0f, {kHalfPi, kPi, 0, 0.2f}, 0, kNone, Preset::Turn::kFixed, kDown, kGradientRocket,
    0, Preset::Emit::kOff};
// Equal to kIdleFuse in every value but the last: this one starts emitting at once, the other
// waits to be switched on. A change to the look of the burning fuse belongs in both rows.
const Preset kFuseSpark = {kCone, kTextureFuze, kAdd, 1000, kRand100, 0, 0.5f, 150, 0.1f, 0,
    0.3f, 0.5f, {kHalfPi, kPi, kPi, kPi}, 0, kNone, Preset::Turn::kNone, kNone, kGradientFuze, 0,
    Preset::Emit::kOn};
const Preset kIdleFuse = {kCone, kTextureFuze, kAdd, 1000, kRand100, 0, 0.5f, 150, 0.1f, 0,
    0.3f, 0.5f, {kHalfPi, kPi, kPi, kPi}, 0, kNone, Preset::Turn::kNone, kNone, kGradientFuze, 0,
    Preset::Emit::kOff};
const Preset kSteam = {kCone, kTextureSteam, kAlpha, 1000, kRand100, 0, 1.0f, 25, 0, 0, 1.0f,
    0.25f, {kHalfPi, kPi, 0, 0.1f}, 0, kNone, Preset::Turn::kGiven, kNone, kGradientSteam, 0,
    Preset::Emit::kOn};
// Emitting is on, but rate and speed are 0, so the row itself gives the gas no flow. It supplies
// the look, and the strength has to be set on the emitter of the returned entry.
const Preset kGas = {kCone, kTextureSteam, kAlpha, 1000, kRand100, 0, 2.0f, 0, 0, 0, 0, 0.25f,
    {kHalfPi, kPi, 0, 0}, 0, kNone, Preset::Turn::kGiven, kNone, kGradientGas, 0,
    Preset::Emit::kOn};
const Preset kFlame = {kCone, kTextureFlame, kAdd, 1000, kRand100, 0, 0.3f, 250, 0.1f, 0, 1.0f,
    0.1f, {kHalfPi, kPi, 0, 0}, 0, kNone, Preset::Turn::kGiven, kNone, kGradientFlame, 0,
    Preset::Emit::kOff};
const Preset kExplosionFlash = {kCone, kTextureExplosion, kAlpha, 1000, kRand100, 0, 0.3f, 2500,
    0, 0, 4.0f, 1.0f, {kHalfPi, 0, 0, kPi}, 0, kNone, Preset::Turn::kNone, kNone,
    kGradientExplosion, 0, Preset::Emit::kOn};
// The second half of an explosion, made together with kExplosionFlash. It emits for one simulation
// step only, whereas the flash is left emitting.
const Preset kExplosionSmoke = {kBox, kTextureSteam, kAlpha, 1000, kRand100, 0, 0.5f, 500, 0, 0,
    0.5f, 1.0f, {0.5f, 0, 0, 0}, kSphere, kUp, Preset::Turn::kNone, kNone, kGradientSmoke, 0,
    Preset::Emit::kOneStep};
// Like the gas, it is switched on with rate and speed 0. Its direction is the emission direction
// of the box, towards +x, and not the orientation of the emitter.
const Preset kWind = {kBox, kTextureWind, kAlpha, 200, kRand100, 0, 2.0f, 0, 0, 0, 0, 0.5f,
    {0.5f, 0, 0, 0}, kSphere, kRight, Preset::Turn::kNone, kNone, kGradientWind, 0,
    Preset::Emit::kOn};
// The only preset without a gradient. Colour and size therefore come from this row: 0x9FCF0000 is
// a red with alpha 0x9F, partly transparent.
const Preset kBalloon = {kCone, kTextureBalloon, kAlpha, 1000, kRand100, 0x9FCF0000, 0.1f, 2500,
    0.3f, 1.0f, 8.0f, 1.0f, {kHalfPi, 0, 0, kPi}, 0, kNone, Preset::Turn::kNone, kNone,
    kGradientNone, 0, Preset::Emit::kOn};
const Preset kBrick = {kBox, kTextureBrick, kAlpha, 1000, kRand100, 0xFFFFFFFF, 0.3f, 300, 1.0f,
    1.0f, 0.1f, 1.0f, {0.05f, 0, 0, 0}, kSphere, kDown, Preset::Turn::kNone, kNone,
    kGradientBrick, 0, Preset::Emit::kOn};
// Uses kGradientPuff; kGradientSmoke belongs to the explosion's smoke, so a change to that
// gradient does not show here.
const Preset kSmoke = {kBox, kTextureSteam, kAlpha, 1000, kRand100, 0xFFFFFFFF, 2.0f, 1500, 1.0f,
    1.0f, 0.5f, 1.0f, {0.25f, 0, 0, 0}, kSphere, kUp, Preset::Turn::kNone, kNone, kGradientPuff, 0,
    Preset::Emit::kOn};
// The only preset whose particles are pulled by m_ParticleGravity.
const Preset kElectricSpark = {kCone, kTextureContact, kAdd, 1000, kRand100, 0, 0.2f, 500, 0, 0,
    2.0f, 1.0f, {kHalfPi, 0, 0, kPi}, 0, kNone, Preset::Turn::kNone, kNone, kGradientContact,
    Preset::kGravity, Preset::Emit::kOn};
// clang-format on

}  // namespace

// Has to run before the first effect is made, since MakeEffect reads the textures and
// ConfigureEffect attaches the gradients filled in here. Without a graphics handler or a shader
// library the pointers become null instead of keeping old values.
void CZORGame::InitEffectLooks() {
    for (int32_t i = 0; i < kEffectTextureCount; ++i) {
        m_pEffectTextures[i] = m_pGfx != nullptr ? m_pGfx->Find(EffectTextureKey(i)) : nullptr;
    }
    for (const GradientLook& look : kGradientLooks) {
        ColorGradientAffector& gradient = m_Gradients[look.gradient];
        gradient.SetAlphaMode(look.alphaMode);
        gradient.SetColors(look.colours[0], look.colours[1], look.colours[2], look.colourTime);
        gradient.SetLife(look.life);
        gradient.SetSizes(look.sizes[0], look.sizes[1], look.sizes[2], look.sizeTime);
    }
    m_Flicker.SetFactor(kFlickerFactor);
    m_Flicker.SetDrift(kFlickerDrift);
    m_ParticleGravity.SetRate(kParticleGravity);

    // Pairs the address of each shader member with its key in the library, so that one loop can
    // fill them all. A new shader needs only a member and a row.
    const struct {
        Shader** pointer;
        const char* name;
    } shaders[] = {
        {&m_pSelectionValidShader, "selection_valid"},
        {&m_pSelectionInvalidShader, "selection_invalid"},
        {&m_pSelectedElementShader, "selected_element"},
        {&m_pTargetLineShader, "target_line"},
        {&m_pLightningShader, "lightning"},
        {&m_pFuseShader, "fuze"},
        {&m_pGoalSymbolShader, "symbol_goal"},
        {&m_pUnlockSymbolShader, "symbol_unlock"},
        {&m_pStretchSymbolShader[0], "symbol_stretch_1"},
        {&m_pStretchSymbolShader[1], "symbol_stretch_2"},
    };
    for (const auto& shader : shaders) {
        *shader.pointer = m_pShaders != nullptr ? m_pShaders->Find(shader.name) : nullptr;
    }
}

// Requires the world and its live tree. Without a step pointer the length is 0, and a kOneStep
// effect then gets an update of no duration.
double CZORGame::StepLength() const {
    const double* step = m_pWorld->GetLiveTree()->GetStepPointer();
    return step != nullptr ? *step : 0.0;
}

// Adds an entry to the world's effect list and sets it up from the preset. Returns null when the
// list gives no entry, which the creators below pass on to their callers. The direction matters
// only to presets with Turn::kGiven.
EffectEntry* CZORGame::MakeEffect(const EffectPreset& preset, const D3DXVECTOR3& position,
                                  const D3DXVECTOR3& direction) {
    EffectEntry* entry = m_pWorld->GetEffectList()->Add(
        preset.kind, m_pEffectTextures[preset.texture], preset.blend);
    if (entry != nullptr) {
        ConfigureEffect(entry, preset, position, direction);
    }
    return entry;
}

// Shared by MakeEffect and CreateSteamEffect, which get their entries in different ways. The entry
// must have been made with the preset's own kind, because that kind decides whether its cone or
// its box is used.
void CZORGame::ConfigureEffect(EffectEntry* entry, const EffectPreset& preset,
                               const D3DXVECTOR3& position, const D3DXVECTOR3& direction) {
    ParticleEmitter* emitter = preset.kind == EffectList::kKindCone
                                   ? static_cast<ParticleEmitter*>(entry->cone)
                                   : static_cast<ParticleEmitter*>(entry->box);
    // The entry stays in its list without any setup, and the caller still receives it.
    if (emitter == nullptr) {
        return;
    }
    // The modulo is reached only for negative seeds, so its divisor is at least 1. The sparkle's
    // seed of 2 is used as it stands, while -1000 gives MirnRand() % 1000.
    const uint32_t seed = preset.seed >= 0 ? static_cast<uint32_t>(preset.seed)
                                           : static_cast<uint32_t>(MirnRand() % -preset.seed);
    emitter->Init(preset.capacity, seed);
    if (preset.kind == EffectList::kKindCone) {
        emitter->SetColorB(preset.colour);
    } else {
        emitter->SetColor(preset.colour);
    }
    emitter->SetLifeTime(preset.life);
    emitter->SetRate(preset.rate);
    emitter->SetSize(preset.size);
    emitter->SetSizeSpread(preset.sizeSpread);
    emitter->SetSpeed(preset.speed);
    emitter->SetSpeedSpread(preset.speedSpread);
    if (preset.kind == EffectList::kKindCone) {
        emitter->SetAngleA(preset.angles[0]);
        emitter->SetAngleB(preset.angles[1]);
        emitter->SetAngleC(preset.angles[2]);
        emitter->SetAngleD(preset.angles[3]);
    } else {
        emitter->SetEmitDirection(preset.emitDirection);
        emitter->SetEmitMode(preset.emitMode);
        // For a box this call carries the shape size and no angle: 0.5 for the wind, 0.05 for the
        // brick.
        emitter->SetAngleA(preset.angles[0]);
    }
    emitter->SetPosition(position);
    if (preset.turn == EffectPreset::Turn::kFixed) {
        emitter->SetDirection(preset.orientation);
    } else if (preset.turn == EffectPreset::Turn::kGiven) {
        emitter->SetDirection(direction);
    }
    // The affectors are members of the controller and are attached by address, so all emitters
    // with the same gradient share one object. Changing it later would alter running effects too,
    // and the controller has to outlive the emitters that use it.
    if (preset.gradient != kGradientNone) {
        emitter->AddAffector(&m_Gradients[preset.gradient]);
    }
    if ((preset.affectors & EffectPreset::kFlicker) != 0) {
        emitter->AddAffector(&m_Flicker);
    }
    if ((preset.affectors & EffectPreset::kRandomForce) != 0) {
        m_RandomForce.SetParams(kSparkleForceFrequency, kSparkleForceDirection.x,
                                kSparkleForceDirection.y, kSparkleForceDirection.z);
        emitter->AddAffector(&m_RandomForce);
    }
    if ((preset.affectors & EffectPreset::kGravity) != 0) {
        emitter->AddAffector(&m_ParticleGravity);
    }
    // Also on for kBurst and kOneStep, because their single update below must find the emitter
    // emitting.
    emitter->SetEmitting(preset.emit != EffectPreset::Emit::kOff ? 1 : 0);
    // Comes last, since the update already produces particles and needs position, direction and
    // affectors in place. A burst advances by 0.025 and a one-step effect by the current step
    // length; after that no new particles are emitted.
    if (preset.emit == EffectPreset::Emit::kBurst || preset.emit == EffectPreset::Emit::kOneStep) {
        const double once = preset.emit == EffectPreset::Emit::kBurst ? kBurstTime : StepLength();
        emitter->Update(&once);
        emitter->SetEmitting(0);
    }
}

namespace {

// Records the entry in the tag's first attachment (nothing for a null entry).
EffectEntry* RecordFirst(Tag* tag, EffectEntry* entry) {
    // A null entry leaves whatever the tag already had. The entry is handed back unchanged, so
    // creators can wrap MakeEffect in this call and return the result.
    if (entry != nullptr) {
        tag->first.Set(TagAttachmentKind::kEffect, entry);
    }
    return entry;
}

}  // namespace

// Fills up to two attachments of the tag: the sparkle in the first and, on request, the light cone
// in the second. The sparkle starts switched off. Without an effect no cone is made, and a failed
// cone does not affect the returned effect.
EffectEntry* CZORGame::CreateSparkleEffect(Tag* tag, bool withCone) {
    EffectEntry* entry = RecordFirst(tag, MakeEffect(kSparkle, tag->worldPosition, kNone));
    if (entry == nullptr || !withCone) {
        return entry;
    }
    EmitterCone* cone = m_Cones.NewCone(kSparkleCone, kUp, tag->worldPosition);
    if (cone != nullptr) {
        tag->second.Set(TagAttachmentKind::kCone, cone);
    }
    return entry;
}

EffectEntry* CZORGame::CreateRocketBurstEffect(Tag* tag) {
    return RecordFirst(tag, MakeEffect(kRocketBurst, tag->worldPosition, kNone));
}

EffectEntry* CZORGame::CreateRocketFlameEffect(Tag* tag) {
    return RecordFirst(tag, MakeEffect(kRocketFlame, tag->worldPosition, kNone));
}

// No tag records this effect, so the returned pointer is the caller's only direct hold on it.
EffectEntry* CZORGame::CreateFuseSparkEffect(const D3DXVECTOR3& position) {
    return MakeEffect(kFuseSpark, position, kNone);
}

EffectEntry* CZORGame::CreateIdleFuseEffect(Tag* tag) {
    return RecordFirst(tag, MakeEffect(kIdleFuse, tag->worldPosition, kNone));
}

// The entry comes from the node, filed under the key, and not from MakeEffect. Kind, texture and
// blend must therefore be passed here from the same preset that ConfigureEffect applies
// afterwards.
EffectEntry* CZORGame::CreateSteamEffect(ObjectTreeNode* node, const D3DXVECTOR3& position,
                                         const D3DXVECTOR3& direction, uint32_t key) {
    EffectAttachment* attachment =
        node->AddEffect(key, kSteam.kind, m_pEffectTextures[kSteam.texture], kSteam.blend);
    if (attachment == nullptr) {
        return nullptr;
    }
    ConfigureEffect(attachment->entry, kSteam, position, direction);
    return attachment->entry;
}

// Passes the tag's direction because kGas is turned by the caller; the flame below does the same.
EffectEntry* CZORGame::CreateGasEffect(Tag* tag) {
    return RecordFirst(tag, MakeEffect(kGas, tag->worldPosition, tag->worldDirection));
}

EffectEntry* CZORGame::CreateFlameEffect(Tag* tag) {
    return RecordFirst(tag, MakeEffect(kFlame, tag->worldPosition, tag->worldDirection));
}

// Flash and smoke are made independently and go into the tag's first and second attachment. Only
// the flash is returned, so a null result does not mean that no smoke was made.
EffectEntry* CZORGame::CreateExplosionEffect(Tag* tag) {
    EffectEntry* flash = RecordFirst(tag, MakeEffect(kExplosionFlash, tag->worldPosition, kNone));
    EffectEntry* smoke = MakeEffect(kExplosionSmoke, tag->worldPosition, kNone);
    if (smoke != nullptr) {
        tag->second.Set(TagAttachmentKind::kEffect, smoke);
    }
    return flash;
}

// The tag gives only the position. Its direction is not used, so the wind's emission direction
// stays +x however the tag is turned.
EffectEntry* CZORGame::CreateWindEffect(Tag* tag) {
    return RecordFirst(tag, MakeEffect(kWind, tag->worldPosition, kNone));
}

EffectEntry* CZORGame::CreateBalloonExplodeEffect(Tag* tag) {
    return RecordFirst(tag, MakeEffect(kBalloon, tag->worldPosition, kNone));
}

// Recorded in the node itself, since no tag is involved. If no effect can be made, brickEffect
// keeps its former value.
EffectEntry* CZORGame::CreateBrickExplosionEffect(ObjectTreeNode* node) {
    EffectEntry* entry = MakeEffect(kBrick, node->pos, kNone);
    if (entry != nullptr) {
        node->brickEffect = entry;
    }
    return entry;
}

EffectEntry* CZORGame::CreateSmokeEffect(Tag* tag) {
    return RecordFirst(tag, MakeEffect(kSmoke, tag->worldPosition, kNone));
}

// Starts emitting at once, and nothing in the preset ends it; the tag's first attachment is where
// it can be found again to stop it.
EffectEntry* CZORGame::CreateElectricSparkEffect(Tag* tag) {
    return RecordFirst(tag, MakeEffect(kElectricSpark, tag->worldPosition, kNone));
}
