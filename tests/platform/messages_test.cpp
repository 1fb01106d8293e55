/*
 * Checks the window message queue, the cursor and the performance counter. Messages come from two
 * sources, posted calls and tape events whose time has come, and both are read through
 * PlatformPeekMessage. Some events give a message, some only change the window or cursor, and
 * several of one kind can collapse into one. The tests without the fixture switch global state
 * themselves and put it back at the end.
 */
#include <vector>

#include "platform/win/event_pump.h"

#include "tests/platform/headless_fixture.h"

namespace {

class MessageQueue : public HeadlessPlatform {
protected:
    // Peeking removes the message it returns, so the loop ends once nothing is queued or due.
    std::vector<uint32_t> Drain() {
        std::vector<uint32_t> numbers;
        PlatformMsg msg;
        while (PlatformPeekMessage(&msg)) {
            numbers.push_back(msg.message);
        }
        return numbers;
    }
};

TEST_F(MessageQueue, MessageNumbersKeepTheirValues) {
    EXPECT_EQ(WM_DESTROY, 0x0002u);
    EXPECT_EQ(WM_QUIT, 0x0012u);
    EXPECT_EQ(WM_SETCURSOR, 0x0020u);
    EXPECT_EQ(WM_ENTERMENULOOP, 0x0211u);
    EXPECT_EQ(WM_EXITMENULOOP, 0x0212u);
    EXPECT_EQ(WM_ENTERSIZEMOVE, 0x0231u);
    EXPECT_EQ(WM_EXITSIZEMOVE, 0x0232u);
    EXPECT_EQ(MM_MCINOTIFY, 0x03B9u);
}

TEST_F(MessageQueue, CloseFromTheTapeGivesOneDestroyWhenItsTimeComes) {
    tape.Close(1.0).Close(1.0);
    // The clock still stands at 0, so the events for second 1 must wait.
    EXPECT_TRUE(Drain().empty());
    SetTime(1.0);
    // Two closes give a single WM_DESTROY.
    EXPECT_EQ(Drain(), std::vector<uint32_t>{WM_DESTROY});
}

TEST_F(MessageQueue, MoveGivesAnEnterExitSizeMovePair) {
    tape.Move(0.0, 20, 10).Move(0.0, 40, 30);
    // Both moves fall into one enter and exit pair, and the window ends at the later position.
    EXPECT_EQ(Drain(), (std::vector<uint32_t>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
    int x = 0;
    int y = 0;
    window.GetPosition(&x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
}

TEST_F(MessageQueue, QuitComesAfterPostedMessagesWithItsExitValue) {
    // Posted first but delivered last: quitting waits until the queue is empty, and its exit value
    // arrives in wParam.
    PlatformPostQuitMessage(1);
    PlatformPostMessage(&window, MM_MCINOTIFY, 1, 7);
    PlatformMsg msg;
    ASSERT_TRUE(PlatformPeekMessage(&msg));
    EXPECT_EQ(msg.message, MM_MCINOTIFY);
    EXPECT_EQ(msg.window, &window);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 7);
    ASSERT_TRUE(PlatformPeekMessage(&msg));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_FALSE(PlatformPeekMessage(&msg));
}

TEST_F(MessageQueue, DispatchCallsTheWindowProcedure) {
    // Static, so the lambda can write to it without a capture.
    static uint32_t seen = 0;
    window.SetWindowProc([](PlatformWindow*, uint32_t message, WPARAM, LPARAM) -> LRESULT {
        seen = message;
        return 5;
    });
    PlatformPostMessage(&window, WM_ENTERMENULOOP, 0, 0);
    PlatformMsg msg;
    ASSERT_TRUE(PlatformPeekMessage(&msg));
    // The procedure's return value is handed back by the dispatch.
    EXPECT_EQ(PlatformDispatchMessage(msg), 5);
    EXPECT_EQ(seen, WM_ENTERMENULOOP);
}

TEST_F(MessageQueue, MouseMovesAskForTheCursorAndFocusSetsActivity) {
    tape.MouseMove(0.0, 5, 5).MouseMove(0.0, 10, 20).Focus(0.0, false);
    // Two mouse moves ask for the cursor once, and losing focus queues nothing; it shows only in
    // IsActive().
    EXPECT_EQ(Drain(), std::vector<uint32_t>{WM_SETCURSOR});
    EXPECT_FALSE(window.IsActive());
    int x = 0;
    int y = 0;
    PlatformGetCursorPos(&window, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
}

TEST_F(MessageQueue, DestroyedWindowLosesItsQueuedMessages) {
    PlatformPostMessage(&window, WM_SETCURSOR, 0, 0);
    // TearDown destroys the window again, so a second Destroy has to be harmless.
    window.Destroy();
    EXPECT_TRUE(Drain().empty());
}

TEST(SdlButtons, LeftRightMiddleAndFirstExtraAreZeroToThree) {
    EXPECT_EQ(PlatformButtonFromSdl(1), 0);
    // SDL numbers the middle button 2 and the right one 3, so these two swap places; an extra
    // button beyond the first gives -1.
    EXPECT_EQ(PlatformButtonFromSdl(3), 1);
    EXPECT_EQ(PlatformButtonFromSdl(2), 2);
    EXPECT_EQ(PlatformButtonFromSdl(4), 3);
    EXPECT_EQ(PlatformButtonFromSdl(5), -1);
}

TEST(Cursor, ShowsOnlyWithANonNegativeCountAndTheArrow) {
    PlatformSetBackend(PlatformBackend::Headless);
    PlatformResetCursor();
    EXPECT_TRUE(PlatformIsCursorVisible());
    // The count starts at 0, so one hide takes it to -1 and one show brings it back.
    EXPECT_EQ(PlatformShowCursor(false), -1);
    EXPECT_FALSE(PlatformIsCursorVisible());
    EXPECT_EQ(PlatformShowCursor(true), 0);
    // The count is 0 again here, so the missing cursor shape alone hides it.
    PlatformSetCursor(PlatformCursor::None);
    EXPECT_FALSE(PlatformIsCursorVisible());
    PlatformSetCursor(PlatformCursor::Arrow);
    EXPECT_TRUE(PlatformIsCursorVisible());
    PlatformSetBackend(PlatformBackend::Sdl);
}

TEST(PerformanceCounter, FakeCounterIsSetByHandAndRealOneRuns) {
    PlatformUseFakeCounter(3579545, 100);
    int64_t value = 0;
    ASSERT_TRUE(PlatformQueryPerformanceFrequency(&value));
    EXPECT_EQ(value, 3579545);
    PlatformAdvanceFakeCounter(5);
    ASSERT_TRUE(PlatformQueryPerformanceCounter(&value));
    EXPECT_EQ(value, 105);
    // A frequency of 0 stands for a missing counter: the query fails, and the time in seconds is 0
    // instead of a division by zero.
    PlatformUseFakeCounter(0, 0);
    EXPECT_FALSE(PlatformQueryPerformanceFrequency(&value));
    EXPECT_EQ(PlatformCounterSeconds(), 0.0);

    PlatformUseRealCounter();
    int64_t a = 0;
    int64_t b = 0;
    ASSERT_TRUE(PlatformQueryPerformanceFrequency(&value));
    EXPECT_GT(value, 0);
    ASSERT_TRUE(PlatformQueryPerformanceCounter(&a));
    ASSERT_TRUE(PlatformQueryPerformanceCounter(&b));
    // Two reads may fall within the same tick, so equal values are allowed.
    EXPECT_GE(b, a);
}

}  // namespace
