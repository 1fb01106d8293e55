/*
 * Builds the application, starts it up and takes it down. The constructor makes the scene world
 * and the controller that works on it; OnInit then starts the 3D frame and runs Init, which goes
 * through loading graphics, settings, graphics, sound, dialogs and controller and stops at the
 * first failure. The dialogs are loaded from their layouts before they are hung below the desktop,
 * and the game becomes the owner of the window tree. The destructor undoes this from the
 * controller back to the camera and hands the tree to another owner.
 */
#include "game/flow/game.h"

#include <new>

#include "engine/core/proto.h"
#include "engine/render/camera.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"
#include "game/ui/ui_classes.h"

namespace {

// Set at the end of the constructor, so code that runs while the world or the controller is being
// constructed still gets null from Instance.
Game* g_pGame = nullptr;

// The desktop covers the design screen.
constexpr int32_t kDesktopWidth = 1024;
constexpr int32_t kDesktopHeight = 768;

// The memo settings of the memo box and of the level-property dialog.
constexpr int32_t kMemoLineHeight = 20;
constexpr float kMemoTextScale = 0.5f;

}  // namespace

Game::Game() {
    // The world receives the addresses of the clock members, so it must not outlive the game. A
    // constructor has no result to return: when memory runs out the pointer stays null, and
    // InitController reports it.
    m_pWorld.reset(new (std::nothrow) SceneWorld(&m_gameGfx, &m_shaderLibrary, &m_device,
                                                 &EngineLog(), &m_dStepLength, &m_dMainTime));
    if (m_pWorld != nullptr) {
        m_pGame.reset(new (std::nothrow)
                          CZORGame(m_pWorld.get(), &m_gameGfx, &m_shaderLibrary, &m_device, this));
    }
    // Every option has a usable value before the configuration is read.
    for (int32_t i = 0; i < kGameOptionCount; ++i) {
        m_options[i] = GameOptionRow(static_cast<GameOption>(i)).defaultValue;
    }
    g_pGame = this;
}

Game::~Game() {
    m_pDisplayModes.reset();
    // The controller was given a pointer to the world, so it goes before the world does.
    m_pGame.reset();
    m_pWorld.reset();
    // The device must not keep a pointer to the camera freed below; a camera set by someone else
    // is left in place.
    if (m_device.GetCamera() == m_pCamera.get()) {
        m_device.SetCamera(nullptr);
    }
    m_pCamera.reset();
    // The dialogs leave the desktop as they go; the tree must not keep the game as its owner.
    m_wndRoot.SetOwner(&m_guiOwner);
    // Leaves the pointer alone if it already names another instance.
    if (g_pGame == this) {
        g_pGame = nullptr;
    }
}

Game* Game::Instance() {
    return g_pGame;
}

LoadingGears& Game::Gears() {
    static LoadingGears gears;
    return gears;
}

// Slots.

HRESULT Game::OnInit() {
    // The layouts make the game's controls by class name.
    RegisterGameUiClasses();
    if (FAILED(CMirn3DGame::OnInit())) {
        return E_FAIL;
    }
    ReadStepCap();
    return Init();
}

void Game::OnExit() {
    // A failed save is logged; the run loop's second save reports it in the exit status.
    SaveConfig();
    CMirn3DGame::OnExit();
}

void Game::OnPause() {
    SkipFrameTime();
}

void Game::OnDeviceLost() {
    SkipFrameTime();
}

// Start-up.

