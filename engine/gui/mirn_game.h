#pragma once

// The application frame: the window and its procedure, the frame clock, input, the sound
// manager, the root GUI window and the log. There is one application object; the 3D form
// (engine/gui/mirn_3d_game.h) adds the device and runs the loop.
//
// Virtual slots, in order (the 3D form adds 15 to 18, the game its configuration save):
//   0 destructor, 1 Render, 2 Update, 3 DefWindowProc, 4 OnInit, 5 OnExit, 6 OnPause,
//   7 OnResume, 8 OnSetCursor, 9 OnMciNotify, 10 AllowWindowDrag, 11 to 13 hooks nothing calls,
//   14 OnHover.

#include <cstdint>

#include "engine/core/gui_owner.h"
#include "engine/core/mirn_mini_input.h"
#include "engine/core/proto.h"
#include "engine/core/value_script.h"
#include "engine/gui/mirn_wnd.h"
#include "engine/sound/sound_manager.h"
#include "platform/result.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

inline constexpr char kSysInitPath[] = "scripts/config/sysinit.vsc";
inline constexpr char kSysInitSection[] = "System";
// The icon the run loop asks for; there are no icon resources here, so it is only passed on.
inline constexpr int32_t kAppIconId = 104;

// The frame clock's state, one set for the whole process (the counter does not belong to an
// application object). Tests reset it between cases.
struct FrameClockState {
    uint32_t lastReading = 0;
    double storedTime = 0.0;
    double previousResult = 0.0;
    uint32_t stallCount = 0;
    bool firstReading = true;
    // CMirnGame::Frame's previous frame time, taken on its first call.
    bool frameStarted = false;
    double previousFrameTime = 0.0;

    void Reset() { *this = FrameClockState{}; }
};

class CMirnGame {
public:
    // A backward counter step below this many ticks is jitter; a larger one is a wrap forward.
    static constexpr uint32_t kBackwardStepLimit = 0x10000000u;
    // After this many equal readings in a row the clock jumps one second ahead.
    static constexpr uint32_t kStallLimit = 100000u;
    // The counter is divided down to at most this many ticks a second.
    static constexpr uint32_t kMaxClockRate = 2000000u;
    // Exit values of the quit message: a normal end, and a frame that failed.
    static constexpr int32_t kExitNormal = 0;
    static constexpr int32_t kExitFrameFailed = 1;

    CMirnGame();
    CMirnGame(const CMirnGame&) = delete;
    CMirnGame& operator=(const CMirnGame&) = delete;

    // Slots 0 to 14.
    virtual ~CMirnGame();
    virtual HRESULT Render();
    virtual HRESULT Update(double dt);
    virtual LRESULT DefWindowProc(PlatformWindow* window, uint32_t message, WPARAM wParam,
                                  LPARAM lParam);
    // Reports its result: a failed start-up runs no frame.
    virtual HRESULT OnInit();
    virtual void OnExit();
    virtual void OnPause();
    virtual void OnResume();
    virtual LRESULT OnSetCursor();
    virtual void OnMciNotify(WPARAM wParam, LPARAM lParam);
    virtual int32_t AllowWindowDrag();
    virtual int32_t Hook11(int32_t a, int32_t b, int32_t c);
    virtual int32_t Hook12();
    virtual int32_t Hook13();
    virtual void OnHover(const char* key);

    // Files, log, window, input, clock and sound. 0 or E_FAIL.
    HRESULT Init(int32_t iconId);
    // One frame: the clock, then Update and Render.
    void Frame();
    void InitTimer();
    // Seconds of the divided performance counter.
    double GetTime();
    void SkipFrameTime() { m_bClockRunning = 0; }
    void ResumeFrameTime() { m_bClockRunning = 1; }
    // Ends the program normally: posts the quit message, and no further frame runs.
    void Quit();
    HRESULT InitSound();

    // The procedure of the application's window.
    static LRESULT WndProc(PlatformWindow* window, uint32_t message, WPARAM wParam, LPARAM lParam);

    static FrameClockState& Clock();

    // The input as of the last poll: a key by its DirectInput code, a mouse button 0 to 2
    // (false for any other).
    bool IsKeyDown(uint32_t key) const { return m_input.GetKey(key) < 0; }
    bool IsMouseButtonDown(int32_t button) const {
        return button >= 0 && button <= 2 && m_input.GetMouseButton(button) < 0;
    }

