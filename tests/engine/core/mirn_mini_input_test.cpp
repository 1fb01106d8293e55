/*
 * Drives the keyboard and mouse input object against a headless platform, with a scripted tape of
 * timed events in place of real devices. A test puts events on the tape, moves the clock and
 * polls, then compares the queued GUI events, the key and button state or the log text. Time
 * advances only through the polls, so repeat delays and double clicks can be checked against exact
 * numbers. Later tests take window focus away, overfill the buffers and inject start-up failures.
 */
#include "engine/core/mirn_mini_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/dik.h"
#include "platform/input/physical_key.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/platform/headless_fixture.h"

// GoogleTest finds this by argument-dependent lookup, so it has to stay outside the unnamed
// namespace below; there, failures would no longer print as type and param.
inline void PrintTo(const GuiEvent& e, std::ostream* os) {
    *os << "{" << e.type << ", " << e.param << "}";
}

namespace {

constexpr double kFrame = 1.0 / 60.0;

class MiniInput : public HeadlessPlatform {
protected:
    // The base fixture goes first because Init needs its window, and the log must be open before
    // Init is given a pointer to it.
    void SetUp() override {
        HeadlessPlatform::SetUp();
        ASSERT_TRUE(temp.Ok());
        logPath = temp.Path("input.log");
        ASSERT_EQ(log.Open(logPath.c_str(), nullptr), 1);
        ASSERT_EQ(input.Init(nullptr, &window, &log, 1), 1);
    }
    // Runs in reverse order of SetUp: the input object holds pointers to the log and the window,
    // so it is released while both still exist.
    void TearDown() override {
        input.Release();
        log.Close();
        HeadlessPlatform::TearDown();
    }

    // The clock and the argument of Poll get the same time, so tape events up to now are due. The
    // tests rely on the list holding the events of this poll alone.
    std::vector<GuiEvent> PollAt(double now) {
        SetTime(now);
        input.Poll(now);
        std::vector<GuiEvent> events;
        // GetNext moves pos forward itself, which is why the loop header has no step.
        for (PairListPos pos = input.Events().GetHeadPosition(); pos != nullptr;) {
            events.push_back(ToGuiEvent(*input.Events().GetNext(pos)));
        }
        return events;
    }

    // Closes the log first so that all its text is in the file. Nothing more is logged until the
    // test opens it again, so call this after the last poll of interest.
    std::string LogText() {
        log.Close();
        return ReadBytes(logPath);
    }

    TempFolder temp;
    std::string logPath;
    CProto log;
    MirnMiniInput input;
};

// A held key, polled 60 times a second: the first repeat more than 0.5 s after the press, then
// one about every 0.033 s, never two in one poll, each with its character.
TEST_F(MiniInput, HeldKeyRepeatsByTheEnginesTiming) {
    // The KeyRepeat at 0.3 s stands for the platform's own repeat and must give no event: the
    // second key-down may come only after 0.5 s.
    tape.KeyDown(0.005, PK_A).Text(0.005, "a").KeyRepeat(0.3, PK_A).KeyUp(2.0, PK_A);
    std::vector<double> downs;
    for (int k = 1; k <= 125; ++k) {
        const double now = k * kFrame;
        const std::vector<GuiEvent> events = PollAt(now);
        int downsThisPoll = 0;
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].type == kGuiKeyDown) {
                EXPECT_EQ(events[i].param, DIK_A);
                // Guards the index below, since a key-down as the last event would have no
                // character after it.
                ASSERT_LT(i + 1, events.size());
                EXPECT_EQ(events[i + 1], (GuiEvent{kGuiChar, 'a'}));
                downs.push_back(now);
                ++downsThisPoll;
            }
        }
        EXPECT_LE(downsThisPoll, 1) << "poll " << k;
    }
    ASSERT_GT(downs.size(), 30u);
    EXPECT_GT(downs[1] - downs[0], 0.5);
    // A repeat can only be seen at a poll, so it may come up to one frame late; 1e-9 absorbs
    // rounding.
    EXPECT_LT(downs[1] - downs[0], 0.5 + kFrame + 1e-9);
    for (size_t i = 2; i < downs.size(); ++i) {
        EXPECT_GT(downs[i] - downs[i - 1], 0.033);
        // Two frames are 0.0333 s and fit between the bounds; one frame is too short and three,
        // 0.05 s, are too long. So a repeat must come on every second poll.
        EXPECT_LT(downs[i] - downs[i - 1], 0.033 + kFrame + 1e-9);
    }
    // Repeats stop with the release.
    EXPECT_LE(downs.back(), 2.0);
    EXPECT_EQ(PollAt(2.1), std::vector<GuiEvent>{});
}

