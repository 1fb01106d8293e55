/*
 * Checks how affectors change particles and how an effect list owns and runs the emitters that
 * carry them. The affector tests mostly apply one affector to a hand-made particle and compare the
 * result with worked values, while the flicker test also goes through a real emitter update. The
 * list tests then add entries by kind, step them, visit them by blend pass and remove them. The
 * last two tests cover lifetimes: emitters and affectors refer to each other, so whichever is
 * destroyed first has to unlink itself from the other.
 */
#include "game/scene/effect_list.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/scene/emitter_cone.h"
#include "game/scene/particle_affectors.h"
#include "platform/d3dx/d3dx_math.h"

namespace {
// Position, velocity and colour bytes all differ from each other, so a swapped or wrongly touched
// component shows in the comparisons. The life passed in is the time left, not the age.
Particle MakeParticle(double life) {
    Particle p{};
    p.position = D3DXVECTOR3(1, 2, 3);
    p.velocity = D3DXVECTOR3(4, 5, 6);
    p.colour = 0x11223344u;
    p.size = 1.0f;
    p.life = life;
    return p;
}

// Without an emitter the particle has no slot and no random table, which is a case of its own for
// the affectors that use them.
void ApplyOnce(ParticleAffector* a, Particle* p, ParticleEmitter* e = nullptr, double dt = 0.01) {
    a->Apply(p, &dt, e);
}
}  // namespace

TEST(ColorGradientAffector, ColourAlphaAndSizeCases) {
    struct Case {
        const char* name;
        uint32_t c1, c2, c3;
        double middle;
        uint32_t alphaMode;
        double remaining;  // fraction of the life left
        uint32_t start;    // the particle's colour before
        uint32_t expected;
    };
    // The gradient runs from c1 to c2 until the middle, then from c2 to c3, by the elapsed share
    // of the life. With 0.25 left and the middle at 0.5, the second stretch is half done: 0xFF
    // becomes 127.5, cut to 0x7F, and 0x7F becomes 63.5, cut to 0x3F. Alpha from the life is the
    // cube of the share left: 0.5 gives 255 * 0.125 = 31, or 0x1F. The mean mode at 0.25 averages
    // 200 with about 4 and cuts to 101, or 0x65.
    const Case cases[] = {
        {"newborn", 0xFFFF3F00u, 0xFFFFFF7Fu, 0, 0.5, 1, 1.0, 0, 0xFFFF3F00u},
        {"half way", 0xFFFF3F00u, 0xFFFFFF7Fu, 0, 0.5, 1, 0.5, 0, 0xFFFFFF7Fu},
        {"three quarters, truncated", 0xFFFF3F00u, 0xFFFFFF7Fu, 0, 0.5, 1, 0.25, 0, 0x7F7F7F3Fu},
        {"at the end", 0xFFFF3F00u, 0xFFFFFF7Fu, 0x01020304u, 0.5, 1, 0.0, 0, 0x01020304u},
        {"alpha from the life", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.5, 0, 0.5, 0, 0x1FFFFFFFu},
        {"alpha mean with the gradient", 0xC8000000u, 0xC8000000u, 0xC8000000u, 0.5, 2, 0.25, 0,
         0x65000000u},
        {"middle 0 starts at colour 2", 0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0.0, 1, 1.0, 0,
         0x00FF0000u},
        {"middle 0, half way", 0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0.0, 1, 0.5, 0, 0x007F7F00u},
        {"middle 1 ends at colour 2", 0xFF000000u, 0x00FF0000u, 0x0000FF00u, 1.0, 1, 0.0, 0,
         0x00FF0000u},
        {"more life than the gradient's: colour 1, no spill", 0x00FF00FFu, 0xFF00FF00u, 0xFF00FF00u,
         0.5, 1, 3.0, 0, 0x00FF00FFu},
        {"life past its end counts as the end", 0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0.5, 1, -0.5,
         0, 0x0000FF00u},
        {"NaN life counts as the end", 0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0.5, 0, std::nan(""),
         0xFFFFFFFFu, 0x0000FF00u},
    };
    for (const Case& c : cases) {
        ColorGradientAffector a;
        a.SetColors(c.c1, c.c2, c.c3, c.middle);
        a.SetAlphaMode(c.alphaMode);
        // A life other than 1 makes the affector divide: taking the particle's seconds directly
        // for the fraction would give wrong colours.
        a.SetLife(2.0);
        Particle p = MakeParticle(2.0 * c.remaining);
        p.colour = c.start;
        ApplyOnce(&a, &p);
        EXPECT_EQ(p.colour, c.expected) << c.name << std::hex << " got 0x" << p.colour;
        // No sizes were set, so the colour work must leave the size alone.
        EXPECT_FLOAT_EQ(p.size, 1.0f) << c.name;
    }
}

