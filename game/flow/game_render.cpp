// The frame's drawing: the order in which the scene, its shadows, the fuzes, the on-screen
// display, the GUI and the two overlays reach the screen, and the states that join the passes.

#include <cstring>

#include "engine/render/mirn3d.h"
#include "game/flow/game.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"

namespace {

// The layers drawn under and over the on-screen display.
constexpr uint32_t kSceneLayers = 0;  // 0 draws every layer in use up to 9
constexpr uint32_t kOverlayLayer = 10;

// Every pixel whose stencil count is 1 or more is darkened by half.
constexpr uint32_t kShadowColour = 0x80000000u;
constexpr uint32_t kShadowStencilRef = 1;
constexpr float kOverlayDepth = 0.5f;

// The pause banner, at this design height.
constexpr char kPauseText[] = "Pause";
constexpr float kPauseY = 380.0f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The software cursor: a square of this many design units, this far up and left of the mouse.
constexpr float kCursorSize = 48.0f;
constexpr float kCursorOffset = 4.0f;
constexpr float kCursorDepth = 0.4f;

void BlendOn(IDirect3DDevice8* d3d) {
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d3d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d3d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

IDirect3DBaseTexture8* TextureOf(const GfxEntry* entry) {
    const Texture* texture = entry != nullptr ? entry->GetTexture() : nullptr;
    return texture != nullptr ? texture->GetTexture() : nullptr;
}

}  // namespace

HRESULT Game::Render() {
    float scale[4] = {};
    GetGuiScale(scale);
    IDirect3DDevice8* d3d = m_device.GetDevice();
    if (d3d == nullptr) {
        return CMirn3DGame::Render();
    }
    const bool stencil = m_device.GetPresentParameters()->AutoDepthStencilFormat == D3DFMT_D24S8;
    d3d->BeginScene();
    ClearBuffers(stencil);
    Object3DManager* objects =
        m_pWorld != nullptr ? m_pWorld->GetLiveTree()->GetObjectManager() : nullptr;
    if (objects != nullptr) {
        objects->drawnCount = 0;
    }
    if (m_pGame != nullptr) {
        m_pGame->PrepareRender();
    }
    if (objects != nullptr) {
        objects->Render(m_dGameTime, kSceneLayers);
    }
    if (m_pGame != nullptr) {
        m_pGame->DrawFuzes();
    }
    if (GetOptionValue(GameOption::Shadows) != 0 && stencil) {
        DrawShadows();
    }
    if (m_pGame != nullptr) {
        m_pGame->DrawHUD();
    }
    if (objects != nullptr) {
        objects->Render(m_dMainTime, kOverlayLayer);
    }
    if (m_pGame != nullptr) {
        m_pGame->DrawTooltip();
    }
    // A GUI that cannot draw ends the program: the frame is neither ended nor shown.
    if (FAILED(CMirn3DGame::Render())) {
        return E_FAIL;
    }
    if (m_bPaused != 0) {
        DrawPauseBanner(scale);
    }
    if (GetOptionValue(GameOption::SoftwareCursor) != 0) {
        DrawSoftwareCursor(scale);
    }
    // A lost device fails these; the device check of the next update deals with it.
    d3d->EndScene();
    d3d->Present(nullptr, nullptr, nullptr, nullptr);
    return S_OK;
}

void Game::ClearBuffers(bool stencil) {
    // The background covers the whole screen, so the colour buffer is left alone.
    const uint32_t flags = D3DCLEAR_ZBUFFER | (stencil ? D3DCLEAR_STENCIL : 0u);
    m_device.GetDevice()->Clear(0, nullptr, flags, 0, 1.0f, 0);
}

void Game::DrawShadows() {
    IDirect3DDevice8* d3d = m_device.GetDevice();
    Object3DManager* objects =
        m_pWorld != nullptr ? m_pWorld->GetLiveTree()->GetObjectManager() : nullptr;
    if (objects != nullptr) {
        objects->RenderShadowPass();
    }
    if (m_pGame != nullptr) {
        m_pGame->DrawConnectionShadows();
    }
    d3d->SetRenderState(D3DRS_ZENABLE, 0);
    d3d->SetRenderState(D3DRS_STENCILENABLE, 1);
    BlendOn(d3d);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d3d->SetRenderState(D3DRS_STENCILREF, kShadowStencilRef);
    d3d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    d3d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    const D3DDISPLAYMODE mode = m_device.GetCurrentMode();
    const D3DXVECTOR3 corner(0.0f, 0.0f, kOverlayDepth);
    m_device.DrawSprite2D(&corner, static_cast<float>(mode.Width), static_cast<float>(mode.Height),
                          kShadowColour, 0.0f, 0.0f, 1.0f, 1.0f);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d3d->SetRenderState(D3DRS_ZENABLE, 1);
    d3d->SetRenderState(D3DRS_STENCILENABLE, 0);
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}

void Game::DrawPauseBanner(const float scale[4]) {
    const FontMetrics* font = m_pMenuFont != nullptr ? m_pMenuFont->GetFont() : nullptr;
    const Texture* glyphs =
        m_pMenuFontTexture != nullptr ? m_pMenuFontTexture->GetTexture() : nullptr;
    // Without the menu font the frame goes on without the banner.
    if (font == nullptr || glyphs == nullptr) {
        return;
    }
    IDirect3DDevice8* d3d = m_device.GetDevice();
    const float sx = scale[2];
    const float sy = scale[3];
    const uint32_t length = static_cast<uint32_t>(std::strlen(kPauseText));
    d3d->SetTexture(0, glyphs->GetTexture());
    BlendOn(d3d);
    // Centred on the design width.
    const float w = Mirn3D::GetTextWidth(kPauseText, length, font, 1.0f, 0.0f);
    const D3DXVECTOR3 at((scale[0] - w) * 0.5f * sx, kPauseY * sy, kOverlayDepth);
    m_device.DrawText2D(&at, kPauseText, length, font, glyphs->GetWidth(), glyphs->GetHeight(),
                        kWhite, sx, sy, 0.0f);
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d3d->SetTexture(0, nullptr);
}

void Game::DrawSoftwareCursor(const float scale[4]) {
    IDirect3DDevice8* d3d = m_device.GetDevice();
    // Both sizes use the horizontal scale, so that the pointer stays square.
    const float sx = scale[2];
    BlendOn(d3d);
    d3d->SetTexture(0, TextureOf(m_pMousePointer));
    const D3DXVECTOR3 corner(static_cast<float>(m_nMouseX) - kCursorOffset * sx,
                             static_cast<float>(m_nMouseY) - kCursorOffset * sx, kCursorDepth);
    m_device.DrawSprite2D(&corner, kCursorSize * sx, kCursorSize * sx, kWhite, 0.0f, 0.0f, 1.0f,
                          1.0f);
    d3d->SetTexture(0, nullptr);
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}
