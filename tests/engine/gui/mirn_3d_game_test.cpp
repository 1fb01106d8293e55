/*
 * Starts a RecordingApp whose CMirn3DGame base does the real start-up and update work against a
 * recording Direct3D object, then checks the window, the GUI scale, the device slots, the log and
 * the 3dinit.vsc script. Tests shape the shared RecordingSetup or write the script first, because
 * start-up reads both. They then go through StartUp() or Run(), and read the results back from the
 * app, the log or the saved file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/value_script.h"
#include "platform/gfx/recording_device.h"
#include "tests/engine/gui/app_test_support.h"
#include "tests/engine/gui/recording_app.h"

namespace {

using Calls = std::vector<std::string>;

// The 3D application on the recording device.
class App3D : public AppHarness {
protected:
    void SetUp() override {
        AppHarness::SetUp();
        setup->modes = {{640, 480, 0, D3DFMT_X8R8G8B8}, {800, 600, 0, D3DFMT_X8R8G8B8}};
        // The creator has to be in place before OnInit, which is where the device gets made.
        app.GetDevice().SetDirect3DCreator(
            [this](uint32_t) -> IDirect3D8* { return CreateRecordingDirect3D(setup); });
        // Without these two flags RecordingApp only records OnInit and Update: no device would be
        // created, and the device check that leads to the lost and restored slots would not run.
        app.baseInit = true;
        app.baseUpdate = true;
    }
    void StartUp() {
        ASSERT_EQ(app.Init(kAppIconId), S_OK);
        ASSERT_EQ(app.OnInit(), S_OK);
        ASSERT_NE(app.GetDevice().GetDevice(), nullptr);
        // Drops the OnInit entry so that Slots() shows only what a test causes after start-up.
        app.calls.clear();
    }
    // Reads the value from the section in memory, not from the file. A missing key gives -1, so it
    // cannot pass for a setting that is 0.
    float Key(const char* key) {
        ValueEntry* entry = app.Get3DInitSection().FindEntry(key);
        return entry != nullptr ? entry->fValue : -1.0f;
    }

    // Shared with the recording device, so a change made after StartUp(), such as a new list of
    // cooperative levels, still takes effect.
    std::shared_ptr<RecordingSetup> setup = std::make_shared<RecordingSetup>();
    RecordingApp app;
};

TEST_F(App3D, InitCreatesTheDeviceAndScalesTheGui) {
    WriteConfig("3dinit.vsc", std::string(kValueScriptHeader) +
                                  "\r\n[3DInit]\r\nWidth = 800\r\nHeight = 600\r\n");
    StartUp();
    int w = 0, h = 0;
    app.GetWindow()->GetClientSize(&w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(app.GetWindow()->Style(), WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
    // The scale is the client size over the design size, which is 640 x 480 by default: 800 / 640
    // = 1.25 and 600 / 480 = 1.25.
    EXPECT_FLOAT_EQ(app.GetGuiScaleX(), 1.25f);
    EXPECT_FLOAT_EQ(app.GetGuiScaleY(), 1.25f);
    EXPECT_EQ(app.AreDeviceObjectsValid(), 1);
    ExpectInOrder(LogTexts(), {"CMirnGame::Init - End", "CMirn3DGame::Init - Start",
                               "\tLoading 3D-Init-Script .. ", "\tOK", "CMirn3DGame::Init - End"});
    // ExpectInOrder checks the order; this adds that nothing is logged after the end line.
    EXPECT_EQ(LogTexts().back(), "CMirn3DGame::Init - End");
}

TEST_F(App3D, LostRestoredAndResetReachTheirSlotsInOrder) {
    StartUp();
    // One answer for each of the four frames. The device stays lost for two frames, yet
    // OnDeviceLost must be recorded once, and OnResetDevice must come after OnDeviceRestored.
    setup->cooperativeLevels = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET,
                                D3D_OK};
    for (int i = 0; i < 4; ++i) {
        app.Frame();
    }
    EXPECT_EQ(app.Slots(), (Calls{"OnDeviceLost", "OnDeviceRestored", "OnResetDevice"}));
    EXPECT_EQ(app.AreDeviceObjectsValid(), 1);
}

TEST_F(App3D, DeviceUsableAfterALossRestoresWithoutReset) {
    StartUp();
    // The device goes from lost straight to usable and never asks for a reset, so OnResetDevice
    // must stay out of the list.
    setup->cooperativeLevels = {D3DERR_DEVICELOST, D3D_OK};
    app.Frame();
    app.Frame();
    EXPECT_EQ(app.Slots(), (Calls{"OnDeviceLost", "OnDeviceRestored"}));
}

TEST_F(App3D, DisplayModeChangeResizesAndStoresTheMode) {
    StartUp();
    // The last argument is the vertical sync setting: it is the only 1 passed after the sizes, and
    // the VSync key is 1 afterwards.
    ASSERT_EQ(app.ChangeDisplayMode(800, 600, 32, 0, 0, 1), S_OK);
    int w = 0, h = 0;
    app.GetWindow()->GetClientSize(&w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_FLOAT_EQ(app.GetGuiScaleX(), 1.25f);
    EXPECT_EQ(Key("Width"), 800.0f);
    EXPECT_EQ(Key("Height"), 600.0f);
    EXPECT_EQ(Key("VSync"), 1.0f);
    // A mode change resets the device without a loss before it, so neither the lost nor the
    // restored slot runs.
    EXPECT_EQ(app.Slots(), (Calls{"OnResetDevice"}));
}

TEST_F(App3D, RefusedDisplayModeChangeKeepsWindowAndKeys) {
    StartUp();
    const uint32_t style = app.GetWindow()->Style();
    // Makes the device refuse the reset that the mode change depends on. Window size, style, keys
    // and scale must then all be as they were before the call.
    setup->Inject("Reset", {D3DERR_INVALIDCALL});
    EXPECT_EQ(app.ChangeDisplayMode(800, 600, 32, 1, 0, 1), E_FAIL);
    int w = 0, h = 0;
    app.GetWindow()->GetClientSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(app.GetWindow()->Style(), style);
    EXPECT_EQ(Key("Width"), 640.0f);
    EXPECT_EQ(Key("Fullscreen"), 0.0f);
    EXPECT_EQ(Key("VSync"), 0.0f);
    EXPECT_FLOAT_EQ(app.GetGuiScaleX(), 1.0f);
    // OnResetDevice follows a successful reset only, so a refused one reaches no slot.
    EXPECT_TRUE(app.Slots().empty());
}

// Headless there is no full-screen mode at all: the start says why, goes on in a window of the
// configured size, and writes back only the setting that made it work.
TEST_F(App3D, FullScreenWithoutAModeStartsInAWindowAndKeepsThat) {
    // Must happen before StartUp(), since the mode list is consulted while the device is being
    // created.
    setup->modes.clear();
    WriteConfig("3dinit.vsc", std::string(kValueScriptHeader) +
                                  "\r\n[3DInit]\r\nWidth = 800\r\nHeight = 600\r\n"
                                  "Fullscreen = 1\r\nVSync = 1\r\n");
    StartUp();
    int w = 0, h = 0;
    app.GetWindow()->GetClientSize(&w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(app.GetWindow()->Style(), WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(app.GetDevice().GetPresentParameters()->Windowed, 1);
    ExpectInOrder(LogTexts(), {"  the adapter lists no full-screen mode this device can use",
                               "  init present parameters... FAILED",
                               "\tFull screen failed: trying a window of 800 x 600",
                               "  creating Direct3D device... OK", "CMirn3DGame::Init - End"});
    // OnExit is what writes the 3D script here; SaveConfig is not called in this test.
    app.OnExit();
    // A fresh script object reads the file from disk, so the checks cover what was saved and not
    // what the app holds in memory. The default of -1 shows up a missing key.
    ValueScript saved;
    ASSERT_EQ(saved.Load("scripts/config/3dinit.vsc", "3DInit"), S_OK);
    EXPECT_EQ(saved.GetFloat("Fullscreen", -1), 0.0f);
    EXPECT_EQ(saved.GetFloat("Width", -1), 800.0f);
    EXPECT_EQ(saved.GetFloat("VSync", -1), 1.0f);
}

TEST_F(App3D, FullScreenKeptWhenTheWindowFailsToo) {
    setup->modes.clear();
    // With no modes listed full screen fails first, and these refusals make the window tried in
    // its place fail too.
    setup->Inject("D3D.CreateDevice", {D3DERR_INVALIDCALL, D3DERR_INVALIDCALL});
    WriteConfig("3dinit.vsc",
                std::string(kValueScriptHeader) + "\r\n[3DInit]\r\nFullscreen = 1\r\n");
    // StartUp() cannot be used because it expects OnInit to succeed.
    ASSERT_EQ(app.Init(kAppIconId), S_OK);
    EXPECT_EQ(app.OnInit(), E_FAIL);
    // The change to a window is kept only when the window worked, so the configured 1 stays.
    EXPECT_EQ(Key("Fullscreen"), 1.0f);
}

TEST_F(App3D, FailedDeviceCreationFailsStartUpAndRunsNoFrame) {
    setup->Inject("D3D.CreateDevice", {D3DERR_INVALIDCALL, D3DERR_INVALIDCALL});
    EXPECT_EQ(app.Run(nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(app.frames, 0);
    // After a failed OnInit, Run() still calls the exit and save slots, but no Update or Render.
    EXPECT_EQ(app.calls, (Calls{"OnInit", "OnExit", "SaveConfig"}));
}

TEST_F(App3D, UnreadableInitScriptIsNotOverwritten) {
    WriteConfig("3dinit.vsc", "abc");  // no header and shorter than any key
    EXPECT_EQ(app.Run(nullptr, nullptr, nullptr), E_FAIL);
    // OnExit normally writes this file, so the three bytes survive only if a script that failed to
    // load is left out of the save.
    EXPECT_EQ(ReadBytes("scripts/config/3dinit.vsc"), "abc");
    const std::vector<std::string> log = LogTexts();
    EXPECT_NE(std::find(log.begin(), log.end(), "\tLoading 3D-Init-Script .. "), log.end());
    EXPECT_EQ(app.frames, 0);
}

TEST_F(App3D, FailedInitScriptSaveEndsWithFailure) {
    app.closeAfterFrames = 1;
    // The hook runs inside the first frame, after the script has loaded, so only the save at the
    // end can fail.
    app.renderHook = [] {
        // The save's rename cannot replace a folder.
        std::filesystem::remove("scripts/config/3dinit.vsc");
        std::filesystem::create_directory("scripts/config/3dinit.vsc");
    };
    const HRESULT hr = app.Run(nullptr, nullptr, nullptr);
    // The window was closed normally, so the failure can come only from the save.
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(ExitStatusFromResult(hr), 1);
    const std::vector<std::string> log = LogTexts();
    ExpectInOrder(log, {"\tSaving 3D-Init-Script .. ", "\tFAILED"});
    EXPECT_EQ(log.back(), "\tFAILED");
}

}  // namespace
