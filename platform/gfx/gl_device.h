#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/d3d8.h"

// The OpenGL device (compatibility profile, fixed function) on the SDL window. Created through
// Direct3DCreate8 (platform/gfx/d3d8.h). It never loses itself: its cooperative level is always
// fine, and a Reset changes the window's size or full-screen state keeping the context, so
// textures and buffers survive.

// Reads a rectangle of the back buffer (before Present) as 0xAARRGGBB values, top row first.
// E_FAIL for a device that is not the OpenGL one, D3DERR_INVALIDCALL outside the back buffer.
HRESULT GfxReadBackBuffer(IDirect3DDevice8* device, uint32_t x, uint32_t y, uint32_t width,
                          uint32_t height, std::vector<uint32_t>* argb);

// The back buffer's size and depth-stencil bits as the context has them.
struct GfxSurfaceInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t depthBits = 0;
    int32_t stencilBits = 0;
    int32_t samples = 0;
};
HRESULT GfxGetSurfaceInfo(IDirect3DDevice8* device, GfxSurfaceInfo* info);

// Makes the device's context the current one, for code of this layer that draws on it directly
// (the benchmark's bare baseline). E_FAIL for a device that is not the OpenGL one.
HRESULT GfxMakeCurrent(IDirect3DDevice8* device);

// The first OpenGL error flag raised since the last call (0 for none) into error; the flags are
// cleared. E_FAIL for a device that is not the OpenGL one.
HRESULT GfxTakeError(IDirect3DDevice8* device, uint32_t* error);
