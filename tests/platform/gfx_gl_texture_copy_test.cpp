// The OpenGL device drops a texture's memory copy once the driver holds it exactly, and gives it
// back from the driver's copy whenever something needs it: a lock (read or write), a new level of
// detail, the device's end. Each case checks the bytes a lock sees and the picture drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gfx/d3d8.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/memory_resources.h"
#include "tests/platform/gl_window_device.h"
#include "tests/platform/windowed_params.h"

namespace {

constexpr uint32_t kFvfTextured = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct TexturedVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

// The bytes of every level, as locks give them.
using Levels = std::vector<std::vector<uint8_t>>;

MemoryTexture* Memory(IDirect3DTexture8* texture) {
    return dynamic_cast<MemoryTexture*>(texture);
}

// Locks each level (read and written through the same call) and copies its rows out.
Levels ReadLevels(IDirect3DTexture8* texture) {
    Levels levels;
    for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        if (locked.pBits == nullptr) {
            return levels;
        }
        const uint8_t* bytes = static_cast<const uint8_t*>(locked.pBits);
        levels.emplace_back(bytes, bytes + desc.Size);
        texture->UnlockRect(level);
    }
    return levels;
}

// Every byte of every level from a running pattern (all bits of every channel used).
Levels WritePattern(IDirect3DTexture8* texture, uint32_t seed) {
    for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        uint8_t* bytes = static_cast<uint8_t*>(locked.pBits);
        for (uint32_t i = 0; i < desc.Size; ++i) {
            bytes[i] = static_cast<uint8_t>(i * 37u + level * 101u + seed);
        }
        texture->UnlockRect(level);
    }
    return ReadLevels(texture);
}

// One A8R8G8B8 colour on every texel of the level.
void Fill(IDirect3DTexture8* texture, uint32_t level, uint32_t argb) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    for (uint32_t i = 0; i < desc.Size / 4; ++i) {
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + i * 4, &argb, 4);
    }
    texture->UnlockRect(level);
}

std::vector<bool> Dropped(IDirect3DTexture8* texture) {
    std::vector<bool> dropped;
    for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
        dropped.push_back(Memory(texture)->IsDropped(level));
    }
    return dropped;
}

class GlTextureCopyTest : public GlWindowDeviceTest<64, 64> {
protected:
    IDirect3DTexture8* Create(uint32_t size, uint32_t levels, D3DFORMAT format) {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(size, size, levels, 0, format, D3DPOOL_MANAGED, &texture),
                  D3D_OK);
        return texture;
    }
    // The texture drawn over the whole window, one texel to a pixel block, from its copy's
    // level 0; the colour at the window's middle.
    uint32_t Draw(IDirect3DTexture8* texture) {
        const float w = static_cast<float>(kWidth), h = static_cast<float>(kHeight);
        const uint32_t white = 0xFFFFFFFFu;
        const TexturedVertex quad[4] = {{0, 0, 0.5f, 1, white, 0, 0},
                                        {w, 0, 0.5f, 1, white, 1, 0},
                                        {0, h, 0.5f, 1, white, 0, 1},
                                        {w, h, 0.5f, 1, white, 1, 1}};
        device_->SetTexture(0, texture);
        device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
        device_->SetVertexShader(kFvfTextured);
        device_->BeginScene();
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)),
                  D3D_OK);
        device_->EndScene();
        device_->SetTexture(0, nullptr);
        std::vector<uint32_t> argb;
        EXPECT_EQ(GfxReadBackBuffer(device_, kWidth / 2, kHeight / 2, 1, 1, &argb), D3D_OK);
        return argb.empty() ? 0 : argb[0] & 0xFFFFFFu;
    }
};

