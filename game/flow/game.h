#pragma once

// The game's application: the 3D application frame (engine/gui/mirn_3d_game.h) with everything
// the game needs around it — the GUI, game and loading graphics handlers, the shader and sound
// libraries, the CD player, the desktop with the nine dialogs, the camera, the scene world, the
// game controller, the player's configuration and the two laboratory names.
//
// One Game is made in main and lives until main returns; Game::Instance gives the one alive
// (null before and after), for the code that needs "the application". Tests make and destroy
// several in turn, never two at once.
//
// It is the owner of the root window and of every dialog (UiHost, game/ui/ui_host.h) and the
// host of the simulation (GameHost, game/simulation/game_host.h).
//
// Everything runs on the window's thread.
//
// Files: game.cpp construction, slots 4 to 6 and 16, Init and the getters; game_config.cpp the
// configuration read and SaveConfig; game_gfx.cpp InitGfx, RestoreDeviceState, InitSoundFX, the
// loading screen and the display modes; game_frame.cpp slot 2 Update with the fixed step, slots
// 8, 9 and 17; game_render.cpp slot 1 Render; game_hosts.cpp the UiHost and GameHost entries;
// game_lab_hosts.cpp those of the laboratories; game_mode_hosts.cpp those of the mode switches
// and the questions.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/value_script.h"
#include "engine/gui/mirn_3d_game.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/shader_library.h"
#include "engine/sound/cd_audio_player.h"
#include "engine/sound/sound_library.h"
#include "game/flow/loading_pace.h"
#include "game/simulation/game_host.h"
#include "game/ui/dlg_choose_level.h"
#include "game/ui/dlg_credits_menu.h"
#include "game/ui/dlg_file_open.h"
#include "game/ui/dlg_lab_choose.h"
#include "game/ui/dlg_level_done.h"
#include "game/ui/dlg_level_property.h"
#include "game/ui/dlg_memo_box.h"
#include "game/ui/dlg_option_menu.h"
#include "game/ui/dlg_start_level.h"
#include "game/ui/ui_host.h"
#include "game/ui/wnd_desktop.h"

class Camera;
class CZORLevel;
class CZORGame;
class ExperimentRecord;
class SceneWorld;

inline constexpr char kConfigPath[] = "scripts/config/config.vsc";
inline constexpr char kConfigSection[] = "Config";
inline constexpr char kLabsPath[] = "scripts/config/labs.vsc";
inline constexpr char kLabsSection[] = "Labs";

// The option values in member order: their configuration key, default and signedness.
enum class GameOption : int32_t {
    TextureQuality,
    TextureFilter,
    Shadows,
    SoftwareCursor,
    SoundFX,
    SoundFXVol,
    Speech,
    SpeechVol,
    Music,
    MusicGameVol,
    MusicCDVol,
    MusicCDOrder,
    Professor,
    ToolTips,
    Count,
};
inline constexpr int32_t kGameOptionCount = static_cast<int32_t>(GameOption::Count);

struct GameOptionInfo {
    const char* key;
    int32_t defaultValue;
    bool isUnsigned;  // written back through an unsigned conversion
    bool isVolume;    // hundredths of a decibel, kept to -10000 .. 0
};
// The row of an option (the table of the configuration file, in its order).
const GameOptionInfo& GameOptionRow(GameOption option);

// The gear angles of the loading screen: they live for the process, so that every redraw
// turns the gears on; tests reset them.
struct LoadingGears {
    float big = 0.0f;    // A, forward by kBigStep per redraw
    float small = 0.0f;  // B, backward by kSmallStep per redraw
    static constexpr float kBigStep = 0.017453f;
    static constexpr float kSmallStep = 0.031991348f;
};

// The fixed step's state, one set for the whole process (zero at start); tests reset it.
struct FrameStepState {
    double accumulator = 0.0;   // frame time not yet turned into fixed steps
    uint32_t frameCount = 0;    // frames since the last frame-rate update
    float lastRateTime = 0.0f;  // total time at the last frame-rate update
    bool capReported = false;   // the step cap's log line was written (once per run)

    void Reset() { *this = FrameStepState{}; }
};

