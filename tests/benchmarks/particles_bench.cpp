// One fixed step of a dense effect: the explosion flash's 1000 particles with particle gravity,
// and the spline path of a fuze sampled as the drawing does every frame.
#include <benchmark/benchmark.h>

#include "engine/render/particles.h"
#include "engine/render/point_list.h"
#include "engine/render/spline_path.h"

static void BM_ConeEmitterStep(benchmark::State& state) {
    ParticleConeEmitter e;
    if (FAILED(e.Init(static_cast<uint32_t>(state.range(0)), 3))) {
        state.SkipWithError("no particles");
        return;
    }
    e.SetLifeTime(0.3f);
    e.SetRate(static_cast<float>(state.range(0)) * 3.4f);
    e.SetAngleA(1.5707963f);
    e.SetAngleD(3.1415926f);
    e.SetSpeedSpread(1.0f);
    ParticleFadeAffector gravity;
    gravity.SetRate(20.0f);
    e.AddAffector(&gravity);
    const double dt = 0.01;
    for (auto _ : state) {
        e.Update(&dt);
        benchmark::DoNotOptimize(e.GetLiveCount());
    }
}
BENCHMARK(BM_ConeEmitterStep)->Arg(1000);

static void BM_FuzeTessellation(benchmark::State& state) {
    SplinePath path;
    const D3DXVECTOR3 zero(0, 0, 0);
    for (int i = 0; i < 32; ++i) {
        path.AddPoint(D3DXVECTOR3(static_cast<float>(i) * 0.1f, (i % 3) * 0.05f, 0), zero, zero, 0);
    }
    path.ComputeTangents();
    PointList list;
    for (auto _ : state) {
        path.SetPosition(0, zero);  // the owner refills its path every frame
        path.TessellateRange(&list, 32, 0.2f, 0.8f);
        benchmark::DoNotOptimize(list.GetCount());
    }
}
BENCHMARK(BM_FuzeTessellation);