// A is never released, and by 0.6 s it has been repeating for some frames. B must silence it
// although both keys are held.
TEST_F(MiniInput, SecondKeyTakesOverTheRepeat) {
    tape.KeyDown(0.005, PK_A).Text(0.005, "a").KeyDown(0.6, PK_B).Text(0.6, "b");
    std::vector<GuiEvent> after;
    for (int k = 1; k <= 100; ++k) {
        const double now = k * kFrame;
        for (const GuiEvent& e : PollAt(now)) {
            // The border lies between the polls at 0.600 and 0.617 s, which leaves out the repeats
            // of A from before B went down.
            if (now > 0.61 && e.type == kGuiKeyDown) {
                after.push_back(e);
            }
        }
    }
    ASSERT_FALSE(after.empty());
    for (const GuiEvent& e : after) {
        EXPECT_EQ(e.param, DIK_B);
    }
}

TEST_F(MiniInput, ClicksAndDoubleClicksTable) {
    struct Case {
        double gap;
        std::vector<GuiEvent> expected;
    };
    const std::vector<Case> cases = {
        {0.3,
         {{kGuiButtonDown, 0},
          {kGuiButtonUp, 0},
          {kGuiButtonDown, 0},
          {kGuiDoubleClick, 0},
          {kGuiButtonUp, 0}}},
        {0.4, {{kGuiButtonDown, 0}, {kGuiButtonUp, 0}, {kGuiButtonDown, 0}, {kGuiButtonUp, 0}}},
    };
    // Starts late because a click soon after time 0 counts as a double click. The 10 s between
    // cases likewise keep the last click of one from pairing with the first of the next.
    double start = 10.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        tape.MouseButton(start, 0, true)
            .MouseButton(start + 0.1, 0, false)
            .MouseButton(start + c.gap, 0, true)
            .MouseButton(start + c.gap + 0.1, 0, false);
        std::vector<GuiEvent> events;
        for (double t = start; t < start + 1.0; t += kFrame) {
            // Polling 1 ms after each step makes sure that an event stamped with the step's own
            // time is already due.
            for (const GuiEvent& e : PollAt(t + 0.001)) {
                events.push_back(e);
            }
        }
        EXPECT_EQ(events, c.expected);
        start += 10.0;
    }
}

// No click comes before this one, yet it is treated as if one had happened at time 0. The plain
// button-down is still reported first.
TEST_F(MiniInput, FirstClickSoonAfterTheStartCountsAsDouble) {
    tape.MouseButton(0.1, 1, true);
    EXPECT_EQ(PollAt(0.11), (std::vector<GuiEvent>{{kGuiButtonDown, 1}, {kGuiDoubleClick, 1}}));
    // A pressed button reads as 0x80, which is negative in an int8_t; this is why other tests
    // check for a value below 0.
    EXPECT_EQ(input.GetMouseButton(1), static_cast<int8_t>(0x80));
}

TEST_F(MiniInput, InactiveWindowReadsAsReleasedWithTheCursorAtTheOrigin) {
    tape.MouseMove(0.0, 100, 50).KeyDown(0.0, PK_SPACE).MouseButton(0.0, 0, true);
    PollAt(0.1);
    EXPECT_LT(input.GetKey(DIK_SPACE), 0);
    EXPECT_LT(input.GetMouseButton(0), 0);
    POINT p;
    input.GetMousePos(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 50);

    tape.Focus(0.2, false).KeyDown(0.3, PK_X);
    // Losing the focus clears the state without any event: the held space key and mouse button
    // give no key-up or button-up.
    EXPECT_TRUE(PollAt(0.35).empty());
    EXPECT_EQ(input.GetKey(DIK_SPACE), 0);
    EXPECT_EQ(input.GetKey(DIK_X), 0);
    EXPECT_EQ(input.GetMouseButton(0), 0);
    input.GetMousePos(&p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);

    // Back in front, the devices are acquired again and new input arrives.
    tape.Focus(0.4, true).KeyDown(0.45, PK_X);
    // This poll only takes the devices back; X goes down after it, so the next poll can report it.
    PollAt(0.41);
    EXPECT_EQ(PollAt(0.5), (std::vector<GuiEvent>{{kGuiKeyDown, DIK_X}}));
    // A loss that a poll sees as an inactive window is not an error, so no failed read may be
    // logged.
    EXPECT_EQ(LogText().find("failed"), std::string::npos);
}