TEST_F(GlTextureCopyTest, LocksAfterTheDropGiveEveryLevelBackExactly) {
    const struct Row {
        D3DFORMAT format;
        bool dropped;  // the driver's copy holds every bit
    } rows[] = {
        {D3DFMT_A8R8G8B8, true},
        {D3DFMT_R8G8B8, true},
        {D3DFMT_R5G6B5, true},
        {D3DFMT_A1R5G5B5, true},
        {D3DFMT_A4R4G4B4, true},
        {D3DFMT_A8, true},
        {D3DFMT_L8, true},
        {D3DFMT_A8L8, true},
        // The unused bits do not reach the driver: the memory copy stays.
        {D3DFMT_X8R8G8B8, false},
        {D3DFMT_X1R5G5B5, false},
        {D3DFMT_X4R4G4B4, false},
        // Blocks are not read back.
        {D3DFMT_DXT1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        IDirect3DTexture8* texture = Create(8, 3, row.format);
        ASSERT_NE(texture, nullptr);
        const Levels written = WritePattern(texture, row.format);
        Draw(texture);
        EXPECT_EQ(Dropped(texture), std::vector<bool>(3, row.dropped));
        EXPECT_EQ(ReadLevels(texture), written);
        EXPECT_EQ(Dropped(texture), std::vector<bool>(3, false));
        // Locked after its upload: it stays in memory from now on.
        Draw(texture);
        EXPECT_EQ(Dropped(texture), std::vector<bool>(3, false));
        EXPECT_EQ(ReadLevels(texture), written);
        texture->Release();
    }
}

TEST_F(GlTextureCopyTest, WrittenAfterTheDropTheNewTexelsAreDrawn) {
    IDirect3DTexture8* texture = Create(4, 1, D3DFMT_A8R8G8B8);
    Fill(texture, 0, 0xFFFF0000u);
    EXPECT_EQ(Draw(texture), 0xFF0000u);
    ASSERT_TRUE(Memory(texture)->IsDropped(0));
    // A lock of part of the level: the rest comes back as it was.
    D3DLOCKED_RECT locked{};
    const D3DRECT corner = {0, 0, 1, 1};
    ASSERT_EQ(texture->LockRect(0, &locked, &corner, 0), D3D_OK);
    const uint32_t green = 0xFF00FF00u;
    std::memcpy(locked.pBits, &green, 4);
    texture->UnlockRect(0);
    EXPECT_EQ(Draw(texture), 0xFF0000u);  // the middle is not the corner
    Fill(texture, 0, green);
    EXPECT_EQ(Draw(texture), 0x00FF00u);
    texture->Release();
}

TEST_F(GlTextureCopyTest, ANewLevelOfDetailGoesUpFromTheLevelsReadBack) {
    IDirect3DTexture8* texture = Create(8, 3, D3DFMT_A8R8G8B8);
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (uint32_t level = 0; level < 3; ++level) {
        Fill(texture, level, colours[level]);
    }
    const Levels written = ReadLevels(texture);
    texture->SetLOD(1);
    EXPECT_EQ(Draw(texture), 0x00FF00u);
    // Level 0 never went up, so it stays.
    EXPECT_EQ(Dropped(texture), (std::vector<bool>{false, true, true}));
    texture->SetLOD(0);
    EXPECT_EQ(Draw(texture), 0xFF0000u);
    EXPECT_EQ(Dropped(texture), (std::vector<bool>{true, true, true}));
    texture->SetLOD(2);
    EXPECT_EQ(Draw(texture), 0x0000FFu);
    EXPECT_EQ(ReadLevels(texture), written);
    texture->Release();
}

TEST_F(GlTextureCopyTest, ATextureOutlivingItsDeviceKeepsItsTexelsForTheNext) {
    IDirect3DTexture8* texture = Create(4, 2, D3DFMT_A8R8G8B8);
    Fill(texture, 0, 0xFF00FFFFu);
    Fill(texture, 1, 0xFFFFFF00u);
    const Levels written = ReadLevels(texture);
    EXPECT_EQ(Draw(texture), 0x00FFFFu);
    ASSERT_EQ(Dropped(texture), (std::vector<bool>{true, true}));
    // A reset keeps the driver's copy.
    D3DPRESENT_PARAMETERS pp = WindowedParams();
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    EXPECT_EQ(Draw(texture), 0x00FFFFu);
    // The device goes first: the levels come back into memory, and the next device draws them.
    device_->Release();
    device_ = nullptr;
    EXPECT_EQ(Dropped(texture), (std::vector<bool>{false, false}));
    ASSERT_EQ(CreateDevice(), S_OK);
    EXPECT_EQ(Draw(texture), 0x00FFFFu);
    EXPECT_EQ(ReadLevels(texture), written);
    texture->Release();
}

}  // namespace
