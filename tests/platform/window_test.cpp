/*
 * Opens a real SDL window, checks its size and identity, and follows a close request through the
 * message queue to WM_DESTROY.
 */
#include "platform/win/window.h"

#include <gtest/gtest.h>

#include "platform/win/backend.h"
#include "platform/win/messages.h"

namespace {

// Pulls messages until one with this number arrives or the queue runs dry a number of times.
bool PullUntil(uint32_t message, PlatformMsg* out) {
    // Messages with other numbers are taken off the queue and dropped. The 1000 rounds bound the
    // wait, so a message that does not come fails the test instead of hanging it.
    for (int spins = 0; spins < 1000; ++spins) {
        while (PlatformPeekMessage(out)) {
            if (out->message == message) {
                return true;
            }
        }
    }
    return false;
}

TEST(PlatformWindowSdl, OpensOffscreenAndDeliversCloseAsDestroy) {
    PlatformSetBackend(PlatformBackend::Sdl);
    // Clears leftovers, so that the WM_DESTROY found below belongs to this window.
    PlatformResetMessageQueue();
    PlatformWindow window;
    PlatformWindowDesc desc;
    desc.clientWidth = 320;
    desc.clientHeight = 200;
    desc.style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    desc.title = "Gr\xFC\xDF";
    ASSERT_EQ(window.Create(desc), S_OK);
    ASSERT_NE(window.Native(), nullptr);
    EXPECT_NE(window.NativeId(), 0u);
    int w = 0;
    int h = 0;
    window.GetClientSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(PlatformMainWindow(), &window);

    window.RequestClose();
    PlatformMsg msg;
    ASSERT_TRUE(PullUntil(WM_DESTROY, &msg));
    EXPECT_EQ(msg.window, &window);
    // The window object outlives the message; Destroy is what clears the native handle and the
    // main window.
    window.Destroy();
    EXPECT_EQ(window.Native(), nullptr);
    EXPECT_EQ(PlatformMainWindow(), nullptr);
}

}  // namespace
