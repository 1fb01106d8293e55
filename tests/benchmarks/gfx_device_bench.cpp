// Frames per second of the OpenGL device (software GL here) drawing 10,000 small PCT2
// triangles per frame, each through the dynamic-buffer protocol: lock, write, unlock, bind, draw.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "platform/gfx/d3d8.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"
#include "tests/platform/windowed_params.h"

namespace {

// The fields add up to 32 bytes (12 position, 4 colour, 16 for two texture coordinate pairs),
// which must agree with the stride of 32 given to SetStreamSource and with the 2048 * 32 bytes of
// the buffer.
struct Pct2 {
    float x, y, z;
    uint32_t diffuse;
    float u0, v0, u1, v1;
};

void BM_GlDevice10000Pct2Triangles(benchmark::State& state) {
    // The last argument 0 keeps a video driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    PlatformSetBackend(PlatformBackend::Sdl);
    PlatformWindow window;
    PlatformWindowDesc desc;
    desc.clientWidth = 640;
    desc.clientHeight = 480;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    D3DPRESENT_PARAMETERS pp = WindowedParams();
    if (FAILED(window.Create(desc)) || (d3d = Direct3DCreate8(D3D_SDK_VERSION)) == nullptr ||
        FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, &window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                 &pp, &device)) ||
        FAILED(device->CreateVertexBuffer(2048 * 32, D3DUSAGE_WRITEONLY, FVF_PCT2,
                                          D3DPOOL_SYSTEMMEM, &vb))) {
        state.SkipWithError("no OpenGL device");
        if (d3d != nullptr) {
            d3d->Release();
        }
        return;
    }
    // Maps x of -320..320 and y of -240..240 to the whole viewport, so positions are pixels from
    // the centre; z = 0 lands at depth 0.5, inside the clip range.
    D3DXMATRIX projection(2.0f / 640, 0, 0, 0, 0, 2.0f / 480, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0.5f, 1);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    // The triangles below run counter-clockwise on the screen, so D3DCULL_CCW would drop them all.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        for (int i = 0; i < 10000; ++i) {
            uint8_t* data = nullptr;
            if (FAILED(vb->Lock(0, 3 * sizeof(Pct2), &data, 0))) {
                break;
            }
            // A grid of 100 by 100 cells, 6 by 4.5 pixels each, so the 5 by 4 triangles never
            // overlap. For i = 250 the column is 50 and the row 2, giving x = 0 and y = -216.
            const float x = static_cast<float>(i % 100) * 6.0f - 300.0f;
            const float y = static_cast<float>(i / 100) * 4.5f - 225.0f;
            const Pct2 tri[3] = {{x, y, 0, 0xFF00FF00u, 0, 0, 0, 0},
                                 {x + 5, y, 0, 0xFFFF0000u, 0, 0, 0, 0},
                                 {x, y + 4, 0, 0xFF0000FFu, 0, 0, 0, 0}};
            std::memcpy(data, tri, sizeof tri);
            vb->Unlock();
            device->SetStreamSource(0, vb, 32);
            device->SetVertexShader(FVF_PCT2);
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
        }
        device->EndScene();
        device->Present();
    }
    // kIsRate divides the frame count by the elapsed time, which is wall time because of
    // UseRealTime.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    device->SetStreamSource(0, nullptr, 0);
    vb->Release();
    device->Release();
    d3d->Release();
}
BENCHMARK(BM_GlDevice10000Pct2Triangles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