class Game : public CMirn3DGame, public UiHost, public GameHost {
public:
    // Sizes of the setting strings, with the terminating zero.
    static constexpr size_t kLabNameSize = 128;
    static constexpr size_t kIEPathSize = 512;
    static constexpr size_t kUserNameSize = 64;
    // The desktop's window ids of the dialogs (4 is not used).
    static constexpr int32_t kIdOptions = 1;
    static constexpr int32_t kIdStartLevel = 2;
    static constexpr int32_t kIdCredits = 3;
    static constexpr int32_t kIdChooseLevel = 5;
    static constexpr int32_t kIdLabChoose = 6;
    static constexpr int32_t kIdMemoBox = 7;
    static constexpr int32_t kIdLevelProperty = 8;
    static constexpr int32_t kIdFileOpen = 9;
    static constexpr int32_t kIdLevelDone = 10;

    Game();
    // Frees the display-mode list, the controller, the scene world and the camera, in that
    // order, then the members in reverse order of construction.
    ~Game() override;

    // The Game alive, or null.
    static Game* Instance();
    static LoadingGears& Gears();

    // Slot 4: the game's classes join the registry, the 3D frame starts (CMirn3DGame::OnInit),
    // then Init. A failure of either is returned: the run loop then runs no frame.
    HRESULT OnInit() override;
    // The fixed step of the simulation, in seconds.
    static constexpr double kFixedStep = 0.01;
    static FrameStepState& Steps();

    // Slot 2, the frame (game_frame.cpp): the frame time runs again, the input is polled; unless
    // paused the GUI gets the queued events and its update (E_FAIL at once when that fails);
    // the device check; the Pause key (its release, outside the start screen) toggles the pause
    // and silences or restores the sound effects; the accumulated frame time runs as fixed steps
    // of kFixedStep (length 0 while paused; at most "MaxStepsPerFrame" of "System" when set);
    // the controller's per-frame update (0 while paused); the frame rate. S_OK or E_FAIL.
    HRESULT Update(double dt) override;
    // One fixed step: the mouse position taken, the clocks advanced by dt, the live tree
    // stepped, the effects unless paused, the controller's tick. Always S_OK.
    HRESULT Step(double dt);
    // Slot 1, the frame's drawing (game_render.cpp): the scene by layer, the fuzes, the stencil
    // shadows (with "Shadows" and a D24S8 buffer), the on-screen display, layer 10, the tooltip,
    // the GUI, the pause banner and the software cursor, then EndScene and Present. E_FAIL, with
    // no EndScene and no Present, when the GUI's drawing fails.
    HRESULT Render() override;
    // Slot 9: at the successful end of a CD track the next one plays (a random one with
    // "MusicCDOrder"), without repeat.
    void OnMciNotify(WPARAM wParam, LPARAM lParam) override;
    // Slot 17: the device state again after a reset.
    void OnResetDevice() override;
    // Slot 5: SaveConfig, then the base's exit (the device released, "3DInit" written). A failed
    // save is reported by the run loop's second one: the program then ends with status 1.
    void OnExit() override;
    // Slots 6 and 16: the next frame's time counts as zero.
    void OnPause() override;
    void OnDeviceLost() override;

    using CMirn3DGame::Init;
    // The game's start-up after the 3D frame: S_OK, E_FAIL, or the failing section load's
    // result. Each step logs its line; a failure returns at once.
    HRESULT Init();
    HRESULT InitGfx();
    HRESULT InitSoundFX();
    // One complete loading-screen frame, presented.
    void DrawLoadingScreen();
    // A step of the loading: draws the loading screen when its pace allows (LoadingPace, on the
    // performance counter's seconds).
    void OnLoadingStep();
    // The end of the loading: draws the loading screen once more when the last step was not
    // shown.
    void FinishLoadingScreen();
    // The progress callback of the graphics handlers (argument: the Game) and of the object
    // scripter: a loading step.
    static void OnLoadingProgress(void* game);
    static void OnGfxProgress(uintptr_t game);
    // The 4:3 sizes of the device's mode list, each once, {height, width}, in list order.
    void CollectDisplayModes();
    // The device state after a set-up or a reset: the camera, light 0 along the shadows'
    // direction, the material, specular highlights, the game textures' level of detail and the
    // texture filters of "TextureFilter" (0 bilinear, 1 trilinear, 2 anisotropic; any other
    // value leaves the filters) on stages 0 to 7.
    void RestoreDeviceState();

    // Shuts the sound and graphics resources down and writes the two configuration files. S_OK,
    // or the failing save's result. The run loop calls it again after OnExit: a second call finds
    // nothing to release and writes the same bytes.
    HRESULT SaveConfig() override;

