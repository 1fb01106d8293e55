// The application on the OpenGL device (SDL's offscreen video driver), started in a fresh
// working folder and closed by a scripted close after a few frames.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine/gui/app_test_support.h"
#include "tests/engine/gui/recording_app.h"
#include "tests/gl_driver_leaks.h"

namespace {

class AppEndToEnd : public AppHarness {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already chosen in the environment. Both variables
        // have to be in place before SDL starts its video and audio.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The base SetUp reads this flag to decide whether to install the headless backend, the
        // fake counter and the silent sound, so it must be cleared before that call.
        headless = false;
        AppHarness::SetUp();
    }
};

// Where each key stands in the text (npos when missing).
std::vector<size_t> KeyPositions(const std::string& text, const std::vector<std::string>& keys) {
    std::vector<size_t> at;
    for (const std::string& key : keys) {
        // The line break in front and the " = " behind make this match whole keys only. The
        // position found is that of the line break, which is enough for comparing order.
        at.push_back(text.find("\r\n" + key + " = "));
    }
    return at;
}

TEST_F(AppEndToEnd, StartsFramesClosesAndWritesItsFiles) {
    int status = -1;
    {
        // The inner block ends the application's lifetime before any file is read, so the checks
        // below see the files as they stand after its destructor has run.
        RecordingApp app;
        app.baseInit = true;
        app.baseUpdate = true;
        app.closeAfterFrames = 5;
        status = ExitStatusFromResult(app.Run(nullptr, nullptr, nullptr));
        EXPECT_EQ(app.frames, 5);
        EXPECT_GT(app.GetTotalTime(), 0.0);
    }
    EXPECT_EQ(status, 0);

    // The system script is made with its header and never written back.
    EXPECT_EQ(ReadBytes("scripts/config/sysinit.vsc"),
              std::string(kValueScriptHeader) + "\r\n\r\n");

    const std::string init3d = ReadBytes("scripts/config/3dinit.vsc");
    // Position 0 means the file begins with the header, not merely that it contains it.
    EXPECT_EQ(init3d.find(kValueScriptHeader), 0u);
    EXPECT_NE(init3d.find("[3DInit]"), std::string::npos);
    const std::vector<std::string> keys = {
        "Width",     "Height",    "Fullscreen", "LockableBackBuffer", "VertexShader", "PRC2T1Count",
        "PCT2Count", "PNT1Count", "VSync",      "MultiSampleType",    "BPP"};
    const std::vector<size_t> at = KeyPositions(init3d, keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        // The assertion stops at a missing key, because npos is the largest size_t and would pass
        // as "later" in the order check.
        ASSERT_NE(at[i], std::string::npos) << keys[i];
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]) << keys[i];
        }
    }
    size_t lines = 0;
    for (size_t p = init3d.find(" = "); p != std::string::npos; p = init3d.find(" = ", p + 1)) {
        ++lines;
    }
    // With all eleven keys found above, an equal count of " = " shows that no further setting was
    // written.
    EXPECT_EQ(lines, keys.size());

    ExpectInOrder(LogTexts(),
                  {"CMirnGame::Init - Start", "\tLoading System-Init-Script .. ", "\tOK",
                   "\tLoading System-Sound-Script .. ", "\tOK", "\tRegisterClass .. ok",
                   "\tWindow creation .. ok", "\tInit Input ..", "\tOK", "CMirnGame::Init - End",
                   "CMirn3DGame::Init - Start", "\tLoading 3D-Init-Script .. ", "\tOK",
                   "CMirn3DGame::Init - End", "\tSaving 3D-Init-Script .. ", "\tOK"});
    // ExpectInOrder lets other lines stand between the expected ones, so the very first line needs
    // its own check.
    EXPECT_EQ(LogTexts().front(), "CMirnGame::Init - Start");
}

TEST_F(AppEndToEnd, SecondStartReadsTheWrittenSettings) {
    // Only the two sizes are given, so this start also covers a settings file that lacks the other
    // keys.
    WriteConfig("3dinit.vsc", std::string(kValueScriptHeader) +
                                  "\r\n[3DInit]\r\nWidth = 320\r\nHeight = 240\r\n");
    RecordingApp app;
    app.baseInit = true;
    app.baseUpdate = true;
    app.closeAfterFrames = 2;
    // The client size is read during a frame, while the window is in use, rather than after Run
    // has returned.
    app.renderHook = [&app] {
        int w = 0, h = 0;
        app.GetWindow()->GetClientSize(&w, &h);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 240);
    };
    EXPECT_EQ(app.Run(nullptr, nullptr, nullptr), 0);
    // A width of 320 giving 0.5 corresponds to a layout width of 640.
    EXPECT_FLOAT_EQ(app.GetGuiScaleX(), 0.5f);
    const std::string init3d = ReadBytes("scripts/config/3dinit.vsc");
    EXPECT_NE(init3d.find("Width = 320"), std::string::npos);
}

}  // namespace
