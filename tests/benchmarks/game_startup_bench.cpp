// The game's start-up on the runtime data tree, to its first drawn start screen: the application
// frame's start (window, device, input), the game's own (graphics, shaders and sounds loaded, the
// dialogs, the scene world with every template, the controller), the first frame, and a one-pixel
// read of the back buffer so that the software renderer has finished it. The bare baseline is a
// plain SDL window of the same size with an OpenGL context of the same attributes that clears
// once and presents (platform/gfx/gl_bare_window.h). Both close everything again after each
// iteration, untimed for the game. "ratio" is the game's time over the baseline's;
// "loading_frames" counts the loading screen's redraws (the first, then at most one per 1/30 s of
// the resources' progress, and the finished one).
// docs/game_benchmarks.md has the figures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/gfx/gl_bare_window.h"
#include "platform/gfx/gl_device.h"
#include "tests/benchmarks/tree_game.h"

namespace {

using Clock = std::chrono::steady_clock;

double g_bareSeconds = 0.0;

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void BM_StartupBareWindow(benchmark::State& state) {
    UseHeadlessDrivers();
    // No game may be alive beside this one's window.
    SharedTreeGame().Stop();
    double spent = 0.0;
    for (auto _ : state) {
        const Clock::time_point t = Clock::now();
        if (FAILED(GfxBareWindowClearOnce(1024, 768))) {
            state.SkipWithError("no OpenGL window");
            return;
        }
        spent += Since(t);
    }
    g_bareSeconds = spent / static_cast<double>(state.iterations());
    state.counters["ms"] = g_bareSeconds * 1e3;
}

void BM_StartupToStartScreen(benchmark::State& state) {
    TreeGame& tree = SharedTreeGame();
    tree.Stop();
    if (!tree.TreeReady()) {
        state.SkipWithError("no data tree");
        return;
    }
    PlatformSetBackend(PlatformBackend::Sdl);
    double spent = 0.0;
    double loadingFrames = 0.0;
    for (auto _ : state) {
        Game::Gears() = LoadingGears{};
        Game::Steps().Reset();
        EngineLog().SetThreshold(kLogFatal);
        const Clock::time_point t = Clock::now();
        auto game = std::make_unique<Game>();
        const bool started = SUCCEEDED(game->Init(kAppIconId)) && SUCCEEDED(game->OnInit());
        if (started) {
            game->Frame();
            std::vector<uint32_t> pixel;
            GfxReadBackBuffer(game->GetDevice().GetDevice(), 0, 0, 1, 1, &pixel);
        }
        spent += Since(t);
        state.PauseTiming();
        // Every loading-screen redraw turns the big gear on by one step.
        loadingFrames = Game::Gears().big / LoadingGears::kBigStep;
        const bool onStartScreen = started && game->GetZorGame()->m_bStartScreen != 0;
        if (started) {
            game->OnExit();
            game->SaveConfig();
        }
        game.reset();
        EngineLog().Close();
        state.ResumeTiming();
        if (!onStartScreen) {
            state.SkipWithError("the game did not reach its start screen");
            return;
        }
    }
    const double seconds = spent / static_cast<double>(state.iterations());
    state.counters["ms"] = seconds * 1e3;
    state.counters["loading_frames"] = loadingFrames;
    if (g_bareSeconds > 0.0) {
        state.counters["ratio"] = seconds / g_bareSeconds;
    }
}

// The baseline first: its figure is the ratio's denominator.
BENCHMARK(BM_StartupBareWindow)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartupToStartScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
