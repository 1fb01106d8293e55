/*
 * Takes the device object through creation, a check, a resize and release on a real window with
 * the OpenGL device.
 */
#include <gtest/gtest.h>

#include "engine/render/mirn3d.h"
#include "platform/gfx/gl_device.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"

namespace {

// The device object on the OpenGL device: created, checked, reset with its buffers kept.
TEST(Mirn3DOnOpenGl, CreatesChecksAndResetsKeepingItsBuffers) {
    PlatformSetBackend(PlatformBackend::Sdl);
    PlatformWindow window;
    PlatformWindowDesc desc;
    desc.clientWidth = 320;
    desc.clientHeight = 240;
    ASSERT_EQ(window.Create(desc), S_OK);
    Mirn3D device;
    ASSERT_EQ(device.Create(&window, 320, 240, 32, 0, 0, 0, 64, 64, 64, nullptr, 0, 0), S_OK);
    EXPECT_EQ(device.GetPresentParameters()->AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(device.CheckDevice(), 1);
    IDirect3DVertexBuffer8* pct2 = device.GetPCT2Buffer();
    ASSERT_NE(pct2, nullptr);

    // A windowed back buffer takes its size from the client area, so the window changes before the
    // reset.
    window.SetClientSize(400, 300);
    ASSERT_EQ(device.Reset(400, 300, 32, 0, 0, 0), S_OK);
    GfxSurfaceInfo info;
    ASSERT_EQ(GfxGetSurfaceInfo(device.GetDevice(), &info), S_OK);
    EXPECT_EQ(info.width, 400u);
    EXPECT_EQ(info.height, 300u);
    EXPECT_EQ(device.GetPCT2Buffer(), pct2);
    uint8_t* data = nullptr;
    // The same pointer is not enough: the lock shows that the buffer kept across the reset still
    // works. Size 0 locks all of it.
    EXPECT_EQ(pct2->Lock(0, 0, &data, 0), S_OK);
    pct2->Unlock();
    EXPECT_EQ(device.CheckDevice(), 1);
    device.ReleaseAll();
    EXPECT_EQ(device.GetDevice(), nullptr);
}

}  // namespace
