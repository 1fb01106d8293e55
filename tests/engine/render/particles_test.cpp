/*
 * Steps cone and box emitters through fixed time steps and checks how many particles live, where
 * they are, how they move and which affectors touched them. The usual order is Init, then the
 * setters, then Update, since Init puts the base parameters back and drops affector links. An
 * update makes the new particles first, then ages the live ones, and those not yet expired are
 * affected and moved. Seeds are fixed, so bounds on random spreads give the same answer on each
 * run.
 */
#include "engine/render/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/d3dx/d3dx_math.h"

namespace {
constexpr float kPi = 3.14159265f;

// Counts its calls and remembers the last emitter it was applied by.
class CountingAffector : public ParticleAffector {
public:
    // Runs once per live particle for each link to the emitter, so one particle with two links
    // adds 2 to calls in a single step.
    void Apply(Particle*, const double*, ParticleEmitter* emitter) override {
        ++calls;
        last = emitter;
    }
    int calls = 0;
    ParticleEmitter* last = nullptr;
};

// Makes separate updates: Step(&e, 0.01, 2) is two steps of 0.01, not one of 0.02. Emission and
// ageing are settled in each of them.
void Step(ParticleEmitter* e, double dt, int times = 1) {
    for (int i = 0; i < times; ++i) {
        e->Update(&dt);
    }
}

float Length(const D3DXVECTOR3& v) {
    return std::sqrt(D3DXVec3LengthSq(&v));
}
}  // namespace

