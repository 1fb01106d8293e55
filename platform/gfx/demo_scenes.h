#pragma once

#include <cstdint>

#include "platform/gfx/d3d8.h"

// Three small reference pictures drawn through any device: the picture tests read them back
// from the OpenGL device, the recording device lists their calls, and the viewer program
// (tools/gfx_viewer.cpp) shows them to a person. Each creates and releases its own buffer.

// A red cube lit by a white directional light along the view, seen through a left-handed
// camera from (0, 0, -5), moved 1.5 to the right and turned by the angle about y. Clockwise
// faces are the front faces (CCW culling). The target is cleared to black first.
HRESULT DrawLitCubeScene(IDirect3DDevice8* device, uint32_t width, uint32_t height, float angle);

// Pre-transformed quads in pixels: green (40, 30)-(120, 90) at depth 0.5, then red at depth
// 0.49 over its right half from x 80 and blue at depth 0.51 over its lower half from y 60, both
// reaching 40 pixels past the green one. Cleared to grey 0x404040 first.
HRESULT DrawScreenQuadScene(IDirect3DDevice8* device);

// Stencil: quad A (20, 20)-(80, 80) increments the stencil (to 1), quad C (100, 20)-(160, 80)
// decrements it (wrapping 0 to 255); neither writes colour. Then a yellow quad over
// (0, 0)-(200, 100) is drawn where 1 <= stencil. Cleared to black with stencil 0 first.
HRESULT DrawStencilScene(IDirect3DDevice8* device);