    // Opens a message box or an input box for the receiver and gives its id at once; 0 and no
    // box for a missing text or receiver (and for the input box any of its six pointers).
    int32_t MessageBox(const char* text, const char* caption, CMirnWnd* receiver,
                       uint32_t buttons) override;
    int32_t InputBox(const char* caption, const char* text, CMirnString* target, int32_t maxLength,
                     CMirnWnd* receiver, uint32_t buttons, const char* initialText,
                     const char* allowedChars) override;
    // Loads the record into the laboratory (CZORGame::LoadExperiment); nothing for null.
    void LoadExperiment(ExperimentRecord* record);

    // Getters.
    CWndDesktop* GetDesktop() override { return &m_desktop; }
    CDlgOptionMenu* GetDlgOptionMenu() { return &m_dlgOptionMenu; }
    CDlgCreditsMenu* GetDlgCreditsMenu() { return &m_dlgCreditsMenu; }
    CDlgMemoBox* GetDlgMemoBox() { return &m_dlgMemoBox; }
    CDlgStartLevel* GetDlgStartLevel() { return &m_dlgStartLevel; }
    CDlgChooseLevel* GetDlgChooseLevel() { return &m_dlgChooseLevel; }
    CDlgLabChoose* GetDlgLabChoose() { return &m_dlgLabChoose; }
    CDlgLevelDone* GetDlgLevelDone() { return &m_dlgLevelDone; }
    CDlgLevelProperty* GetDlgLevelProperty() { return &m_dlgLevelProperty; }
    CDlgFileOpen* GetDlgFileOpen() override { return &m_dlgFileOpen; }
    GfxHandler* GetGuiGfxHandler() override { return &m_guiGfx; }
    GfxHandler* GetGfxHandler() override { return &m_gameGfx; }
    GfxHandler* GetLoadingGfxHandler() { return &m_loadingGfx; }
    GfxEntry* GetMenuFont() override { return m_pMenuFont; }
    GfxEntry* GetMenuFontTexture() override { return m_pMenuFontTexture; }
    GfxEntry* GetMousePointerTexture() const { return m_pMousePointer; }
    SoundLibrary* GetSoundLibrary() override { return &m_soundLibrary; }
    ShaderLibrary* GetShaderLibrary() { return &m_shaderLibrary; }
    CdAudioPlayer* GetCdPlayer() override { return &m_cdPlayer; }
    CZORGame* GetZorGame() const { return m_pGame.get(); }
    SceneWorld* GetSceneWorld() const { return m_pWorld.get(); }
    Camera* GetCamera() const { return m_pCamera.get(); }
    const std::vector<DisplayMode>* GetDisplayModes() override { return m_pDisplayModes.get(); }
    ValueScript& GetConfigSection() { return m_config; }
    ValueScript& GetLabsSection() { return m_labs; }

    // The option values and the setting strings.
    int32_t GetOptionValue(GameOption option) const {
        return m_options[static_cast<size_t>(option)];
    }
    void SetOptionValue(GameOption option, int32_t value) {
        m_options[static_cast<size_t>(option)] = value;
    }
    const char* GetLabNameGame() const { return m_szLabNameGame; }
    const char* GetLabNameEditor() const { return m_szLabNameEditor; }
    const char* GetIEPath() const override { return m_szIEPath; }
    const char* GetUserName() const { return m_szUserName; }
    void SetLabNameGame(const char* name) override;
    void SetLabNameEditor(const char* name);
    void SetIEPath(const char* path) override;
    void SetUserName(const char* name);
    int32_t GetCdTrack() const { return m_nCdTrack; }
    // The clocks: main time (the scene's clock, reset by the level-done dialog and at every
    // simulation start), the step length of the fixed step being run, and the game time.
    double GetMainTime() const { return m_dMainTime; }
    void SetMainTime(double seconds) { m_dMainTime = seconds; }
    double GetStepLength() const { return m_dStepLength; }
    double GetGameTime() const override { return m_dGameTime; }
    float GetFPS() const { return m_fFPS; }
    // The mouse position taken by the last fixed step, in client pixels.
    int32_t GetMouseX() const { return m_nMouseX; }
    int32_t GetMouseY() const { return m_nMouseY; }
    // The time the controller's per-frame update got in the last frame (0 while paused).
    double GetControllerFrameTime() const { return m_dControllerFrameTime; }
    uint32_t GetMaxStepsPerFrame() const { return m_nMaxStepsPerFrame; }
    uint8_t GetPaused() const { return m_bPaused; }
    void SetPaused(uint8_t paused) { m_bPaused = paused; }

