#pragma once

#include <cstdint>

#include "platform/gfx/d3d8.h"

// The start-up benchmark's baseline: SDL's video started, a window of that client size with an
// OpenGL context of the attributes the program's window asks for
// (PlatformSetDefaultGlAttributes), cleared once and presented, then all of it closed again.
// E_FAIL when any step fails.
HRESULT GfxBareWindowClearOnce(uint32_t width, uint32_t height);
