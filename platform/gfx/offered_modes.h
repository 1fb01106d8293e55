#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/d3d8_types.h"

// The display modes the adapter offers, made from the modes the display lists and its desktop
// mode. A window works at any size that fits on the desktop, but a display that lists a single
// size (SDL's offscreen driver lists one mode, and that one 0 x 0; a monitor may list only its
// own size) would leave the player no size to choose: such a display also offers the common 4:3
// window sizes (kGfxWindowSizes) that fit inside its desktop, each in the desktop's format and
// refresh rate, after the listed modes and without repeating a listed size. A display that lists
// two sizes or more offers exactly its list. Modes without a width or height are dropped, and
// the desktop's own mode stands in for a list with no usable mode (none when the desktop has no
// size either).
std::vector<D3DDISPLAYMODE> GfxOfferedModes(const std::vector<D3DDISPLAYMODE>& listed,
                                            const D3DDISPLAYMODE& desktop);

// Whether full screen works at that size on a display that lists these modes: at a listed size
// only (a window size offered besides would be drawn in one corner of the screen), or at any size
// on a display that lists no usable mode, as SDL's offscreen driver, which has no screen to fill.
bool GfxTakesFullScreen(const std::vector<D3DDISPLAYMODE>& listed, uint32_t width, uint32_t height);

struct GfxSize {
    uint32_t width;
    uint32_t height;
};
// The window sizes a display of a single size offers as well, smallest first.
inline constexpr GfxSize kGfxWindowSizes[] = {{640, 480},  {800, 600},  {1024, 768},
                                              {1152, 864}, {1280, 960}, {1600, 1200}};
