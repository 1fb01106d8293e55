#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gfx/d3d8.h"
#include "platform/gfx/device_base.h"
#include "platform/gfx/gl_device.h"

// A frame of the OpenGL device caught draw by draw (through its tap, gl_device.h) and drawn
// again without the program that made it: each captured draw keeps copies of its vertices and
// indices and the state calls that differ from the draw before, so the replay sets each state
// once where it changes and draws the same triangles. The frame benchmark compares the game's
// frame with it.
//
//     GfxFrameCapture capture;
//     capture.Begin(device);      // the next draws and clears are caught (and still drawn)
//     game.Render();
//     capture.End();
//     capture.Replay(device);     // between BeginScene and EndScene
//
// The capture holds a reference to every texture it binds, until it is destroyed, which must
// happen before the device goes.
class GfxFrameCapture {
public:
    GfxFrameCapture() = default;
    ~GfxFrameCapture();
    GfxFrameCapture(const GfxFrameCapture&) = delete;
    GfxFrameCapture& operator=(const GfxFrameCapture&) = delete;

    // E_FAIL for a device that is not the OpenGL one. Forgets what an earlier capture caught.
    HRESULT Begin(IDirect3DDevice8* device);
    void End();
    // Sends the caught state changes, clears and draws to the device; the first failing
    // draw's or clear's result, else D3D_OK.
    HRESULT Replay(IDirect3DDevice8* device) const;

    size_t Draws() const { return draws_; }
    uint64_t Triangles() const { return triangles_; }
    // The bytes of the vertex and index copies.
    uint64_t Bytes() const { return bytes_; }

private:
    using Op = std::function<HRESULT(IDirect3DDevice8*)>;
    void Catch(const GfxTapCall& call);
    void AddStateChanges(const DeviceBase& device);
    void AddTextureChanges(const DeviceBase& device);
    void AddDraw(const GfxTapCall& call);
    void AddClear(const GfxTapCall& call);
    void Forget();

    IDirect3DDevice8* device_ = nullptr;
    std::vector<Op> ops_;
    bool haveState_ = false;
    DeviceState last_{};
    IDirect3DBaseTexture8* lastTextures_[kD3DTextureStages] = {};
    std::vector<IDirect3DBaseTexture8*> held_;
    size_t draws_ = 0;
    uint64_t triangles_ = 0;
    uint64_t bytes_ = 0;
};