    // GuiOwner, answered by the application frame.
    void GetGuiScale(float scale[4]) const override;
    void GetGuiMousePos(int32_t* x, int32_t* y) const override;
    bool IsGuiMouseButtonDown(int32_t button) const override;
    bool IsGuiKeyDown(uint32_t key) const override;
    double GetTotalTime() const override { return m_dTotalTime; }
    int32_t AllowWindowDrag() override { return CMirn3DGame::AllowWindowDrag(); }
    void OnHover(const char* key) override { CMirn3DGame::OnHover(key); }
    Mirn3D* GetMirn3D() override { return &m_device; }

    // UiHost (game_hosts.cpp, game_lab_hosts.cpp, game_mode_hosts.cpp).
    const StringTable* GetStringTable() override;
    MessageList* GetMessages() override;
    HintTooltip* GetTooltip() override;
    int32_t GetOption(Option option) const override;
    void SetOption(Option option, int32_t value) override;
    bool HasSoundDevice() override;
    MusicStream* GetThemeStream() override;
    void SetCdTrack(int32_t track) override { m_nCdTrack = track; }
    HRESULT ChangeDisplayMode(int32_t width, int32_t height, int32_t bpp, int32_t fullscreen,
                              int32_t multiSampleType, int32_t vsync) override;
    // Slot 8, also the options' call (game_frame.cpp): with "SoftwareCursor" set and the mouse in
    // the client area (right and bottom edges out) no system cursor and 1; else the arrow and 0.
    intptr_t OnSetCursor() override;
    int32_t GetMode() const override;
    void SetMode(int32_t nMode) override;
    int32_t GetGameMode() const override;
    int32_t GetInputKind() const override;
    void SetInputKind(int32_t kind) override;
    PtrListPos GetRenameItem() const override;
    void OnQuestionResult(bool yes) override;
    void ShowStartScreen() override;
    void InitNextLevel() override;
    bool AcceptSaveAs(const CMirnString& name) override;
    bool AcceptRename(const CMirnString& name, PtrListPos item) override;
    bool AcceptOverwrite() override;
    // The level dialogs' side.
    ExperimentRecord* GetSelectedRecord() const override;
    void SetSelectedRecord(ExperimentRecord* record) override;
    int32_t GetLevelID() const override;
    void SetLevelID(int32_t id) override;
    int32_t GetQuestion() const override;
    void SetQuestion(int32_t question) override;
    ExperimentRecord* GetRecordToDelete() const override;
    void SetRecordToDelete(ExperimentRecord* record) override;
    int32_t GetSkipStartSpeech() const override;
    void SetSkipStartSpeech(int32_t skip) override;
    int32_t GetImport() const override;
    void SetImport(int32_t import) override;
    LabArchive* GetLab() override;
    void SetMainClock(double seconds) override { m_dMainTime = seconds; }
    bool LeaveLevel(int32_t action) override;
    void FillExperimentList() override;
    uint32_t SaveLab() override;
    void RenameExperiment(PtrListPos item) override;
    void LoadGameLab() override;
    void StartCampaign(int32_t index) override;
    void GameLevelDoneContinue() override;
    // Ends the program normally (CMirnGame::Quit).
    void Quit() override { CMirn3DGame::Quit(); }
    void ToggleSimulation() override;
    void SetCompleted(int32_t completed) override;
    void SetChanged(int32_t changed) override;
    void SetTaskText(const CMirnString& text) override;
    void SetLevelValue(int32_t value) override;
    void SetBackground(int32_t index) override;
    bool IsPlayMode() const override;
    // The file dialog's side: the laboratory key (its setting) and the export and import.
    const char* GetLabKey() override;
    void ImportExperiment(const char* path, const char* labKey) override;
    void ExportExperiment(const char* path, const char* labKey) override;

    // GameHost (game_hosts.cpp, game_lab_hosts.cpp).
    GameSound* FindSound(const char* key) override;
    void StopAllSounds() override;
    void AddMessage(const char* text) override;
    void ShowLevelDone(const char* text) override;
    HRESULT SavePlayerLab() override;
    HRESULT SaveCampaignLab() override;
    void PlayResultSound(int32_t index) override;
    void SkipNextFrameTime() override { SkipFrameTime(); }
    bool IsPaused() const override { return m_bPaused != 0; }
    bool IsKeyDown(uint8_t dik) const override;
    bool IsButtonDown(int32_t button) const override;
    bool HasFocus() const override { return m_desktop.IsFocused(); }
    void GetMousePos(int32_t* x, int32_t* y) const override;
    void UpdateCounter(GameCounter counter, double dt, uint32_t value) override;
    void UpdateStartScreenLamp(double dt) override;
    void ClearSelection() override;

private:
    struct DialogStep;

    // The controller's current experiment, or null.
    CZORLevel* Level() const;

