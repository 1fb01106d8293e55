/*
 * Tests the device object's whole life on a recording device: creation with its fallbacks and log,
 * the display mode list, checks and resets, release, and the loaders. A fixture test usually
 * adjusts the shared RecordingSetup (modes, caps, injected results) and then calls Create, whose
 * creator callback hands that same setup to the recording Direct3D object. It then compares return
 * codes, present parameters, journal entries or log lines. Because the setup is shared, a test can
 * change it between calls and create again on the same object. The last test needs no device and
 * covers the script section that holds the start settings.
 */
#include "engine/render/mirn3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/proto.h"
#include "engine/core/value_script.h"
#include "platform/d3dx/d3dx_texture.h"
#include "platform/gfx/recording_device.h"
#include "tests/engine/core/temp_folder.h"

namespace {

D3DDISPLAYMODE Mode(uint32_t w, uint32_t h, D3DFORMAT f, uint32_t hz = 60) {
    return {w, h, hz, f};
}

// A log file's lines without the banner and the time stamps.
std::vector<std::string> LogLines(const std::string& path) {
    std::istringstream in(ReadBytes(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The first separator ends the time stamp, and the text after it keeps its indent: a stamp
        // followed by " :   width = 640" gives "  width = 640". A logged blank line stays as an
        // empty string, while a line with no separator is dropped.
        const size_t at = line.find(" : ");
        if (at != std::string::npos && line.find("Protokollierung") == std::string::npos) {
            lines.push_back(line.substr(at + 3));
        }
    }
    return lines;
}

// A device object on the recording device, with its log in a file of its own.
class Mirn3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        ASSERT_EQ(log.Open(logPath.c_str(), nullptr), 1);
        setup->modes = {Mode(640, 480, D3DFMT_R5G6B5), Mode(800, 600, D3DFMT_X8R8G8B8),
                        Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_X8R8G8B8)};
        device.SetDirect3DCreator([this](uint32_t sdk) -> IDirect3D8* {
            // EXPECT and not ASSERT: a fatal assertion returns without a value, which a callback
            // that returns a pointer can't do.
            EXPECT_EQ(sdk, 220u);
            return CreateRecordingDirect3D(setup);
        });
    }

    // Null for the log means the fixture's own log, so a test that wants no log has to call
    // device.Create itself. The window is null, and the counts are 8192 PNT1, 2048 PCT2 and 8192
    // PRC2T1 vertices.
    HRESULT Create(uint32_t w, uint32_t h, uint8_t bpp, uint32_t fullscreen,
                   CProto* withLog = nullptr, uint32_t shaders = 0) {
        return device.Create(nullptr, w, h, bpp, fullscreen, 0, 0, 8192, 2048, 8192,
                             withLog != nullptr ? withLog : &log, shaders, 0);
    }

    std::vector<std::string> Lines() const { return LogLines(logPath); }

    std::vector<D3DDISPLAYMODE> ModeList() const {
        std::vector<D3DDISPLAYMODE> modes;
        const DisplayModeList* list = device.GetModeList();
        // GetNext returns the entry at pos and moves pos on, to null after the last, so the loop
        // has no step of its own.
        for (DisplayModeList::Pos pos = list->GetHeadPosition(); pos != nullptr;) {
            modes.push_back(*list->GetNext(pos));
        }
        return modes;
    }

    // Members are destroyed from the bottom up: the device object goes before the setup and the
    // log it uses, and the log before the folder that holds its file.
    TempFolder folder;
    const std::string logPath = folder.Path("mirn3d.log");
    CProto log;
    std::shared_ptr<RecordingSetup> setup = std::make_shared<RecordingSetup>();
    Mirn3D device;
};

