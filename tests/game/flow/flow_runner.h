#pragma once

// The game-flow test kit, part two: a runner that starts a real Game in the test process on the
// start-up tree (tests/game/flow/flow_tree.h) and drives it frame by frame.
//
//     class MyFlow : public GameFlowTest {};
//     TEST_F(MyFlow, Something) {
//         tree.damage["scripts/gui/creditsmenu.vsc"] = FlowDamage::kMissing;   // optional
//         game().OnFrame(3, [](FlowGame& g) { ... });    // look at the game after frame 3
//         game().Click(ProjectNode("mo_prof"), 5);       // a click there in frame 5
//         EXPECT_EQ(Run(10), 0);                         // ten frames, then quit; exit status
//         ExpectGoldenStart();
//     }
//
// By default the game runs on SDL's offscreen video driver (software OpenGL) with the dummy
// audio driver; `recording = true` before the start gives the headless platform with the
// recording device (`setup` sets its modes and failures) and no sound device, for journal checks.
// Either way the counter is the fake one, advanced by `dt` after each frame, the generator is
// seeded with `seed` at the start, and the working folder is a fresh temporary one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/gui/app_main.h"
#include "engine/render/camera.h"
#include "game/flow/game.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/ui/ui_skin.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/gfx/recording_device.h"
#include "platform/win/event_pump.h"
#include "tests/engine/gui/app_test_support.h"
#include "tests/game/flow/flow_tree.h"

// A Game that counts its frames, feeds each frame's events, lets the test look at it after any
// frame, advances the fake counter and quits after a given frame.
class FlowGame : public Game {
public:
    using FrameHook = std::function<void(FlowGame&)>;

    int frames = 0;       // frames begun (Update calls)
    int quitAfter = 0;    // Quit at the end of this frame (0: never)
    int64_t dtTicks = 0;  // the fake counter's advance after each frame
    std::map<int, std::vector<PlatformEvent>> events;  // by frame, from 1
    std::map<int, std::vector<FrameHook>> hooks;       // after the frame, by frame

    // Runs after the frame (its Update and Render) with that number.
    void OnFrame(int frame, FrameHook hook) { hooks[frame].push_back(std::move(hook)); }

    // Synthetic input, routed as the event pump routes SDL's at the start of the frame.
    void MouseMove(int frame, int x, int y) {
        PlatformEvent e;
        e.type = PlatformEventType::MouseMove;
        e.dx = x - lastX_;
        e.dy = y - lastY_;
        e.x = lastX_ = x;
        e.y = lastY_ = y;
        events[frame].push_back(e);
    }
    void Button(int frame, int button, bool down) {
        PlatformEvent e;
        e.type = down ? PlatformEventType::MouseButtonDown : PlatformEventType::MouseButtonUp;
        e.button = button;
        e.x = lastX_;
        e.y = lastY_;
        events[frame].push_back(e);
    }
    // Move there in the frame, press in it, release in the next.
    void Click(const D3DXVECTOR3& pixel, int frame, int button = 0) {
        MouseMove(frame, static_cast<int>(pixel.x), static_cast<int>(pixel.y));
        Button(frame, button, true);
        Button(frame + 1, button, false);
    }
    // A physical key (platform/input/physical_key.h) down or up.
    void Key(int frame, uint16_t key, bool down) {
        PlatformEvent e;
        e.type = down ? PlatformEventType::KeyDown : PlatformEventType::KeyUp;
        e.key = key;
        events[frame].push_back(e);
    }
    void Wheel(int frame, int notches) {
        PlatformEvent e;
        e.type = PlatformEventType::MouseWheel;
        e.wheel = notches;
        events[frame].push_back(e);
    }
    void Text(int frame, const std::string& utf8) {
        PlatformEvent e;
        e.type = PlatformEventType::Text;
        utf8.copy(e.text, sizeof e.text - 1);
        events[frame].push_back(e);
    }

    // The log's threshold from the start of slot 4 on (the frame's start opens the log).
    int32_t logThreshold = 1;
    HRESULT OnInit() override {
        EngineLog().SetThreshold(logThreshold);
        return Game::OnInit();
    }

    HRESULT Update(double dt) override {
        ++frames;
        const auto due = events.find(frames);
        if (due != events.end()) {
            for (const PlatformEvent& e : due->second) {
                PlatformRouteEvent(e);
            }
        }
        return Game::Update(dt);
    }
    HRESULT Render() override {
        const HRESULT hr = Game::Render();
        const auto due = hooks.find(frames);
        if (due != hooks.end()) {
            for (const FrameHook& hook : due->second) {
                hook(*this);
            }
        }
        if (quitAfter != 0 && frames >= quitAfter) {
            Quit();
        }
        PlatformAdvanceFakeCounter(dtTicks);
        return hr;
    }

private:
    int lastX_ = 0;
    int lastY_ = 0;
};

