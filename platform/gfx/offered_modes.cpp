/*
 * Works in two steps: a filter drops modes without a size, then a list reduced to one size is
 * filled up with window sizes. Full screen is judged from the listed modes alone. A size that
 * GfxOfferedModes added may therefore still be refused by GfxTakesFullScreen.
 */
#include "platform/gfx/offered_modes.h"

#include <algorithm>

namespace {

bool HasSize(const D3DDISPLAYMODE& mode) {
    return mode.Width != 0 && mode.Height != 0;
}

// How many different sizes the list holds, counted up to two.
int SizesUpToTwo(const std::vector<D3DDISPLAYMODE>& modes) {
    for (const D3DDISPLAYMODE& mode : modes) {
        // Comparing with the first mode is enough: if none differs from it, all are equal.
        if (mode.Width != modes.front().Width || mode.Height != modes.front().Height) {
            return 2;
        }
    }
    return modes.empty() ? 0 : 1;
}

// Whether the list holds a mode of that size (any format and refresh rate).
bool ListsSize(const std::vector<D3DDISPLAYMODE>& modes, uint32_t width, uint32_t height) {
    return std::any_of(modes.begin(), modes.end(), [width, height](const D3DDISPLAYMODE& m) {
        return m.Width == width && m.Height == height;
    });
}

}  // namespace

bool GfxTakesFullScreen(const std::vector<D3DDISPLAYMODE>& listed, uint32_t width,
                        uint32_t height) {
    const bool anyUsable = std::any_of(listed.begin(), listed.end(), HasSize);
    return !anyUsable || ListsSize(listed, width, height);
}

std::vector<D3DDISPLAYMODE> GfxOfferedModes(const std::vector<D3DDISPLAYMODE>& listed,
                                            const D3DDISPLAYMODE& desktop) {
    std::vector<D3DDISPLAYMODE> offered;
    for (const D3DDISPLAYMODE& mode : listed) {
        if (HasSize(mode)) {
            offered.push_back(mode);
        }
    }
    if (offered.empty() && HasSize(desktop)) {
        offered.push_back(desktop);
    }
    // Sizes count, not modes: 1920 x 1080 at two refresh rates is still one size and gets the
    // additions.
    if (SizesUpToTwo(offered) != 1) {
        return offered;
    }
    for (const GfxSize& size : kGfxWindowSizes) {
        // On a 1920 x 1080 desktop 1280 x 960 still fits, but 1600 x 1200 is too tall.
        if (size.width <= desktop.Width && size.height <= desktop.Height &&
            !ListsSize(offered, size.width, size.height)) {
            offered.push_back({size.width, size.height, desktop.RefreshRate, desktop.Format});
        }
    }
    return offered;
}
