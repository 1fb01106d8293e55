#include "engine/gui/mirn_3d_game.h"

#include <algorithm>

#include "engine/core/proto.h"
#include "platform/win/messages.h"

namespace {

constexpr uint32_t kFullscreenStyle = WS_POPUP | WS_VISIBLE;
constexpr uint32_t kWindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU;

// Sizes and flags from the caller: a negative value means nothing sensible and becomes 0.
uint32_t Unsigned(int32_t value) {
    return value > 0 ? static_cast<uint32_t>(value) : 0u;
}

uint8_t BitsPerPixel(int32_t value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

CMirn3DGame::CMirn3DGame() {
    m_guiOwner.SetDevice(&m_device);
}

CMirn3DGame::~CMirn3DGame() = default;

HRESULT CMirn3DGame::Render() {
    // The tree draws for its owner: the frame's own side, or the application that took the
    // tree over (the game's controls find their host there).
    m_wndRoot.Render(m_wndRoot.GetOwner() != nullptr ? m_wndRoot.GetOwner() : &m_guiOwner);
    return S_OK;
}

HRESULT CMirn3DGame::Update(double dt) {
    if (FAILED(CMirnGame::Update(dt))) {
        return E_FAIL;
    }
    CheckDeviceState();
    return S_OK;
}

void CMirn3DGame::CheckDeviceState() {
    const int32_t state = m_device.CheckDevice();
    if (state != kDeviceLost && m_bDeviceObjectsValid == 0) {
        OnDeviceRestored();
        m_bDeviceObjectsValid = 1;
    }
    if (state == kDeviceWasReset) {
        OnResetDevice();
    }
    if (state == kDeviceLost && m_bDeviceObjectsValid != 0) {
        OnDeviceLost();
        m_bDeviceObjectsValid = 0;
    }
}

HRESULT CMirn3DGame::OnInit() {
    return Init();
}

void CMirn3DGame::OnExit() {
    // The quit message is already taken: the failure reaches the exit status instead.
    if (FAILED(SaveInitScript())) {
        m_bExitFailed = true;
    }
}

void CMirn3DGame::OnDeviceRestored() {}
void CMirn3DGame::OnDeviceLost() {}
void CMirn3DGame::OnResetDevice() {}

HRESULT CMirn3DGame::SaveConfig() {
    return S_OK;
}

HRESULT CMirn3DGame::Init() {
    CProto& log = EngineLog();
    log.Log(kLogInfo, "CMirn3DGame::Init - Start");
    log.Log(kLogInfo, "\tLoading 3D-Init-Script .. ");
    if (FAILED(m_3DInit.Load(k3DInitPath, k3DInitSection))) {
        log.Log(kLogError, "\tFAILED");
        return E_FAIL;
    }
    m_b3DInitLoaded = true;
    log.Log(kLogInfo, "\tOK");

    // Touching the keys in this order first gives a new file its keys in this order.
    const Mirn3DInit d;
    const struct {
        const char* key;
        uint32_t value;
    } lookups[] = {{"Width", d.width},
                   {"Height", d.height},
                   {"Fullscreen", d.fullscreen},
                   {"LockableBackBuffer", d.lockableBackBuffer},
                   {"VertexShader", d.vertexShader},
                   {"PRC2T1Count", d.prc2t1Count},
                   {"PCT2Count", d.pct2Count},
                   {"PNT1Count", d.pnt1Count},
                   {"VSync", d.vsync},
                   {"MultiSampleType", d.multiSampleType},
                   {"BPP", d.bpp}};
    for (const auto& lookup : lookups) {
        m_3DInit.GetFloat(lookup.key, static_cast<float>(lookup.value));
    }
    const Mirn3DInit init = ReadMirn3DInit(&m_3DInit);
    const int32_t width = static_cast<int32_t>(init.width);
    const int32_t height = static_cast<int32_t>(init.height);
    ShapeWindow(width, height, static_cast<int32_t>(init.fullscreen));
    HRESULT created =
        m_device.Create(m_hWnd, init.width, init.height, init.bpp, init.fullscreen,
                        init.multiSampleType, init.vsync, init.pnt1Count, init.pct2Count,
                        init.prc2t1Count, &log, init.vertexShader, init.lockableBackBuffer);
    if (created != 0 && init.fullscreen != 0) {
        // A full-screen start that cannot work would fail at every start after it: one try in a
        // window, and only when that works does the setting change.
        log.Log(kLogError, "\tFull screen failed: trying a window of %d x %d", width, height);
        ShapeWindow(width, height, 0);
        created =
            m_device.Create(m_hWnd, init.width, init.height, init.bpp, 0, init.multiSampleType,
                            init.vsync, init.pnt1Count, init.pct2Count, init.prc2t1Count, &log,
                            init.vertexShader, init.lockableBackBuffer);
        if (created == 0) {
            m_3DInit.SetFloat("Fullscreen", 0.0f);
        }
    }
    if (created != 0) {
        return E_FAIL;  // the device has logged why
    }
    ScaleGui(width, height);
    m_bDeviceObjectsValid = 1;
    log.Log(kLogInfo, "CMirn3DGame::Init - End\n");
    return S_OK;
}

void CMirn3DGame::ShapeWindow(int32_t width, int32_t height, int32_t fullscreen) {
    if (m_hWnd == nullptr) {
        return;
    }
    // The platform's window takes its client size directly: no frame to add.
    m_hWnd->SetStyle(fullscreen != 0 ? kFullscreenStyle : kWindowedStyle);
    m_hWnd->SetClientSize(width, height);
}

void CMirn3DGame::ScaleGui(int32_t width, int32_t height) {
    SetGuiScale(static_cast<float>(width) / m_fResBaseX, static_cast<float>(height) / m_fResBaseY);
    m_wndRoot.SetScale(m_fGuiScaleX, m_fGuiScaleY);
}

HRESULT CMirn3DGame::ChangeDisplayMode(int32_t width, int32_t height, int32_t bpp,
                                       int32_t fullscreen, int32_t multiSampleType, int32_t vsync) {
    uint32_t oldStyle = 0;
    int32_t oldWidth = 0;
    int32_t oldHeight = 0;
    if (m_hWnd != nullptr) {
        oldStyle = m_hWnd->Style();
        m_hWnd->GetClientSize(&oldWidth, &oldHeight);
    }
    ShapeWindow(width, height, fullscreen);
    const HRESULT hr =
        m_device.Reset(Unsigned(width), Unsigned(height), BitsPerPixel(bpp), Unsigned(fullscreen),
                       Unsigned(multiSampleType), Unsigned(vsync));
    if (FAILED(hr)) {
        // The device keeps its old mode, so the window does too.
        if (m_hWnd != nullptr) {
            m_hWnd->SetStyle(oldStyle);
            m_hWnd->SetClientSize(oldWidth, oldHeight);
        }
        return E_FAIL;
    }
    // The exit writes the mode in use.
    WriteMirn3DDisplay(&m_3DInit, *m_device.GetDisplaySettings());
    ScaleGui(width, height);
    OnResetDevice();
    return S_OK;
}

HRESULT CMirn3DGame::SaveInitScript() {
    m_device.ReleaseAll();
    CProto& log = EngineLog();
    if (!m_b3DInitLoaded) {
        log.Log(kLogInfo, "\t3D-Init-Script was not read: not saved");
        return S_OK;
    }
    log.Log(kLogInfo, "\tSaving 3D-Init-Script .. ");
    if (FAILED(m_3DInit.Save(k3DInitPath))) {
        log.Log(kLogError, "\tFAILED");
        return E_FAIL;
    }
    log.Log(kLogInfo, "\tOK");
    return S_OK;
}

// The run loop.

HRESULT CMirn3DGame::Run(void* instance, const char* scriptKey, const char* /*commandLine*/) {
    m_hInstance = instance;
    if (scriptKey != nullptr) {
        SetScriptKey(scriptKey);
    }
    if (FAILED(Init(kAppIconId))) {
        return E_FAIL;
    }
    if (FAILED(OnInit())) {
        // No frame runs after a failed start-up.
        m_bRunning = 0;
        return Exit(E_FAIL);
    }
    m_bRunning = 1;
    for (;;) {
        PlatformMsg msg;
        if (PlatformPeekMessage(&msg)) {
            if (msg.message == WM_QUIT) {
                return Exit(static_cast<HRESULT>(msg.wParam));
            }
            PlatformDispatchMessage(msg);
        }
        if (m_bRunning != 0) {
            Frame();
        }
    }
}

HRESULT CMirn3DGame::Exit(HRESULT result) {
    OnExit();
    const HRESULT saved = SaveConfig();
    if (FAILED(saved) || m_bExitFailed) {
        return E_FAIL;
    }
    return result;
}
