/*
 * Carries the application from start-up through its frames: settings, log, window, input, clock,
 * sound and the routing of window messages to virtual slots. Init loads the settings first,
 * because the steps after it read their values from them. Frame then takes the time from GetTime,
 * lets Update poll the input and pass its events to the root window, and renders. The clock state
 * is shared by the whole process, whereas a window message finds its object through the window's
 * user data. A failed update or render and a destroyed window all end in PostQuit.
 */
#include "engine/gui/mirn_game.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/gui/gui_classes.h"
#include "platform/win/cursor.h"
#include "platform/win/performance_counter.h"

namespace {

constexpr char kDefaultAppName[] = "Game";

// A design size the GUI divides by must stay positive.
constexpr float kDefaultResBaseX = 640.0f;
constexpr float kDefaultResBaseY = 480.0f;

// The log is named after the application; a name that is no plain file name would put the log
// outside the working folder, so such a name gives the default log name.
bool IsPlainFileName(const char* name) {
    // None of these three holds a separator, so the search below would let them pass.
    if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        return false;
    }
    return std::strpbrk(name, "/\\:") == nullptr;
}

// Replaces a null text by an empty one, since strcmp and the "%s" format need a real pointer.
const char* TextOf(const CMirnString& text) {
    return text.GetText() != nullptr ? text.GetText() : "";
}

}  // namespace

