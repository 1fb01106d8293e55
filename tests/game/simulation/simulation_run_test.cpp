/*
 * Puts small machines through whole simulation runs and checks what a start, a run and a stop do
 * to the scene. A test places catalogue or hand-made elements in a lab, starts the run with
 * ToggleSimulation, advances it with Tick and stops it with a second toggle. The start saves the
 * scene into the level's snapshot and builds the physics objects; the stop takes those objects
 * away and restores the snapshot. Elements are rebuilt on the way, so tests fetch them again by
 * index, which follows the order of placing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/particles.h"
#include "game/scene/emitter_cone.h"
#include "game/scene/particle_affectors.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "tests/game/simulation/record_kit.h"

namespace {

using lab_kit::CatalogueOptions;
using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;
using record_kit::AllFieldsText;

// A catalogue lab in the editor; elements are found again by their place in the machine, since
// every start and stop rebuilds them.
struct RunLab {
    RunLab() { lab.game->m_bStartScreen = 0; }
    ObjectTreeNode* Element(int i) const { return lab.Elements()->GetChild(i); }
    CZORLevel& Level() const { return lab.Level(); }
    std::string Scene() const { return AllFieldsText(Level().m_pLevelGroup); }
    // Follows the chain from the first heat tag through its effect entry to the emitter, and gives
    // null when a link is missing. The result belongs to the current build of the element, so ask
    // again after each toggle.
    ParticleEmitter* Flame(int i) const {
        const Tag* heat = Element(i)->GetTagOfType(kTagTypeHeat, 0);
        const EffectEntry* entry =
            heat != nullptr ? heat->first.As<EffectEntry>(TagAttachmentKind::kEffect) : nullptr;
        return entry != nullptr ? entry->Emitter() : nullptr;
    }

    Lab lab{CatalogueOptions()};
};

// Looks at the group's direct children, not deeper. GetNextAs also moves pos on, so it has to be
// called exactly once per pass.
int32_t CountFuses(const ObjectTreeNode* group) {
    int32_t n = 0;
    for (PtrListPos pos = group->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        n += group->GetChildren()->GetNextAs<ObjectTreeNode>(pos)->fuse != nullptr ? 1 : 0;
    }
    return n;
}

TEST(SimulationRun, StartingAndStoppingLeavesTheExperimentAsItWas) {
    RunLab r;
    r.lab.PlaceTemplate("tmo_ball_tennis", {-1, 1, 0});
    ObjectTreeNode* candle = r.lab.PlaceTemplate("tmo_candle", {0, 0, 0});
    // A nonzero valF makes the flame emit, so a live effect is part of what the run must bring
    // back.
    candle->valF = 1;
    ObjectTreeNode* battery = r.lab.PlaceTemplate("tmo_power_battery", {1, 0, 0});
    ObjectTreeNode* motor = r.lab.PlaceTemplate("tmo_power_motor", {2, 0, 0});
    ObjectTreeNode* pipeA = r.lab.PlaceTemplate("tmo_pipe", {0, 1, 0});
    r.lab.PlaceTemplate("tmo_pipe", {0.4f, 1, 0});
    r.lab.Cable(battery, motor);
    r.lab.AddFuze({{0, -1, 0}, {1, -1, 0}, {1, -2, 0}});
    r.lab.InitPlaced();
    // AutoConnect returns how many links it made, and the level's own count has to be raised by
    // that much to agree with the scene.
    r.Level().m_nLinkCount += r.lab.Elements()->AutoConnect(r.lab.Elements());
    // Shows that the two pipes, placed 0.4 apart, really were joined; without a link the later
    // comparison would cover less than it seems to.
    ASSERT_NE(Lab::TagOf(pipeA, "Pipe02")->partner, nullptr);
    // As a record gives it back (the kit's fuze is rebuilt from the catalogue's template, and
    // a save numbers the linked objects and the plugs).
    ExperimentRecord scratch(&r.lab.game->m_Scrambler);
    ASSERT_NE(r.Level().Save(&scratch), 0u);
    ASSERT_NE(r.Level().Restore(&scratch), 0);
    // Saved once more after the restore, so the baseline text already holds the numbers a save
    // hands out and can match the scene after a stop. The element pointers taken above are not
    // used from here on.
    ASSERT_NE(r.Level().Save(&scratch), 0u);
    const std::string before = r.Scene();
    const int32_t links = r.Level().m_nLinkCount;
    const uint32_t connections = r.lab.game->m_pConnections->GetCount();
    const uint32_t effects = r.lab.Effects().GetCount();
    const int32_t fuses = CountFuses(r.lab.Elements());

    r.Level().ToggleSimulation();
    ASSERT_EQ(r.Level().m_bRunning, 1);
    // Proves the run had physics objects, so that the zero expected after the stop means they were
    // removed.
    EXPECT_GT(r.lab.game->m_pPhysics->GetObjects().GetCount(), 0u);
    r.Level().ToggleSimulation();
    EXPECT_EQ(r.Level().m_bRunning, 0);

    EXPECT_EQ(r.Scene(), before);
    EXPECT_EQ(r.Level().m_nLinkCount, links);
    EXPECT_EQ(r.lab.game->m_pConnections->GetCount(), connections);
    EXPECT_EQ(r.lab.Effects().GetCount(), effects);
    EXPECT_EQ(CountFuses(r.lab.Elements()), fuses);
    EXPECT_EQ(r.lab.game->m_pPhysics->GetObjects().GetCount(), 0u);
}

TEST(SimulationRun, ACandleKeepsItsFlameByItsValF) {
    // Each value gets a fresh lab, and the emitter is checked three times: after the set-up, after
    // the start and after the stop. The unlit case matters as much, since a rebuild could switch
    // the flame on.
    for (float valF : {1.0f, 0.0f}) {
        RunLab r;
        r.lab.PlaceTemplate("tmo_candle", {0, 0, 0})->valF = valF;
        r.lab.InitPlaced();
        const int32_t emitting = valF != 0.0f ? 1 : 0;
        ASSERT_NE(r.Flame(0), nullptr);
        EXPECT_EQ(r.Flame(0)->IsEmitting(), emitting);
        r.Level().ToggleSimulation();
        ASSERT_NE(r.Flame(0), nullptr);
        EXPECT_EQ(r.Flame(0)->IsEmitting(), emitting) << valF;
        r.Level().ToggleSimulation();
        ASSERT_NE(r.Flame(0), nullptr);
        EXPECT_EQ(r.Flame(0)->IsEmitting(), emitting) << valF;
    }
}

TEST(SimulationRun, AStartWhoseSnapshotCannotBeSavedDoesNotStart) {
    RunLab r;
    r.lab.PlaceTemplate("tmo_ball_tennis", {0, 1, 0});
    // With the record released the level has nothing to save into, so the start has to give up.
    // The checks that follow are EXPECTs, which do not return early, so the record is handed back
    // at the end.
    ExperimentRecord* snapshot = r.Level().m_pSnapshot.release();
    const std::string before = r.Scene();
    r.Level().ToggleSimulation();
    EXPECT_EQ(r.Level().m_bRunning, 0);
    EXPECT_EQ(r.Scene(), before);
    EXPECT_EQ(r.lab.game->m_pPhysics->GetObjects().GetCount(), 0u);
    EXPECT_NE(r.lab.LogText().find("snapshot not saved"), std::string::npos);
    r.Level().m_pSnapshot.reset(snapshot);
}

TEST(SimulationRun, AStopWhoseSnapshotIsRefusedStillEndsTheRun) {
    RunLab r;
    r.lab.PlaceTemplate("tmo_ball_tennis", {2, 1, 0});
    r.Level().ToggleSimulation();
    r.lab.Tick(5);
    // Replaces the record saved at the start by an empty one, which the restore refuses. The run
    // must still end and drop its bodies, although the elements cannot be put back.
    r.Level().m_pSnapshot = std::make_unique<ExperimentRecord>(&r.lab.game->m_Scrambler);
    r.Level().ToggleSimulation();
    EXPECT_EQ(r.Level().m_bRunning, 0);
    EXPECT_EQ(r.lab.game->m_pPhysics->GetObjects().GetCount(), 0u);
    EXPECT_EQ(r.Element(0)->body, nullptr);
    EXPECT_NE(r.lab.LogText().find("snapshot not restored at the stop"), std::string::npos);
    // Has no check of its own: the level merely has to survive further ticks after the failed
    // restore.
    r.lab.Tick(5);
}

TEST(SimulationRun, TwoTogglesDuringARunStartANewRunFromTheStart) {
    RunLab r;
    r.lab.PlaceTemplate("tmo_ball_tennis", {0, 1, 0});
    r.Level().ToggleSimulation();
    r.lab.Tick(30);
    // Makes sure the ball has clearly fallen from y 1, or finding it at 1.0 after the toggles
    // would prove nothing.
    ASSERT_LT(r.Element(0)->pos.y, 0.9f);
    r.Level().ToggleSimulation();
    r.Level().ToggleSimulation();
    EXPECT_EQ(r.Level().m_bRunning, 1);
    EXPECT_FLOAT_EQ(r.Element(0)->pos.y, 1.0f);
    EXPECT_NE(r.Element(0)->body, nullptr);
    r.lab.Tick(10);
    EXPECT_LT(r.Element(0)->pos.y, 1.0f);
}

TEST(SimulationRun, StartingSetsTheRunStateOfTheElements) {
    RunLab r;
    ObjectTreeNode* zone = r.lab.PlaceTemplate("tmo_zone", {0, 0, 0});
    zone->goal = 1;
    // Stale on purpose, like the level's count of 3 further down: the start has to clear both.
    zone->goalReached = 1;
    r.lab.PlaceTemplate("tmo_ball_tennis", {3, 0, 0})->valF = 0.25f;
    r.lab.AddFuze({{0, -1, 0}, {1, -1, 0}});
    ObjectTreeNode* valve = r.lab.PlaceTemplate("tmo_pipe_ventil", {-2, 0, 0});
    ASSERT_NE(valve->GetChild(0), nullptr);
    // Turns the valve's handle a quarter turn (pi/2) relative to its body; the start is expected
    // to turn this into valN 1 on the handle.
    valve->GetChild(0)->usesRotRel = 1;
    valve->GetChild(0)->rotRel.z = 1.5707964f;
    r.lab.InitPlaced();
    r.Level().m_nGoalsReached = 3;
    r.Level().ToggleSimulation();
    // The zone is the one element marked as a goal, hence a count of 1.
    EXPECT_EQ(r.Level().m_nGoalCount, 1);
    EXPECT_EQ(r.Level().m_nGoalsReached, 0);
    EXPECT_EQ(r.Element(0)->goalReached, 0);
    EXPECT_EQ(r.Element(1)->startValue, 0.25f);
    EXPECT_EQ(r.Element(2)->stateWord, -1);
    EXPECT_EQ(r.Element(3)->GetChild(0)->valN, 1);
    // The contact handler is in place: the ball does not fall through the table.
    EXPECT_NE(r.lab.game->m_pPhysics->CallContactHandler(nullptr), 0);
}

TEST(SimulationRun, AMagnetsConesStandAtItsTagsAfterTheStart) {
    RunLab r;
    r.lab.PlaceTemplate("tmo_magnetic_permanent", {0, 0, 0});
    r.lab.InitPlaced();
    // Moved after its cones were made: the start places them again.
    r.Element(0)->pos = {1, 0.5f, 0};
    r.lab.Live().UpdateTransforms(nullptr);
    r.Level().ToggleSimulation();
    for (int n = 0; n < 2; ++n) {
        const Tag* pole = r.Element(0)->GetTagOfType(kTagTypeMagnet, n);
        ASSERT_NE(pole, nullptr);
        const EmitterCone* cone = pole->second.As<EmitterCone>(TagAttachmentKind::kCone);
        ASSERT_NE(cone, nullptr);
        // Builds the expected cone from the tag's present world position and direction. The scale
        // is copied from the real cone, so this test does not check it. A cone left at the old
        // place would have its apex about 1 off in x and 0.5 off in y.
        EmitterCone expected;
        expected.SetScale(cone->GetScale());
        expected.SetSpreadDegrees(25.0f);
        expected.SetLength(0.5f);
        expected.SetRange(2.0f);
        expected.SetDirection(pole->worldDirection);
        expected.SetOrigin(pole->worldPosition);
        EXPECT_NEAR(cone->GetApex().x, expected.GetApex().x, 1e-5f) << n;
        EXPECT_NEAR(cone->GetApex().y, expected.GetApex().y, 1e-5f) << n;
    }
}

// The mean x velocity of a candle's flame particles after a second of a run, with or without a
// windmill blowing along x beside it.
float MeanFlameDrift(bool windmill) {
    RunLab r;
    // Placed first in both cases, so the candle is element 0 and the windmill, if there is one,
    // element 1.
    r.lab.PlaceTemplate("tmo_candle", {0.6f, 0, 0})->valF = 1;
    if (windmill) {
        r.lab.PlaceTemplate("tmo_windmill", {0, -0.2f, 0});
    }
    r.lab.InitPlaced();
    r.Level().ToggleSimulation();
    if (windmill) {
        const Tag* wind = r.Element(1)->GetTagOfType(kTagTypeWind, 0);
        WindPair* pair = wind->second.As<WindPair>(TagAttachmentKind::kWindPair);
        // The ASSERT macros need a function returning void, so here an EXPECT is followed by a
        // plain null check.
        EXPECT_NE(pair, nullptr);
        if (pair != nullptr) {
            EXPECT_EQ(pair->cone.GetScale(), 0.1f);
            // Set after the start, on the pair the run uses. The candle stands 0.6 away from the
            // windmill along x.
            pair->cone.SetRange(2.0f);
        }
    }
    r.lab.Tick(100);
    const ParticleEmitter* flame = r.Flame(0);
    EXPECT_NE(flame, nullptr);
    if (flame == nullptr) {
        return 0.0f;
    }
    double sum = 0.0;
    int32_t n = 0;
    // Walks the whole pool, not just the live particles; slots whose life has run out are skipped
    // so that their leftover velocities do not distort the mean.
    for (uint32_t i = 0; i < flame->GetCapacity(); ++i) {
        const Particle& p = flame->GetParticles()[i];
        if (p.life > 0.0) {
            sum += p.velocity.x;
            ++n;
        }
    }
    EXPECT_GT(n, 0);
    return n > 0 ? static_cast<float>(sum / n) : 0.0f;
}

TEST(SimulationRun, AWindmillsWindMakesACandlesFlameDrift) {
    const float still = MeanFlameDrift(false);
    const float blown = MeanFlameDrift(true);
    // Compares against a run without wind, because a flame may drift a little by itself, and takes
    // the absolute value so that either direction counts.
    EXPECT_GT(std::fabs(blown - still), 1e-3f) << still << " " << blown;
}

}  // namespace

namespace {

// Ticks until the experiment is solved; the number of ticks, or limit + 1 when it was not.
int TicksToSolve(Lab& lab, int limit) {
    // Counts from 1 because the tick comes before the check. With a limit of 100, solving on the
    // last tick gives 100 and not solving gives 101, so callers test for a result no greater than
    // the limit.
    for (int i = 1; i <= limit; ++i) {
        lab.Tick();
        if (lab.Level().bCompleted != 0) {
            return i;
        }
    }
    return limit + 1;
}

TEST(SimulationRun, ABallDroppedOntoAGoalZoneSolvesTheExperiment) {
    RunLab r;
    r.lab.game->GameMode = 0;
    r.lab.PlaceTemplate("tmo_zone", {2, 0, 0})->goal = 1;
    r.lab.PlaceTemplate("tmo_ball_tennis", {2, 1, 0});
    r.Level().ToggleSimulation();
    EXPECT_LE(TicksToSolve(r.lab, 100), 100);
    EXPECT_EQ(r.Element(0)->goalReached, 1);
    r.Level().ToggleSimulation();
    // The stop puts the ball back where it was placed. An exact comparison is right, as the value
    // is restored and not computed.
    EXPECT_EQ(r.Element(1)->pos.x, 2.0f);
    EXPECT_EQ(r.Element(1)->pos.y, 1.0f);
}

TEST(SimulationRun, ABallDroppedIntoABucketSolvesTheExperiment) {
    // A bucket the ball can fall into: a bottom and two walls, its catch point inside.
    Lab lab;
    lab.game->m_bStartScreen = 0;
    lab.game->GameMode = 0;
    // The walls' inner faces are at x -0.11 and 0.11 (0.13 less the half width 0.02), leaving
    // plenty of room for a ball of radius 0.04. The bottom's top face is at y -0.08, so a resting
    // ball has its centre near -0.04, close to the tag at -0.05.
    ObjectTreeNode* bucket =
        lab.Place(lab.AddTemplate(TemplateSpec("tmo_bucket")
                                      .Object(ObjectSpec()
                                                  .Box({0, -0.1f, 0}, {0.15f, 0.02f, 0.1f})
                                                  .Box({-0.13f, 0, 0}, {0.02f, 0.1f, 0.1f})
                                                  .Box({0.13f, 0, 0}, {0.02f, 0.1f, 0.1f})
                                                  .Tag("Test", {0, -0.05f, 0})
                                                  .Value(0.5f))),
                  {2, 0, 0});
    bucket->goal = 1;
    lab.Place(
        lab.AddTemplate(
            TemplateSpec("tmo_ball_tennis").Object(ObjectSpec().Sphere({0, 0, 0}, 0.04f).Value(1))),
        {2, 0.6f, 0});
    lab.Level().ToggleSimulation();
    ASSERT_EQ(lab.Level().m_bRunning, 1);
    EXPECT_LE(TicksToSolve(lab, 200), 200);
    lab.Level().ToggleSimulation();
    EXPECT_EQ(lab.Elements()->GetChild(1)->pos.y, 0.6f);
}

// The element fields that the physics and the rules move, as raw bits.
std::vector<float> MovingFields(const ObjectTreeNode* group) {
    // Eight floats per element, in list order: position at 0 to 2, rotation at 3 to 5, valF at 6
    // and valN at 7. Callers index by this stride: entry 1 * 8 + 1 is the y of the second element,
    // so adding a field here means changing them too.
    std::vector<float> out;
    for (PtrListPos pos = group->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        const ObjectTreeNode* e = group->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        for (float v : {e->pos.x, e->pos.y, e->pos.z, e->rot.x, e->rot.y, e->rot.z, e->valF}) {
            out.push_back(v);
        }
        out.push_back(static_cast<float>(e->valN));
    }
    return out;
}

std::vector<float> RunMachine() {
    // A new lab per call, so nothing carries over from one run to the next.
    RunLab r;
    r.lab.PlaceTemplate("tmo_board", {1.5f, -0.5f, 0})->rot.z = -0.3f;
    // Must stay the second element placed, since the caller reads its height by index and compares
    // it with this 0.5.
    r.lab.PlaceTemplate("tmo_ball_tennis", {1.2f, 0.5f, 0});
    r.lab.PlaceTemplate("tmo_ball_steel", {1.4f, 0.8f, 0});
    r.lab.PlaceTemplate("tmo_crate", {-1.5f, 1, 0});
    r.lab.PlaceTemplate("tmo_domino", {-1.2f, 0.7f, 0});
    r.lab.PlaceTemplate("tmo_candle", {-2, -1, 0})->valF = 1;
    r.lab.InitPlaced();
    r.Level().ToggleSimulation();
    r.lab.Tick(300);
    // Read while the run is still on; a stop would restore the placed values and leave nothing of
    // the physics to compare.
    return MovingFields(r.lab.Elements());
}

TEST(SimulationRun, TwoRunsOfTheSameLabGiveBitIdenticalFields) {
    const std::vector<float> a = RunMachine();
    const std::vector<float> b = RunMachine();
    // Has to come before the memcmp, which would read past the end of b if it were shorter.
    ASSERT_EQ(a.size(), b.size());
    // Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 count as different
    // here.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // Something moved.
    EXPECT_NE(a[1 * 8 + 1], 0.5f);
}

}  // namespace
