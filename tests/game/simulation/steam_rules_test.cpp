// Steam: the boiler's heat, cooling, jet and glow, and the walks through the pipe network
// (junction shares, relaxation, valves, whistles, the steam engine, jets).
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/tag_category.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;

constexpr float kDt = 0.01f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegree = 0.017453292f;

Tag* Pipe(const ObjectTreeNode* element, int32_t n) {
    return element->GetTagOfType(kTagTypePipe, n);
}

Tag* Heat(const ObjectTreeNode* element) {
    return element->GetTagOfType(kTagTypeHeat, 0);
}

// The emitter of the node's jet of that key, or null.
ParticleEmitter* Jet(const ObjectTreeNode* node, uint32_t key) {
    const EffectAttachment* attachment = node->FindEffect(key);
    return attachment != nullptr && attachment->entry != nullptr ? attachment->entry->Emitter()
                                                                 : nullptr;
}

// A laboratory of catalogue elements whose pipe tags the test links; the rules are called one by
// one, as the pass would.
struct SteamLab {
    SteamLab() { lab.Level().m_nGoalCount = 1000; }  // never solved here

    ObjectTreeNode* Add(const char* name, D3DXVECTOR3 at = {0, 0, 0}) {
        ObjectTreeNode* element = lab.PlaceTemplate(name, at);
        element->goal = 1;
        return element;
    }
    void Join(ObjectTreeNode* a, int32_t ta, ObjectTreeNode* b, int32_t tb) {
        lab.Link(Pipe(a, ta), Pipe(b, tb));
    }
    // A valve's handle turned to match its body (closed) or a quarter turn off it (open).
    void SetValve(ObjectTreeNode* valve, bool open) {
        ObjectTreeNode* handle = valve->GetChild(0);
        handle->rot.z = valve->rot.z + (open ? kHalfPi : 0.0f);
    }
    // One boiler pass: its heat held at the value, then section B.
    void Boil(ObjectTreeNode* boiler, float heat) {
        Heat(boiler)->value = heat;
        lab.Level().RuleBoiler(boiler, nullptr);
    }
    void Boil(ObjectTreeNode* boiler, float heat, int passes) {
        for (int i = 0; i < passes; ++i) {
            Boil(boiler, heat);
        }
    }

    Lab lab{lab_kit::CatalogueOptions()};
};

TEST(SteamBoiler, OpenAtTheBoilerBlowsAJetOfFiveTimesItsHeat) {
    SteamLab s;
    ObjectTreeNode* boiler = s.Add("tmo_boiler");
    s.lab.InitPlaced();
    EXPECT_EQ(Jet(boiler, 0), nullptr);
    for (float heat : {4.0f, 2.5f}) {
        s.Boil(boiler, heat);
        ParticleEmitter* jet = Jet(boiler, 0);
        ASSERT_NE(jet, nullptr);
        EXPECT_FLOAT_EQ(Pipe(boiler, 0)->value, heat);
        EXPECT_FLOAT_EQ(jet->GetRate(), 5.0f * heat);
        EXPECT_FLOAT_EQ(jet->GetSpeed(), 0.1f * heat);
    }
    // One jet, made once.
    EXPECT_EQ(boiler->GetEffects()->GetCount(), 1u);
    // Above 1.0 the boiler counts as working.
    EXPECT_EQ(boiler->goalReached, 1);
}

TEST(SteamBoiler, CoolsSlowlyBelowTenTimesTheStepAndFastAbove) {
    const struct {
        float heat;
        float after;  // after section B
    } cases[] = {
        // 0.05 - 0.001 is below 10 dt: the fast cooling is undone.
        {0.05f, 0.05f - 0.1f * kDt},
        // Exactly at 10 dt after the slow cooling: the fast cooling takes it to 0.
        {0.1f + 0.1f * kDt, 0.0f},
        {5.0f, 5.0f - 10.1f * kDt},
        {0.0f, 0.0f},
    };
    SteamLab s;
    ObjectTreeNode* boilers[std::size(cases)];
    for (ObjectTreeNode*& boiler : boilers) {
        boiler = s.Add("tmo_boiler");
    }
    s.lab.InitPlaced();
    for (size_t k = 0; k < std::size(cases); ++k) {
        s.Boil(boilers[k], cases[k].heat);
        EXPECT_NEAR(Heat(boilers[k])->value, cases[k].after, 1e-6f) << cases[k].heat;
        EXPECT_GE(Heat(boilers[k])->value, 0.0f);
    }
}

