// A large laboratory stepped headless: 200 elements of the test catalogue (about 90 free bodies
// on shelves, candles lighting fuzes to dynamite, batteries wired to motors and lamps, motors
// belted to gears, boilers heated by candles with pipes, windmills, solar cells with lamps) run
// for 10 simulated seconds. The counters give the simulated seconds per wall second and the share
// of the wall time spent in the rule passes (ApplyRules, PostStepRules), in the physics steps
// (with the contact handler) and in the rest of the fixed step (clocks, tree, effects,
// connections, flags). The baseline is the same laboratory without elements, stepped the same
// way in the same run. docs/lab_step_bench.md has the figures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "game/scene/particle_chain.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "tests/game/simulation/machine_lab.h"

namespace {

using lab_kit::MachineLab;
using Clock = std::chrono::steady_clock;

constexpr int kSteps = 1000;  // 10 simulated seconds
constexpr int kElements = 200;

// The wall time of each part of the fixed steps.
struct Split {
    double rules = 0.0;
    double physics = 0.0;
    double rest = 0.0;
    double Total() const { return rules + physics + rest; }
};

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// The shelves' free bodies, four kinds in turn.
const char* const kFreeBodies[] = {"tmo_ball_tennis", "tmo_crate", "tmo_domino", "tmo_ball_steel"};

// Builds the machine; the number of elements it holds.
int BuildLab(MachineLab& m) {
    lab_kit::Lab& lab = m.lab;
    // Four machine columns of: two candles lighting fuzes to dynamite on boards, two batteries
    // (a motor belted to a gear, a lamp), a boiler heated by a candle with a pipe, a windmill,
    // a solar cell wired to a lamp.
    for (int c = 0; c < 4; ++c) {
        const float x = -4.0f + 1.8f * static_cast<float>(c);
        for (int k = 0; k < 2; ++k) {
            const float y = -2.0f + 0.5f * static_cast<float>(k);
            ObjectTreeNode* candle = m.Place("tmo_candle", {x, y, 0});
            const D3DXVECTOR3 start = candle->FindTag("Heat01")->worldPosition;
            const D3DXVECTOR3 end = start + D3DXVECTOR3(0.6f, 0, 0);
            lab.AddFuze({start, start + D3DXVECTOR3(0.3f, 0, 0), end});
            m.Place("tmo_board", {end.x, end.y - 0.25f, 0});
            m.Place("tmo_heat_dynamite", {end.x, end.y - 0.1f, 0});
        }
        ObjectTreeNode* battery = m.Place("tmo_power_battery", {x, -1.0f, 0});
        ObjectTreeNode* motor = m.Place("tmo_power_motor", {x + 0.4f, -1.0f, 0});
        lab.Cable(battery, motor);
        ObjectTreeNode* gear = m.Place("tmo_belt_gear", {x + 0.8f, -1.0f, 0});
        m.Belt(motor, gear);
        ObjectTreeNode* battery2 = m.Place("tmo_power_battery", {x, -0.6f, 0});
        ObjectTreeNode* lamp = m.Place("tmo_power_lamp", {x + 0.4f, -0.6f, 0});
        lab.Cable(battery2, lamp);
        ObjectTreeNode* boiler = m.Place("tmo_boiler", {x, 0.0f, 0});
        m.Place("tmo_candle", {x, -0.32f, 0});
        ObjectTreeNode* pipe = m.Place("tmo_pipe", {x + 0.35f, 0.1f, 0});
        lab.Link(boiler->GetTagOfType(kTagTypePipe, 0), pipe->GetTagOfType(kTagTypePipe, 0));
        m.Place("tmo_windmill", {x + 0.8f, 0.0f, 0});
        ObjectTreeNode* cell = m.Place("tmo_power_solarcell", {x, 0.6f, 0});
        ObjectTreeNode* lamp2 = m.Place("tmo_power_lamp", {x + 0.4f, 0.6f, 0});
        lab.Cable(cell, lamp2);
    }
    // The rest are free bodies, ten to a shelf.
    const int left = kElements - static_cast<int>(lab.Elements()->GetChildCount());
    const int shelves = (left + 10) / 11;
    int bodies = left - shelves;
    for (int s = 0; s < shelves; ++s) {
        const float x = -4.0f + 1.2f * static_cast<float>(s % 6);
        const float y = 1.2f + 0.45f * static_cast<float>(s / 6);
        m.Place("tmo_board", {x, y, 0});
        for (int i = 0; i < 10 && bodies > 0; ++i, --bodies) {
            m.Place(kFreeBodies[(s * 10 + i) % 4],
                    {x - 0.45f + 0.1f * static_cast<float>(i), y + 0.15f, 0});
        }
    }
    return static_cast<int>(lab.Elements()->GetChildCount());
}

// The run on, with the clock at 0 as the game flow starts it.
void StartRun(MachineLab& m) {
    m.lab.game->m_bStartScreen = 0;
    m.Start();
    m.lab.clock = 0.0;
}

// One fixed step as the game's tick makes it, each part timed.
void TimedStep(MachineLab& m, Split* split) {
    lab_kit::Lab& lab = m.lab;
    CZORGame& game = *lab.game;
    Clock::time_point t = Clock::now();
    lab.Step();
    split->rest += Since(t);
    t = Clock::now();
    lab.Level().ApplyRules();
    split->rules += Since(t);
    t = Clock::now();
    game.m_pConnections->Simulate(lab.step, lab.Level().m_bRunning);
    if (game.m_pFlags != nullptr) {
        game.m_pFlags->Step(lab.step);
    }
    split->rest += Since(t);
    t = Clock::now();
    game.m_pPhysics->Step(lab.step * 0.5);
    game.m_pPhysics->Step(lab.step * 0.5);
    split->physics += Since(t);
    t = Clock::now();
    lab.Level().PostStepRules();
    split->rules += Since(t);
}

Split RunSteps(MachineLab& m) {
    Split split;
    for (int i = 0; i < kSteps; ++i) {
        TimedStep(m, &split);
    }
    return split;
}

void BM_LargeLab10Seconds(benchmark::State& state) {
    Split split;
    Split empty;
    int elements = 0;
    int bodies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bare = std::make_unique<MachineLab>();
        StartRun(*bare);
        auto m = std::make_unique<MachineLab>();
        elements = BuildLab(*m);
        StartRun(*m);
        bodies = static_cast<int>(m->lab.game->m_pPhysics->GetObjects().GetCount());
        state.ResumeTiming();
        const Split s = RunSteps(*m);
        state.PauseTiming();
        const Split e = RunSteps(*bare);
        m.reset();
        bare.reset();
        state.ResumeTiming();
        split.rules += s.rules;
        split.physics += s.physics;
        split.rest += s.rest;
        empty.rules += e.rules;
        empty.physics += e.physics;
        empty.rest += e.rest;
    }
    const double wall = split.Total() / static_cast<double>(state.iterations());
    state.counters["elements"] = elements;
    state.counters["bodies"] = bodies;
    state.counters["sim_s_per_wall_s"] = kSteps * lab_kit::kStep / wall;
    state.counters["rules_share"] = split.rules / split.Total();
    state.counters["physics_share"] = split.physics / split.Total();
    state.counters["rest_share"] = split.rest / split.Total();
    state.counters["vs_empty_lab"] = split.Total() / empty.Total();
}
BENCHMARK(BM_LargeLab10Seconds)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