    // Update's steps.
    HRESULT UpdateGui(double dt);
    void HandlePauseKey();
    void RunFixedSteps(double dt);
    void UpdateFrameRate();
    // "MaxStepsPerFrame" of "System", read once at the start.
    void ReadStepCap();
    // Render's passes.
    void ClearBuffers(bool stencil);
    void DrawShadows();
    void DrawPauseBanner(const float scale[4]);
    void DrawSoftwareCursor(const float scale[4]);

    // Init's steps.
    HRESULT InitLoadingGfx();
    HRESULT ReadConfig();
    HRESULT ReadLabs();
    HRESULT InitGameGui();
    HRESULT LoadDialogs();
    // The memo field (child 2) gets the menu font, the device, its line height and text scale.
    void SetUpMemo(CDlgMemoHolder& dialog, bool editable);
    void AttachDesktop();
    HRESULT InitController();
    void StartMusic();
    // InitGfx's camera.
    bool CreateCamera();
    // SaveConfig's writes.
    void WriteConfig();
    void WriteLabs();
    // A setting string into its member, cut with one log line when longer.
    static void CopySetting(char* member, size_t size, const char* key, const char* value);
    // A laboratory name into its member (kLabNameSize), or the fallback for a name that is not
    // a safe file name, with one log line.
    static void SetLabName(char* member, const char* key, const char* name, const char* fallback);

    // The members in their order of construction.
    GfxHandler m_guiGfx;
    CWndDesktop m_desktop;
    CDlgOptionMenu m_dlgOptionMenu;
    CDlgCreditsMenu m_dlgCreditsMenu;
    CDlgMemoBox m_dlgMemoBox;
    CDlgLevelProperty m_dlgLevelProperty;
    CDlgLevelDone m_dlgLevelDone;
    CDlgFileOpen m_dlgFileOpen;
    CDlgStartLevel m_dlgStartLevel;
    GfxEntry* m_pMousePointer = nullptr;  // "MOUSE_POINTER_TEXTURE" of the GUI handler
    GfxHandler m_gameGfx;
    GfxHandler m_loadingGfx;  // emptied at the end of start-up
    ShaderLibrary m_shaderLibrary;
    SoundLibrary m_soundLibrary;
    CdAudioPlayer m_cdPlayer;
    int32_t m_nCdTrack = 1;
    double m_dMainTime = 0.0;
    double m_dStepLength = 0.0;
    double m_dGameTime = 0.0;
    int32_t m_nMouseX = 0;
    int32_t m_nMouseY = 0;
    GfxEntry* m_pMenuFont = nullptr;         // "FONT_MENU_FONT" of the GUI handler
    GfxEntry* m_pMenuFontTexture = nullptr;  // "FONT_MENU_TEXTURE" of the GUI handler
    CDlgChooseLevel m_dlgChooseLevel;
    CDlgLabChoose m_dlgLabChoose;
    ValueScript m_config;  // section "Config" of "scripts/config/config.vsc"
    ValueScript m_labs;    // section "Labs" of "scripts/config/labs.vsc"
    // Signed or unsigned by the option's row; held as the 32 bits the key reads to.
    int32_t m_options[kGameOptionCount] = {};
    char m_szLabNameGame[kLabNameSize] = "mirn";
    char m_szLabNameEditor[kLabNameSize] = "Mein Labor";
    char m_szIEPath[kIEPathSize] = "c:";
    char m_szUserName[kUserNameSize] = "USER";
    float m_fFPS = 0.0f;
    uint8_t m_bPaused = 0;
    double m_dControllerFrameTime = 0.0;
    uint32_t m_nMaxStepsPerFrame = 0;  // 0: no cap
    // Made by Init, freed first.
    std::unique_ptr<std::vector<DisplayMode>> m_pDisplayModes;
    std::unique_ptr<Camera> m_pCamera;  // made by InitGfx
    std::unique_ptr<SceneWorld> m_pWorld;
    std::unique_ptr<CZORGame> m_pGame;

    // Only sections that were read are written back: a file that could not be read stays.
    bool m_bConfigRead = false;
    bool m_bLabsRead = false;
    // The loading screen's textures, looked up on its first draw.
    bool m_bLoadingLookedUp = false;
    GfxEntry* m_pLoadingTexture = nullptr;
    GfxEntry* m_pGearBig = nullptr;
    GfxEntry* m_pGearSmall = nullptr;
    LoadingPace m_loadingPace;
    // The simulation's sound handles by key, made on first use.
    std::map<std::string, std::unique_ptr<GameSound>> m_sounds;
};