// The key is held for about 0.19 s, well under the 0.5 s repeat delay, so exactly one key-down is
// due.
TEST_F(MiniInput, KeyWithoutCharacterGivesOnlyDownAndUp) {
    tape.KeyDown(0.01, PK_LEFT).KeyUp(0.2, PK_LEFT);
    std::vector<GuiEvent> events;
    for (int k = 1; k < 30; ++k) {
        for (const GuiEvent& e : PollAt(k * kFrame)) {
            events.push_back(e);
        }
    }
    EXPECT_EQ(events, (std::vector<GuiEvent>{{kGuiKeyDown, DIK_LEFT}, {kGuiKeyUp, DIK_LEFT}}));
}

// The tape carries UTF-8: C3 A9 is U+00E9, which is the single byte 0xE9 in Windows-1252.
// VkToAscii then gives the same character for the key and returns 1.
TEST_F(MiniInput, CharacterComesAsWindows1252AfterItsKey) {
    tape.KeyDown(0.01, PK_E).Text(0.01, "\xC3\xA9");
    EXPECT_EQ(PollAt(0.02), (std::vector<GuiEvent>{{kGuiKeyDown, DIK_E}, {kGuiChar, 0xE9}}));
    uint16_t chars = 0;
    EXPECT_EQ(MirnMiniInput::VkToAscii(DIK_E, &chars), 1);
    EXPECT_EQ(chars, 0xE9);
}

// All records share one time stamp and so meet in a single poll. The keyboard passes on eight of
// nine presses and drops the other; for the mouse, only the log line is checked.
TEST_F(MiniInput, NineBufferedRecordsLogTheOverflow) {
    for (int i = 0; i < 9; ++i) {
        tape.KeyDown(0.01, static_cast<uint16_t>(PK_F1 + i));
    }
    tape.MouseButton(0.01, 0, true);
    for (int i = 0; i < 9; ++i) {
        tape.MouseButton(0.01, i % 2, i % 2 == 0);
    }
    const std::vector<GuiEvent> events = PollAt(0.02);
    int keyDowns = 0;
    for (const GuiEvent& e : events) {
        keyDowns += e.type == kGuiKeyDown ? 1 : 0;
    }
    EXPECT_EQ(keyDowns, 8);
    const std::string text = LogText();
    EXPECT_NE(text.find(" : MirnMiniInput: Keyboard buffer overflow.\n"), std::string::npos);
    EXPECT_NE(text.find(" : MirnMiniInput: Mouse buffer overflow.\n"), std::string::npos);
}

// From 0, 0 the moves are +5, +3 and then -3, +4, which one poll merges into a single X event of 2
// and a Y event of 7. One wheel notch down is -120, carried in the unsigned param as 4294967176.
TEST_F(MiniInput, MouseMovementAndWheelAreSigned) {
    tape.MouseMove(0.01, 5, 3).MouseMove(0.01, 2, 7).Wheel(0.01, -1);
    EXPECT_EQ(PollAt(0.02), (std::vector<GuiEvent>{{kGuiMouseMoveX, 2},
                                                   {kGuiMouseMoveY, 7},
                                                   {kGuiWheel, static_cast<uint32_t>(-120)}}));
    POINT p;
    input.GetMousePos(&p);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 7);
}

