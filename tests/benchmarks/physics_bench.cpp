// The physics world's solver choices measured on scenes built in code: how far a loaded rope
// stretches, how far a stack drifts, how a domino wave runs, and what one half-step costs.
// Each scene runs with the iterative solver at 20 and 50 iterations and with the direct one;
// the figures are the benchmark's counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "tests/game/scene/physics_scene.h"

using namespace physics_scene;

namespace {

constexpr float kPi = 3.14159265f;

PhysicsStepper StepperOf(const benchmark::State& state) {
    return static_cast<PhysicsStepper>(state.range(0));
}

const char* NameOf(PhysicsStepper s) {
    switch (s) {
        case PhysicsStepper::kQuick20:
            return "quick20";
        case PhysicsStepper::kQuick50:
            return "quick50";
        case PhysicsStepper::kExact:
            return "exact";
        case PhysicsStepper::kAuto:
            return "auto";
    }
    return "?";
}

// A ball of the given mass (the density is chosen for it).
PhysicsObject* AddWeight(PhysicsWorld* world, float x, float y, float radius, float mass) {
    PhysicsObject* o = AddBall(world, x, y, radius);
    o->SetDensity(mass / (4.0f / 3.0f * kPi * radius * radius * radius));
    return o;
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// The game's rope (AddLoadedRope) with a weight: the largest stretch of its 0.5 length over 3 s,
// in percent, after letting go at that length.
double RopeStretchPercent(PhysicsStepper stepper, float weightMass) {
    PhysicsWorld world;
    world.SetStepper(stepper);
    const D3DXVECTOR3 top(0.0f, 1.0f, 0.0f);
    PhysicsObject* weight = AddLoadedRope(&world, top, weightMass);
    const float nominal = 0.5f;
    double worst = 0.0;
    for (int tick = 0; tick < 300; ++tick) {
        Tick(&world);
        const double stretch = (Distance(PositionOf(weight), top) - nominal) / nominal;
        worst = std::max(worst, stretch);
    }
    return worst * 100.0;
}

void BM_RopeStretch(benchmark::State& state) {
    const float masses[] = {0.009f, 0.18f, 0.9f};
    const float mass = masses[state.range(1)];
    double stretch = 0.0;
    for (auto _ : state) {
        stretch = RopeStretchPercent(StepperOf(state), mass);
    }
    state.counters["stretch_pct"] = stretch;
    state.SetLabel(NameOf(StepperOf(state)));
}
BENCHMARK(BM_RopeStretch)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->ArgNames({"stepper", "weight"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Five boxes of 0.2 stacked on a board, left for 5 s: how far the top box moved sideways and
// how far it sank, in millimetres.
void BM_StackDrift(benchmark::State& state) {
    double sideways = 0.0;
    double sink = 0.0;
    for (auto _ : state) {
        PhysicsWorld world;
        world.SetStepper(StepperOf(state));
        world.SetContactHandler(AcceptAll);
        PhysicsObject* top = AddStack(&world, 5);
        const D3DXVECTOR3 start = PositionOf(top);
        RunSeconds(&world, 5.0);
        const D3DXVECTOR3 end = PositionOf(top);
        sideways = std::fabs(end.x - start.x) * 1000.0;
        sink = (start.y - end.y) * 1000.0;
    }
    state.counters["sideways_mm"] = sideways;
    state.counters["sink_mm"] = sink;
    state.SetLabel(NameOf(StepperOf(state)));
}
BENCHMARK(BM_StackDrift)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

// Twenty dominoes (0.04 by 0.2, 0.12 apart); the first is tipped: how many fall, and when the
// last one passes 45 degrees.
void BM_DominoWave(benchmark::State& state) {
    int fallen = 0;
    double lastFalls = -1.0;
    for (auto _ : state) {
        PhysicsWorld world;
        world.SetStepper(StepperOf(state));
        world.SetContactHandler(AcceptAll);
        AddBox(&world, 1, 0, 0, 3.0f, 0.05f);
        PhysicsObject* dominoes[20];
        for (int i = 0; i < 20; ++i) {
            dominoes[i] =
                AddBox(&world, 0, -1.2f + 0.12f * static_cast<float>(i), 0.05f + 0.1f, 0.02f, 0.1f);
            dominoes[i]->SetFriction(0.5f);
        }
        dominoes[0]->AddForceAtPos(D3DXVECTOR3(2.0f, 0, 0), D3DXVECTOR3(-1.2f, 0.25f, 0));
        lastFalls = -1.0;
        for (int tick = 0; tick < 600 && lastFalls < 0.0; ++tick) {
            Tick(&world);
            if (std::fabs(dominoes[19]->GetAngle()) > kPi / 4.0f) {
                lastFalls = (tick + 1) * 0.01;
            }
        }
        fallen = 0;
        for (PhysicsObject* d : dominoes) {
            fallen += std::fabs(d->GetAngle()) > kPi / 4.0f ? 1 : 0;
        }
    }
    state.counters["fallen"] = fallen;
    state.counters["last_falls_s"] = lastFalls;
    state.SetLabel(NameOf(StepperOf(state)));
}
BENCHMARK(BM_DominoWave)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

// A 0.5 pendulum on one ball joint, let go at 60 degrees: the length error and the loss of
// swing height after 5 s, in percent.
void BM_Pendulum(benchmark::State& state) {
    double lengthError = 0.0;
    double heightLoss = 0.0;
    for (auto _ : state) {
        PhysicsWorld world;
        world.SetStepper(StepperOf(state));
        const D3DXVECTOR3 pivot(0, 1, 0);
        const float length = 0.5f;
        const float a = kPi / 3.0f;
        PhysicsObject* bob =
            AddWeight(&world, length * std::sin(a), 1.0f - length * std::cos(a), 0.05f, 0.2f);
        dJointID j = dJointCreateBall(world.GetWorld(), nullptr);
        dJointAttach(j, bob->GetBody(), nullptr);
        dJointSetBallAnchor(j, pivot.x, pivot.y, 0.0);
        const float startHeight = PositionOf(bob).y;
        float highest = -1.0f;
        lengthError = 0.0;
        for (int tick = 0; tick < 500; ++tick) {
            Tick(&world);
            const D3DXVECTOR3 p = PositionOf(bob);
            lengthError =
                std::max(lengthError, static_cast<double>(std::fabs(Distance(p, pivot) - length)));
            if (tick >= 400) {
                highest = std::max(highest, p.y);
            }
        }
        lengthError = lengthError / length * 100.0;
        heightLoss = (startHeight - highest) / (startHeight - (1.0f - length)) * 100.0;
    }
    state.counters["length_err_pct"] = lengthError;
    state.counters["height_loss_pct"] = heightLoss;
    state.SetLabel(NameOf(StepperOf(state)));
}
BENCHMARK(BM_Pendulum)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

// A plank of 0.2 kg on a centre axle with stops at 0.3 rad, a box of 0.1 kg on one end and
// 1 kg on the other: the heavy end comes down onto its stop (the light box is thrown off).
// How deep the heavy box sinks into the plank once it rests, in millimetres, and how far the
// plank stands past its stop, in milliradians.
void BM_SeeSaw(benchmark::State& state) {
    double sink = 0.0;
    double past = 0.0;
    for (auto _ : state) {
        PhysicsWorld world;
        world.SetStepper(StepperOf(state));
        world.SetContactHandler(AcceptAll);
        CollisionShapes plankShape;
        Box(&plankShape, 0.6f, 0.02f);
        const D3DXMATRIX pose = Pose(0, 0.5f);
        PhysicsObject* plank = world.AddObject(&plankShape, nullptr, 0, &pose, -1, 0);
        plank->SetDensity(0.2f / (1.2f * 0.04f));
        world.AddAxle(plank, nullptr, D3DXVECTOR3(0, 0.5f, 0), 0.0f, 1, -0.3f, 0.3f);
        PhysicsObject* light = AddBox(&world, 0, -0.5f, 0.5f + 0.02f + 0.05f, 0.05f, 0.05f);
        light->SetDensity(0.1f / 0.1f / 0.1f);
        PhysicsObject* heavy = AddBox(&world, 0, 0.5f, 0.5f + 0.02f + 0.05f, 0.05f, 0.05f);
        heavy->SetDensity(1.0f / 0.1f / 0.1f);
        light->SetFriction(0.8f);
        heavy->SetFriction(0.8f);
        plank->SetFriction(0.8f);
        RunSeconds(&world, 3.0);
        // Distances in the plank's frame.
        const float t = plank->GetAngle();
        const D3DXVECTOR3 c = PositionOf(plank);
        const D3DXVECTOR3 h = PositionOf(heavy);
        const float heavyUp = -(h.x - c.x) * std::sin(t) + (h.y - c.y) * std::cos(t);
        sink = (0.07f - heavyUp) * 1000.0;
        past = (std::fabs(t) - 0.3f) * 1000.0;
    }
    state.counters["heavy_sink_mm"] = sink;
    state.counters["past_stop_mrad"] = past;
    state.SetLabel(NameOf(StepperOf(state)));
}
BENCHMARK(BM_SeeSaw)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

// A crate on a belt running at 0.5: its speed error after 2 s, in percent.
void BM_BeltCrate(benchmark::State& state) {
    double error = 0.0;
    for (auto _ : state) {
        PhysicsWorld world;
        world.SetStepper(StepperOf(state));
        world.SetContactHandler(AcceptAll);
        PhysicsObject* belt = AddBox(&world, 1, 0, 0, 3.0f, 0.05f);
        belt->SetSurfaceSpeed(0.5f);
        PhysicsObject* crate = AddBox(&world, 0, 0, 0.15f, 0.1f, 0.1f);
        crate->SetFriction(0.6f);
        RunSeconds(&world, 2.0);
        error = std::fabs(std::fabs(VelocityOf(crate).x) - 0.5f) / 0.5f * 100.0;
    }
    state.counters["speed_err_pct"] = error;
    state.SetLabel(NameOf(StepperOf(state)));
}
BENCHMARK(BM_BeltCrate)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

// N balls and boxes piled in a bin, settled for 1 s: the time of one half-step and the number
// of contacts in it.
void BM_PileHalfStep(benchmark::State& state) {
    const int bodies = static_cast<int>(state.range(1));
    PhysicsWorld world;
    world.SetStepper(StepperOf(state));
    world.SetContactHandler(AcceptAll);
    AddPile(&world, bodies);
    RunSeconds(&world, 1.0);
    uint32_t contacts = 0;
    for (auto _ : state) {
        world.Step(kHalfStep);
        contacts = world.GetContactCount();
    }
    state.counters["contacts"] = contacts;
    state.counters["rows"] = world.GetLastRows();
    state.counters["iterations"] = world.GetLastIterations();
    state.SetLabel(NameOf(StepperOf(state)));
}
BENCHMARK(BM_PileHalfStep)
    ->ArgsProduct({{0, 1, 2, 3}, {10, 20, 30, 50, 100}})
    ->ArgNames({"stepper", "bodies"})
    ->Unit(benchmark::kMicrosecond);

// The scenes that must run in real time, each for a few simulated seconds from its start.
enum class TimedScene { kStack11, kStack20, kAxleChain100, kPile200 };

struct SceneRun {
    double wallSeconds;
    double simulatedSeconds;
    uint64_t hash;
    double sidewaysMm;  // the stack's top box
    double sinkMm;
};

SceneRun RunScene(TimedScene scene, PhysicsStepper stepper) {
    PhysicsWorld world;
    world.SetStepper(stepper);
    world.SetContactHandler(AcceptAll);
    PhysicsObject* top = nullptr;
    double seconds = 3.0;
    switch (scene) {
        case TimedScene::kStack11:
            top = AddStack(&world, 11);
            seconds = 10.0;
            break;
        case TimedScene::kStack20:
            top = AddStack(&world, 20);
            seconds = 10.0;
            break;
        case TimedScene::kAxleChain100:
            AddAxleChain(&world, 100);
            break;
        case TimedScene::kPile200:
            AddPile(&world, 200, 20);
            break;
    }
    const D3DXVECTOR3 start = top != nullptr ? PositionOf(top) : D3DXVECTOR3(0, 0, 0);
    const auto begin = std::chrono::steady_clock::now();
    RunSeconds(&world, seconds);
    const auto end = std::chrono::steady_clock::now();
    SceneRun run{std::chrono::duration<double>(end - begin).count(), seconds, StateHash(world), 0.0,
                 0.0};
    if (top != nullptr) {
        const D3DXVECTOR3 p = PositionOf(top);
        run.sidewaysMm = std::fabs(p.x - start.x) * 1000.0;
        run.sinkMm = (start.y - p.y) * 1000.0;
    }
    return run;
}

// Each scene twice with the stepper and once with 20 fixed iterations as the baseline:
// simulated seconds per wall second, the time against the baseline's, whether the two runs
// ended bit-identical, and the stack's drift.
void BM_RealTime(benchmark::State& state) {
    const TimedScene scene = static_cast<TimedScene>(state.range(1));
    SceneRun first{};
    SceneRun second{};
    SceneRun baseline{};
    for (auto _ : state) {
        first = RunScene(scene, StepperOf(state));
        second = RunScene(scene, StepperOf(state));
        baseline = RunScene(scene, PhysicsStepper::kQuick20);
    }
    const double wall = std::min(first.wallSeconds, second.wallSeconds);
    state.counters["realtime_x"] = first.simulatedSeconds / wall;
    state.counters["half_step_ms"] = wall * 1000.0 / (first.simulatedSeconds * 200.0);
    state.counters["vs_quick20"] = wall / baseline.wallSeconds;
    state.counters["rerun_same"] = first.hash == second.hash ? 1 : 0;
    if (scene == TimedScene::kStack11 || scene == TimedScene::kStack20) {
        state.counters["sideways_mm"] = first.sidewaysMm;
        state.counters["sink_mm"] = first.sinkMm;
    }
    const char* names[] = {"stack11", "stack20", "chain100", "pile200"};
    state.SetLabel(std::string(NameOf(StepperOf(state))) + " " + names[state.range(1)]);
}
BENCHMARK(BM_RealTime)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3}})
    ->ArgNames({"stepper", "scene"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Bare ODE on the same bodies: collision with the same surfaces straight into contact joints,
// 20 iterations, no contact records, handler, guards, islands or planar clean-up.
struct BareWorld {
    PhysicsWorld* world;
    dJointGroupID contacts;
};

void BareNear(void* data, dGeomID g1, dGeomID g2) {
    const BareWorld* bare = static_cast<const BareWorld*>(data);
    dBodyID a = dGeomGetBody(g1);
    dBodyID b = dGeomGetBody(g2);
    if (a == nullptr && b == nullptr) {
        return;
    }
    if (a == nullptr) {
        std::swap(g1, g2);
        std::swap(a, b);
    }
    if (b != nullptr && dAreConnectedExcluding(a, b, dJointTypeContact) != 0) {
        return;
    }
    const PhysicsObject* first = static_cast<const PhysicsObject*>(dGeomGetData(g1));
    dContact contact[4];
    const int n = dCollide(g1, g2, 4, &contact[0].geom, sizeof(dContact));
    for (int i = 0; i < n; ++i) {
        contact[i].surface = dSurfaceParameters{};
        contact[i].surface.mode = dContactApprox1_1 | dContactApprox1_2 | dContactBounce;
        contact[i].surface.mu = first->GetFriction();
        contact[i].surface.bounce = first->GetBounce();
        contact[i].surface.bounce_vel = 0.01;
        dJointAttach(dJointCreateContact(bare->world->GetWorld(), bare->contacts, &contact[i]), a,
                     b);
    }
}

double BareSeconds(double seconds) {
    PhysicsWorld world;
    AddPile(&world, 200, 20);
    BareWorld bare{&world, dJointGroupCreate(0)};
    dWorldSetQuickStepNumIterations(world.GetWorld(), 20);
    const auto begin = std::chrono::steady_clock::now();
    const int halfSteps = static_cast<int>(std::lround(seconds * kTicksPerSecond * 2));
    for (int i = 0; i < halfSteps; ++i) {
        dSpaceCollide(world.GetSpace(), &bare, BareNear);
        dWorldQuickStep(world.GetWorld(), kHalfStep);
        dJointGroupEmpty(bare.contacts);
    }
    const auto end = std::chrono::steady_clock::now();
    dJointGroupDestroy(bare.contacts);
    return std::chrono::duration<double>(end - begin).count();
}

// The pile of 200 with 20 axles through the world against bare ODE: what the layer costs.
void BM_LayerCost(benchmark::State& state) {
    double layer = 0.0;
    double bare = 0.0;
    for (auto _ : state) {
        layer = RunScene(TimedScene::kPile200, StepperOf(state)).wallSeconds;
        bare = BareSeconds(3.0);
    }
    state.counters["vs_bare_ode"] = layer / bare;
    state.counters["bare_realtime_x"] = 3.0 / bare;
    state.SetLabel(NameOf(StepperOf(state)));
}
BENCHMARK(BM_LayerCost)->Arg(0)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