int32_t TruncateSetting(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // As a float this constant rounds up to 2147483648, so the test catches that value too; the
    // next smaller float, 2147483520, still fits the cast.
    if (value >= 2147483647.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

int ExitStatusFromResult(HRESULT result) {
    if (result < 0) {
        return 1;
    }
    // Values from 0 to 255 pass unchanged. Systems that keep only the low eight bits of an exit
    // status would read 256 as 0, a success, so larger values become 1.
    return result > 255 ? 1 : static_cast<int>(result);
}

CMirnGame::CMirnGame() {
    m_wndRoot.SetOwner(&m_guiOwner);
}

CMirnGame::~CMirnGame() {
    // Detached first: a message that arrives during destruction then gets the default handling in
    // WndProc instead of reaching an object whose members are going away.
    m_window.SetUserData(nullptr);
    m_input.Release();
}

FrameClockState& CMirnGame::Clock() {
    static FrameClockState state;
    return state;
}

// Slots 1 to 14.

HRESULT CMirnGame::Render() {
    return S_OK;
}

HRESULT CMirnGame::Update(double dt) {
    // This reading moves the shared clock on, but dt stays as Frame computed it. Events are
    // dispatched before the root window's Update, so windows act on this frame's input.
    m_input.Poll(GetTime());
    const PairList& events = m_input.Events();
    for (PairListPos pos = events.GetHeadPosition(); pos != nullptr;) {
        m_wndRoot.DispatchEvent(ToGuiEvent(*events.GetNext(pos)));
    }
    return FAILED(m_wndRoot.Update(dt)) ? E_FAIL : S_OK;
}

LRESULT CMirnGame::DefWindowProc(PlatformWindow* window, uint32_t message, WPARAM wParam,
                                 LPARAM lParam) {
    return PlatformDefWindowProc(window, message, wParam, lParam);
}

HRESULT CMirnGame::OnInit() {
    return S_OK;
}

void CMirnGame::OnExit() {}
void CMirnGame::OnPause() {}
void CMirnGame::OnResume() {}

LRESULT CMirnGame::OnSetCursor() {
    return 0;
}

void CMirnGame::OnMciNotify(WPARAM /*wParam*/, LPARAM /*lParam*/) {}

int32_t CMirnGame::AllowWindowDrag() {
    return 1;
}

int32_t CMirnGame::Hook11(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
    return 0;
}

int32_t CMirnGame::Hook12() {
    return 0;
}

int32_t CMirnGame::Hook13() {
    return 0;
}

void CMirnGame::OnHover(const char* /*key*/) {}

// Start-up.

HRESULT CMirnGame::Init(int32_t /*iconId*/) {
    // Layouts make their controls by class name, so every record must exist before the first
    // one loads; the game's application registers its own classes at the same point.
    RegisterEngineGuiClasses();
    // The result is checked only after OpenLog: the log takes its name from this section, and a
    // failure needs an open log to be written to.
    const HRESULT sysResult = m_sysInit.Load(kSysInitPath, kSysInitSection);
    OpenLog();
    CProto& log = EngineLog();
    log.Log(kLogInfo, "CMirnGame::Init - Start");
    log.Log(kLogInfo, "\tLoading System-Init-Script .. ");
    if (FAILED(sysResult)) {
        log.Log(kLogError, "\tFAILED");
        return E_FAIL;
    }
    log.Log(kLogInfo, "\tOK");

    m_fResBaseX = ReadResBase("ResBaseX", kDefaultResBaseX);
    m_fResBaseY = ReadResBase("ResBaseY", kDefaultResBaseY);
    SetGuiScale(1.0f, 1.0f);

    log.Log(kLogInfo, "\tLoading System-Sound-Script .. ");
    // Reads the same path and section as above into a second object, so the sound keys stand
    // beside the window's.
    if (FAILED(m_soundInit.Load(kSysInitPath, kSysInitSection))) {
        log.Log(kLogError, "\tFAILED");
        return E_FAIL;
    }
    log.Log(kLogInfo, "\tOK");

    // The platform has no window classes: the procedure is bound to the window itself.
    log.Log(kLogInfo, "\tRegisterClass .. ok");
    if (FAILED(CreateAppWindow())) {
        log.Log(kLogFatal, "\tWindow creation .. failed");
        return E_FAIL;
    }
    log.Log(kLogInfo, "\tWindow creation .. ok");

    // Needs the window, whose pointer is handed to the input; the sound manager takes it as well.
    if (FAILED(InitInput())) {
        return E_FAIL;
    }
    InitTimer();
    InitSound();  // the program runs without sound when the device does not start
    log.Log(kLogInfo, "CMirnGame::Init - End\n");
    CMirnWnd::SetCapture(nullptr);
    CMirnWnd::SetFocus(nullptr);
    return S_OK;
}

void CMirnGame::OpenLog() {
    const char* appName = TextOf(m_sysInit.GetString("AppName", kDefaultAppName));
    const bool plain = IsPlainFileName(appName);
    char logName[CProto::kMaxFileName] = {};
    std::snprintf(logName, sizeof(logName), "%s.log", plain ? appName : kDefaultAppName);
    EngineLog().Open(logName, nullptr);
    // Reported after Open, so that the line lands in the log it speaks of.
    if (!plain) {
        EngineLog().Log(kLogError, "\"AppName\" \"%s\" is no plain file name: the log is %s",
                        appName, logName);
    }
}

float CMirnGame::ReadResBase(const char* key, float defaultValue) {
    const float value = m_sysInit.GetFloat(key, defaultValue);
    // Zero, negative or NaN would make the GUI scale infinite or meaningless.
    if (!(value > 0.0f) || std::isinf(value)) {
        return defaultValue;
    }
    return value;
}

HRESULT CMirnGame::CreateAppWindow() {
    PlatformWindowDesc desc;
    desc.x = TruncateSetting(m_sysInit.GetFloat("PosX", 0.0f));
    desc.y = TruncateSetting(m_sysInit.GetFloat("PosY", 0.0f));
    desc.clientWidth = TruncateSetting(m_sysInit.GetFloat("Width", 640.0f));
    desc.clientHeight = TruncateSetting(m_sysInit.GetFloat("Height", 480.0f));
    desc.style = WS_CAPTION | WS_SYSMENU;
    desc.title = TextOf(m_sysInit.GetString("AppName", kDefaultAppName));
    if (FAILED(m_window.Create(desc))) {
        return E_FAIL;
    }
    m_hWnd = &m_window;
    // The user data goes in before the procedure, and both before Show, so messages raised by
    // showing the window already find this object.
    m_window.SetUserData(this);
    m_window.SetWindowProc(&CMirnGame::WndProc);
    m_window.Show();
    return S_OK;
}

HRESULT CMirnGame::InitInput() {
    EngineLog().Log(kLogInfo, "\tInit Input ..");
    m_bInputExclusive = TruncateSetting(m_sysInit.GetFloat("InputExclusive", 1.0f));
    // Init returns 0 for failure, the opposite of an HRESULT, where 0 is S_OK.
    if (m_input.Init(m_hInstance, m_hWnd, &EngineLog(), m_bInputExclusive) == 0) {
        return E_FAIL;  // the input has logged why
    }
    EngineLog().Log(kLogInfo, "\tOK");
    PlatformShowCursor(m_bInputExclusive == 0);
    return S_OK;
}

HRESULT CMirnGame::InitSound() {
    const int32_t bits = TruncateSetting(m_soundInit.GetFloat("BitsPerSample", 16.0f));
    const int32_t rate = TruncateSetting(m_soundInit.GetFloat("SamplesPerSecond", 22050.0f));
    const int32_t channels = TruncateSetting(m_soundInit.GetFloat("Channels", 2.0f));
    const int32_t want3D = TruncateSetting(m_soundInit.GetFloat("3DPossible", 1.0f));
    // Values no sound format has are refused here rather than wrapped into plausible ones.
    if (bits <= 0 || bits > 0xFFFF || channels <= 0 || channels > 0xFFFF || rate <= 0) {
        EngineLog().Log(kLogError, "\tSound settings out of range: no sound");
        return E_FAIL;
    }
    // After the check above the casts lose nothing; without it, 65552 bits would narrow to a
    // plausible 16.
    const int32_t started =
        m_soundManager.Init(want3D, m_hWnd, 0, static_cast<uint16_t>(channels),
                            static_cast<uint32_t>(rate), static_cast<uint16_t>(bits), &EngineLog());
    return started != 0 ? S_OK : E_FAIL;
}

// The clock.

void CMirnGame::InitTimer() {
    int64_t frequency = 0;
    m_nClockShift = 0;
    if (!PlatformQueryPerformanceFrequency(&frequency) || frequency <= 0) {
        // Without a counter the time stands still but for the stall rule's steps.
        EngineLog().Log(kLogError, "\tNo performance counter");
        m_dSecondsPerTick = 0.0;
        return;
    }
    uint64_t divided = static_cast<uint64_t>(frequency);
    // Halves the rate until it fits and counts the halvings, so that GetTime can shift the raw
    // counter by the same amount. A 10 MHz counter goes to 5, 2.5 and 1.25 MHz: the shift is 3 and
    // one tick lasts 0.8 microseconds.
    while ((divided >> 32) != 0 || divided > kMaxClockRate) {
        divided >>= 1;
        ++m_nClockShift;
    }
    m_dSecondsPerTick = 1.0 / static_cast<double>(divided);
}

double CMirnGame::GetTime() {
    FrameClockState& clock = Clock();
    int64_t counter = 0;
    PlatformQueryPerformanceCounter(&counter);
    const uint32_t c = static_cast<uint32_t>(static_cast<uint64_t>(counter) >> m_nClockShift);
    // The first reading only sets the base for later differences; the time does not move.
    if (clock.firstReading) {
        clock.lastReading = c;
        clock.firstReading = false;
        return clock.storedTime;
    }
    // Equal or slightly earlier readings return the stored time and skip the stall count. The base
    // still follows the counter down: after 1000 and 990, a reading of 1010 adds 20 ticks.
    if (c <= clock.lastReading && clock.lastReading - c < kBackwardStepLimit) {
        clock.lastReading = c;
        return clock.storedTime;
    }
    // Unsigned subtraction carries the clock over the 32-bit wrap: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ticks.
    const uint32_t d = c - clock.lastReading;  // a large backward step wraps forward
    double time = clock.storedTime + static_cast<double>(d) * m_dSecondsPerTick;
    clock.lastReading = c;
    clock.storedTime = time;
    // Reached only when the counter has moved on, so the time stays equal when the added ticks are
    // worth nothing, as with m_dSecondsPerTick at 0. The 100001st such result in a row makes the
    // jump.
    if (time == clock.previousResult) {
        if (++clock.stallCount > kStallLimit) {
            time += 1.0;
            // The stored time jumps along with the result, or the next reading would fall back by
            // a second.
            clock.storedTime += 1.0;
            clock.stallCount = 0;
        }
    } else {
        clock.stallCount = 0;
    }
    clock.previousResult = time;
    return time;
}

// Frames.

void CMirnGame::Frame() {
    FrameClockState& clock = Clock();
    // Takes the starting time on the first call, so that start-up does not count as part of the
    // first dt.
    if (!clock.frameStarted) {
        clock.previousFrameTime = GetTime();
        clock.frameStarted = true;
    }
    const double now = GetTime();
    const double dt = m_bClockRunning != 0 ? now - clock.previousFrameTime : 0.0;
    m_dTotalTime += dt;
    // Moves on even while the clock is stopped, so resuming does not deliver the whole pause as
    // one large dt.
    clock.previousFrameTime = now;
    if (FAILED(Update(dt))) {
        EngineLog().Log(kLogFatal, "CMirnGame::Update .. FAILED");
        PostQuit(kExitFrameFailed);
    }
    // A failed update still draws its frame.
    if (FAILED(Render())) {
        EngineLog().Log(kLogFatal, "CMirnGame::Render .. FAILED");
        PostQuit(kExitFrameFailed);
    }
}

void CMirnGame::Quit() {
    PostQuit(kExitNormal);
}

void CMirnGame::PostQuit(int32_t exitCode) {
    PlatformPostQuitMessage(exitCode);
    m_bRunning = 0;
}

// The window procedure.

LRESULT CMirnGame::WndProc(PlatformWindow* window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    CMirnGame* app = static_cast<CMirnGame*>(window->UserData());
    // Null before CreateAppWindow has stored the object and again once the destructor has cleared
    // it.
    if (app == nullptr) {
        return PlatformDefWindowProc(window, message, wParam, lParam);
    }
    return app->Route(window, message, wParam, lParam);
}

LRESULT CMirnGame::Route(PlatformWindow* window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuit(kExitNormal);
            return 0;
        case WM_SETCURSOR:
            return OnSetCursor();
        case WM_CHAR:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
            // Answered here without reaching the DefWindowProc slot; the GUI gets its keys from
            // the polled input instead.
            return 0;
        case WM_ENTERMENULOOP:
        case WM_ENTERSIZEMOVE:
            // On Windows, menus and window dragging run a message loop of their own that holds up
            // the program's loop, hence the pause until the matching exit message. The default
            // handling must still follow, as it carries out the menu or the move.
            OnPause();
            return DefWindowProc(window, message, wParam, lParam);
        case WM_EXITMENULOOP:
        case WM_EXITSIZEMOVE:
            OnResume();
            return DefWindowProc(window, message, wParam, lParam);
        case MM_MCINOTIFY:
            OnMciNotify(wParam, lParam);
            return DefWindowProc(window, message, wParam, lParam);
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

// The GUI's view of the application.

void CMirnGame::GuiOwnerLink::GetGuiScale(float scale[4]) const {
    // The order is what callers index by: the design size first, then the two scale factors.
    scale[0] = m_app.m_fResBaseX;
    scale[1] = m_app.m_fResBaseY;
    scale[2] = m_app.m_fGuiScaleX;
    scale[3] = m_app.m_fGuiScaleY;
}

void CMirnGame::GuiOwnerLink::GetGuiMousePos(int32_t* x, int32_t* y) const {
    POINT point;
    m_app.m_input.GetMousePos(&point);
    *x = point.x;
    *y = point.y;
}

bool CMirnGame::GuiOwnerLink::IsGuiMouseButtonDown(int32_t button) const {
    // DirectInput marks a held button or key with the high bit of its state byte, which makes a
    // signed value negative.
    return m_app.m_input.GetMouseButton(button) < 0;
}

bool CMirnGame::GuiOwnerLink::IsGuiKeyDown(uint32_t key) const {
    return m_app.m_input.GetKey(key) < 0;
}