HRESULT Game::Init() {
    CProto& log = EngineLog();
    log.Log(kLogInfo, "Game::Init -------- Start");
    // Comes first because the loading steps that follow draw with these graphics.
    if (FAILED(InitLoadingGfx())) {
        return E_FAIL;
    }
    OnLoadingStep();
    // The settings have to be in place before the later steps use them, such as StartMusic, which
    // tests the Music option. The failing read's own result is passed on here, while most other
    // steps give a plain E_FAIL.
    HRESULT hr = ReadConfig();
    if (FAILED(hr)) {
        return hr;
    }
    hr = ReadLabs();
    if (FAILED(hr)) {
        return hr;
    }
    log.Log(kLogInfo, "\tInit Gfx");
    if (FAILED(InitGfx())) {
        log.Log(kLogFatal, "\tFAILED");
        return E_FAIL;
    }
    log.Log(kLogInfo, "\tOK");
    log.Log(kLogInfo, "\tInit Sound");
    if (FAILED(InitSoundFX())) {
        log.Log(kLogFatal, "\tFAILED");
        return E_FAIL;
    }
    log.Log(kLogInfo, "\tOK");
    CollectDisplayModes();
    if (FAILED(InitGameGui())) {
        return E_FAIL;
    }
    log.Log(kLogInfo, "\tOK\n");
    log.Log(kLogInfo, "Game::Init -------- End\n");
    if (FAILED(InitController())) {
        return E_FAIL;
    }
    FinishLoadingScreen();
    // The window is set before any track starts, so that the notification at a track's end has
    // somewhere to go. The start volume is remembered before the player's sound settings are
    // applied, or it would be taken after them.
    m_cdPlayer.SetNotifyWindow(m_hWnd);
    m_cdPlayer.RememberStartVolume();
    m_dlgOptionMenu.ApplySoundSettings();
    StartMusic();
    // Only after the last loading screen has been drawn, since that screen uses these entries.
    m_loadingGfx.FreeAll();
    return S_OK;
}

HRESULT Game::InitLoadingGfx() {
    CProto& log = EngineLog();
    log.Log(kLogInfo, "\t\tInit loading gfx handler");
    if (FAILED(m_loadingGfx.Init(&m_device))) {
        log.Log(kLogError, "\t\tFAILED");
        return E_FAIL;
    }
    log.Log(kLogInfo, "\t\tOK");
    log.Log(kLogInfo, "\t\tLoading loading gfx script");
    if (FAILED(m_loadingGfx.LoadScript("scripts/gfx/loading.vsc", nullptr))) {
        log.Log(kLogError, "\t\tFAILED");
        return E_FAIL;
    }
    log.Log(kLogInfo, "\t\tOK");
    return S_OK;
}

// The nine dialogs in their load order, with their layout and failure line.
struct Game::DialogStep {
    CMirnDlg* dialog;
    CMirnClass* record;
    const char* layout;
    const char* failure;
};

HRESULT Game::InitGameGui() {
    EngineLog().Log(kLogInfo, "\tInit GameGUI");
    if (FAILED(LoadDialogs())) {
        return E_FAIL;
    }
    AttachDesktop();
    return S_OK;
}

HRESULT Game::LoadDialogs() {
    const DialogStep steps[] = {
        {&m_dlgOptionMenu, CDlgOptionMenu::GetThisClass(), "scripts/gui/optionmenu.vsc",
         "\tFAILED (OptionMenu)"},
        {&m_dlgCreditsMenu, CDlgCreditsMenu::GetThisClass(), "scripts/gui/creditsmenu.vsc",
         "\tFAILED (Credits)"},
        {&m_dlgChooseLevel, CDlgChooseLevel::GetThisClass(), "scripts/gui/chooselevel.vsc",
         "\tFAILED (ChooseLevel)"},
        {&m_dlgLabChoose, CDlgLabChoose::GetThisClass(), "scripts/gui/labchoose.vsc",
         "\tFAILED (LabChoose)"},
        {&m_dlgFileOpen, CDlgFileOpen::GetThisClass(), "scripts/gui/fileopen.vsc",
         "\tFAILED (FileOpen)"},
        {&m_dlgMemoBox, CDlgMemoBox::GetThisClass(), "scripts/gui/memobox.vsc",
         "\tFAILED (Memobox)"},
        {&m_dlgLevelProperty, CDlgLevelProperty::GetThisClass(), "scripts/gui/levelproperty.vsc",
         "\tFAILED (LevelProperty)"},
        {&m_dlgLevelDone, CDlgLevelDone::GetThisClass(), "scripts/gui/leveldone.vsc",
         "\tFAILED (LevelDone)"},
        {&m_dlgStartLevel, CDlgStartLevel::GetThisClass(), "scripts/gui/startlevel.vsc",
         "\tFAILED (StartLevel)"},
    };
    // Class record and owner are set before the layout is read, so both are known while the
    // dialog's children are made. The first failure ends the loop and leaves the remaining dialogs
    // unloaded.
    for (const DialogStep& step : steps) {
        step.dialog->SetClass(step.record);
        step.dialog->SetOwner(this);
        if (FAILED(step.dialog->LoadLayout(step.layout))) {
            EngineLog().Log(kLogError, "%s", step.failure);
            return E_FAIL;
        }
    }
    // Needs the layouts loaded, because the memo field is one of the dialog's children. Of the
    // two, the level-property dialog is the one switched to editable.
    SetUpMemo(m_dlgMemoBox, false);
    SetUpMemo(m_dlgLevelProperty, true);
    return S_OK;
}