TEST_F(MiniInput, WindowLeftAndEnteredBetweenTwoPollsIsAcquiredAgain) {
    PollAt(0.01);
    // Both focus changes fall between two polls, so no poll sees an inactive window and the loss
    // shows only when reading fails. 8007001E is DIERR_INPUTLOST. Q goes down after the poll that
    // acquires the devices again, otherwise it could be missed.
    tape.Focus(0.02, false).Focus(0.02, true).KeyDown(0.06, PK_Q);
    EXPECT_TRUE(PollAt(0.03).empty());  // the lost devices fail once and are let go
    EXPECT_TRUE(PollAt(0.05).empty());  // acquired again
    EXPECT_EQ(PollAt(0.07), (std::vector<GuiEvent>{{kGuiKeyDown, DIK_Q}}));
    const std::string text = LogText();
    for (const char* line : {"MirnMiniInput: Get keyboard data failed (8007001E).\n",
                             "MirnMiniInput: Get keyboard state failed (8007001E).\n",
                             "MirnMiniInput: Get mouse data failed (8007001E).\n",
                             "MirnMiniInput: Get mouse state failed (8007001E).\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST_F(MiniInput, InitFailuresAreLoggedAndMissingDevicesTolerated) {
    // SetUp has already started the object, so it is released before Init is tried under other
    // conditions.
    input.Release();
    InputSetHeadlessDevices(false, true, true);
    EXPECT_EQ(input.Init(nullptr, &window, &log, 1), 0);
    InputSetHeadlessDevices(true, true, true);
    // Append mode keeps the line of the first failure, since the text is read only once, at the
    // end.
    ASSERT_EQ(log.Open(logPath.c_str(), "a"), 1);
    EXPECT_EQ(input.Init(nullptr, nullptr, &log, 1), 0);
    ASSERT_EQ(log.Open(logPath.c_str(), "a"), 1);

    InputSetHeadlessDevices(true, false, true);
    ASSERT_EQ(input.Init(nullptr, &window, &log, 0), 1);
    tape.KeyDown(1.01, PK_A).MouseButton(1.01, 2, true);
    // With the second device flag off, Init still succeeds; the key press is lost but the mouse
    // button arrives.
    EXPECT_EQ(PollAt(1.02), (std::vector<GuiEvent>{{kGuiButtonDown, 2}}));

    const std::string text = LogText();
    EXPECT_NE(text.find("DirectX 9 input device: DirectX 8 is not installed (80004005).\n"),
              std::string::npos);
    EXPECT_NE(text.find("DirectX 9 input device: Set keyboard cooperative level failed "
                        "(80070057).\n"),
              std::string::npos);
}

// Each start-up step that fails writes its own line, releases everything and fails the start;
// a device-status failure is a failure, not a missing device.
TEST_F(MiniInput, EachStartUpStepWritesItsFailureLine) {
    // The injected result must come back as hex in the logged line, for example E_OUTOFMEMORY as
    // 8007000E.
    struct Case {
        InputStep step;
        HRESULT injected;
        const char* line;
    };
    const Case cases[] = {
        {InputStep::kFindCreateFunction, E_FAIL,
         "DirectX 9 input device: Function DirectInput8Create not found (80004005).\n"},
        {InputStep::kCreateSystem, E_OUTOFMEMORY,
         "DirectX 9 input device: DirectInput8Create failed (8007000E).\n"},
        {InputStep::kKeyboardStatus, E_FAIL,
         "DirectX 9 input device: Get keyboard device status failed (80004005).\n"},
        {InputStep::kKeyboardFormat, DIERR_INVALIDPARAM,
         "DirectX 9 input device: Set keyboard data format failed (80070057).\n"},
        {InputStep::kMouseStatus, E_FAIL,
         "DirectX 9 input device: Get mouse device status failed (80004005).\n"},
        {InputStep::kMouseFormat, DIERR_INVALIDPARAM,
         "DirectX 9 input device: Set mouse data format failed (80070057).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        input.Release();
        InputSetHeadlessDevices(true, true, true);
        InputSetHeadlessFailure(c.step, c.injected);
        // LogText closed the log in the previous pass, so it is opened again before Init can write
        // to it.
        ASSERT_EQ(log.Open(logPath.c_str(), nullptr), 1);
        EXPECT_EQ(input.Init(nullptr, &window, &log, 1), 0);
        EXPECT_NE(LogText().find(c.line), std::string::npos) << LogText();
    }
    // After six failed starts the same object must start normally, which shows that a failed Init
    // leaves nothing behind that blocks the next.
    InputSetHeadlessDevices(true, true, true);
    ASSERT_EQ(log.Open(logPath.c_str(), nullptr), 1);
    EXPECT_EQ(input.Init(nullptr, &window, &log, 1), 1);
}

}  // namespace