TEST(ColorGradientAffector, ColourModesAndSizes) {
    ColorGradientAffector untouched;  // colour mode 1, alpha mode 1
    EXPECT_EQ(untouched.GetColourMode(), ColorGradientAffector::kColourUntouched);
    Particle p = MakeParticle(0.3);
    ApplyOnce(&untouched, &p);
    EXPECT_EQ(p.colour, 0x11223344u);

    // Alpha from the life alone, colour untouched: a quarter of the life left.
    untouched.SetAlphaMode(ColorGradientAffector::kAlphaFromLife);
    // 255 * 0.25 cubed is 3.98, cut to 0x03. The lower three bytes stay 0x223344 because the
    // colour mode is still untouched.
    p = MakeParticle(0.25);
    ApplyOnce(&untouched, &p);
    EXPECT_EQ(p.colour, 0x03223344u);

    struct Case {
        float s1, s2, s3;
        double middle, remaining;
        float expected;
    };
    // Sizes follow the same two stretches as the colours. With 0.75 left, a quarter has passed,
    // which is half of the first stretch: midway between 1.0 and 0.1 is 0.55. With the middle at 0
    // or 1, one stretch has no length and must not be divided by.
    const Case cases[] = {
        {1.0f, 0.1f, 0.0f, 0.5, 0.75, 0.55f},  // a quarter of the life
        {1.0f, 0.1f, 0.0f, 0.5, 1.0, 1.0f},   {1.0f, 0.1f, 0.0f, 0.5, 0.5, 0.1f},
        {1.0f, 0.1f, 0.0f, 0.5, 0.25, 0.05f}, {1.0f, 0.1f, 0.0f, 0.5, 0.0, 0.0f},
        {1.0f, 3.0f, 5.0f, 0.0, 0.5, 4.0f},  // no first stretch
        {1.0f, 3.0f, 5.0f, 1.0, 0.5, 2.0f},  // no second stretch
    };
    for (const Case& c : cases) {
        ColorGradientAffector a;
        a.SetSizes(c.s1, c.s2, c.s3, c.middle);
        a.SetLife(1.0);
        p = MakeParticle(c.remaining);
        ApplyOnce(&a, &p);
        EXPECT_NEAR(p.size, c.expected, 1e-6f) << c.middle << " " << c.remaining;
        EXPECT_FALSE(std::isnan(p.size));
    }

    // No life: every particle counts as at its end, without a division by zero.
    ColorGradientAffector none;
    none.SetLife(0.0);
    none.SetColors(0xFFFFFFFFu, 0x80808080u, 0x00000000u, 0.5);
    p = MakeParticle(0.5);
    ApplyOnce(&none, &p);
    // The third colour is all zero while the particle started as 0x11223344, so 0 proves that the
    // end colour was written, alpha included.
    EXPECT_EQ(p.colour, 0u);
}