void Game::SetUpMemo(CDlgMemoHolder& dialog, bool editable) {
    // A layout without the field costs only a log line: the dialog goes without its memo settings
    // and start-up carries on.
    if (dialog.GetMemo() == nullptr) {
        // The name may be null, which must not reach %s.
        EngineLog().Log(kLogError, "\tThe dialog \"%s\" has no memo field %d",
                        dialog.GetName().GetText() != nullptr ? dialog.GetName().GetText() : "",
                        CDlgMemoHolder::kMemo);
        return;
    }
    dialog.SetMemoFont(m_pMenuFont);
    dialog.SetMemoDevice(&m_device);
    dialog.SetMemoLineHeight(kMemoLineHeight);
    dialog.SetMemoTextScale(kMemoTextScale, kMemoTextScale, 0.0f);
    if (editable) {
        dialog.SetMemoEditable(1);
    }
}

void Game::AttachDesktop() {
    // The desktop keeps the fixed design size in both rectangles; the scale for the real screen is
    // set once, on the root window.
    m_desktop.SetName("Desktop");
    m_desktop.SetScreenRect(0, 0, kDesktopWidth, kDesktopHeight);
    m_desktop.SetLayoutRect(0, 0, kDesktopWidth, kDesktopHeight);
    m_desktop.SetOwner(this);
    m_desktop.Show();
    m_wndRoot.AddChild(&m_desktop, 0);
    CMirnWnd::SetFocus(&m_desktop);
    const struct {
        CMirnWnd* dialog;
        int32_t id;
    } children[] = {
        {&m_dlgOptionMenu, kIdOptions},          {&m_dlgStartLevel, kIdStartLevel},
        {&m_dlgCreditsMenu, kIdCredits},         {&m_dlgChooseLevel, kIdChooseLevel},
        {&m_dlgLabChoose, kIdLabChoose},         {&m_dlgMemoBox, kIdMemoBox},
        {&m_dlgLevelProperty, kIdLevelProperty}, {&m_dlgFileOpen, kIdFileOpen},
        {&m_dlgLevelDone, kIdLevelDone},
    };
    for (const auto& child : children) {
        m_desktop.AddChild(child.dialog, child.id);
    }
    // From here the tree's questions about scale, mouse and keys come to this object, which is why
    // the destructor has to replace the owner again.
    m_wndRoot.SetOwner(this);
    m_wndRoot.SetScale(m_fGuiScaleX, m_fGuiScaleY);
}

HRESULT Game::InitController() {
    // Catches a failed allocation in the constructor; without a world no controller was made
    // either.
    if (m_pGame == nullptr || m_pWorld == nullptr) {
        EngineLog().Log(kLogFatal, "Game: the game controller could not be made");
        return E_FAIL;
    }
    M3DOMScripter* scripter = m_pWorld->GetScripter();
    // The controller's loading of object scripts keeps the loading screen moving through this
    // callback.
    scripter->SetProgressCallback(&Game::OnLoadingProgress, this);
    const HRESULT hr = m_pGame->Init();
    // Removed before the result is looked at, so it is gone after a failure too. Left in place,
    // later script loads would go on calling for the loading screen, whose graphics are freed at
    // the end of Init.
    scripter->SetProgressCallback(nullptr, nullptr);
    return FAILED(hr) ? E_FAIL : S_OK;
}

void Game::StartMusic() {
    // Other values of the option start nothing here.
    if (GetOptionValue(GameOption::Music) == 2) {
        m_cdPlayer.Play(1, 0);
    }
}

// Getters and the frame's input.

void Game::GetGuiScale(float scale[4]) const {
    // This and the next three pass the question to the application frame's own owner object, so
    // windows get the same answers whether the game or that object owns them.
    m_guiOwner.GetGuiScale(scale);
}

void Game::GetGuiMousePos(int32_t* x, int32_t* y) const {
    m_guiOwner.GetGuiMousePos(x, y);
}

bool Game::IsGuiMouseButtonDown(int32_t button) const {
    return m_guiOwner.IsGuiMouseButtonDown(button);
}

bool Game::IsGuiKeyDown(uint32_t key) const {
    return m_guiOwner.IsGuiKeyDown(key);
}