TEST(SteamBoiler, SectionDHalvesTheHeatPerSecondWhileNothingSetItsState) {
    SteamLab s;
    ObjectTreeNode* boiler = s.Add("tmo_boiler");
    s.lab.InitPlaced();
    Heat(boiler)->value = 5.0f;
    for (int i = 0; i < 100; ++i) {
        boiler->ruleState = 0;
        s.lab.Level().RuleBoilerCooling(boiler, nullptr);
    }
    EXPECT_NEAR(Heat(boiler)->value / 5.0f, 0.606f, 0.001f);
    // Heated (1) or passed by steam (2) this pass: no decay.
    for (uint8_t state : {1, 2}) {
        const float before = Heat(boiler)->value;
        boiler->ruleState = state;
        s.lab.Level().RuleBoilerCooling(boiler, nullptr);
        EXPECT_EQ(Heat(boiler)->value, before);
    }
}

TEST(SteamBoiler, GlowStageGetsFiveAndFiftyEveryPass) {
    SteamLab s;
    ObjectTreeNode* boiler = s.Add("tmo_boiler");
    s.lab.InitPlaced();
    Object3D* glow = boiler->GetO(2);
    ASSERT_TRUE(glow->HasPrivateShader());
    // The catalogue's shader has no texture stage; the content's glow shader has one.
    TextureStage* stage = glow->GetShader()->GetPass(0)->AddStage();
    ASSERT_NE(stage, nullptr);
    for (uint8_t state : {0, 2}) {
        stage->scaleU.base = 0.0f;
        stage->scaleV.base = 0.0f;
        boiler->ruleState = state;
        s.lab.Level().RuleBoilerCooling(boiler, nullptr);
        EXPECT_EQ(stage->scaleU.base, 5.0f);
        EXPECT_EQ(stage->scaleV.base, 50.0f);
    }
    // Only the boiler's own copy changes, never the library's shader.
    EXPECT_NE(glow->GetShader(), s.lab.shaders.Find("element"));
}

TEST(SteamBoiler, WithoutGlowObjectOrHeatTagTheRulesDoNothing) {
    SteamLab s;
    ObjectTreeNode* boiler = s.Add("tmo_boiler");
    s.lab.InitPlaced();
    boiler->DeleteO(boiler->GetO(2));
    s.lab.Level().RuleBoilerCooling(boiler, nullptr);
    boiler->DeleteO(boiler->GetO(0));  // the object with the pipe and heat tags
    s.lab.Level().RuleBoiler(boiler, nullptr);
    s.lab.Level().RuleBoilerCooling(boiler, nullptr);
    EXPECT_EQ(Jet(boiler, 0), nullptr);
}

// Boiler -> pipe -> distributor, whose two other tags each lead through a valve to a pipe with
// a free end.
struct Junction : SteamLab {
    Junction() {
        boiler = Add("tmo_boiler");
        feed = Add("tmo_pipe");
        junction = Add("tmo_pipe_distributor");
        for (int b = 0; b < 2; ++b) {
            valve[b] = Add("tmo_pipe_ventil");
            end[b] = Add("tmo_pipe");
        }
        Join(boiler, 0, feed, 0);
        Join(feed, 1, junction, 0);
        for (int b = 0; b < 2; ++b) {
            Join(junction, 1 + b, valve[b], 0);
            Join(valve[b], 1, end[b], 0);
        }
        lab.InitPlaced();
    }
    // The free end's pressure and its jet (on the pipe's node, key 1).
    float EndValue(int b) const { return Pipe(end[b], 1)->value; }
    ParticleEmitter* EndJet(int b) const { return Jet(end[b], 1); }

