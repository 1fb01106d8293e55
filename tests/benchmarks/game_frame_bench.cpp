// The game's fixed step and frame drawing on the offscreen OpenGL device, on the game-flow
// harness's start-up tree: the start screen, and a laboratory of 100 placed elements. The bare
// baseline is a frame that only begins, clears, ends and presents on the same device; "ratio" is
// each figure over it (the step's figure behind the "MaxStepsPerFrame" setting: a frame of
// n steps costs about n times the step).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/gui/mirn_game.h"
#include "game/flow/game.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"
#include "platform/win/backend.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/game/flow/flow_tree.h"

namespace {

constexpr int kLabElements = 100;

// One started game in a fresh folder, for the whole run.
class BenchGame {
public:
    BenchGame() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (!folder_.Ok() || chdir(folder_.Root().c_str()) != 0 || !WriteFlowTree(".")) {
            return;
        }
        PlatformSetBackend(PlatformBackend::Sdl);
        EngineLog().SetThreshold(kLogFatal);
        game_ = std::make_unique<Game>();
        started_ = SUCCEEDED(game_->Init(kAppIconId)) && SUCCEEDED(game_->OnInit());
    }
    ~BenchGame() {
        if (game_ != nullptr) {
            game_->OnExit();
            game_.reset();
        }
        EngineLog().Close();
    }
    Game* Get() { return started_ ? game_.get() : nullptr; }

    // The laboratory: the start screen left, kLabElements hammers in a grid in the level.
    bool EnterLab() {
        if (lab_) {
            return true;
        }
        SceneWorld* world = game_->GetSceneWorld();
        ObjectTree* live = world->GetLiveTree();
        ObjectTreeNode* elements = live->Find("level_elements");
        const ObjectTreeNode* hammer = world->GetTemplateTree()->Find("tmo_hammer");
        if (elements == nullptr || hammer == nullptr) {
            return false;
        }
        for (int i = 0; i < kLabElements; ++i) {
            ObjectTreeNode* clone = world->CloneNode(hammer, live);
            if (clone == nullptr || !elements->AddChild(clone)) {
                return false;
            }
            clone->usesPosRel = 0;
            clone->pos = D3DXVECTOR3(static_cast<float>(i % 10) * 0.6f - 3.0f,
                                     static_cast<float>(i / 10) * 0.6f - 3.0f, 0.0f);
        }
        CZORGame* zor = game_->GetZorGame();
        zor->m_bStartScreen = 0;
        if (zor->m_pMenuGroup != nullptr) {
            zor->m_pMenuGroup->SetVisible(0);
        }
        if (zor->m_pGameGroup != nullptr) {
            zor->m_pGameGroup->SetVisible(1);
        }
        live->UpdateTransforms(nullptr);
        lab_ = true;
        return true;
    }

private:
    TempFolder folder_;
    std::unique_ptr<Game> game_;
    bool started_ = false;
    bool lab_ = false;
};

BenchGame& Bench() {
    static BenchGame bench;
    return bench;
}

double g_bareMicros = 0.0;

double Micros(const benchmark::State& state, double seconds) {
    return state.iterations() > 0 ? seconds * 1e6 / static_cast<double>(state.iterations()) : 0.0;
}

// The bare baseline: a frame that draws nothing.
void BM_BareFrame(benchmark::State& state) {
    Game* game = Bench().Get();
    if (game == nullptr) {
        state.SkipWithError("the game did not start");
        return;
    }
    IDirect3DDevice8* d3d = game->GetDevice().GetDevice();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        d3d->BeginScene();
        d3d->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
        d3d->EndScene();
        d3d->Present(nullptr, nullptr, nullptr, nullptr);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    g_bareMicros = Micros(state, spent.count());
    state.counters["us"] = g_bareMicros;
}

// One fixed step (argument 0) or one drawn frame (1), on the start screen (range 1 = 0) or in
// the laboratory (1).
void BM_Game(benchmark::State& state) {
    BenchGame& bench = Bench();
    Game* game = bench.Get();
    if (game == nullptr || (state.range(1) != 0 && !bench.EnterLab())) {
        state.SkipWithError("the game did not start");
        return;
    }
    const bool render = state.range(0) != 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (render) {
            game->Render();
        } else {
            game->Step(Game::kFixedStep);
        }
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double us = Micros(state, spent.count());
    state.counters["us"] = us;
    if (g_bareMicros > 0.0) {
        state.counters["ratio"] = us / g_bareMicros;
    }
}

BENCHMARK(BM_BareFrame)->Unit(benchmark::kMicrosecond);
// Start screen before the laboratory: entering it cannot be undone.
BENCHMARK(BM_Game)
    ->ArgNames({"render", "lab"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