TEST_F(Mirn3DTest, WindowedCreationLogsEveryStepAndMakesTheBuffers) {
    ASSERT_EQ(Create(640, 480, 32, 0), S_OK);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "",
                           "creating Mirn3D object...",
                           "  hWnd = 0x0",
                           "  width = 640",
                           "  height = 480",
                           "  bpp = 32",
                           "  fullscreen = false",
                           "  multisample type = 0",
                           "  VSync = false",
                           "  dynamic VB vertex PNT1 count = 8192",
                           "  dynamic VB vertex PCT2 count = 2048",
                           "  dynamic VB vertex PRC2T1 count = 8192",
                           "  vertex shader = false",
                           "  creating Direct3D... OK",
                           "  retrieving HAL device caps... OK",
                           "  init present parameters... OK",
                           "  vertex processing... HARDWARE",
                           "  creating Direct3D device... OK",
                           "  retrieving Direct3D device caps... OK",
                           "  creating world matrix stack... OK",
                           "  creating dynamic vertex PNT1 buffer... OK",
                           "  creating dynamic vertex PCT2 buffer... OK",
                           "  creating dynamic vertex PRC2T1 buffer... OK",
                           "OK",
                           "",
                       }));
    // Sizes are in bytes at 32 per vertex: 8192 * 32 = 262144 and 2048 * 32 = 65536. The order
    // PNT1, PCT2, PRC2T1 matters to the failure test below, which lets the first creation pass to
    // hit PCT2.
    EXPECT_EQ(setup->journal->Texts("CreateVertexBuffer"),
              (std::vector<std::string>{"CreateVertexBuffer(262144, 0x8, 0x112, 2) = VB1",
                                        "CreateVertexBuffer(65536, 0x8, 0x242, 2) = VB2",
                                        "CreateVertexBuffer(262144, 0x8, 0x1C4, 2) = VB3"}));
    EXPECT_EQ(device.GetPNT1Capacity(), 8192u);
    EXPECT_EQ(device.GetPCT2Capacity(), 2048u);
    EXPECT_EQ(device.GetPRC2T1Capacity(), 8192u);
    EXPECT_EQ(device.GetDynamicPCT2().buffer, device.GetPCT2Buffer());
    ASSERT_NE(device.GetMatrixStack(), nullptr);
    EXPECT_EQ(device.GetMatrixStack()->GetTop()->_11, 1.0f);

    const D3DPRESENT_PARAMETERS* pp = device.GetPresentParameters();
    EXPECT_EQ(pp->Windowed, 1);
    EXPECT_EQ(pp->BackBufferWidth, 0u);                // the window's client area
    EXPECT_EQ(pp->BackBufferFormat, D3DFMT_X8R8G8B8);  // the desktop's
    EXPECT_EQ(pp->BackBufferCount, 1u);
    EXPECT_EQ(pp->SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(pp->AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(pp->FullScreen_PresentationInterval, 0u);

    // 32 stage-state sets: min, mag, mip filter linear and coordinate index 0 on stages 0 to 7.
    const std::vector<std::string> stages = setup->journal->Texts("SetTextureStageState");
    ASSERT_EQ(stages.size(), 32u);
    EXPECT_EQ(stages[0], "SetTextureStageState(0, 17, 2)");
    EXPECT_EQ(stages[1], "SetTextureStageState(0, 16, 2)");
    EXPECT_EQ(stages[2], "SetTextureStageState(0, 18, 2)");
    EXPECT_EQ(stages[3], "SetTextureStageState(0, 11, 0)");
    // Stages are set one after another, four states each, so the last entry is 7 * 4 + 3 = 31.
    EXPECT_EQ(stages[31], "SetTextureStageState(7, 11, 0)");
}

TEST_F(Mirn3DTest, ModeListIsFilteredDeduplicatedAndSorted) {
    // Of these 14 modes 10 remain. 320 x 240, 1024 x 399 and 639 x 480 fall below the least width
    // of 640 or height of 400, while 640 x 400 is just large enough. The 60 and 75 Hz entries
    // merge into one, as size and format alone tell modes apart and the rate is stored as 0.
    setup->modes = {
        Mode(1024, 768, D3DFMT_A8R8G8B8),     Mode(1024, 768, D3DFMT_X8R8G8B8, 60),
        Mode(1024, 768, D3DFMT_X8R8G8B8, 75), Mode(800, 600, D3DFMT_X8R8G8B8),
        Mode(640, 480, D3DFMT_R5G6B5),        Mode(640, 480, D3DFMT_X1R5G5B5),
        Mode(640, 480, D3DFMT_A1R5G5B5),      Mode(640, 480, D3DFMT_A4R4G4B4),
        Mode(640, 480, D3DFMT_A8R3G3B2),      Mode(640, 480, D3DFMT_X4R4G4B4),
        Mode(320, 240, D3DFMT_X8R8G8B8),      Mode(1024, 399, D3DFMT_X8R8G8B8),
        Mode(639, 480, D3DFMT_X8R8G8B8),      Mode(640, 400, D3DFMT_X8R8G8B8),
    };
    ASSERT_EQ(Create(1024, 768, 32, 1), S_OK);
    // 16-bit modes sort before 32-bit ones, so 640 x 480 at 16 bits precedes 640 x 400 at 32;
    // within a depth the size rises. Modes equal in both come out here in the reverse of the
    // adapter's order.
    const std::vector<D3DDISPLAYMODE> expected = {
        Mode(640, 480, D3DFMT_X4R4G4B4, 0),  Mode(640, 480, D3DFMT_A8R3G3B2, 0),
        Mode(640, 480, D3DFMT_A4R4G4B4, 0),  Mode(640, 480, D3DFMT_A1R5G5B5, 0),
        Mode(640, 480, D3DFMT_X1R5G5B5, 0),  Mode(640, 480, D3DFMT_R5G6B5, 0),
        Mode(640, 400, D3DFMT_X8R8G8B8, 0),  Mode(800, 600, D3DFMT_X8R8G8B8, 0),
        Mode(1024, 768, D3DFMT_X8R8G8B8, 0), Mode(1024, 768, D3DFMT_A8R8G8B8, 0),
    };
    EXPECT_EQ(ModeList(), expected);
    // Both 32-bit formats at 1024 by 768: X8R8G8B8 is listed first and taken.
    EXPECT_EQ(device.GetPresentParameters()->BackBufferFormat, D3DFMT_X8R8G8B8);
    // The search takes the first entry with this size and depth, here X4R4G4B4, which heads the
    // 16-bit group. The depth has to match exactly: 24 isn't rounded to a neighbour, and no match
    // gives null.
    EXPECT_EQ(device.FindDisplayMode(640, 480, 16)->Format, D3DFMT_X4R4G4B4);
    EXPECT_EQ(device.FindDisplayMode(640, 480, 24), nullptr);
    EXPECT_EQ(device.FindDisplayMode(640, 480, 8), nullptr);
}

TEST_F(Mirn3DTest, ModeTableStopsAtItsSize) {
    setup->modes.clear();
    for (uint32_t i = 0; i < 300; ++i) {
        setup->modes.push_back(Mode(640 + i, 480, D3DFMT_X8R8G8B8));
    }
    ASSERT_EQ(Create(640, 480, 32, 0), S_OK);
    // 300 modes against a table of 256 leaves 44 out, without failing creation. The later ones go:
    // widths run from 640 to 939 and the last one kept is 895.
    EXPECT_EQ(device.GetModeList()->GetCount(), 256u);
    EXPECT_EQ(ModeList().back().Width, 640u + 255u);
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  display modes: 44 more than 256 left out"),
              lines.end());
}

