#include "platform/gfx/offered_modes.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/d3d8.h"

namespace {

using Modes = std::vector<D3DDISPLAYMODE>;

D3DDISPLAYMODE Mode(uint32_t w, uint32_t h, D3DFORMAT format = D3DFMT_X8R8G8B8) {
    return {w, h, 60, format};
}

std::string Text(const Modes& modes) {
    std::string text;
    for (const D3DDISPLAYMODE& m : modes) {
        text += std::to_string(m.Width) + "x" + std::to_string(m.Height) + "/" +
                std::to_string(static_cast<int>(m.Format)) + " ";
    }
    return text;
}

TEST(OfferedModes, ASingleSizeGainsTheWindowSizesThatFitTheDesktop) {
    const D3DDISPLAYMODE xga = Mode(1024, 768);
    const D3DDISPLAYMODE hd = Mode(1920, 1080);
    const struct {
        const char* what;
        Modes listed;
        D3DDISPLAYMODE desktop;
        Modes offered;
    } cases[] = {
        // The offscreen driver: one mode of no size; the desktop stands in for it.
        {"one mode of no size",
         {Mode(0, 0, D3DFMT_UNKNOWN)},
         xga,
         {xga, Mode(640, 480), Mode(800, 600)}},
        {"nothing listed", {}, xga, {xga, Mode(640, 480), Mode(800, 600)}},
        // A single-mode wide monitor: the 4:3 sizes up to its height, after its own.
        {"one wide size",
         {hd},
         hd,
         {hd, Mode(640, 480), Mode(800, 600), Mode(1024, 768), Mode(1152, 864), Mode(1280, 960)}},
        // One size in two formats is still one size; the added sizes take the desktop's format.
        {"one size, two formats",
         {Mode(800, 600, D3DFMT_R5G6B5), Mode(800, 600)},
         Mode(800, 600, D3DFMT_R5G6B5),
         {Mode(800, 600, D3DFMT_R5G6B5), Mode(800, 600), Mode(640, 480, D3DFMT_R5G6B5)}},
        // Two sizes: the display's own choice stands.
        {"two sizes",
         {Mode(1024, 768), Mode(1600, 1200)},
         Mode(1600, 1200),
         {Mode(1024, 768), Mode(1600, 1200)}},
        // A desktop smaller than every window size gains nothing.
        {"small desktop", {Mode(600, 400)}, Mode(600, 400), {Mode(600, 400)}},
        {"no size at all", {Mode(0, 0)}, Mode(0, 0), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(GfxOfferedModes(c.listed, c.desktop)), Text(c.offered));
    }
}

TEST(OfferedModes, FullScreenOnlyAtAListedSizeUnlessNoneHasASize) {
    const Modes monitor = {Mode(1920, 1080), Mode(1920, 1080, D3DFMT_R5G6B5)};
    const Modes offscreen = {Mode(0, 0, D3DFMT_UNKNOWN)};
    const struct {
        const char* what;
        Modes listed;
        uint32_t width, height;
        bool takes;
    } cases[] = {
        {"the monitor's size", monitor, 1920, 1080, true},
        // A window size that a single-mode monitor offers besides: no full screen there.
        {"a window size", monitor, 800, 600, false},
        {"no screen to fill", offscreen, 800, 600, true},
        {"nothing listed", {}, 1024, 768, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GfxTakesFullScreen(c.listed, c.width, c.height), c.takes);
    }
}

// SDL's offscreen driver lists one mode of no size on a 1024 x 768 desktop: the OpenGL adapter
// offers the window sizes up to the desktop's, each also in 16 bits.
TEST(OfferedModes, TheOffscreenAdapterOffersTheWindowSizes) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        GTEST_SKIP() << "no video driver: " << SDL_GetError();
    }
    const std::string driver = SDL_GetCurrentVideoDriver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (driver != "offscreen") {
        GTEST_SKIP() << "the video driver is " << driver;
    }
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    Modes modes(d3d->GetAdapterModeCount(0));
    for (uint32_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(d3d->EnumAdapterModes(0, i, &modes[i]), D3D_OK);
    }
    D3DDISPLAYMODE desktop{};
    EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    d3d->Release();
    ASSERT_EQ(desktop.Width, 1024u);
    ASSERT_EQ(desktop.Height, 768u);
    const D3DFORMAT f = desktop.Format;
    EXPECT_EQ(Text(modes), Text({{1024, 768, 0, f},
                                 {1024, 768, 0, D3DFMT_R5G6B5},
                                 {640, 480, 0, f},
                                 {640, 480, 0, D3DFMT_R5G6B5},
                                 {800, 600, 0, f},
                                 {800, 600, 0, D3DFMT_R5G6B5}}));
}

}  // namespace
