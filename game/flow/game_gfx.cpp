// The graphics and sound start-up, the loading screen and the display modes.

#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>

#include "engine/core/proto.h"
#include "engine/render/camera.h"
#include "game/flow/flow_owned.h"
#include "game/flow/game.h"
#include "game/simulation/zor_game.h"
#include "game/ui/message_list.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/sound/dsound.h"
#include "platform/win/performance_counter.h"

namespace {

// The camera of the game.
constexpr float kCameraNear = 0.1f;
constexpr float kCameraFar = 1000.0f;
constexpr float kCameraDistance = 40.0f;
constexpr float kCameraFov = 0.5235988f;     // pi / 6
constexpr float kCameraAspect = 1.3333334f;  // 4 / 3
// The constructor gets this eye first; CreateCamera then moves the camera to kCameraEye before the
// device sees it.
const D3DXVECTOR3 kCameraStartEye(10.0f, 10.0f, -100.0f);
const D3DXVECTOR3 kCameraEye(0.0f, 0.0f, -12.8f);

// The message ticker.
constexpr uint32_t kTickerLines = 10;
constexpr float kTickerSeconds = 5.0f;

// The loading screen in design units.
constexpr float kLoadingDepth = 0.5f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Design units, multiplied by the GUI scale when drawn. For the picture x and y are the top left
// corner, for the gears they are the centre. The big gear spans 448 to 576 across and the small
// ones 389 to 453 and 571 to 635, so each small gear overlaps it by 5 units.
struct ScreenQuad {
    float x, y, size;
};
constexpr ScreenQuad kLoadingPicture = {256.0f, 64.0f, 512.0f};
constexpr ScreenQuad kBigGear = {512.0f, 660.0f, 128.0f};
constexpr ScreenQuad kSmallGears[2] = {{421.0f, 660.0f, 64.0f}, {603.0f, 660.0f, 64.0f}};

// The display modes the options offer: 4 : 3 within this.
constexpr double kModeAspect = 1.3333;
constexpr double kModeAspectTolerance = 0.01;

// The device state of RestoreDeviceState.
constexpr D3DCOLORVALUE kWhiteValue = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr D3DCOLORVALUE kMaterialAmbient = {128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f,
                                            1.0f};                     // 0xFF808080
constexpr D3DCOLORVALUE kMaterialEmissive = {0.0f, 0.0f, 0.0f, 1.0f};  // 0xFF000000
constexpr float kMaterialPower = 32.0f;
const D3DXVECTOR3 kLightDirection(0.4f, -0.5f, 1.0f);
constexpr uint32_t kTextureStages = 8;
constexpr uint32_t kMaxAnisotropy = 4;

// Minification, magnification and mip filter of each "TextureFilter" value.
struct TextureFilterRow {
    uint32_t min, mag, mip;
};
// The option value is the row index, so reordering rows changes what a stored setting means.
constexpr TextureFilterRow kTextureFilters[] = {
    {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT},
    {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
    {D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR},
};

// A value outside the table leaves the filters as they are; only the anisotropy limit is still
// set.
void SetTextureFilters(IDirect3DDevice8* d3d, int32_t filter) {
    const bool known = filter >= 0 && filter < static_cast<int32_t>(std::size(kTextureFilters));
    for (uint32_t stage = 0; stage < kTextureStages; ++stage) {
        if (known) {
            const TextureFilterRow& row = kTextureFilters[filter];
            d3d->SetTextureStageState(stage, D3DTSS_MINFILTER, row.min);
            d3d->SetTextureStageState(stage, D3DTSS_MAGFILTER, row.mag);
            d3d->SetTextureStageState(stage, D3DTSS_MIPFILTER, row.mip);
            d3d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
        }
        d3d->SetTextureStageState(stage, D3DTSS_MAXANISOTROPY, kMaxAnisotropy);
    }
}

// A missing entry or texture clears stage 0, so the texture of the previous sprite cannot show up
// on the next one.
void Bind(IDirect3DDevice8* d3d, const GfxEntry* entry) {
    const Texture* texture = entry != nullptr ? entry->GetTexture() : nullptr;
    d3d->SetTexture(0, texture != nullptr ? texture->GetTexture() : nullptr);
}

}  // namespace

// Each step relies on the ones before it, and the first failure returns E_FAIL at once, leaving
// the finished steps in place.
HRESULT Game::InitGfx() {
    CProto& log = EngineLog();
    // The result is ignored, because a log that does not exist is no error.
    std::remove("gfxhandler.log");
    const struct {
        GfxHandler* handler;
        const char* initLine;
        const char* loadLine;
        const char* script;
    } handlers[] = {
        {&m_guiGfx, "\t\tInit GUI Gfx Handler", "\t\tLoading GUI Gfx Script",
         "scripts/gfx/gui.vsc"},
        {&m_gameGfx, "\t\tInit Gfx Gfx Handler", "\t\tLoading Gfx Gfx Script",
         "scripts/gfx/gfx.vsc"},
    };
    for (const auto& step : handlers) {
        log.Log(kLogInfo, "%s", step.initLine);
        if (FAILED(step.handler->Init(&m_device))) {
            log.Log(kLogError, "\t\tFAILED");
            return E_FAIL;
        }
        log.Log(kLogInfo, "\t\tOK");
        // Set between Init and LoadScript so that the script's progress can redraw the loading
        // screen. The callback carries an integer, which OnGfxProgress turns back into the Game
        // pointer.
        step.handler->SetProgressCallback(&Game::OnGfxProgress, reinterpret_cast<uintptr_t>(this));
        log.Log(kLogInfo, "%s", step.loadLine);
        if (FAILED(step.handler->LoadScript(step.script, nullptr))) {
            log.Log(kLogError, "\t\tFAILED");
            return E_FAIL;
        }
        log.Log(kLogInfo, "\t\tOK");
    }
    log.Log(kLogInfo, "\t\tInit Shader Handler");
    m_shaderLibrary.SetDevice(&m_device);
    log.Log(kLogInfo, "\t\tOK");
    log.Log(kLogInfo, "\t\tLoading Shader Script");
    // The shader library is handed the game's graphics, so it loads after the loop has run that
    // handler's script.
    if (FAILED(m_shaderLibrary.Load("scripts/shaders/shaders.shd", &m_gameGfx))) {
        log.Log(kLogError, "\t\tFAILED");
        return E_FAIL;
    }
    log.Log(kLogInfo, "\t\tOK");
    if (!CreateCamera()) {
        log.Log(kLogError, "\t\tFAILED (camera)");
        return E_FAIL;
    }
    // Needs the camera and the loaded game graphics: it applies the one and sets the texture
    // detail of the other.
    RestoreDeviceState();
    m_pMenuFont = m_guiGfx.Find("FONT_MENU_FONT");
    m_pMenuFontTexture = m_guiGfx.Find("FONT_MENU_TEXTURE");
    m_pMousePointer = m_guiGfx.Find("MOUSE_POINTER_TEXTURE");
    // The ticker is built from the font entries found just above, so those lookups come first.
    // Without a controller this part is skipped and the start-up still succeeds.
    if (m_pGame != nullptr) {
        // The ticker: 10 lines, each shown for 5 s of game time.
        m_pGame->m_pMessages = MakeFlowOwned<MessageList, MessageListView>(
            &m_device, m_pMenuFont, m_pMenuFontTexture, kTickerLines, kTickerSeconds, &m_dGameTime);
        m_pGame->InitEffectLooks();
    }
    return S_OK;
}

bool Game::CreateCamera() {
    m_pCamera.reset(new (std::nothrow) Camera(
        kCameraStartEye.x, kCameraStartEye.y, kCameraStartEye.z, 0.0f, 0.0f, 0.0f, 1.0f,
        kCameraNear, kCameraFar, kCameraDistance, kCameraFov, kCameraAspect, 0));
    if (m_pCamera == nullptr) {
        return false;
    }
    m_pCamera->SetPosition(kCameraEye);
    m_pCamera->SetLookAt(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // The device gets a plain pointer while m_pCamera keeps ownership, so a replaced camera has to
    // be handed over again.
    m_device.SetCamera(m_pCamera.get());
    return true;
}

// A Direct3D 8 reset drops lights, material and render states, so all of this has to be set again
// after one. Without a camera or a device the matching part is skipped.
void Game::RestoreDeviceState() {
    if (m_pCamera != nullptr) {
        m_pCamera->Apply(&m_device);
    }
    IDirect3DDevice8* d3d = m_device.GetDevice();
    if (d3d == nullptr) {
        return;
    }
    // Light 0 shines along the direction the stencil shadows are cast in.
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = light.Specular = light.Ambient = kWhiteValue;
    D3DXVECTOR3 direction = kLightDirection;
    // The constant has length 1.187, from the root of 0.16 + 0.25 + 1; the light gets about
    // (0.337, -0.421, 0.842).
    D3DXVec3Normalize(&direction, &direction);
    light.Direction = {direction.x, direction.y, direction.z};
    d3d->SetLight(0, &light);
    d3d->LightEnable(0, 1);
    D3DMATERIAL8 material{};
    material.Diffuse = kWhiteValue;
    material.Ambient = kMaterialAmbient;
    material.Specular = kWhiteValue;
    material.Emissive = kMaterialEmissive;
    material.Power = kMaterialPower;
    d3d->SetMaterial(&material);
    // Specular highlights are off by default in Direct3D, and the specular colours above would
    // have no effect.
    d3d->SetRenderState(D3DRS_SPECULARENABLE, 1);
    m_gameGfx.SetTextureLod(static_cast<uint32_t>(GetOptionValue(GameOption::TextureQuality)));
    SetTextureFilters(d3d, GetOptionValue(GameOption::TextureFilter));
}

HRESULT Game::InitSoundFX() {
    CProto& log = EngineLog();
    m_soundManager.Set3DEnabled(1);
    CMirnSound& sound = m_soundManager.GetDevice();
    // Zero rolloff and zero Doppler factor keep distance and speed from changing a sound.
    // DS3D_DEFERRED holds the settings back until they are committed together.
    sound.SetRolloffFactor(0.0f, DS3D_DEFERRED);
    sound.SetDopplerFactor(0.0f, DS3D_DEFERRED);
    sound.SetListenerPosition(0.0f, 0.0f, 0.0f, DS3D_DEFERRED);
    sound.SetListenerVelocity(0.0f, 0.0f, 0.0f, DS3D_DEFERRED);
    sound.SetListenerOrientation(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f, DS3D_DEFERRED);
    log.Log(kLogInfo, "\t\tInit Sound FX Handler");
    if (FAILED(m_soundLibrary.Init(&m_soundManager))) {
        log.Log(kLogError, "\t\tFAILED");
        return E_FAIL;
    }
    log.Log(kLogInfo, "\t\tOK");
    log.Log(kLogInfo, "\t\tInit Sound FX Script");
    if (FAILED(m_soundLibrary.Load("scripts/sound/soundfx.vsc"))) {
        log.Log(kLogError, "\t\tFAILED");
        return E_FAIL;
    }
    log.Log(kLogInfo, "\t\tOK");
    return S_OK;
}

// The loading screen.

void Game::OnLoadingProgress(void* game) {
    if (game != nullptr) {
        static_cast<Game*>(game)->OnLoadingStep();
    }
}

// Progress calls come as often as the loaders make them; m_loadingPace decides from the clock
// which of them draw a frame.
void Game::OnLoadingStep() {
    if (m_loadingPace.Due(PlatformCounterSeconds())) {
        DrawLoadingScreen();
    }
}

// Draws one closing frame if the pace asks for it, whatever the time since the last one.
void Game::FinishLoadingScreen() {
    if (m_loadingPace.Finish()) {
        DrawLoadingScreen();
    }
}

void Game::OnGfxProgress(uintptr_t game) {
    OnLoadingProgress(reinterpret_cast<void*>(game));
}

// Draws and presents a complete frame by itself, from within the loaders' callbacks. Its textures
// come from m_loadingGfx, not from the two handlers that InitGfx is still filling.
void Game::DrawLoadingScreen() {
    // The flag is set even when a lookup finds nothing, so a missing texture is not searched for
    // on each frame.
    if (!m_bLoadingLookedUp) {
        m_pLoadingTexture = m_loadingGfx.Find("TEXTURE_LOADING");
        m_pGearBig = m_loadingGfx.Find("TEXTURE_GEAR_BIG");
        m_pGearSmall = m_loadingGfx.Find("TEXTURE_GEAR_SMALL");
        m_bLoadingLookedUp = true;
    }
    IDirect3DDevice8* d3d = m_device.GetDevice();
    if (d3d == nullptr) {
        return;
    }
    const float sx = m_fGuiScaleX;
    const float sy = m_fGuiScaleY;
    LoadingGears& gears = Gears();
    d3d->BeginScene();
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Bind(d3d, m_pLoadingTexture);
    const D3DXVECTOR3 corner(kLoadingPicture.x * sx, kLoadingPicture.y * sy, kLoadingDepth);
    // Width and height scale separately: at sx = 0.625 the picture starts at 160 and is 320 pixels
    // wide.
    m_device.DrawSprite2D(&corner, kLoadingPicture.size * sx, kLoadingPicture.size * sy, kWhite,
                          0.0f, 0.0f, 1.0f, 1.0f);
    Bind(d3d, m_pGearBig);
    const D3DXVECTOR3 bigCentre(kBigGear.x * sx, kBigGear.y * sy, kLoadingDepth);
    m_device.DrawSprite2DTransformed(&bigCentre, kBigGear.size * sx, kBigGear.size * sy, kWhite,
                                     gears.big);
    // Additive blending: black texels of the small gears add nothing, so the big gear stays
    // visible where they overlap. It is switched off after the loop, or the next frame's picture
    // would be added too.
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d3d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d3d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    Bind(d3d, m_pGearSmall);
    for (const ScreenQuad& gear : kSmallGears) {
        const D3DXVECTOR3 centre(gear.x * sx, gear.y * sy, kLoadingDepth);
        m_device.DrawSprite2DTransformed(&centre, gear.size * sx, gear.size * sy, kWhite,
                                         gears.small);
    }
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d3d->EndScene();
    d3d->Present(nullptr, nullptr, nullptr, nullptr);
    // The angles move on per drawn frame, not by elapsed time, so the pace sets the speed. The
    // opposite signs make the gears turn against each other as if meshed.
    gears.big += LoadingGears::kBigStep;
    gears.small -= LoadingGears::kSmallStep;
}

// The display modes.

void Game::CollectDisplayModes() {
    // The list is made once and kept, and a repeated call adds only modes it lacks. If memory runs
    // out the pointer stays null, so readers must allow for that.
    if (m_pDisplayModes == nullptr) {
        m_pDisplayModes.reset(new (std::nothrow) std::vector<DisplayMode>());
        if (m_pDisplayModes == nullptr) {
            return;
        }
    }
    std::vector<DisplayMode>& modes = *m_pDisplayModes;
    const DisplayModeList* list = m_device.GetModeList();
    for (DisplayModeList::Pos pos = list->GetHeadPosition(); pos != nullptr;) {
        // GetNext also moves pos on, which is why the loop header has no step and the continue
        // statements below cannot hang.
        const D3DDISPLAYMODE& mode = *list->GetNext(pos);
        if (mode.Height == 0) {
            continue;
        }
        const double aspect = static_cast<double>(mode.Width) / static_cast<double>(mode.Height);
        // 1024 x 768 gives 1.33333 and stays, while 1280 x 1024 gives 1.25, which is 0.083 off,
        // and is dropped.
        if (std::fabs(aspect - kModeAspect) >= kModeAspectTolerance) {
            continue;
        }
        // Height comes first in the record. Refresh rate and format are left out, so modes that
        // differ only in those count as one below.
        const DisplayMode record = {static_cast<int32_t>(mode.Height),
                                    static_cast<int32_t>(mode.Width)};
        bool known = false;
        for (const DisplayMode& kept : modes) {
            known = known || (kept.height == record.height && kept.width == record.width);
        }
        if (!known) {
            modes.push_back(record);
        }
    }
}