// The order of choice for full screen: the asked size and depth, then 640 x 480 at 16 bits, then
// the head of the sorted list, then failure. In the "first listed mode" case the adapter names
// 1024 x 768 first, yet 800 x 600 is taken because the list is sorted. The depth buffer follows
// the depth asked for: 32 gives D24S8 even when the mode falls back to 16 bits.
TEST_F(Mirn3DTest, FullScreenFallsBack) {
    struct Case {
        const char* name;
        std::vector<D3DDISPLAYMODE> modes;
        uint32_t width, height;
        uint8_t bpp;
        HRESULT result;
        uint32_t backWidth, backHeight;
        D3DFORMAT backFormat;
        DisplaySettings settings;  // width, height, bpp as kept
        D3DFORMAT depth;
    };
    // clang-format off
    const Case cases[] = {
        {"exact size", {Mode(800, 600, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_R5G6B5)},
         800, 600, 32, S_OK, 800, 600, D3DFMT_X8R8G8B8, {800, 600, 32}, D3DFMT_D24S8},
        {"640x480x16 keeps the asked depth's buffer",
         {Mode(800, 600, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_R5G6B5)},
         1280, 1024, 32, S_OK, 640, 480, D3DFMT_R5G6B5, {640, 480, 16}, D3DFMT_D24S8},
        {"640x480x16 asked as 16", {Mode(640, 480, D3DFMT_X1R5G5B5)},
         1280, 1024, 16, S_OK, 640, 480, D3DFMT_X1R5G5B5, {640, 480, 16}, D3DFMT_D16},
        {"first listed mode", {Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8)},
         1280, 1024, 32, S_OK, 800, 600, D3DFMT_X8R8G8B8, {800, 600, 32}, D3DFMT_D24S8},
        {"empty list", {Mode(320, 200, D3DFMT_X8R8G8B8)},
         640, 480, 32, E_FAIL, 0, 0, D3DFMT_UNKNOWN, {640, 480, 32}, D3DFMT_UNKNOWN},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup->modes = c.modes;
        // One device object serves all the cases, so Create also has to replace what the case
        // before left behind, and after a failure it leaves no device.
        ASSERT_EQ(Create(c.width, c.height, c.bpp, 1), c.result);
        // After a fallback the settings hold the mode that was chosen; after a failure they hold
        // what was asked.
        const DisplaySettings* s = device.GetDisplaySettings();
        EXPECT_EQ(s->width, c.settings.width);
        EXPECT_EQ(s->height, c.settings.height);
        EXPECT_EQ(s->bpp, c.settings.bpp);
        EXPECT_EQ(s->fullscreen, 1u);
        if (c.result == S_OK) {
            EXPECT_EQ(device.GetCurrentMode().Width, c.settings.width);
            EXPECT_EQ(device.GetCurrentMode().Format, c.backFormat);
            const D3DPRESENT_PARAMETERS* pp = device.GetPresentParameters();
            EXPECT_EQ(pp->Windowed, 0);
            EXPECT_EQ(pp->BackBufferWidth, c.backWidth);
            EXPECT_EQ(pp->BackBufferHeight, c.backHeight);
            EXPECT_EQ(pp->BackBufferFormat, c.backFormat);
            EXPECT_EQ(pp->AutoDepthStencilFormat, c.depth);
            EXPECT_EQ(pp->FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
        } else {
            EXPECT_EQ(device.GetDevice(), nullptr);
        }
    }
    // Each refusal says why before the step fails.
    const std::vector<std::string> lines = Lines();
    const std::vector<std::string> expected = {
        "  full-screen mode 640 x 480 at 32 bpp is not listed",
        "  the adapter lists no full-screen mode this device can use",
        "  init present parameters... FAILED"};
    // The log holds all the cases, but only the last one asks for 640 x 480 at 32 bpp. Each search
    // starts at the previous match, so the three lines have to appear in this order.
    auto at = lines.begin();
    for (const std::string& line : expected) {
        at = std::find(at, lines.end(), line);
        ASSERT_NE(at, lines.end()) << "missing or out of order: " << line;
    }
}