// The part of a particle that a step cannot make is carried to the next. At 30 a second a step of
// 0.01 is worth 0.3, so the sum runs 0.3, 0.6, 0.9, 1.2: the fourth step makes one and carries
// 0.2. Then 0.5, 0.8 and 1.1 make the next one on the seventh step.
TEST(ParticleEmitter, EmissionCountsWithTheCarry) {
    struct Case {
        float rate;
        std::vector<uint32_t> newPerStep;
    };
    const Case cases[] = {
        {500.0f, {5, 5, 5, 5}},
        {30.0f, {0, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
        {100.0f, {1, 1, 1}},
        {0.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ParticleConeEmitter e;
        ASSERT_EQ(e.Init(1000, 7), S_OK);
        // Far longer than the run, so nothing dies and the growth of the live count equals the
        // number made.
        e.SetLifeTime(100.0f);
        e.SetRate(c.rate);
        uint32_t before = 0;
        for (size_t i = 0; i < c.newPerStep.size(); ++i) {
            Step(&e, 0.01);
            EXPECT_EQ(e.GetLiveCount() - before, c.newPerStep[i]) << c.rate << " step " << i;
            before = e.GetLiveCount();
        }
    }
}

// Capacity limits what is made but not the carry, which keeps just the fraction. Particles that
// find no room are dropped, not owed: otherwise a full emitter would save up a burst for the
// moment a slot came free.
TEST(ParticleEmitter, FullEmitterKeepsItsCarryAndOffResetsIt) {
    ParticleConeEmitter e;
    ASSERT_EQ(e.Init(3, 1), S_OK);
    e.SetLifeTime(100.0f);
    e.SetRate(250.0f);  // 2.5 a step
    Step(&e, 0.01);
    EXPECT_EQ(e.GetLiveCount(), 2u);
    EXPECT_NEAR(e.GetCarry(), 0.5f, 1e-5f);
    // The carried 0.5 plus 2.5 gives 3 whole particles and no fraction, so the carry is 0 although
    // two of the three were not made.
    Step(&e, 0.01);  // 3.0 due, room for 1
    EXPECT_EQ(e.GetLiveCount(), 3u);
    EXPECT_NEAR(e.GetCarry(), 0.0f, 1e-5f);
    Step(&e, 0.01);  // full: nothing made, the carry goes on
    EXPECT_EQ(e.GetLiveCount(), 3u);
    EXPECT_NEAR(e.GetCarry(), 0.5f, 1e-5f);

    // The 0.5 left from the last step must not survive being switched off, or it would bring
    // forward the first particle after switching on again.
    e.SetEmitting(0);
    Step(&e, 0.01);
    EXPECT_EQ(e.GetCarry(), 0.0f);
    EXPECT_EQ(e.IsEmitting(), 0u);
}

// Removal fills the hole with the last particle, so the order in the array is not the order of
// age. Code that holds an index across an update may find another particle there.
TEST(ParticleEmitter, DeadParticleIsReplacedByTheLastOne) {
    ParticleConeEmitter e;
    ASSERT_EQ(e.Init(10, 1), S_OK);
    e.SetLifeTime(0.025f);
    e.SetRate(100.0f);
    Step(&e, 0.01, 2);
    ASSERT_EQ(e.GetLiveCount(), 2u);
    // A particle is aged in the step that makes it, so after two steps the first has 0.025 - 0.02
    // = 0.005 left and the second 0.025 - 0.01 = 0.015.
    EXPECT_NEAR(e.GetParticles()[0].life, 0.005, 1e-6);
    EXPECT_NEAR(e.GetParticles()[1].life, 0.015, 1e-6);
    // The oldest dies; the newest moves into its slot and is aged there in the same pass.
    Step(&e, 0.01);
    ASSERT_EQ(e.GetLiveCount(), 2u);
    EXPECT_NEAR(e.GetParticles()[0].life, 0.015, 1e-6);
    EXPECT_NEAR(e.GetParticles()[1].life, 0.005, 1e-6);
}

TEST(ParticleEmitter, LifeOfExactlyZeroIsStillAlive) {
    ParticleConeEmitter e;
    ASSERT_EQ(e.Init(4, 1), S_OK);
    e.SetLifeTime(0.5f);
    e.SetRate(4.0f);
    e.SetSpeed(1.0f);
    CountingAffector counter;
    e.AddAffector(&counter);
    Step(&e, 0.25);  // made and aged to 0.25
    // Stops a second particle from being made, which would blur both the live count and the
    // affector's calls.
    e.SetEmitting(0);
    ASSERT_EQ(e.GetLiveCount(), 1u);
    const D3DXVECTOR3 before = e.GetParticles()[0].position;
    Step(&e, 0.25);  // life exactly 0: affected and moved
    ASSERT_EQ(e.GetLiveCount(), 1u);
    EXPECT_EQ(e.GetParticles()[0].life, 0.0);
    EXPECT_EQ(counter.calls, 2);
    EXPECT_NE(e.GetParticles()[0].position, before);
    // Life is now -0.25. The particle is removed before affectors run, so the call count stays at
    // 2.
    Step(&e, 0.25);
    EXPECT_EQ(e.GetLiveCount(), 0u);
    EXPECT_EQ(counter.calls, 2);
}

TEST(ParticleEmitter, RandomTableWrapsAndSeedsRepeat) {
    ParticleConeEmitter a;
    // No particles are needed to draw numbers, so a capacity of 0 is enough and must still
    // succeed.
    ASSERT_EQ(a.Init(0, 42), S_OK);
    const float first = a.GetRandom(0);
    for (uint32_t i = 0; i < ParticleEmitter::kRandomCount; ++i) {
        const float r = a.NextRandom();
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
    }
    // The index is left at the table's size after the last entry and goes back to 0 on the next
    // draw, which then leaves it at 1.
    EXPECT_EQ(a.GetRandomIndex(), ParticleEmitter::kRandomCount);
    EXPECT_EQ(a.NextRandom(), first);
    EXPECT_EQ(a.GetRandomIndex(), 1u);

    auto make = [](uint32_t seed) {
        auto e = std::make_unique<ParticleConeEmitter>();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
        // return the emitter.
        EXPECT_EQ(e->Init(64, seed), S_OK);
        e->SetRate(1000.0f);
        e->SetAngleC(0.3f);
        e->SetSpeedSpread(0.5f);
        e->SetSizeSpread(0.5f);
        return e;
    };
    auto one = make(5), two = make(5), other = make(6);
    Step(one.get(), 0.01, 3);
    Step(two.get(), 0.01, 3);
    Step(other.get(), 0.01, 3);
    // Three steps of 1000 * 0.01 = 10, with capacity 64 and the one-second life from Init leaving
    // them all alive.
    ASSERT_EQ(one->GetLiveCount(), 30u);
    ASSERT_EQ(two->GetLiveCount(), 30u);
    bool differs = false;
    for (uint32_t i = 0; i < 30; ++i) {
        const Particle& p = one->GetParticles()[i];
        const Particle& q = two->GetParticles()[i];
        EXPECT_EQ(p.position, q.position);
        EXPECT_EQ(p.velocity, q.velocity);
        EXPECT_EQ(p.size, q.size);
        differs = differs || !(p.velocity == other->GetParticles()[i].velocity);
    }
    EXPECT_TRUE(differs);
}

// Values set before Init are lost if they belong to the base emitter, so the setters for rate,
// position and the like have to follow it. The tilt set through SetAngleA survives.
TEST(ParticleEmitter, InitResetsTheBaseParameters) {
    ParticleConeEmitter e;
    e.SetAngleA(1.0f);
    e.SetRate(77.0f);
    e.SetPosition(D3DXVECTOR3(1, 2, 3));
    e.SetEmitting(0);
    ASSERT_EQ(e.Init(8, 1), S_OK);
    EXPECT_EQ(e.GetRate(), 1.0f);
    EXPECT_EQ(e.GetLifeTime(), 1.0f);
    EXPECT_EQ(e.GetPosition(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(e.IsEmitting(), 1u);
    EXPECT_EQ(e.GetCapacity(), 8u);
    EXPECT_EQ(e.GetTilt(), 1.0f);  // the kind's own fields stay
}

// Angle A tilts the velocity away from z: at pi/2 it lies in the xy plane, and with angle C at 0
// none leaves that plane. Angle D then spreads the turn within it, without changing the speed of
// 2.
TEST(ParticleConeEmitter, RightAngleTiltEmitsInThePlane) {
    ParticleConeEmitter e;
    ASSERT_EQ(e.Init(200, 3), S_OK);
    e.SetRate(10000.0f);
    e.SetSpeed(2.0f);
    e.SetAngleA(kPi / 2);
    e.SetAngleC(0.0f);
    e.SetAngleD(kPi);
    e.SetPosition(D3DXVECTOR3(1, 1, 1));
    const double dt = 0.01;
    e.Update(&dt);
    ASSERT_EQ(e.GetLiveCount(), 100u);
    // The starting values lie on the wrong side of the limits below, so the checks can pass only
    // through real velocities.
    float minY = 1.0f, maxY = -1.0f;
    for (uint32_t i = 0; i < e.GetLiveCount(); ++i) {
        const Particle& p = e.GetParticles()[i];
        EXPECT_NEAR(p.velocity.z, 0.0f, 1e-5f);
        EXPECT_NEAR(Length(p.velocity), 2.0f, 1e-5f);
        minY = std::fmin(minY, p.velocity.y);
        maxY = std::fmax(maxY, p.velocity.y);
    }
    // The turn spread of pi sends them all around.
    EXPECT_LT(minY, -1.5f);
    EXPECT_GT(maxY, 1.5f);
}

// With both spreads at 0 the one particle must follow the direction exactly. The speed is not set,
// so the expected velocity has length 1: for {-3, 4, 0}, of length 5, it is (-0.6, 0.8, 0).
TEST(ParticleConeEmitter, FliesAlongTheSetDirection) {
    // The presets' way: tilt pi/2 and turn pi, then the orientation from a direction.
    const D3DXVECTOR3 directions[] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-3, 4, 0}, {1, -1, 0}};
    for (const D3DXVECTOR3& d : directions) {
        ParticleConeEmitter e;
        ASSERT_EQ(e.Init(4, 1), S_OK);
        e.SetRate(100.0f);
        e.SetAngleA(kPi / 2);
        e.SetAngleB(kPi);
        e.SetAngleC(0.0f);
        e.SetAngleD(0.0f);
        e.SetDirection(d);
        const double dt = 0.01;
        e.Update(&dt);
        ASSERT_EQ(e.GetLiveCount(), 1u);
        const D3DXVECTOR3 v = e.GetParticles()[0].velocity;
        const float len = Length(d);
        EXPECT_NEAR(v.x, d.x / len, 1e-5f) << d.x << "," << d.y;
        EXPECT_NEAR(v.y, d.y / len, 1e-5f) << d.x << "," << d.y;
        EXPECT_NEAR(v.z, 0.0f, 1e-5f);
    }
}

TEST(ParticleEmitter, ZeroDirectionKeepsTheOrientation) {
    ParticleConeEmitter e;
    e.SetDirection(D3DXVECTOR3(0, 1, 0));
    // A copy, taken before the zero direction, to compare with afterwards. A zero vector has no
    // direction to turn to, and dividing by its length would give NaN.
    const D3DXQUATERNION q = e.GetOrientation();
    e.SetDirection(D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(e.GetOrientation(), q);
    EXPECT_FALSE(std::isnan(q.w));
    // Rounding may put x / length just past 1: no NaN from acos.
    e.SetDirection(D3DXVECTOR3(1e-30f, 0, 0));
    EXPECT_FALSE(std::isnan(e.GetOrientation().z));
}

// Box starts fill a cube of side 1 around the emitter's position, here with 50000 * 0.01 = 500
// particles, exactly the capacity. In sphere mode angle A serves as the radius.
TEST(ParticleBoxEmitter, StartsInsideItsShape) {
    ParticleBoxEmitter box;
    ASSERT_EQ(box.Init(500, 9), S_OK);
    box.SetRate(50000.0f);
    box.SetPosition(D3DXVECTOR3(3, 4, 5));
    box.SetSpeed(2.0f);
    box.SetColor(0x80FF0000u);
    box.SetEmitDirection(D3DXVECTOR3(0, 0, 10));
    // The emit direction is stored at unit length, so the speed alone decides how fast particles
    // go.
    EXPECT_EQ(box.GetEmitDirection(), D3DXVECTOR3(0, 0, 1));
    const double dt = 0.01;
    box.Update(&dt);
    ASSERT_EQ(box.GetLiveCount(), 500u);
    D3DXVECTOR3 lo(1, 1, 1), hi(-1, -1, -1);
    for (uint32_t i = 0; i < 500; ++i) {
        const Particle& p = box.GetParticles()[i];
        // Moved once by velocity * dt along z after starting.
        const D3DXVECTOR3 start = p.position - p.velocity * 0.01f - D3DXVECTOR3(3, 4, 5);
        lo = D3DXVECTOR3(std::fmin(lo.x, start.x), std::fmin(lo.y, start.y),
                         std::fmin(lo.z, start.z));
        hi = D3DXVECTOR3(std::fmax(hi.x, start.x), std::fmax(hi.y, start.y),
                         std::fmax(hi.z, start.z));
        EXPECT_NEAR(p.velocity.z, 2.0f, 1e-6f);
        EXPECT_EQ(p.colour, 0x80FF0000u);
    }
    for (float v : {lo.x, lo.y, lo.z}) {
        EXPECT_GE(v, -0.5f - 1e-5f);
        // Coming within 0.1 of each face shows that the starts spread through the box and do not
        // just gather inside it.
        EXPECT_LT(v, -0.4f);
    }
    for (float v : {hi.x, hi.y, hi.z}) {
        EXPECT_LE(v, 0.5f + 1e-5f);
        EXPECT_GT(v, 0.4f);
    }

    ParticleBoxEmitter sphere;
    ASSERT_EQ(sphere.Init(300, 9), S_OK);
    sphere.SetRate(30000.0f);
    sphere.SetEmitMode(ParticleBoxEmitter::kModeSphere);
    sphere.SetAngleA(0.25f);
    // Without speed the first move changes nothing, so the position is the start itself.
    sphere.SetSpeed(0.0f);
    sphere.Update(&dt);
    float farthest = 0.0f;
    for (uint32_t i = 0; i < sphere.GetLiveCount(); ++i) {
        farthest = std::fmax(farthest, Length(sphere.GetParticles()[i].position));
    }
    EXPECT_LE(farthest, 0.25f + 1e-6f);
    EXPECT_GT(farthest, 0.2f);

    // A zero vector stays zero instead of being divided by its length; NaN would fail this
    // comparison.
    box.SetEmitDirection(D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(box.GetEmitDirection(), D3DXVECTOR3(0, 0, 0));
}

// Links are not merged: each one is recorded on both sides and applied in its own right. One
// application lowers the vertical velocity by 20 * 0.01 = 0.2, so two give -0.4.
TEST(ParticleAffector, LinkingTwiceAppliesTwice) {
    ParticleConeEmitter e;
    ASSERT_EQ(e.Init(4, 1), S_OK);
    e.SetRate(100.0f);
    e.SetSpeed(0.0f);
    e.SetLifeTime(10.0f);
    ParticleFadeAffector gravity;
    gravity.SetRate(20.0f);
    e.AddAffector(&gravity);
    e.AddAffector(&gravity);
    EXPECT_EQ(e.GetAffectors().GetCount(), 2u);
    EXPECT_EQ(gravity.GetEmitters().GetCount(), 2u);
    Step(&e, 0.01);
    EXPECT_NEAR(e.GetParticles()[0].velocity.y, -0.4f, 1e-6f);

    // One call takes away both links to this affector, on both sides.
    e.RemoveAffector(&gravity);
    EXPECT_EQ(e.GetAffectors().GetCount(), 0u);
    EXPECT_EQ(gravity.GetEmitters().GetCount(), 0u);

    // A disabled fade does nothing.
    e.AddAffector(&gravity);
    gravity.SetEnabled(0);
    const float vy = e.GetParticles()[0].velocity.y;
    Step(&e, 0.01);
    EXPECT_EQ(e.GetParticles()[0].velocity.y, vy);
}

// Each side knows the other, so whichever is destroyed first must take itself out of the
// survivor's list. The survivor would otherwise keep a dangling pointer.
TEST(ParticleAffector, DestroyingEitherSideLeavesNoLink) {
    ParticleConeEmitter e;
    ASSERT_EQ(e.Init(4, 1), S_OK);
    e.SetRate(100.0f);
    CountingAffector keep;
    {
        CountingAffector gone;
        // The doomed links sit side by side between two that stay, so removal must neither skip
        // the second of the pair nor disturb its neighbours.
        e.AddAffector(&keep);
        e.AddAffector(&gone);
        e.AddAffector(&gone);
        e.AddAffector(&keep);
    }
    EXPECT_EQ(e.GetAffectors().GetCount(), 2u);
    Step(&e, 0.01);  // would touch the destroyed affector if a link were left
    EXPECT_EQ(keep.calls, 2);
    EXPECT_EQ(keep.last, &e);

    {
        ParticleConeEmitter temporary;
        ASSERT_EQ(temporary.Init(4, 1), S_OK);
        temporary.AddAffector(&keep);
        // Two links from e and one from temporary; the end of the scope takes just the last away.
        EXPECT_EQ(keep.GetEmitters().GetCount(), 3u);
    }
    EXPECT_EQ(keep.GetEmitters().GetCount(), 2u);

    // Init drops every link.
    ASSERT_EQ(e.Init(4, 1), S_OK);
    EXPECT_EQ(e.GetAffectors().GetCount(), 0u);
    EXPECT_EQ(keep.GetEmitters().GetCount(), 0u);
}