class GameFlowTest : public AppHarness {
protected:
    // The golden start: the start-up's lines in order, as every game-flow test may expect them.
    static const std::vector<std::string>& GoldenStartLines() {
        static const std::vector<std::string> lines = {
            "CMirnGame::Init - Start",
            "\tLoading System-Init-Script .. ",
            "\tOK",
            "\tLoading System-Sound-Script .. ",
            "\tOK",
            "\tRegisterClass .. ok",
            "\tWindow creation .. ok",
            "\tInit Input ..",
            "\tOK",
            "CMirnGame::Init - End",
            "CMirn3DGame::Init - Start",
            "\tLoading 3D-Init-Script .. ",
            "\tOK",
            "CMirn3DGame::Init - End",
            "Game::Init -------- Start",
            "\t\tInit loading gfx handler",
            "\t\tOK",
            "\t\tLoading loading gfx script",
            "\t\tOK",
            "\tInit Gfx",
            "\t\tInit GUI Gfx Handler",
            "\t\tOK",
            "\t\tLoading GUI Gfx Script",
            "\t\tOK",
            "\t\tInit Gfx Gfx Handler",
            "\t\tOK",
            "\t\tLoading Gfx Gfx Script",
            "\t\tOK",
            "\t\tInit Shader Handler",
            "\t\tOK",
            "\t\tLoading Shader Script",
            "\t\tOK",
            "\tOK",
            "\tInit Sound",
            "\t\tInit Sound FX Handler",
            "\t\tOK",
            "\t\tInit Sound FX Script",
            "\t\tOK",
            "\tOK",
            "\tInit GameGUI",
            "\tOK",
            "Game::Init -------- End",
        };
        return lines;
    }

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        AppHarness::SetUp();
        Game::Gears() = LoadingGears{};
        Game::Steps().Reset();
        // A game made where an earlier test's stood would find the skin caches that one filled.
        ResetUiSkinCaches();
    }
    void TearDown() override {
        game_.reset();
        AppHarness::TearDown();
    }

    // The game of this test, made on first use (before the start, to script its frames).
    FlowGame& game() {
        if (game_ == nullptr) {
            game_ = std::make_unique<FlowGame>();
        }
        return *game_;
    }

    // The next game() is a new game (the tree stays written).
    void ResetGame() {
        game_.reset();
        EngineLog().Close();
    }

    // Writes the tree unless written, then prepares the platform for the chosen mode.
    void Prepare() {
        if (!treeWritten_) {
            ASSERT_TRUE(WriteFlowTree(".", tree));
            treeWritten_ = true;
        }
        if (recording) {
            PlatformSetBackend(PlatformBackend::Headless);
            SetSoundBackend(SoundBackend::NoDevice);
            game().GetDevice().SetDirect3DCreator(
                [this](uint32_t) -> IDirect3D8* { return CreateRecordingDirect3D(setup); });
        } else {
            PlatformSetBackend(PlatformBackend::Sdl);
            SetSoundBackend(SoundBackend::Sdl);
        }
        PlatformUseFakeCounter(kFrequency, 0);
        game().dtTicks = static_cast<int64_t>(dt * kFrequency);
        MirnSrand(seed);
    }

    // Runs the game through the program's entry for that many frames, then quits; the exit
    // status. The game object stays for the test to look at.
    int Run(int frames) {
        Prepare();
        game().quitAfter = frames;
        return RunApplication(game());
    }

    // Starts the game without the run loop (the application frame's start, then slot 4):
    // S_OK or the start-up's failure. Frames then run with Frame() and the exit with Finish().
    HRESULT Start() {
        Prepare();
        if (FAILED(game().Init(kAppIconId))) {
            return E_FAIL;
        }
        return game().OnInit();
    }
    void Frame() { game().Frame(); }
    // The run loop's exit: slot 5, then the configuration save once more.
    HRESULT Finish() {
        game().OnExit();
        return game().SaveConfig();
    }

    // A world point in client pixels through the game's camera and the device's viewport, so
    // that a click there lands on it through real picking.
    D3DXVECTOR3 ProjectPoint(const D3DXVECTOR3& world) {
        Camera* camera = game().GetCamera();
        D3DXVECTOR3 out(0, 0, 0);
        if (camera == nullptr) {
            return out;
        }
        camera->Rebuild();
        const DisplaySettings* settings = game().GetDevice().GetDisplaySettings();
        D3DVIEWPORT8 viewport = {0, 0, settings->width, settings->height, 0.0f, 1.0f};
        D3DXVec3Project(&out, &world, &viewport, &camera->GetProjection(), &camera->GetView(),
                        nullptr);
        return out;
    }
    // A named node of the live tree, by its world position; the origin when it is missing.
    D3DXVECTOR3 ProjectNode(const char* name) {
        SceneWorld* world = game().GetSceneWorld();
        const ObjectTreeNode* node = world != nullptr ? world->GetLiveTree()->Find(name) : nullptr;
        EXPECT_NE(node, nullptr) << name;
        return ProjectPoint(node != nullptr ? node->pos : D3DXVECTOR3(0, 0, 0));
    }

    // The log holds the golden start, then the exit's 3DInit save, and no failure.
    void ExpectGoldenStart() {
        const std::vector<std::string> log = LogTexts();
        std::vector<std::string> expected = GoldenStartLines();
        expected.push_back("\tSaving 3D-Init-Script .. ");
        expected.push_back("\tOK");
        ExpectInOrder(log, expected);
        for (const std::string& line : log) {
            EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
        }
    }

    // The tree's options, used at the first start.
    FlowTreeOptions tree;
    bool recording = false;
    std::shared_ptr<RecordingSetup> setup = std::make_shared<RecordingSetup>();
    double dt = 0.02;   // seconds per frame
    uint32_t seed = 1;  // the engine generator's seed at the start

private:
    std::unique_ptr<FlowGame> game_;
    bool treeWritten_ = false;
};
