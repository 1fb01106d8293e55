// Shows the device's three reference pictures in a window, one after the other every two
// seconds (a turning lit cube, depth-tested screen quads, a stencil mask), until the window is
// closed. "gfx_viewer FRAMES OUT.ppm" stops after that many frames and saves the last picture.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/render/mirn3d.h"
#include "platform/gfx/demo_scenes.h"
#include "platform/gfx/gl_device.h"
#include "platform/win/messages.h"
#include "platform/win/performance_counter.h"
#include "platform/win/window.h"

namespace {

// The client area, the device and the read-back share this size, so the pixels SavePpm gets match
// the width and height in its header.
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

// Copies the back buffer into a binary PPM; false when the read-back, the open, a write or the
// close fails.
bool SavePpm(IDirect3DDevice8* device, const char* path) {
    std::vector<uint32_t> argb;
    if (FAILED(GfxReadBackBuffer(device, 0, 0, kWidth, kHeight, &argb))) {
        return false;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fprintf(file, "P6\n%u %u\n255\n", kWidth, kHeight) > 0;
    for (uint32_t pixel : argb) {
        // PPM wants red, green, blue in byte order and has no alpha: 0xFF336699 is written as 33
        // 66 99.
        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                      static_cast<unsigned char>(pixel >> 8),
                                      static_cast<unsigned char>(pixel)};
        ok = ok && std::fwrite(rgb, 1, 3, file) == 3;
    }
    // The close comes first in the test so that it runs even after a failed write; it also reports
    // errors from flushing buffered bytes.
    return std::fclose(file) == 0 && ok;
}

LRESULT ViewerProc(PlatformWindow* window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        // The quit message posted here is what ends the frame loop in main.
        PlatformPostQuitMessage(0);
        return 0;
    }
    return PlatformDefWindowProc(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    // A negative count means no limit. Text that is not a number gives 0, so no frame is drawn.
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : -1;
    const char* output = argc > 2 ? argv[2] : nullptr;

    PlatformWindow window;
    PlatformWindowDesc desc;
    desc.clientWidth = kWidth;
    desc.clientHeight = kHeight;
    desc.style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    desc.title = "Device pictures";
    if (FAILED(window.Create(desc))) {
        std::fprintf(stderr, "gfx_viewer: no window\n");
        return 1;
    }
    window.SetWindowProc(ViewerProc);
    Mirn3D device;
    if (FAILED(device.Create(&window, kWidth, kHeight, 32, 0, 0, 1, 8, 8, 8, nullptr, 0, 0))) {
        std::fprintf(stderr, "gfx_viewer: no device\n");
        return 1;
    }
    IDirect3DDevice8* d3d = device.GetDevice();
    const double start = PlatformCounterSeconds();
    for (long frame = 0; frames < 0 || frame < frames; ++frame) {
        PlatformMsg msg;
        bool quit = false;
        // Empties the queue before each frame. The break leaves only this inner loop, hence the
        // quit flag.
        while (PlatformPeekMessage(&msg)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                break;
            }
            PlatformDispatchMessage(msg);
        }
        if (quit) {
            break;
        }
        const double t = PlatformCounterSeconds() - start;
        // Without a limit time picks the scene: t = 5.0 gives 2, and 6.0 wraps to 0. With a limit
        // the frame number does, so 3 frames end on the stencil scene however fast they run.
        const int scene = frames < 0 ? static_cast<int>(t / 2.0) % 3 : static_cast<int>(frame % 3);
        if (scene == 0) {
            DrawLitCubeScene(d3d, kWidth, kHeight, static_cast<float>(t));
        } else if (scene == 1) {
            DrawScreenQuadScene(d3d);
        } else {
            DrawStencilScene(d3d);
        }
        // Saved before Present, after which the back buffer's contents need not survive.
        if (output != nullptr && frame == frames - 1 && !SavePpm(d3d, output)) {
            std::fprintf(stderr, "gfx_viewer: could not save %s\n", output);
        }
        d3d->Present();
    }
    return 0;
}
