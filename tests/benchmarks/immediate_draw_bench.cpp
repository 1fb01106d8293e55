/*
 * Measures the CPU cost of the immediate drawing helpers as they turn a particle grid or a wire
 * sphere into vertices. A recording device stands in for a real one, so no window or graphics
 * driver is involved. Each benchmark sizes a dynamic buffer for its shape, draws into it
 * repeatedly and clears the device's journal in every iteration, as it would otherwise keep
 * growing.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/immediate_draw.h"
#include "engine/render/vertex_formats.h"
#include "platform/gfx/recording_device.h"

namespace {

// A recording device with one dynamic buffer; the journal is emptied between draws so that
// only the filling is measured.
struct Bench {
    explicit Bench(uint32_t fvf, uint32_t capacity) {
        D3DPRESENT_PARAMETERS params{};
        params.Windowed = 1;
        device = new RecordingDevice(setup, params, 0);
        device->CreateVertexBuffer(capacity * kDynamicVertexStride, D3DUSAGE_WRITEONLY, fvf,
                                   D3DPOOL_SYSTEMMEM, &buffer);
        // Holds the same pointers as the members above, so it is usable only while this object
        // lives.
        vb = DynamicVertexBuffer{device, buffer, capacity, fvf};
    }
    ~Bench() {
        if (buffer != nullptr) {
            buffer->Release();
        }
        device->Release();
    }
    std::shared_ptr<RecordingSetup> setup = std::make_shared<RecordingSetup>();
    RecordingDevice* device = nullptr;
    IDirect3DVertexBuffer8* buffer = nullptr;
    DynamicVertexBuffer vb{};
};

// A waving flag of n by n particles, front and back (with or without normals), as the cloth
// draws itself.
void BM_GridSurfaceBothSides(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const uint32_t normals = static_cast<uint32_t>(state.range(1));
    // Each of the (n - 1) * (n - 1) cells takes two triangles, so 7 by 7 particles need 216
    // vertices. That is room for one side, as front and back are separate calls.
    Bench bench(kFvfPNT1, 6 * (n - 1) * (n - 1));
    // The position comes first, and sizeof(Particle) is passed as the stride so that the
    // velocities are stepped over.
    struct Particle {
        float x, y, z, vx, vy, vz;
    };
    std::vector<Particle> points;
    for (uint32_t j = 0; j < n; ++j) {
        for (uint32_t i = 0; i < n; ++i) {
            points.push_back({static_cast<float>(i) * 0.1f, static_cast<float>(j) * 0.1f,
                              0.05f * std::sin(static_cast<float>(i + j)), 0, 0, 0});
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(immediate::DrawGridSurface(bench.vb, points.data(),
                                                            sizeof(Particle), n, n, normals, 0));
        benchmark::DoNotOptimize(immediate::DrawGridSurface(bench.vb, points.data(),
                                                            sizeof(Particle), n, n, normals, 1));
        bench.setup->journal->Clear();
    }
}
BENCHMARK(BM_GridSurfaceBothSides)->Args({7, 1})->Args({7, 0})->Args({32, 1});

void BM_WireSphere32(benchmark::State& state) {
    Bench bench(kFvfPCT2, 99);
    const D3DXVECTOR3 centre(1, 2, 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            immediate::DrawWireSphere(bench.vb, &centre, 0.5f, 0xFFFFFF00, 32));
        bench.setup->journal->Clear();
    }
}
BENCHMARK(BM_WireSphere32);

}  // namespace
