#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/render/font_metrics.h"
#include "platform/d3dx/d3dx_texture.h"
#include "platform/gfx/recording_device.h"
#include "tests/fuzz/fuzz_support.h"

// Any file must become a texture with its full mip chain on the recording device, or be refused
// with a reason, without reading outside it or allocating for sides the device cannot take. The
// same bytes read as font metrics load or are refused cleanly.
namespace {

using fuzz::Check;
using fuzz::WriteInput;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = "/tmp/zor_texture_fuzz_" + std::to_string(getpid()) + ".img";
    if (!WriteInput(path, data, size)) {
        return 0;
    }
    auto setup = std::make_shared<RecordingSetup>();
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = 1;
    RecordingDevice* device = new RecordingDevice(setup, params, 0);
    IDirect3DTexture8* texture = nullptr;
    const HRESULT hr = D3DXCreateTextureFromFile(device, path.c_str(), &texture);
    if (SUCCEEDED(hr)) {
        Check(texture != nullptr);
        D3DSURFACE_DESC top{};
        Check(SUCCEEDED(texture->GetLevelDesc(0, &top)));
        Check(top.Width <= kMaxTextureSide && top.Height <= kMaxTextureSide);
        D3DSURFACE_DESC last{};
        Check(SUCCEEDED(texture->GetLevelDesc(texture->GetLevelCount() - 1, &last)));
        Check(last.Width == 1 && last.Height == 1);
        texture->Release();
    } else {
        Check(texture == nullptr && D3DXLastTextureFailure()[0] != '\0');
    }
    device->Release();

    FontMetrics metrics;
    Check(SUCCEEDED(metrics.Read(path.c_str())) == (size >= FontMetrics::kFileSize));
    std::remove(path.c_str());
    return 0;
}
