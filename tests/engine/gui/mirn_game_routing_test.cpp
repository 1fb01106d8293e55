/*
 * Sends messages to the window of an initialised RecordingApp, or runs single frames on it, and
 * checks which slots are called, what the sender gets back and what is left in the message queue.
 * Run() is not used, so a posted WM_QUIT stays in the queue where a test can look at it. The fake
 * counter supplies the time for the frame-time test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/messages.h"
#include "tests/engine/gui/app_test_support.h"
#include "tests/engine/gui/recording_app.h"

namespace {

using Calls = std::vector<std::string>;

class AppRouting : public AppHarness {
protected:
    // Init creates the window the messages go to. A failed ASSERT here keeps the test body from
    // running, so the tests use the window without checking it again.
    void SetUp() override {
        AppHarness::SetUp();
        ASSERT_EQ(app.Init(kAppIconId), S_OK);
        ASSERT_NE(app.GetWindow(), nullptr);
        app.calls.clear();
    }
    LRESULT Send(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return PlatformSendMessage(app.GetWindow(), message, wParam, lParam);
    }
    RecordingApp app;
};

struct RouteCase {
    const char* name;
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
    Calls slots;
    LRESULT result;
};

// Builds the text RecordingApp::DefWindowProc records, so WM_ENTERSIZEMOVE (561) gives
// "DefWindowProc 561".
std::string Def(uint32_t message) {
    return "DefWindowProc " + std::to_string(message);
}

// The result shows who answered: 5 is RecordingApp's setCursorResult, 77 its defResult, and 0 with
// no slots means the message was swallowed. Pause, resume and MCI messages call their slot first
// and then go on to the default handling, whose result is returned.
const RouteCase kRoutes[] = {
    {"SetCursor", WM_SETCURSOR, 0, 1, {"OnSetCursor"}, 5},
    {"Char", WM_CHAR, 'a', 0, {}, 0},
    {"SysKeyUp", WM_SYSKEYUP, 0, 0, {}, 0},
    {"SysChar", WM_SYSCHAR, 0, 0, {}, 0},
    {"EnterMenuLoop", WM_ENTERMENULOOP, 0, 0, {"OnPause", Def(WM_ENTERMENULOOP)}, 77},
    {"EnterSizeMove", WM_ENTERSIZEMOVE, 0, 0, {"OnPause", Def(WM_ENTERSIZEMOVE)}, 77},
    {"ExitMenuLoop", WM_EXITMENULOOP, 0, 0, {"OnResume", Def(WM_EXITMENULOOP)}, 77},
    {"ExitSizeMove", WM_EXITSIZEMOVE, 0, 0, {"OnResume", Def(WM_EXITSIZEMOVE)}, 77},
    {"MciNotify", MM_MCINOTIFY, 1, 42, {"OnMciNotify 1 42", Def(MM_MCINOTIFY)}, 77},
    // Alt+F4 must still reach the default handling.
    {"SysKeyDown", WM_SYSKEYDOWN, 0, 0, {Def(WM_SYSKEYDOWN)}, 77},
    {"Other", WM_MOUSEMOVE, 0, 0, {Def(WM_MOUSEMOVE)}, 77},
};

TEST_F(AppRouting, MessagesReachTheirSlots) {
    for (const RouteCase& r : kRoutes) {
        // Each row is compared with the full list, so entries from the row before must go.
        app.calls.clear();
        EXPECT_EQ(Send(r.message, r.wParam, r.lParam), r.result) << r.name;
        EXPECT_EQ(app.calls, r.slots) << r.name;
    }
}

TEST_F(AppRouting, DestroyPostsQuitAndStopsFrames) {
    // Run() would set this flag; it is set by hand so that the drop to 0 can be seen.
    app.SetRunning();
    EXPECT_EQ(Send(WM_DESTROY), 0);
    EXPECT_TRUE(app.calls.empty());
    EXPECT_EQ(app.IsRunning(), 0);
    PlatformMsg msg;
    ASSERT_TRUE(PlatformPeekMessage(&msg));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);  // a normal close ends with status 0
}

// The second window uses the same window procedure but has no application attached. Its messages
// must not reach the fixture's app, and destroying it must not post WM_QUIT.
TEST_F(AppRouting, WindowWithoutApplicationGetsTheDefault) {
    PlatformWindow other;
    PlatformWindowDesc desc;
    ASSERT_EQ(other.Create(desc), S_OK);
    other.SetWindowProc(&CMirnGame::WndProc);
    EXPECT_EQ(PlatformSendMessage(&other, WM_SETCURSOR, 0, 0), 0);
    EXPECT_EQ(PlatformSendMessage(&other, WM_DESTROY, 0, 0), 0);
    EXPECT_TRUE(app.calls.empty());
    PlatformMsg msg;
    EXPECT_FALSE(PlatformPeekMessage(&msg));
}

TEST_F(AppRouting, SizeMoveGivesZeroFrameTime) {
    // Makes the pause and resume slots stop and restart the frame clock; otherwise they would only
    // be recorded.
    app.pauseStopsClock = true;
    app.Frame();  // the first frame: the time between the clock's first two readings
    PlatformAdvanceFakeCounter(250000);
    app.Frame();
    EXPECT_DOUBLE_EQ(app.dts.back(), 0.25);
    Send(WM_ENTERSIZEMOVE);
    // A full second passes during the move, yet the frame time is 0 and the total stays at 0.25.
    PlatformAdvanceFakeCounter(1000000);
    app.Frame();
    EXPECT_EQ(app.dts.back(), 0.0);
    EXPECT_DOUBLE_EQ(app.GetTotalTime(), 0.25);
    Send(WM_EXITSIZEMOVE);
    // Only time after the resume counts: 100000 ticks are 0.1 s, which brings the total to 0.25 +
    // 0.1 = 0.35.
    PlatformAdvanceFakeCounter(100000);
    app.Frame();
    EXPECT_NEAR(app.dts.back(), 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(app.GetTotalTime(), 0.35);
    EXPECT_EQ(app.dts.front(), 0.0);
}

// A failed Update does not skip Render in the same frame. The failure reaches the caller as a
// non-zero WM_QUIT parameter, where a normal close has 0.
TEST_F(AppRouting, FailedUpdateStillRendersAndQuitsWithFailure) {
    app.updateResult = E_FAIL;
    app.Frame();
    EXPECT_EQ(app.calls, (Calls{"Update", "Render"}));
    EXPECT_EQ(app.IsRunning(), 0);
    PlatformMsg msg;
    ASSERT_TRUE(PlatformPeekMessage(&msg));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_NE(msg.wParam, 0u);
    const std::vector<std::string> log = LogTexts();
    EXPECT_EQ(log.back(), "CMirnGame::Update .. FAILED");
}

TEST_F(AppRouting, FailedRenderQuitsWithFailure) {
    app.renderResult = E_FAIL;
    app.Frame();
    EXPECT_EQ(app.calls, (Calls{"Update", "Render"}));
    PlatformMsg msg;
    ASSERT_TRUE(PlatformPeekMessage(&msg));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_NE(msg.wParam, 0u);
    EXPECT_EQ(LogTexts().back(), "CMirnGame::Render .. FAILED");
}

}  // namespace