TEST_F(Mirn3DTest, WindowHandleIsLoggedAsAnAddress) {
    // An address above 2^31, as 64-bit heaps have them: as an int it showed negative.
    PlatformWindow* const window = reinterpret_cast<PlatformWindow*>(uintptr_t{0x7F12A4B0C8D0});
    device.Create(window, 640, 480, 32, 0, 0, 0, 8192, 2048, 8192, &log, 0, 0);
    EXPECT_EQ(Lines()[2], "  hWnd = 0x7f12a4b0c8d0");
}

TEST_F(Mirn3DTest, SoftwareVertexProcessingRetryAndChoice) {
    setup->hardwareVertexProcessing = false;
    ASSERT_EQ(Create(640, 480, 32, 0), S_OK);
    // 0x40 asks for hardware vertex processing and 0x20 for software: the failed first try is
    // repeated once with the other flag.
    EXPECT_EQ(
        setup->journal->Texts("D3D.CreateDevice"),
        (std::vector<std::string>{"D3D.CreateDevice(0, 1, 0x40)", "D3D.CreateDevice(0, 1, 0x20)"}));
    const std::vector<std::string> lines = Lines();
    const std::vector<std::string> retry = {
        "  vertex processing... HARDWARE", "  creating Direct3D device... FAILED",
        "  vertex processing... SOFTWARE", "  creating Direct3D device... OK"};
    EXPECT_NE(std::search(lines.begin(), lines.end(), retry.begin(), retry.end()), lines.end());
    EXPECT_EQ(static_cast<RecordingDevice*>(device.GetDevice())->BehaviorFlags(),
              D3DCREATE_SOFTWARE_VERTEXPROCESSING);

    // Vertex shaders wanted on hardware without them: software from the start.
    setup->hardwareVertexProcessing = true;
    // Shader version 0.0 means no hardware vertex shaders. As the call below asks for shaders, the
    // hardware try is skipped, although it would succeed.
    setup->caps.VertexShaderVersion = D3DVS_VERSION(0, 0);
    setup->journal->Clear();
    ASSERT_EQ(Create(640, 480, 32, 0, nullptr, 1), S_OK);
    EXPECT_EQ(setup->journal->Texts("D3D.CreateDevice"),
              (std::vector<std::string>{"D3D.CreateDevice(0, 1, 0x20)"}));
}

