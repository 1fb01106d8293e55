// The controller's mouse steps over a laboratory of 200 placed elements (20 by 10 boxes with
// collision shapes, on the simulation test kit's recording device): the per-frame update with
// the mouse moving over the table (the hover pick along the mouse ray) and the frame of a
// rubber-band release that selects half of them. Figures are microseconds per frame; "ratio"
// compares each with a bare loop over the same 200 boxes measured in the same run (a slab test
// of the ray for the hover, a rectangle test of the centres for the band).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/render/camera.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 10;
constexpr float kPitch = 0.35f;
constexpr float kHalf = 0.1f;

struct PickingLab {
    PickingLab() {
        lab.UseCamera();
        lab.camera.Apply(&lab.gpu.Object());
        CZORGame& game = *lab.game;
        lab.Live().Reparent(game.m_pCursor, game.m_pSelection);
        ObjectTreeNode* box = lab.AddTemplate(lab_kit::TemplateSpec("tmo_box").Bks(1).Object(
            lab_kit::ObjectSpec().Box({0, 0, 0}, {kHalf, kHalf, kHalf}).Value(1.0f)));
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const D3DXVECTOR3 at((static_cast<float>(c) - 9.5f) * kPitch,
                                     (static_cast<float>(r) - 4.5f) * kPitch, 0.0f);
                lab.Place(box, at);
                centres.push_back(at);
            }
        }
        lab.Live().UpdateTransforms(nullptr);
        game.SetEditorLabModeFlags();
        game.m_bPlayMode = 0;
    }
    // One per-frame update with the mouse at the pixel and the left button as given.
    void Frame(int32_t x, int32_t y, bool down) {
        lab.host.mouseX = x;
        lab.host.mouseY = y;
        if (down) {
            lab.host.buttonsDown.insert(kMouseLeft);
        } else {
            lab.host.buttonsDown.erase(kMouseLeft);
        }
        lab.game->Update(0.02);
    }
    lab_kit::Lab lab;
    std::vector<D3DXVECTOR3> centres;
};

double Micros(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The bare hover: the ray from the eye through the table point against each box (slab test).
int BareHover(const std::vector<D3DXVECTOR3>& centres, const D3DXVECTOR3& eye,
              const D3DXVECTOR3& dir) {
    int hits = 0;
    for (const D3DXVECTOR3& c : centres) {
        const float t = (c.z - kHalf - eye.z) / dir.z;
        const float x = eye.x + t * dir.x;
        const float y = eye.y + t * dir.y;
        hits += x > c.x - kHalf && x < c.x + kHalf && y > c.y - kHalf && y < c.y + kHalf;
    }
    return hits;
}

void BM_HoverPick(benchmark::State& state) {
    PickingLab lab;
    double frame = 0.0;
    double bare = 0.0;
    int n = 0;
    for (auto _ : state) {
        const int32_t x = 200 + (n & 63);
        const auto start = std::chrono::steady_clock::now();
        lab.Frame(x, 240, false);
        const auto mid = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            BareHover(lab.centres, lab.lab.game->m_vPickOrigin, lab.lab.game->m_vPickDir));
        const auto end = std::chrono::steady_clock::now();
        frame += Micros(mid - start);
        bare += Micros(end - mid);
        ++n;
    }
    state.counters["us_per_frame"] = frame / n;
    state.counters["bare_us"] = bare / n;
    state.counters["ratio"] = bare > 0.0 ? frame / bare : 0.0;
}
BENCHMARK(BM_HoverPick)->Unit(benchmark::kMicrosecond);

void BM_RubberBandSelection(benchmark::State& state) {
    PickingLab lab;
    CZORGame& game = *lab.lab.game;
    double frame = 0.0;
    double bare = 0.0;
    size_t selected = 0;
    int n = 0;
    for (auto _ : state) {
        // Press on free table at the left, drag to the middle (untimed), release (timed).
        state.PauseTiming();
        lab.Frame(20, 20, false);
        lab.Frame(20, 20, true);
        lab.Frame(320, 460, true);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        lab.Frame(320, 460, false);
        const auto mid = std::chrono::steady_clock::now();
        int inside = 0;
        const D3DXVECTOR3 a = game.m_vPressCursor;
        const D3DXVECTOR3 b = game.m_pCursor->pos;
        for (const D3DXVECTOR3& c : lab.centres) {
            inside += (c.x - a.x) * (c.x - b.x) < 0 && (c.y - a.y) * (c.y - b.y) < 0;
        }
        benchmark::DoNotOptimize(inside);
        const auto end = std::chrono::steady_clock::now();
        frame += Micros(mid - start);
        bare += Micros(end - mid);
        ++n;
        state.PauseTiming();
        selected = game.m_pSelection->GetChildCount();
        game.ClearSelection();
        game.m_pLevel->DropHeld();
        game.m_pSourceGroup = nullptr;
        state.ResumeTiming();
    }
    state.counters["us_per_frame"] = frame / n;
    state.counters["bare_us"] = bare / n;
    state.counters["ratio"] = bare > 0.0 ? frame / bare : 0.0;
    state.counters["selected"] = static_cast<double>(selected);
}
BENCHMARK(BM_RubberBandSelection)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
