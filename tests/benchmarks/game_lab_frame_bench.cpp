// The laboratory's frame at 1024 x 768 on the OpenGL path (SDL's offscreen driver, Mesa's
// software renderer) with a running machine of 200 elements of the game's own templates (stencil
// shadows on and off, the candles' and boilers' particles, the ticker's text), against a bare loop
// that draws the same triangles with the same states: one frame of the game caught draw by draw
// (platform/gfx/gfx_frame_capture.h) and sent again with nothing of the game around it. Each
// frame ends with a one-pixel read of the back buffer, so that the software renderer has finished
// it. Counters:
//   fps          whole frames per second: the fixed steps of 1/60 s of simulated time, the
//                per-frame update and the drawing;
//   draw_fps     the drawing alone (Game::Render);
//   bare_fps     the bare loop;
//   ratio        the drawing's time over the bare loop's; frame_ratio the whole frame's;
//   draw_cpu_ms, bare_cpu_ms  the CPU time of all the process's threads (the renderer's own
//                included) per drawing and per bare frame: the work, which a machine shared
//                with other work moves less than the frame rates;
//   draws, triangles  per frame, as caught; capture_MB the caught frame's vertex and index copies.
// The caught frame is saved as artefacts/benchmarks/lab_frame_shadows_<0|1>.png below the build
// folder, to look at. docs/game_benchmarks.md has the figures.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <string>
#include <vector>

#include "game/ui/message_list.h"
#include "platform/gfx/gfx_frame_capture.h"
#include "platform/gfx/gl_device.h"
#include "tests/artefact_picture.h"
#include "tests/benchmarks/tree_game.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kElements = 200;
constexpr double kFrame = 1.0 / 60.0;

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Seconds of CPU time of all the process's threads.
double ProcessCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Waits for the picture: the software renderer draws in threads of its own.
void Finish(IDirect3DDevice8* device) {
    std::vector<uint32_t> pixel;
    GfxReadBackBuffer(device, 0, 0, 1, 1, &pixel);
}

// The caught frame drawn again and read whole before it is shown.
void SaveFrame(IDirect3DDevice8* device, GfxFrameCapture& capture, const std::string& name) {
    GfxSurfaceInfo surface;
    if (FAILED(GfxGetSurfaceInfo(device, &surface))) {
        return;
    }
    device->BeginScene();
    capture.Replay(device);
    device->EndScene();
    std::vector<uint32_t> argb;
    if (SUCCEEDED(GfxReadBackBuffer(device, 0, 0, surface.width, surface.height, &argb))) {
        SaveArtefactPicture("benchmarks", name, argb, static_cast<int>(surface.width),
                            static_cast<int>(surface.height));
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

void LabFrame(benchmark::State& state);

// Each run starts its own game: the process's statics must not outlive it.
void BM_LabFrame200(benchmark::State& state) {
    LabFrame(state);
    SharedTreeGame().Stop();
}

void LabFrame(benchmark::State& state) {
    TreeGame& tree = SharedTreeGame();
    Game* game = tree.Start();
    const int placed = game != nullptr ? tree.PlaceMachine(kElements) : 0;
    if (placed == 0) {
        state.SkipWithError("the game did not start on the data tree");
        return;
    }
    CZORGame* zor = game->GetZorGame();
    game->SetOptionValue(GameOption::Shadows, static_cast<int32_t>(state.range(0)));
    if (zor->m_pMessages != nullptr) {
        zor->m_pMessages->Add("Two hundred elements on the table", false);
        zor->m_pMessages->Add("The candles are lit", false);
    }
    IDirect3DDevice8* device = game->GetDevice().GetDevice();
    // A second of the run first: the candles burn, the particles are out.
    for (int i = 0; i < 60; ++i) {
        game->Update(kFrame);
        game->Render();
    }
    GfxFrameCapture capture;
    if (FAILED(capture.Begin(device))) {
        state.SkipWithError("not the OpenGL device");
        return;
    }
    game->Render();
    capture.End();
    Finish(device);

    double frame = 0.0;
    double draw = 0.0;
    double bare = 0.0;
    double drawCpu = 0.0;
    double bareCpu = 0.0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        game->Update(kFrame);
        const Clock::time_point drawn = Clock::now();
        double cpu = ProcessCpu();
        game->Render();
        Finish(device);
        drawCpu += ProcessCpu() - cpu;
        draw += Since(drawn);
        frame += Since(t);
        state.PauseTiming();
        t = Clock::now();
        cpu = ProcessCpu();
        device->BeginScene();
        capture.Replay(device);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        Finish(device);
        bareCpu += ProcessCpu() - cpu;
        bare += Since(t);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["elements"] = placed;
    state.counters["fps"] = n / frame;
    state.counters["draw_fps"] = n / draw;
    state.counters["bare_fps"] = n / bare;
    state.counters["ratio"] = draw / bare;
    state.counters["frame_ratio"] = frame / bare;
    state.counters["draw_cpu_ms"] = 1000.0 * drawCpu / n;
    state.counters["bare_cpu_ms"] = 1000.0 * bareCpu / n;
    state.counters["draws"] = static_cast<double>(capture.Draws());
    state.counters["triangles"] = static_cast<double>(capture.Triangles());
    state.counters["capture_MB"] = static_cast<double>(capture.Bytes()) / (1024.0 * 1024.0);
    SaveFrame(device, capture, "lab_frame_shadows_" + std::to_string(state.range(0)));
    capture.End();
}
// With the stencil shadows (the game's "Shadows" option) and without.
BENCHMARK(BM_LabFrame200)
    ->ArgName("shadows")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120);

}  // namespace