TEST(FlickerAffector, SlowsDriftsAndMasksBySlot) {
    ParticleConeEmitter e;
    ASSERT_EQ(e.Init(8, 1), S_OK);
    // White lets the slot's mask appear unchanged as the particle's colour.
    e.SetColorB(0xFFFFFFFFu);
    e.SetRate(600.0f);
    e.SetSpeed(1.0f);
    e.SetLifeTime(10.0f);
    FlickerAffector flicker;
    flicker.SetFactor(0.95f);
    flicker.SetDrift(-0.7f);
    e.AddAffector(&flicker);
    const double dt = 0.01;
    // 600 per second over 0.01 seconds emits six particles. The affector already acts on them in
    // this same update, once, so the speed is 0.95 and not 1.
    e.Update(&dt);
    ASSERT_EQ(e.GetLiveCount(), 6u);
    // The mask repeats after five slots: slot 5 is red again like slot 0.
    const uint32_t expected[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                  0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF0000u};
    for (uint32_t i = 0; i < 6; ++i) {
        const Particle& p = e.GetParticles()[i];
        EXPECT_EQ(p.colour, expected[i]) << i;
        // The drift of -0.7 leaves no trace in the velocity; it moves the position directly.
        EXPECT_NEAR(std::sqrt(D3DXVec3LengthSq(&p.velocity)), 0.95f, 1e-6f);
    }

    // Drift alone: 0.007 lower per 0.01-second step.
    FlickerAffector drift;
    drift.SetDrift(-0.7f);
    Particle p = MakeParticle(1.0);
    ApplyOnce(&drift, &p, nullptr, 0.01);
    EXPECT_NEAR(p.position.y, 2.0f - 0.007f, 1e-6f);
    EXPECT_EQ(p.velocity, D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(p.colour, 0x11223344u);  // not in an emitter: no slot, no mask
}

TEST(RandomForceAffector, WigglesOnlyWithFrequencyAndDirection) {
    ParticleConeEmitter e;
    ASSERT_EQ(e.Init(1, 11), S_OK);
    struct Case {
        float frequency;
        D3DXVECTOR3 direction;
        bool moves;
    };
    // Either a zero frequency or a zero direction is enough to keep the particle still.
    const Case cases[] = {
        {0.0f, {0.0015f, 0, 0.002f}, false},
        {10.0f, {0, 0, 0}, false},
        {10.0f, {0.0015f, 0, 0.002f}, true},
    };
    for (const Case& c : cases) {
        RandomForceAffector a;
        a.SetParams(c.frequency, c.direction.x, c.direction.y, c.direction.z);
        Particle p = MakeParticle(0.7);
        // Reading the index and its number does not advance the table, so r is the same number
        // that Apply is about to use.
        const uint32_t index = e.GetRandomIndex();
        const float r = e.GetRandom(index);
        ApplyOnce(&a, &p, &e);
        // One number is used up even when nothing moves, so switching the wiggle off does not
        // shift the random sequence for the emitter's other users.
        EXPECT_EQ(e.GetRandomIndex(), index + 1);
        if (c.moves) {
            // The number r sets both the pace and the height of the sine, with the life left (0.7)
            // as the time. The offset goes straight to the position and is not scaled by dt.
            const float s = static_cast<float>(std::sin(10.0 * 0.7 * r) * r);
            EXPECT_NEAR(p.position.x, 1.0f + 0.0015f * s, 1e-7f);
            EXPECT_NEAR(p.position.z, 3.0f + 0.002f * s, 1e-7f);
        } else {
            EXPECT_EQ(p.position, D3DXVECTOR3(1, 2, 3));
        }
    }
    RandomForceAffector alone;
    // All parameters are nonzero, so the missing emitter is the sole reason for the particle to
    // stay put.
    alone.SetParams(10.0f, 1, 1, 1);
    Particle p = MakeParticle(0.7);
    ApplyOnce(&alone, &p, nullptr);  // no emitter, no table: nothing
    EXPECT_EQ(p.position, D3DXVECTOR3(1, 2, 3));
}

TEST(BounceAffector, PushesAlongTheConeOnly) {
    BounceAffector bounce;
    // No cone is set yet, so the velocity must come through unchanged.
    Particle p = MakeParticle(1.0);
    ApplyOnce(&bounce, &p);
    EXPECT_EQ(p.velocity, D3DXVECTOR3(4, 5, 6));

    EmitterCone cone;  // apex at the origin, near 0, far 1, along +x, no opening
    cone.SetScale(0.5f);
    bounce.SetCone(&cone);
    p = MakeParticle(1.0);
    // Halfway along the axis the intensity is 1 - 0.5 * 0.5 = 0.75, as it falls with the square of
    // the distance. Times the scale 0.5 that adds 0.375 to the velocity, without dt.
    p.position = D3DXVECTOR3(0.5f, 0, 0);
    ApplyOnce(&bounce, &p);
    // Intensity 0.75 along (1, 0, 0), times the scale.
    EXPECT_NEAR(p.velocity.x, 4.0f + 0.375f, 1e-6f);
    EXPECT_EQ(p.velocity.y, 5.0f);

    p = MakeParticle(1.0);
    p.position = D3DXVECTOR3(0, 3, 0);  // outside
    ApplyOnce(&bounce, &p);
    EXPECT_EQ(p.velocity, D3DXVECTOR3(4, 5, 6));
}

TEST(EffectList, EntriesKindsStepAndRemoval) {
    EffectList list;
    EffectEntry* cone = list.Add(EffectList::kKindCone, nullptr, EffectEntry::kAdditive);
    EffectEntry* box = list.Add(EffectList::kKindBox, nullptr, EffectEntry::kAlphaBlended);
    // Kind 3 is neither cone nor box: the entry is still created and counted but has no emitter,
    // so stepping and drawing have to cope with two null pointers.
    EffectEntry* inert = list.Add(3, nullptr, EffectEntry::kAlphaBlended);
    ASSERT_NE(cone, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(inert, nullptr);
    EXPECT_NE(cone->cone, nullptr);
    EXPECT_EQ(cone->box, nullptr);
    EXPECT_NE(box->box, nullptr);
    EXPECT_EQ(box->cone, nullptr);
    EXPECT_EQ(inert->box, nullptr);
    EXPECT_EQ(inert->cone, nullptr);
    EXPECT_EQ(list.GetCount(), 3u);

    ASSERT_EQ(cone->cone->Init(100, 1), S_OK);
    cone->cone->SetRate(500.0f);
    ASSERT_EQ(box->box->Init(100, 2), S_OK);
    box->box->SetRate(300.0f);
    list.Step(0.01);
    list.Step(0.01);
    // Two steps of 0.01 seconds at 500 and 300 per second make 10 and 6 particles, so both kinds
    // are stepped at their own rates.
    EXPECT_EQ(cone->cone->GetLiveCount(), 10u);
    EXPECT_EQ(box->box->GetLiveCount(), 6u);

    // The passes: the additive one draws cone emitters only, the alpha one a cone emitter or
    // else the box emitter; the inert entry is skipped by both.
    int additive = 0, alpha = 0;
    list.ForEachDrawn(EffectEntry::kAdditive, [&](const EffectEntry& e, const ParticleEmitter& m) {
        EXPECT_EQ(&e, cone);
        EXPECT_EQ(&m, cone->cone);
        ++additive;
    });
    list.ForEachDrawn(EffectEntry::kAlphaBlended,
                      [&](const EffectEntry& e, const ParticleEmitter& m) {
                          EXPECT_EQ(&e, box);
                          EXPECT_EQ(&m, box->box);
                          ++alpha;
                      });
    // The checks inside the callbacks would pass unnoticed if a callback never ran, so the calls
    // are counted too.
    EXPECT_EQ(additive, 1);
    EXPECT_EQ(alpha, 1);

    list.Remove(box);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_FALSE(list.Contains(box));
    list.Remove(box);  // twice: harmless (the pointer is only compared)
    list.Remove(nullptr);
    // This entry lives on the stack, so a Remove that deleted it without finding it in the list
    // would corrupt memory.
    EffectEntry stranger;
    list.Remove(&stranger);  // not in the list: untouched, not freed
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_TRUE(list.Contains(cone));

    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    // Stepping after Clear must find no entries left to visit.
    list.Step(0.01);
}

TEST(EffectList, EntryEmittersUnlinkFromSharedAffectors) {
    // Declared outside the block so that it outlives the list and its back links can be examined
    // afterwards.
    ParticleFadeAffector gravity;
    gravity.SetRate(kParticleGravity);
    {
        EffectList list;
        EffectEntry* e = list.Add(EffectList::kKindCone, nullptr, EffectEntry::kAdditive);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->cone->Init(10, 1), S_OK);
        e->cone->SetRate(100.0f);
        // With no starting speed, the velocity after the step comes from the affector alone.
        e->cone->SetSpeed(0.0f);
        e->cone->AddAffector(&gravity);
        list.Step(0.01);
        EXPECT_NEAR(e->cone->GetParticles()[0].velocity.y, -0.2f, 1e-6f);
        // AddAffector links both ways: the affector also records the emitter, and that record
        // would dangle if the emitter's end did not remove it.
        EXPECT_EQ(gravity.GetEmitters().GetCount(), 1u);
    }
    // The list's end deleted the emitter, which left the long-lived affector.
    EXPECT_EQ(gravity.GetEmitters().GetCount(), 0u);
}

// Here the affector dies first, the reverse of the test above, and the emitter lives on.
TEST(WindPair, BlowsFlamesUntilItGoes) {
    ParticleConeEmitter flame;
    ASSERT_EQ(flame.Init(4, 1), S_OK);
    flame.SetRate(100.0f);
    flame.SetSpeed(0.0f);
    flame.SetLifeTime(10.0f);
    {
        WindPair wind;
        EXPECT_EQ(wind.affector.GetCone(), &wind.cone);
        const float k = wind.cone.GetApex().x;
        // With the origin at 0 the apex lies at k, so moving the origin to -k - 0.5 puts the apex
        // at -0.5. The flame at 0 is then 0.5 along the axis, where the intensity is 0.75.
        wind.cone.SetOrigin(D3DXVECTOR3(-k - 0.5f, 0, 0));  // the flame 0.5 down the axis
        flame.AddAffector(&wind.affector);
        const double dt = 0.01;
        flame.Update(&dt);
        EXPECT_NEAR(flame.GetParticles()[0].velocity.x, 0.75f, 1e-5f);
    }
    EXPECT_EQ(flame.GetAffectors().GetCount(), 0u);
    const double dt = 0.01;
    // One more update after the wind is gone: an affector pointer left in the flame's list would
    // be followed here.
    flame.Update(&dt);
}
