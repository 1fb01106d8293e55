/*
 * Gives each test the same process-wide platform state, with time and input moving only when the
 * test says so, and afterwards puts back the real counter and the SDL backend.
 */
#pragma once

#include <gtest/gtest.h>

#include "platform/input/direct_input.h"
#include "platform/win/backend.h"
#include "platform/win/cursor.h"
#include "platform/win/event_tape.h"
#include "platform/win/keyboard_text.h"
#include "platform/win/messages.h"
#include "platform/win/performance_counter.h"
#include "platform/win/window.h"

// A headless platform: fake counter at 1 MHz from 0, an empty tape, a clean queue and one
// visible, active window.
class HeadlessPlatform : public ::testing::Test {
protected:
    static constexpr int64_t kFrequency = 1000000;

    void SetUp() override {
        PlatformSetBackend(PlatformBackend::Headless);
        PlatformUseFakeCounter(kFrequency, 0);
        PlatformSetEventTape(&tape);
        PlatformResetMessageQueue();
        PlatformResetCursor();
        InputSetHeadlessDevices(true, true, true);
        InputResetState();
        PlatformWindowDesc desc;
        desc.style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
        desc.title = "Game";
        ASSERT_EQ(window.Create(desc), S_OK);
    }

    void TearDown() override {
        window.Destroy();
        // The platform was given the address of a member, so it must let go before the fixture is
        // destroyed.
        PlatformSetEventTape(nullptr);
        PlatformUseRealCounter();
        PlatformSetBackend(PlatformBackend::Sdl);
    }

    void SetTime(double seconds) {
        // Adding 0.5 before the cast rounds to the nearest tick for times from 0 up.
        PlatformSetFakeCounter(static_cast<int64_t>(seconds * kFrequency + 0.5));
    }

    PlatformEventTape tape;
    PlatformWindow window;
};
