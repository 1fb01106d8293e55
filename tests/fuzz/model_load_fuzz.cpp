/*
 * Writes the input to a file, loads it as a model on a recording device and, if that works, runs
 * the drawing and geometry calls on it. The calls without a check are made only to see that they
 * survive odd data.
 */
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/model.h"
#include "engine/render/vertex_formats.h"
#include "platform/gfx/recording_device.h"
#include "tests/fuzz/fuzz_support.h"

// Any file must load as a model or be refused cleanly; a model that loads must draw, blend and
// measure every frame (and one past the last) without reading outside its buffers.
namespace {

using fuzz::Check;
using fuzz::WriteInput;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    const std::string path = "/tmp/zor_model_fuzz_" + std::to_string(getpid()) + ".upw";
    if (!WriteInput(path, data, size)) {
        return 0;
    }
    auto setup = std::make_shared<RecordingSetup>();
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = 1;
    RecordingDevice* device = new RecordingDevice(setup, params, 0);
    IDirect3DVertexBuffer8* vb = nullptr;
    device->CreateVertexBuffer(64 * kDynamicVertexStride, D3DUSAGE_WRITEONLY, kFvfPNT1,
                               D3DPOOL_SYSTEMMEM, &vb);
    {
        // The inner scope destroys the model before the vertex buffer and the device are released
        // below.
        Model model;
        if (SUCCEEDED(model.Load(device, path.c_str()))) {
            Check(model.IsLoaded() == 1);
            const uint32_t frames = model.GetHeader()->frames;
            const DynamicVertexBuffer pnt1{device, vb, 64, kFvfPNT1};
            // With 2 frames f runs over 0, 1 and 2, the last being one too many. Larger counts
            // stop after frame 3 to keep runs short.
            for (uint32_t f = 0; f <= frames && f < 4; ++f) {
                Check(SUCCEEDED(model.Draw(device, f)));
                D3DXVECTOR3 lo, hi;
                model.GetBoundingBox(&lo, &hi, f);
                model.DrawInterpolated(pnt1, 0, f, 0.5f);
            }
            const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
            const D3DXVECTOR3 origin(0, 0, -10), direction(0, 0, 1);
            float distance = 0;
            model.Pick(&identity, &origin, &direction, &distance);
            // Testing the model against itself in the same place makes the two shapes coincide.
            model.Overlaps(&identity, &model, &identity);
        } else {
            Check(model.IsLoaded() == 0);
        }
    }
    if (vb != nullptr) {
        vb->Release();
    }
    device->Release();
    std::remove(path.c_str());
    return 0;
}