    ObjectTreeNode* boiler;
    ObjectTreeNode* feed;
    ObjectTreeNode* junction;
    ObjectTreeNode* valve[2];
    ObjectTreeNode* end[2];
};

TEST(SteamNetwork, JunctionWithOneClosedValveSendsTheWholeShareOn) {
    Junction j;
    j.SetValve(j.valve[0], false);
    j.SetValve(j.valve[1], true);
    j.Boil(j.boiler, 2.0f, 400);
    EXPECT_NEAR(j.EndValue(1), 2.0f, 1e-3f);
    EXPECT_EQ(Pipe(j.valve[0], 1)->value, 0.0f);
    EXPECT_EQ(j.EndValue(0), 0.0f);
    ASSERT_NE(j.EndJet(1), nullptr);
    EXPECT_NEAR(j.EndJet(1)->GetRate(), 10.0f, 5e-3f);
    ASSERT_NE(j.EndJet(0), nullptr);
    EXPECT_EQ(j.EndJet(0)->GetRate(), 0.0f);
    // The boiler blows nothing of its own while it is connected.
    EXPECT_EQ(Jet(j.boiler, 0), nullptr);
}

TEST(SteamNetwork, BothBranchesClosedLeaveTheJetsBeyondAsTheyWere) {
    Junction j;
    j.SetValve(j.valve[0], true);
    j.SetValve(j.valve[1], true);
    j.Boil(j.boiler, 2.0f, 400);
    // Shared between the two outlets.
    for (int b = 0; b < 2; ++b) {
        EXPECT_NEAR(j.EndValue(b), 1.0f, 1e-3f);
    }
    const float rate[2] = {j.EndJet(0)->GetRate(), j.EndJet(1)->GetRate()};
    j.SetValve(j.valve[0], false);
    j.SetValve(j.valve[1], false);
    j.Boil(j.boiler, 3.0f, 50);
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(j.EndJet(b)->GetRate(), rate[b]);
        EXPECT_NEAR(j.EndValue(b), 1.0f, 1e-3f);
        // What the count reached is marked done.
        EXPECT_EQ(j.valve[b]->ruleState, 2);
    }
}

TEST(SteamNetwork, OutletFollowsItsShareByTheElementsLag) {
    const struct {
        const char* name;
        float scaleX;
        float divisor;  // k x 1000 x dt + 1
    } cases[] = {
        {"tmo_pipe_corner", 1.0f, 6.0f},  // every element other than a pipe: k 0.5
        {"tmo_pipe_corner", 3.0f, 6.0f},  // whatever its scale
        {"tmo_pipe", 1.0f, 11.0f},       {"tmo_pipe", 2.0f, 21.0f},
        {"tmo_pipe", -1.0f, 11.0f},  // mirrored: as long as unmirrored
        {"tmo_pipe", -0.1f, 2.0f},   // would divide by 0 with the signed scale
    };
    SteamLab s;
    for (const auto& c : cases) {
        ObjectTreeNode* boiler = s.Add("tmo_boiler");
        ObjectTreeNode* element = s.Add(c.name);
        s.Join(boiler, 0, element, 0);
        s.lab.InitPlaced();
        element->scal.x = c.scaleX;
        Tag* out = Pipe(element, 1);
        Pipe(boiler, 0)->value = 3.0f;
        float expected = 0.0f;
        for (int pass = 0; pass < 3; ++pass) {
            s.lab.Level().ResetRuleState(0, -1);
            s.lab.Level().PassSteam(Pipe(boiler, 0), Pipe(element, 0));
            expected += (3.0f - expected) / c.divisor;
            EXPECT_NEAR(out->value, expected, 1e-5f) << c.name << " " << c.scaleX;
        }
    }
}

