/*
 * Takes a RecordingApp through Init, Run() or RunApplication and checks the start-up results, the
 * order of the slots and the exit status. Init reads sysinit.vsc, so tests write that script
 * beforehand, and a missing one is created. Run() then calls OnInit, handles messages and frames
 * until a quit, and finishes with OnExit and SaveConfig. A failure on the way ends in a non-zero
 * status, and one inside Init stops everything before the first slot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "engine/core/value_script.h"
#include "engine/gui/app_main.h"
#include "engine/gui/mirn_dlg.h"
#include "tests/engine/gui/app_test_support.h"
#include "tests/engine/gui/gui_test_support.h"
#include "tests/engine/gui/recording_app.h"

namespace {

using Calls = std::vector<std::string>;

// Tests append their own sections to this header line.
const std::string kHeaderFile = std::string(kValueScriptHeader) + "\r\n";
// What a value script makes of a missing file: its header line alone.
const std::string kCreatedFile = std::string(kValueScriptHeader) + "\r\n\r\n";

// The app is left uninitialised so that a test can write its script before calling Init.
class AppStartUp : public AppHarness {
protected:
    RecordingApp app;
};

TEST_F(AppStartUp, MissingSystemScriptGivesTheDefaults) {
    ASSERT_EQ(app.Init(kAppIconId), S_OK);
    ExpectInOrder(LogTexts(),
                  {"CMirnGame::Init - Start", "\tLoading System-Init-Script .. ", "\tOK",
                   "\tLoading System-Sound-Script .. ", "\tOK", "\tRegisterClass .. ok",
                   "\tWindow creation .. ok", "\tInit Input ..", "\tOK", "CMirnGame::Init - End"});
    EXPECT_EQ(LogTexts().front(), "CMirnGame::Init - Start");
    PlatformWindow* window = app.GetWindow();
    ASSERT_NE(window, nullptr);
    // The position starts at -1 so that the expected 0 must have come from GetPosition.
    int x = -1, y = -1, w = 0, h = 0;
    window->GetPosition(&x, &y);
    window->GetClientSize(&w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // The default application name, which also names the log file Game.log.
    EXPECT_EQ(window->Title(), "Game");
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->UserData(), &app);
    EXPECT_EQ(app.GetResBaseX(), 640.0f);
    EXPECT_EQ(app.GetResBaseY(), 480.0f);
    EXPECT_EQ(app.GetGuiScaleX(), 1.0f);
    EXPECT_FALSE(PlatformIsCursorVisible());  // "InputExclusive" 1 hides it
    // The defaults are used but not written: the new file holds no keys.
    EXPECT_EQ(ReadBytes("scripts/config/sysinit.vsc"), kCreatedFile);
}

// In a process of its own (the test program runs again for this test alone), so that no other
// test has asked for a class record first: start-up registers them all before any layout.
TEST_F(AppStartUp, RegistersEveryEngineClassBeforeTheFirstLayout) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string layout = kHeaderFile + "[Dialog]\r\nRectW = 200\r\nRectH = 200\r\n";
    const char* classes[] = {"CMirnWnd",    "CMirnButton", "CMirnListBox",
                             "CMirnSlider", "CMirnDlg",    "CMirnEdit"};
    // The IDs run from 1 to 6 and also name the sections, so the first one is [c1] with class
    // CMirnWnd and ID 1.
    int id = 1;
    for (const char* name : classes) {
        layout += "\r\n[c" + std::to_string(id) + "]\r\nClass = \"" + name +
                  "\"\r\nID = " + std::to_string(id) + "\r\nRectW = 10\r\nRectH = 10\r\n";
        ++id;
    }
    WriteBytes("layout.vsc", layout);
    // The block runs in the child process, where a failed EXPECT would not count for this test.
    // The child therefore prints its findings to stderr and the parent matches the line. "fresh 1"
    // shows that the button class was unknown before Init, and "controls 6" that each of the six
    // classes gave a control.
    EXPECT_EXIT(
        {
            const bool fresh = CMirnClass::FindClass("CMirnButton") == nullptr;
            const HRESULT started = app.Init(kAppIconId);
            TestOwner owner;
            CMirnDlg dialog;
            dialog.SetOwner(&owner);
            const HRESULT loaded = dialog.LoadLayout("layout.vsc");
            std::fprintf(stderr, "fresh %d started %d loaded %d controls %u\n", fresh ? 1 : 0,
                         started == S_OK ? 1 : 0, loaded == S_OK ? 1 : 0, dialog.GetChildCount());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "fresh 1 started 1 loaded 1 controls 6");
}

TEST_F(AppStartUp, SystemKeysShapeWindowLogAndCursor) {
    WriteConfig("sysinit.vsc", kHeaderFile +
                                   "[System]\r\nAppName = \"Lab\"\r\nPosX = 10\r\nPosY = 20\r\n"
                                   "Width = 800\r\nHeight = 600\r\nInputExclusive = 0\r\n"
                                   "ResBaseX = 0\r\nResBaseY = -4\r\n");
    // Kept to show that an existing script is left byte for byte as it was, even when start-up
    // replaces some of its values.
    const std::string before = ReadBytes("scripts/config/sysinit.vsc");
    ASSERT_EQ(app.Init(kAppIconId), S_OK);
    // AppName chooses the log file as well as the window title.
    EXPECT_FALSE(LogTexts("Lab.log").empty());
    int x = 0, y = 0, w = 0, h = 0;
    app.GetWindow()->GetPosition(&x, &y);
    app.GetWindow()->GetClientSize(&w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{10, 20, 800, 600}));
    EXPECT_EQ(app.GetWindow()->Title(), "Lab");
    EXPECT_TRUE(PlatformIsCursorVisible());
    // Design sizes of 0 or less would make the GUI scale infinite.
    EXPECT_EQ(app.GetResBaseX(), 640.0f);
    // The -4 from the script is replaced by the default 480, just as the 0 for the width becomes
    // 640.
    EXPECT_EQ(app.GetResBaseY(), 480.0f);
    EXPECT_EQ(ReadBytes("scripts/config/sysinit.vsc"), before);
}

// A name that contains a path is not used for the log file, which falls back to Game.log. The
// window title still shows the name as written.
TEST_F(AppStartUp, AppNameWithPathKeepsTheLogInTheFolder) {
    WriteConfig("sysinit.vsc", kHeaderFile + "[System]\r\nAppName = \"../escape\"\r\n");
    ASSERT_EQ(app.Init(kAppIconId), S_OK);
    EXPECT_FALSE(std::filesystem::exists("../escape.log"));
    EXPECT_FALSE(LogTexts("Game.log").empty());
    EXPECT_EQ(app.GetWindow()->Title(), "../escape");
}

// The sound settings are read from the [System] section of sysinit.vsc too. Channels keeps the
// value from the file, while keys the file lacks are added in memory with their defaults.
TEST_F(AppStartUp, SoundKeysComeFromTheSystemSection) {
    WriteConfig("sysinit.vsc", kHeaderFile + "[System]\r\nChannels = 1\r\n");
    ASSERT_EQ(app.Init(kAppIconId), S_OK);
    ValueScript& sound = app.GetSoundSection();
    EXPECT_EQ(sound.GetName(), "System");
    // The fallback of 2 differs from the expected 1, so a missing key would fail the check.
    EXPECT_EQ(sound.GetFloat("Channels", 2.0f), 1.0f);
    ASSERT_NE(sound.FindEntry("BitsPerSample"), nullptr);
    EXPECT_EQ(sound.FindEntry("BitsPerSample")->fValue, 16.0f);
    EXPECT_EQ(sound.FindEntry("SamplesPerSecond")->fValue, 22050.0f);
    EXPECT_EQ(sound.FindEntry("3DPossible")->fValue, 1.0f);
}

TEST_F(AppStartUp, UnreadableSystemScriptFailsBeforeTheWindow) {
    WriteConfig("sysinit.vsc", "abc");  // no header and shorter than any key
    EXPECT_EQ(app.Run(nullptr, nullptr, nullptr), E_FAIL);
    // The script is read before the window is created, so a failed load leaves no window behind.
    EXPECT_EQ(app.GetWindow(), nullptr);
    EXPECT_TRUE(app.calls.empty());  // no OnInit, no frame, no exit slot
    // Compares the whole log, not just the order, to show that no later start-up step was tried.
    EXPECT_EQ(LogTexts(),
              (std::vector<std::string>{"CMirnGame::Init - Start",
                                        "\tLoading System-Init-Script .. ", "\tFAILED"}));
    EXPECT_EQ(ExitStatusFromResult(E_FAIL), 1);
}

// Run() does the initialising itself, so the fixture does not call Init.
class AppRunLoop : public AppHarness {
protected:
    RecordingApp app;
};

TEST_F(AppRunLoop, CloseEndsWithStatusZero) {
    // RecordingApp asks the window to close inside the third Render; a fourth frame would show
    // that the loop went on after the close.
    app.closeAfterFrames = 3;
    const HRESULT hr = app.Run(nullptr, nullptr, nullptr);
    EXPECT_EQ(hr, 0);
    EXPECT_EQ(ExitStatusFromResult(hr), 0);
    EXPECT_EQ(app.frames, 3);  // closing stops the frames at once
    EXPECT_EQ(app.Slots(), (Calls{"OnInit", "OnExit", "SaveConfig"}));
}

// Here Quit() is called directly from the second Render, without a window message to close it.
TEST_F(AppRunLoop, QuitStopsFramesAtOnce) {
    app.quitAfterFrames = 2;
    EXPECT_EQ(app.Run(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(app.frames, 2);
}

TEST_F(AppRunLoop, FailedUpdateRendersThenEndsWithFailure) {
    app.updateResult = E_FAIL;
    const HRESULT hr = app.Run(nullptr, nullptr, nullptr);
    EXPECT_NE(ExitStatusFromResult(hr), 0);
    // Update would fail in every frame, but only one Update and Render pair is recorded: the
    // failing frame is finished, the loop ends, and the exit slots still run.
    EXPECT_EQ(app.calls, (Calls{"OnInit", "Update", "Render", "OnExit", "SaveConfig"}));
    ExpectInOrder(LogTexts(), {"CMirnGame::Init - End", "CMirnGame::Update .. FAILED"});
}

TEST_F(AppRunLoop, FailedOnInitRunsNoFrame) {
    app.initResult = E_FAIL;
    EXPECT_EQ(app.Run(nullptr, nullptr, nullptr), E_FAIL);
    // OnExit and SaveConfig run even though OnInit failed, so both have to cope with an
    // application that is only partly set up.
    EXPECT_EQ(app.calls, (Calls{"OnInit", "OnExit", "SaveConfig"}));
}

TEST_F(AppRunLoop, FailedConfigurationSaveEndsWithFailure) {
    app.closeAfterFrames = 1;
    app.saveConfigResult = E_FAIL;
    const HRESULT hr = app.Run(nullptr, nullptr, nullptr);
    // The loop itself ended with 0 after a normal close; the failed save replaces that result.
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(ExitStatusFromResult(hr), 1);
}

TEST_F(AppRunLoop, MessagesAndFramesInterleave) {
    // A window move between frames pauses and resumes, each message followed by a frame.
    tape.Move(0.0, 5, 5);
    app.closeAfterFrames = 4;
    EXPECT_EQ(app.Run(nullptr, nullptr, nullptr), 0);
    // 561 and 562 are WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE. One frame follows each message, and
    // two more run with no message waiting, which makes the four after which the window closes.
    EXPECT_EQ(app.calls, (Calls{"OnInit", "OnPause", "DefWindowProc 561", "Update", "Render",
                                "OnResume", "DefWindowProc 562", "Update", "Render", "Update",
                                "Render", "Update", "Render", "OnExit", "SaveConfig"}));
}

TEST_F(AppRunLoop, EntryHandsOnTheScriptKeySettingAndGivesTheStatus) {
    // Has to be set before RunApplication, which takes the script key from this variable.
    setenv(kScriptKeyVariable, "Zz9yXx8w", 1);
    app.closeAfterFrames = 1;
    EXPECT_EQ(RunApplication(app), 0);
    EXPECT_STREQ(GetScriptKey(), "Zz9yXx8w");
    // The variable and the key both belong to the whole process, so they are put back for the
    // tests that follow.
    unsetenv(kScriptKeyVariable);
    SetScriptKey(kDefaultScriptKey);
}

TEST_F(AppRunLoop, EntryGivesStatusOneForAFailedFrame) {
    app.renderResult = E_FAIL;
    EXPECT_EQ(RunApplication(app), 1);
    // With the variable unset the default key is in force.
    EXPECT_STREQ(GetScriptKey(), kDefaultScriptKey);
}

}  // namespace