    // What the other parts of the program reach through the application.
    MirnMiniInput& GetInput() { return m_input; }
    CProto& GetLog() { return EngineLog(); }
    PlatformWindow* GetWindow() const { return m_hWnd; }
    CMirnWnd& GetRootWindow() { return m_wndRoot; }
    SoundManager& GetSoundManager() { return m_soundManager; }
    CMirnSound& GetSound() { return m_soundManager.GetDevice(); }
    ValueScript& GetSystemSection() { return m_sysInit; }
    ValueScript& GetSoundSection() { return m_soundInit; }
    GuiOwner* GetGuiOwner() { return &m_guiOwner; }
    float GetResBaseX() const { return m_fResBaseX; }
    float GetResBaseY() const { return m_fResBaseY; }
    float GetGuiScaleX() const { return m_fGuiScaleX; }
    float GetGuiScaleY() const { return m_fGuiScaleY; }
    double GetTotalTime() const { return m_dTotalTime; }
    int32_t IsClockRunning() const { return m_bClockRunning; }
    int32_t IsRunning() const { return m_bRunning; }
    int32_t GetInputExclusive() const { return m_bInputExclusive; }
    uint32_t GetClockShift() const { return m_nClockShift; }
    double GetSecondsPerTick() const { return m_dSecondsPerTick; }
    void* GetInstance() const { return m_hInstance; }

protected:
    // What the GUI asks of the application, answered from its members and slots.
    class GuiOwnerLink : public GuiOwner {
    public:
        explicit GuiOwnerLink(CMirnGame& app) : m_app(app) {}
        void GetGuiScale(float scale[4]) const override;
        void GetGuiMousePos(int32_t* x, int32_t* y) const override;
        bool IsGuiMouseButtonDown(int32_t button) const override;
        bool IsGuiKeyDown(uint32_t key) const override;
        double GetTotalTime() const override { return m_app.m_dTotalTime; }
        int32_t AllowWindowDrag() override { return m_app.AllowWindowDrag(); }
        void OnHover(const char* key) override { m_app.OnHover(key); }
        Mirn3D* GetMirn3D() override { return m_pDevice; }
        void SetDevice(Mirn3D* device) { m_pDevice = device; }

    private:
        CMirnGame& m_app;
        Mirn3D* m_pDevice = nullptr;
    };

    // Posts the quit message with the exit value and stops the frames at once.
    void PostQuit(int32_t exitCode);
    void SetGuiScale(float sx, float sy) {
        m_fGuiScaleX = sx;
        m_fGuiScaleY = sy;
    }

    // The system window behind m_hWnd; first, so that it goes last.
    PlatformWindow m_window;
    void* m_hInstance = nullptr;
    MirnMiniInput m_input;
    int32_t m_bInputExclusive = 1;
    ValueScript m_sysInit;
    ValueScript m_soundInit;
    SoundManager m_soundManager;
    double m_dSecondsPerTick = 0.0;
    uint32_t m_nClockShift = 0;
    double m_dTotalTime = 0.0;
    int32_t m_bClockRunning = 1;
    float m_fResBaseX = 640.0f;
    float m_fResBaseY = 480.0f;
    float m_fGuiScaleX = 1.0f;
    float m_fGuiScaleY = 1.0f;
    PlatformWindow* m_hWnd = nullptr;
    int32_t m_bRunning = 0;
    CMirnWnd m_wndRoot;
    GuiOwnerLink m_guiOwner{*this};

private:
    // Opens the log named after "AppName".
    void OpenLog();
    // The routing table of the window procedure.
    LRESULT Route(PlatformWindow* window, uint32_t message, WPARAM wParam, LPARAM lParam);
    HRESULT CreateAppWindow();
    HRESULT InitInput();
    // A design size read from the section; zero or less takes the default.
    float ReadResBase(const char* key, float defaultValue);
};

// A setting read as a float, truncated toward zero; values beyond 32 bits are clamped, NaN is 0.
int32_t TruncateSetting(float value);

// The application's exit status for the system from what the run loop returned: 0 for a
// normal end, 1 for any failure.
int ExitStatusFromResult(HRESULT result);