TEST(SteamNetwork, ValveClosesWhileBodyLessHandleModuloHalfATurnIsBelowAnEighth) {
    const struct {
        float body;    // radians
        float handle;  // radians
        bool closed;
    } cases[] = {
        {0.0f, 0.0f, true},
        {1.0f, 1.0f, true},
        {0.0f, -30 * kDegree, true},
        {1.0f, 1.0f - 44.9f * kDegree, true},
        {0.0f, -0.7853982f, false},  // 45 degrees with the body at 0: the boundary, open
        {0.0f, -90 * kDegree, false},
        {1.0f, 1.0f - 90 * kDegree, false},
        {0.0f, 30 * kDegree, false},  // -30 is 150 modulo 180
        {1.0f, 1.0f + 30 * kDegree, false},
        {0.0f, 170 * kDegree, true},  // -170 is 10 modulo 180
    };
    SteamLab s;
    ObjectTreeNode* valve = s.Add("tmo_pipe_ventil");
    for (const auto& c : cases) {
        valve->rot.z = c.body;
        valve->GetChild(0)->rot.z = c.handle;
        EXPECT_EQ(CZORLevel::IsClosedValve(valve), c.closed) << c.body << " " << c.handle;
    }
    // Only a valve is ever closed.
    ObjectTreeNode* pipe = s.Add("tmo_pipe");
    EXPECT_FALSE(CZORLevel::IsClosedValve(pipe));
}

TEST(SteamNetwork, SteamEngineRunsTowardMinusHalfThePressure) {
    SteamLab s;
    ObjectTreeNode* boiler = s.Add("tmo_boiler");
    ObjectTreeNode* engine = s.Add("tmo_steam_machine");
    s.Join(boiler, 0, engine, 0);
    s.lab.InitPlaced();
    const ObjectTreeNode* wheel = engine->FindChild("tmo_steam_wheel", 0);
    for (int i = 0; i < 600; ++i) {
        s.Boil(boiler, 2.0f);
        // Reported exactly from the pass in which the speed passes 0.5.
        EXPECT_EQ(engine->goalReached, std::fabs(wheel->angularVelocity.z) > 0.5f ? 1 : 0) << i;
    }
    EXPECT_NEAR(wheel->angularVelocity.z, -1.0f, 0.01f);
    EXPECT_LT(wheel->angularVelocity.z, -0.99f);
    // No jet at an engine: its steam goes into the wheel.
    EXPECT_EQ(Jet(engine, 0), nullptr);
}

TEST(SteamNetwork, SteamEnginesBeltTurnsAGenerator) {
    SteamLab s;
    ObjectTreeNode* boiler = s.Add("tmo_boiler");
    ObjectTreeNode* engine = s.Add("tmo_steam_machine");
    ObjectTreeNode* generator = s.Add("tmo_power_generator", {1, 0, 0});
    s.Join(boiler, 0, engine, 0);
    s.lab.Link(engine->FindTag("Wheel01"), generator->FindTag("Wheel01"));
    s.lab.InitPlaced();
    s.Boil(boiler, 2.0f, 600);
    // The belt keeps the surface speed: the rotor's radius is half the wheel's.
    const float wheel = engine->FindChild("tmo_steam_wheel", 0)->angularVelocity.z;
    EXPECT_NEAR(generator->GetChild(0)->angularVelocity.z, 2.0f * wheel, 1e-4f);
    EXPECT_NEAR(generator->GetTagOfType(kTagTypePower, 0)->value, 2.0f, 0.02f);
    EXPECT_EQ(generator->goalReached, 1);
}

