#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/render/gfx_handler.h"
#include "tests/engine/render/render_test_device.h"
#include "tests/fuzz/fuzz_support.h"

// Any graphics script must load its entries on the recording device or stop at the first that
// fails, and free them again. Scripts that name a folder are passed over: their file names
// would reach device files that block (a fifo, a terminal), which says nothing of the reader.
// (Models and textures have targets of their own.)
namespace {

using fuzz::WriteInput;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16) || std::memchr(data, '/', size) != nullptr ||
        std::memchr(data, '\\', size) != nullptr || std::memchr(data, ':', size) != nullptr) {
        return 0;
    }
    const std::string path = "/tmp/zor_gfx_fuzz_" + std::to_string(getpid()) + ".vsc";
    if (!WriteInput(path, data, size)) {
        return 0;
    }
    static RecordingMirn3D* gpu = new RecordingMirn3D();
    if (SUCCEEDED(gpu->Created())) {
        GfxHandler handler;
        if (SUCCEEDED(handler.Init(&gpu->Object()))) {
            handler.LoadScript(path.c_str(), nullptr);
            handler.FreeAll();
        }
        gpu->Journal().Clear();
    }
    std::remove(path.c_str());
    return 0;
}
