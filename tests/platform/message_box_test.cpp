/*
 * Checks that a message box which cannot be shown writes its caption and text to standard error
 * and returns an answer without waiting.
 */
#include "platform/win/message_box.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(MessageBox, WithoutDisplayGoesToStandardErrorAndAnswersAtOnce) {
    // A precondition on the whole test process: an earlier test that leaves SDL video running
    // makes this fail.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_FALSE(PlatformMessageBoxCanShow());
    const struct {
        uint32_t type;
        int32_t answer;
    } cases[] = {
        {MB_OK, IDOK}, {MB_OKCANCEL | MB_ICONWARNING, IDOK}, {MB_YESNO | MB_ICONERROR, IDYES}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(PlatformMessageBox("Text", "Caption", c.type), c.answer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Text\n");
    }
    testing::internal::CaptureStderr();
    // Null text and caption print as empty, leaving just the separator.
    PlatformMessageBox(nullptr, nullptr, MB_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ": \n");
}

TEST(MessageBox, HeadlessDriversAndTheSwitchKeepItOff) {
    // The test run's driver is "offscreen"; the switch must win over any driver.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        GTEST_SKIP() << "no video driver: " << SDL_GetError();
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    ASSERT_NE(driver, nullptr);
    const bool headless = std::string(driver) == "offscreen" || std::string(driver) == "dummy";
    EXPECT_EQ(PlatformMessageBoxCanShow(), !headless);
    // The switch is set after video started and still takes effect, so it is read at the time of
    // the call.
    setenv("ZOR_NO_MESSAGE_BOX", "1", 1);
    EXPECT_FALSE(PlatformMessageBoxCanShow());
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlatformMessageBox("Text", "Caption", MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Text\n");
    // Both the variable and the video subsystem are process-wide and would otherwise carry over
    // into later tests.
    unsetenv("ZOR_NO_MESSAGE_BOX");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