TEST(SteamNetwork, BoilerInARunningPassFeedsTheNetwork) {
    SteamLab s;
    ObjectTreeNode* boiler = s.Add("tmo_boiler");
    ObjectTreeNode* pipe = s.Add("tmo_pipe", {0.35f, 0.1f, 0});
    s.Join(boiler, 0, pipe, 0);
    s.lab.InitPlaced();
    s.lab.Level().m_bRunning = 1;
    Heat(boiler)->value = 5.0f;
    s.lab.Level().ApplyRules();
    // Section B passed the heat on and marked the boiler done, so section D left its heat.
    EXPECT_EQ(Pipe(pipe, 0)->value, 5.0f);
    EXPECT_NEAR(Heat(boiler)->value, 5.0f - 10.1f * kDt, 1e-6f);
    ASSERT_NE(Jet(pipe, 1), nullptr);
}

TEST(SteamNetwork, TwoBoilersJoinedByAPipeNeverWriteEachOthersPipeTags) {
    SteamLab s;
    ObjectTreeNode* first = s.Add("tmo_boiler");
    ObjectTreeNode* pipe = s.Add("tmo_pipe");
    ObjectTreeNode* second = s.Add("tmo_boiler");
    s.Join(first, 0, pipe, 0);
    s.Join(pipe, 1, second, 0);
    s.lab.InitPlaced();
    for (int i = 0; i < 50; ++i) {
        Pipe(second, 0)->value = 0.25f;
        s.Boil(first, 4.0f);
        EXPECT_EQ(Pipe(second, 0)->value, 0.25f);
        Pipe(first, 0)->value = 0.5f;
        s.Boil(second, 1.0f);
        EXPECT_EQ(Pipe(first, 0)->value, 0.5f);
        EXPECT_EQ(Pipe(second, 0)->value, 1.0f);
    }
}

TEST(SteamNetwork, SteamNeverFlowsIntoABoilerLinkedStraightToAnother) {
    SteamLab s;
    ObjectTreeNode* first = s.Add("tmo_boiler");
    ObjectTreeNode* second = s.Add("tmo_boiler");
    s.Join(first, 0, second, 0);
    s.lab.InitPlaced();
    Pipe(second, 0)->value = 0.25f;
    s.Boil(first, 4.0f);
    EXPECT_EQ(Pipe(second, 0)->value, 0.25f);
    EXPECT_EQ(Jet(second, 0), nullptr);
}

TEST(SteamNetwork, WhistleLeverScalesThePressure) {
    const struct {
        float lever;
        float passed;  // share of the pressure let through
    } cases[] = {
        {-0.7853982f, 1.0f},
        {0.0f, 0.0f},
        {-0.7853982f / 2, 0.5f},
    };
    SteamLab s;
    for (const auto& c : cases) {
        ObjectTreeNode* boiler = s.Add("tmo_boiler");
        ObjectTreeNode* whistle = s.Add("tmo_pipe_whistle");
        s.Join(boiler, 0, whistle, 0);
        s.lab.InitPlaced();
        whistle->GetChild(0)->rot.z = c.lever;
        s.Boil(boiler, 2.0f, 300);
        EXPECT_NEAR(Pipe(whistle, 1)->value, 2.0f * c.passed / (1.0f + (1.0f - c.passed) * 5.0f),
                    1e-3f)
            << c.lever;
        // It blows from 1.0 on.
        EXPECT_EQ(whistle->goalReached, Pipe(whistle, 1)->value >= 1.0f ? 1 : 0) << c.lever;
    }
}

TEST(SteamNetwork, MirroredWhistleTurnsItsLeverTheOtherWay) {
    SteamLab s;
    ObjectTreeNode* boiler = s.Add("tmo_boiler");
    ObjectTreeNode* whistle = s.Add("tmo_pipe_whistle");
    s.Join(boiler, 0, whistle, 0);
    s.lab.InitPlaced();
    whistle->GetO(0)->absoluteScale.x = -1.0f;
    whistle->GetChild(0)->rot.z = 0.7853982f;
    s.Boil(boiler, 2.0f, 300);
    EXPECT_NEAR(Pipe(whistle, 1)->value, 2.0f, 1e-3f);
}

}  // namespace
