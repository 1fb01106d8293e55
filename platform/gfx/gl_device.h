#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gfx/d3d8.h"

class DeviceBase;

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

// What the device is about to send to its context: a draw (with the arrays it reads, the base
// vertex already applied) or a clear, seen with the device's state at that moment. For code that
// captures a frame to draw it again (the frame benchmark's bare baseline).
struct GfxTapCall {
    enum class Kind { Draw, Clear };
    Kind kind = Kind::Draw;
    const DeviceBase* device = nullptr;  // State() and the bound textures
    // Draw.
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    uint32_t primitiveCount = 0;
    const uint8_t* vertices = nullptr;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;       // vertices readable from `vertices`
    const void* indices = nullptr;  // null for a draw without indices
    uint32_t indexSize = 0;         // 2 or 4
    // Clear.
    uint32_t rectCount = 0;
    const D3DRECT* rects = nullptr;
    uint32_t clearFlags = 0;
    D3DCOLOR colour = 0;
    float z = 1.0f;
    uint32_t stencil = 0;
};
using GfxTap = std::function<void(const GfxTapCall&)>;
// Calls the tap before every draw and clear of the OpenGL device from now on (an empty tap ends
// it). E_FAIL for a device that is not the OpenGL one.
HRESULT GfxSetTap(IDirect3DDevice8* device, GfxTap tap);