TEST_F(Mirn3DTest, EachFailingStepWritesItsThreeLines) {
    struct Case {
        const char* name;
        const char* operation;  // injected failure, null: no Direct3D object
        HRESULT injected;
        const char* step;
    };
    const Case cases[] = {
        {"direct3d", nullptr, E_FAIL, "  creating Direct3D... FAILED"},
        {"hal caps", "D3D.GetDeviceCaps", D3DERR_NOTAVAILABLE,
         "  retrieving HAL device caps... FAILED"},
        {"present", "D3D.GetAdapterDisplayMode", D3DERR_NOTAVAILABLE,
         "  init present parameters... FAILED"},
        {"device", "D3D.CreateDevice", D3DERR_OUTOFVIDEOMEMORY,
         "  creating Direct3D device... FAILED"},
        {"device caps", "GetDeviceCaps", D3DERR_INVALIDCALL,
         "  retrieving Direct3D device caps... FAILED"},
        {"pct2", "CreateVertexBuffer", E_OUTOFMEMORY,
         "  creating dynamic vertex PCT2 buffer... FAILED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder own;
        const std::string path = own.Path("step.log");
        CProto stepLog(path.c_str(), nullptr);
        auto caseSetup = std::make_shared<RecordingSetup>();
        caseSetup->modes = setup->modes;
        Mirn3D object;
        object.SetDirect3DCreator([&](uint32_t) -> IDirect3D8* {
            return c.operation == nullptr ? nullptr : CreateRecordingDirect3D(caseSetup);
        });
        if (c.operation != nullptr) {
            if (std::string(c.operation) == "D3D.CreateDevice") {
                // Injected results are used up one per call. Device creation is tried twice, so
                // both tries have to fail; for the buffers the first result lets PNT1 through and
                // the second stops PCT2.
                caseSetup->Inject(c.operation, {c.injected, c.injected});
            } else if (std::string(c.operation) == "CreateVertexBuffer") {
                caseSetup->Inject(c.operation, {S_OK, c.injected});
            } else {
                caseSetup->Inject(c.operation, {c.injected});
            }
        }
        // Create passes on the code of the step that failed, except for the display mode query,
        // whose error becomes E_FAIL; a creator that returns null has no code to pass on and gives
        // E_FAIL too.
        const HRESULT expected = c.operation == nullptr ? E_FAIL
                                 : std::string(c.operation) == "D3D.GetAdapterDisplayMode"
                                     ? E_FAIL
                                     : c.injected;
        stepLog.SetThreshold(2);  // the retry's lines are level 1
        EXPECT_EQ(object.Create(nullptr, 640, 480, 32, 0, 0, 0, 8, 8, 8, &stepLog, 0, 0), expected);
        const std::vector<std::string> lines = LogLines(path);
        char code[32];
        std::snprintf(code, sizeof code, "FAILED (%X)", static_cast<uint32_t>(expected));
        EXPECT_EQ(lines,
                  (std::vector<std::string>{"", "creating Mirn3D object...", c.step, code, ""}));
        // What was made is released again (the mode list stays).
        EXPECT_EQ(object.GetDevice(), nullptr);
        EXPECT_EQ(object.GetPCT2Capacity(), 0u);
        EXPECT_EQ(object.GetPNT1Buffer(), nullptr);
        EXPECT_EQ(object.GetMatrixStack(), nullptr);
    }
}

TEST_F(Mirn3DTest, MissingD24S8GivesD16) {
    setup->depthFormats = {D3DFMT_D16};
    ASSERT_EQ(Create(640, 480, 32, 0), S_OK);
    EXPECT_EQ(device.GetPresentParameters()->AutoDepthStencilFormat, D3DFMT_D16);
    // One creation call: the lack of the format is found by asking beforehand, not by a failed
    // try.
    EXPECT_EQ(setup->journal->Count("D3D.CreateDevice"), 1u);
}

TEST_F(Mirn3DTest, MultisampleFallsBackToNone) {
    setup->multiSampleTypes = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_4_SAMPLES};
    ASSERT_EQ(device.Create(nullptr, 640, 480, 32, 0, 4, 0, 8, 8, 8, &log, 0, 0), S_OK);
    EXPECT_EQ(device.GetPresentParameters()->MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    // Type 2 isn't supported and gives none, not the supported 4. The settings below still keep
    // the 2 that was asked for.
    ASSERT_EQ(device.Create(nullptr, 640, 480, 32, 0, 2, 0, 8, 8, 8, &log, 0, 0), S_OK);
    EXPECT_EQ(device.GetPresentParameters()->MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(device.GetDisplaySettings()->multiSampleType, 2u);
}

TEST_F(Mirn3DTest, CheckDeviceFollowsTheCooperativeLevel) {
    ASSERT_EQ(Create(640, 480, 32, 0), S_OK);
    // One level is used up by each CheckDevice call. The results are 1 for ready, 0 for lost and
    // -1 for a device that was reset in this call, after which the 32 stage states are set again
    // because a reset returns them to their defaults.
    setup->cooperativeLevels = {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3D_OK,
                                D3DERR_DRIVERINTERNALERROR, D3DERR_DRIVERINTERNALERROR};
    setup->journal->Clear();
    EXPECT_EQ(device.CheckDevice(), 0);
    EXPECT_EQ(setup->journal->Count("Reset"), 0u);
    EXPECT_EQ(device.CheckDevice(), -1);
    EXPECT_EQ(setup->journal->Count("Reset"), 1u);
    EXPECT_EQ(setup->journal->Count("SetTextureStageState"), 32u);
    EXPECT_EQ(device.CheckDevice(), 1);
    EXPECT_EQ(device.CheckDevice(), 0);  // an unexpected error counts as lost
    EXPECT_EQ(device.CheckDevice(), 0);
    const std::vector<std::string> lines = Lines();
    // Two checks in a row met the same error, but it is logged once, so a lasting error isn't
    // written again at the next check.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "CheckDevice: unexpected cooperative level (88760827)"),
              1);

    // A failing reset leaves the device lost for this frame.
    setup->cooperativeLevels = {D3DERR_DEVICENOTRESET};
    setup->Inject("Reset", {D3DERR_DEVICELOST});
    EXPECT_EQ(device.CheckDevice(), 0);
}

TEST_F(Mirn3DTest, ResetKeepsTheOldParametersWhenItFails) {
    ASSERT_EQ(Create(640, 480, 32, 0), S_OK);
    // The injected failure is used up by the first Reset, so the same arguments succeed further
    // down. New values are kept only once the device has accepted them.
    setup->Inject("Reset", {D3DERR_INVALIDCALL});
    EXPECT_EQ(device.Reset(1024, 768, 32, 1, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device.GetPresentParameters()->Windowed, 1);
    EXPECT_EQ(device.GetDisplaySettings()->width, 640u);
    EXPECT_EQ(device.GetDisplaySettings()->fullscreen, 0u);

    setup->journal->Clear();
    ASSERT_EQ(device.Reset(1024, 768, 32, 1, 0, 1), S_OK);
    EXPECT_EQ(setup->journal->Texts("Reset"),
              (std::vector<std::string>{"Reset(1024, 768, 22, 1, 0, 1, 0, 1, 75, 0x0, 0x1)"}));
    EXPECT_EQ(setup->journal->Count("SetTextureStageState"), 32u);
    EXPECT_EQ(device.GetDisplaySettings()->width, 1024u);
    EXPECT_EQ(device.GetDisplaySettings()->vsync, 1u);
}

TEST_F(Mirn3DTest, ReleaseAllInOrderAndTwice) {
    ASSERT_EQ(Create(640, 480, 32, 0), S_OK);
    device.ReleaseAll();
    // The second call finds nothing left and must do no harm; afterwards CheckDevice reports 0, as
    // for a lost device.
    device.ReleaseAll();
    EXPECT_EQ(device.GetDevice(), nullptr);
    EXPECT_EQ(device.GetPCT2Buffer(), nullptr);
    EXPECT_EQ(device.GetPRC2T1Capacity(), 0u);
    EXPECT_EQ(device.CheckDevice(), 0);
    EXPECT_EQ(device.GetModeList()->GetCount(), 4u);  // the list stays
}

TEST_F(Mirn3DTest, ZeroCountsMakeNoBuffers) {
    // A count of zero skips the buffer without failing creation, leaving a null pointer and a
    // capacity of 0.
    ASSERT_EQ(device.Create(nullptr, 640, 480, 32, 0, 0, 0, 0, 0, 0, &log, 0, 0), S_OK);
    EXPECT_EQ(setup->journal->Count("CreateVertexBuffer"), 0u);
    EXPECT_EQ(device.GetPNT1Buffer(), nullptr);
    EXPECT_EQ(device.GetDynamicPNT1().capacity, 0u);
}

TEST_F(Mirn3DTest, SilentWithoutALogAndTheSameResults) {
    // Without hardware processing Create also runs its retry, so the log lines of that path are
    // tried with a null log too.
    setup->hardwareVertexProcessing = false;
    CProto silent;  // never opened: writes nothing
    ASSERT_EQ(device.Create(nullptr, 640, 480, 32, 0, 0, 0, 8, 8, 8, nullptr, 0, 0), S_OK);
    EXPECT_EQ(device.GetLog(), nullptr);
    EXPECT_EQ(device.CheckDevice(), 1);
    EXPECT_EQ(device.LoadFont("data/fonts/none.fnt", nullptr), E_FAIL);
    // The fixture's log is open all the while, so an empty list shows that nothing was written
    // there in place of the absent log.
    EXPECT_EQ(Lines(), std::vector<std::string>{});
    setup->modes.clear();
    EXPECT_EQ(device.Create(nullptr, 640, 480, 32, 1, 0, 0, 8, 8, 8, nullptr, 0, 0), E_FAIL);
    EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(Mirn3DTest, LoadersLogTheirFiles) {
    ASSERT_EQ(Create(640, 480, 32, 0), S_OK);
    // This loader ignores the file name and makes a small texture, so a load succeeds without a
    // file. The caller owns the reference and releases it.
    device.SetTextureLoader([](IDirect3DDevice8* d, const char*, IDirect3DTexture8** out) {
        return d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, out);
    });
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device.LoadTexture("data/textures/a.tga", &texture), S_OK);
    ASSERT_NE(texture, nullptr);
    texture->Release();
    // A non-null start value, not to be followed, shows that a failing LoadModel sets the pointer
    // to null.
    Model* model = reinterpret_cast<Model*>(&texture);
    EXPECT_EQ(device.LoadModel("data/models/b.mdl", &model), E_FAIL);
    EXPECT_EQ(model, nullptr);
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(lines[lines.size() - 2], "loading data/textures/a.tga... OK");
    EXPECT_EQ(lines.back(), "loading data/models/b.mdl... FAILED (80004005)");

    // The platform's loader gives the reason of a refusal its own line.
    device.SetTextureLoader(D3DXCreateTextureFromFile);
    const std::string gif = folder.Path("a.gif");
    WriteBytes(gif, "GIF89a");
    EXPECT_EQ(device.LoadTexture(gif.c_str(), &texture), D3DXERR_INVALIDDATA);
    const std::vector<std::string> refused = Lines();
    EXPECT_EQ(refused[refused.size() - 2],
              "texture " + gif + ": not an image format a texture can be");
    EXPECT_EQ(refused.back(), "loading " + gif + "... FAILED (88760B59)");
}

TEST(Mirn3DInitScript, ReadsKeysWithDefaultsAndWritesTheDisplayBack) {
    ValueScript section;
    section.SetFloat("Width", 1024);
    section.SetFloat("BPP", 16);
    // A negative count becomes 0 instead of wrapping to a huge unsigned number. Keys left out,
    // such as the height, take their defaults: 480 here and 8192 for the other two counts.
    section.SetFloat("PCT2Count", -5);
    const Mirn3DInit init = ReadMirn3DInit(&section);
    EXPECT_EQ(init.width, 1024u);
    EXPECT_EQ(init.height, 480u);
    EXPECT_EQ(init.bpp, 16);
    EXPECT_EQ(init.pct2Count, 0u);
    EXPECT_EQ(init.pnt1Count, 8192u);
    EXPECT_EQ(init.prc2t1Count, 8192u);
    EXPECT_NE(section.FindEntry("LockableBackBuffer"), nullptr);  // missing keys are added
    DisplaySettings s{800, 600, 32, 1, 2, 1, 0};
    WriteMirn3DDisplay(&section, s);
    // The default of 0 differs from each expected value, so a key that wasn't written would fail.
    // Width held 1024 before, so it is overwritten.
    EXPECT_EQ(section.GetFloat("Width", 0), 800.0f);
    EXPECT_EQ(section.GetFloat("MultiSampleType", 0), 2.0f);
    EXPECT_EQ(section.GetFloat("VSync", 0), 1.0f);
}

}  // namespace
