// The frame between two drawings on the golden start: the fixed step of 0.01 s and its cap, the
// clocks, the Pause key, the frame rate, the CD track change, the cursor choice and the device
// state after a set-up or a reset.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "engine/render/particles.h"
#include "game/flow/digit_counter.h"
#include "game/scene/effect_list.h"
#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"
#include "platform/cd/cd_audio.h"
#include "platform/input/physical_key.h"
#include "platform/win/cursor.h"
#include "tests/game/flow/counting_window.h"
#include "tests/game/flow/flow_runner.h"

namespace {

std::string ConfigWith(const std::string& lines) {
    return std::string(kValueScriptHeader) + "\r\n\r\n[Config]\r\n" + lines;
}

class GameFrame : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        recording = true;
    }
    void TearDown() override {
        SetCdAudioBackend(nullptr);
        GameFlowTest::TearDown();
    }
    // Starts the game and runs its first frame (which always gets a time of zero); the fake
    // counter then moves only by FrameOf.
    void StartClocked() {
        ASSERT_EQ(Start(), S_OK);
        game().dtTicks = 0;
        Frame();
    }
    // One frame of that length through the fake counter; the fixed steps it ran.
    long FrameOf(double seconds) {
        const double before = game().GetMainTime();
        PlatformAdvanceFakeCounter(std::llround(seconds * kFrequency));
        Frame();
        return std::lround((game().GetMainTime() - before) / Game::kFixedStep);
    }
    // The same with the frame time given to the update directly.
    long DirectFrameOf(double seconds) {
        const double before = game().GetMainTime();
        EXPECT_EQ(game().Update(seconds), S_OK);
        return std::lround((game().GetMainTime() - before) / Game::kFixedStep);
    }
    static double Accumulator() { return Game::Steps().accumulator; }
};

// Frame times against the steps each frame runs and the accumulator it leaves.
TEST_F(GameFrame, FrameTimesTurnIntoFixedSteps) {
    struct Row {
        const char* what;
        std::vector<double> frames;
        std::vector<long> steps;
        std::vector<double> left;
        bool direct = false;  // the frame time handed to the update itself
    };
    const std::vector<Row> rows = {
        {"three short frames", {0.004, 0.004, 0.004}, {0, 0, 1}, {0.004, 0.008, 0.002}},
        {"two and a half steps", {0.025}, {2}, {0.005}},
        // Exactly one step's time waits for the next frame's (given as the double 0.01, which
        // no tick count of the counter gives exactly).
        {"exactly one step", {0.01, 0.001}, {0, 1}, {0.01, 0.001}, true},
        // In doubles the 199th step already takes the total past 1.99.
        {"a stall of two seconds", {2.0, 0.001}, {199, 1}, {0.01, 0.001}},
    };
    StartClocked();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Game::Steps().accumulator = 0.0;
        for (size_t i = 0; i < row.frames.size(); ++i) {
            const long steps = row.direct ? DirectFrameOf(row.frames[i]) : FrameOf(row.frames[i]);
            EXPECT_EQ(steps, row.steps[i]) << "frame " << i;
            EXPECT_NEAR(Accumulator(), row.left[i], 1e-12) << "frame " << i;
            EXPECT_LT(Accumulator(), row.left[i] + 1e-15) << "frame " << i;
        }
    }
    EXPECT_EQ(game().GetMaxStepsPerFrame(), 0u);
    Finish();
    ExpectGoldenStart();
}

// The developer cap: a stall runs only so many steps, keeps less than one step's time and says
// so once.
TEST_F(GameFrame, MaxStepsPerFrameCapsAStall) {
    std::string sysinit = FlowTreeFiles()["scripts/config/sysinit.vsc"];
    sysinit += "MaxStepsPerFrame = 50\r\n";
    tree.files["scripts/config/sysinit.vsc"] = sysinit;
    StartClocked();
    EXPECT_EQ(game().GetMaxStepsPerFrame(), 50u);
    EXPECT_EQ(FrameOf(2.0), 50);
    EXPECT_LT(Accumulator(), Game::kFixedStep);
    EXPECT_EQ(FrameOf(2.0), 50);
    EXPECT_LE(FrameOf(0.025), 3);  // no burst of the dropped time
    Finish();
    size_t capLines = 0;
    for (const std::string& line : LogTexts()) {
        capLines += line.find("MaxStepsPerFrame (50) reached") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(capLines, 1u);
    ExpectGoldenStart();
    // Read, never written back.
    EXPECT_EQ(ReadBytes("scripts/config/sysinit.vsc"), sysinit);
}

// The clocks run with the steps; paused steps move nothing but still recompute the transforms.
TEST_F(GameFrame, StepsAdvanceTheClocksAndPausedStepsOnlyRecomputeTransforms) {
    ASSERT_EQ(Start(), S_OK);
    Game& g = game();
    const double main0 = g.GetMainTime();
    const double game0 = g.GetGameTime();
    EffectEntry* sparks = g.GetZorGame()->CreateFuseSparkEffect(D3DXVECTOR3(0, 0, 0));
    ASSERT_NE(sparks, nullptr);
    for (int i = 0; i < 100; ++i) {
        g.Step(Game::kFixedStep);
    }
    EXPECT_NEAR(g.GetMainTime() - main0, 1.0, 1e-9);
    EXPECT_NEAR(g.GetGameTime() - game0, 1.0, 1e-9);
    EXPECT_EQ(g.GetStepLength(), Game::kFixedStep);
    ParticleEmitter* emitter = sparks->Emitter();
    ASSERT_NE(emitter, nullptr);
    ASSERT_GT(emitter->GetLiveCount(), 0u);
    const D3DXVECTOR3 particle = emitter->GetParticles()[0].position;
    const uint32_t alive = emitter->GetLiveCount();

    ObjectTreeNode* logo = g.GetSceneWorld()->GetLiveTree()->Find("mo_logo");
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(logo->GetO(0), nullptr);
    logo->usesPosRel = 0;
    logo->pos = D3DXVECTOR3(1.5f, -0.25f, 2.0f);
    g.SetPaused(1);
    const double main1 = g.GetMainTime();
    const double game1 = g.GetGameTime();
    g.Step(0.0);
    EXPECT_EQ(g.GetMainTime(), main1);
    EXPECT_EQ(g.GetGameTime(), game1);
    EXPECT_EQ(g.GetStepLength(), 0.0);
    EXPECT_EQ(emitter->GetLiveCount(), alive);
    EXPECT_EQ(emitter->GetParticles()[0].position, particle);
    const D3DXMATRIX& world = logo->GetO(0)->GetWorldMatrix();
    EXPECT_FLOAT_EQ(world._41, 1.5f);
    EXPECT_FLOAT_EQ(world._42, -0.25f);
    EXPECT_FLOAT_EQ(world._43, 2.0f);
    Finish();
    ExpectGoldenStart();
}

// The physical Pause key through the real input: it acts on its release outside the start
// screen, silences the sound effects and freezes the GUI; the theme and a speech clip go on.
TEST_F(GameFrame, PauseKeyTogglesOnReleaseOutsideTheStartScreen) {
    tree.files["scripts/config/config.vsc"] =
        ConfigWith("SoundFXVol = -1500\r\nSoftwareCursor = 1\r\nMusic = 1\r\n");
    tree.withTheme = true;
    recording = false;  // the theme needs the sound device
    CountingWindow counter;
    counter.SetName("Counter");
    counter.SetLayoutRect(0, 0, 1024, 768);
    FlowGame& g = game();
    int updatesWhilePaused = -1;
    int eventsWhilePaused = -1;
    // Frame 2: on the start screen the key does nothing.
    g.Key(2, PK_PAUSE, true);
    g.Key(2, PK_PAUSE, false);
    g.OnFrame(2, [&](FlowGame& f) {
        EXPECT_EQ(f.GetPaused(), 0);
        f.GetZorGame()->m_bStartScreen = 0;
        f.GetDesktop()->AddChild(&counter, 50);
        counter.SetScale(f.GetGuiScaleX(), f.GetGuiScaleY());
        counter.Show();
        CMirnWnd::SetFocus(&counter);
        // A speech clip (the theme's file) already playing.
        CZORGame* zor = f.GetZorGame();
        ASSERT_EQ(
            zor->m_SpeechStream.Open(f.GetSound().GetDevice(), 0, "data/music/theme.ogg", 2, 30),
            S_OK);
        ASSERT_EQ(zor->m_SpeechStream.Play(1), S_OK);
    });
    // Frame 3: the key-down alone does nothing; frame 4: the release pauses.
    g.Key(3, PK_PAUSE, true);
    g.OnFrame(3, [](FlowGame& f) { EXPECT_EQ(f.GetPaused(), 0); });
    g.Key(4, PK_PAUSE, false);
    g.OnFrame(4, [&](FlowGame& f) {
        EXPECT_EQ(f.GetPaused(), 1);
        EXPECT_EQ(f.GetSoundLibrary()->GetVolume(), -10000);
        EXPECT_EQ(f.GetControllerFrameTime(), 0.0);
        updatesWhilePaused = counter.updates;
        eventsWhilePaused = counter.keys + counter.mouse;
    });
    // Frames 5 and 6: a click and a key go nowhere, the GUI is not updated; the theme plays on.
    g.Click(D3DXVECTOR3(500, 400, 0), 5);
    g.Key(6, PK_A, true);
    g.OnFrame(6, [&](FlowGame& f) {
        EXPECT_EQ(counter.updates, updatesWhilePaused);
        EXPECT_EQ(counter.keys + counter.mouse, eventsWhilePaused);
        EXPECT_EQ(f.GetControllerFrameTime(), 0.0);
        EXPECT_EQ(f.GetThemeStream()->IsPlaying(), 1);
        EXPECT_EQ(f.GetZorGame()->m_SpeechStream.IsPlaying(), 1);
    });
    // Frame 7: pressed and released again, the game goes on with the effects' volume; the GUI
    // gets its events and updates again from the next frame.
    g.Key(7, PK_A, false);
    g.Key(7, PK_PAUSE, true);
    g.Key(7, PK_PAUSE, false);
    g.OnFrame(7, [&](FlowGame& f) {
        EXPECT_EQ(f.GetPaused(), 0);
        EXPECT_EQ(f.GetSoundLibrary()->GetVolume(), -1500);
        EXPECT_NEAR(f.GetControllerFrameTime(), dt, 1e-9);
    });
    g.Key(8, PK_B, true);
    g.OnFrame(8, [&](FlowGame& f) {
        EXPECT_GT(counter.updates, updatesWhilePaused);
        EXPECT_GT(counter.keys + counter.mouse, eventsWhilePaused);
        counter.Hide();
        CMirnWnd::SetFocus(f.GetDesktop());
    });
    EXPECT_EQ(Run(8), 0);
    ExpectGoldenStart();
}

// The frame rate over periods of a little more than a second of total time.
TEST_F(GameFrame, FrameRateFollowsTheFrameTime) {
    dt = 0.01;
    game().OnFrame(250, [](FlowGame& f) {
        EXPECT_NEAR(f.GetFPS(), 100.0f, 1.0f);
        f.dtTicks = static_cast<int64_t>(0.02 * kFrequency);
    });
    EXPECT_EQ(Run(400), 0);
    EXPECT_NEAR(game().GetFPS(), 50.0f, 1.0f);
    ExpectGoldenStart();
}

// The laboratory's fixed steps feed the editor's parts-left counter 99 - parts placed, held at 0
// once more than 99 are placed (the access word lifts the limit): 00, not a wrapped number.
TEST_F(GameFrame, ElementCounterShowsZeroBeyondTheLimit) {
    // Digits with their two cards and the flap, so that they flip.
    using flow_tree_detail::Lines;
    tree.files["scripts/elements/FlipCounterNumber_r.msc"] =
        Lines({flow_tree_detail::kFlowScriptMagic, "mo_FlipCounterNumber_r", "{", "\t3DO card_a",
               "\t{", "\t\tMODEL cube", "\t}", "\t3DO card_b", "\t{", "\t\tMODEL cube", "\t}",
               "\t3DO flap", "\t{", "\t\tMODEL cube", "\t}", "}"});
    ASSERT_EQ(Start(), S_OK);
    Game& g = game();
    CZORGame* zor = g.GetZorGame();
    zor->m_bStartScreen = 0;
    zor->m_bPlayMode = 0;
    const int32_t counter = static_cast<int32_t>(GameCounter::kElementCount);
    DigitCounter* digits = zor->m_pCounters[counter].get();
    ASSERT_NE(digits, nullptr);
    digits->Show(1);
    auto shown = [digits]() {
        std::string text;
        for (int32_t i = 0; i < digits->GetDigitCount(); ++i) {
            text += static_cast<char>('0' + digits->GetGroup()->GetChild(i)->valN);
        }
        return text;
    };
    for (const auto& [placed, expected] :
         {std::pair<int32_t, const char*>{90, "09"}, {120, "00"}}) {
        SCOPED_TRACE(placed);
        zor->m_nPartsPlaced = placed;
        for (int i = 0; i < 600; ++i) {
            g.Step(Game::kFixedStep);
        }
        EXPECT_EQ(shown(), expected);
    }
    Finish();
    ExpectGoldenStart();
}

// The end of a CD track plays the next one, or a random one, and nothing else ends a track.
TEST_F(GameFrame, CdTrackChangesAtTheEndOfATrack) {
    auto disc = std::make_shared<ScriptedDisc>(12);
    SetCdAudioBackend(disc);
    ASSERT_EQ(Start(), S_OK);
    Game& g = game();
    auto lastPlay = [&disc]() {
        for (auto it = disc->Commands().rbegin(); it != disc->Commands().rend(); ++it) {
            if (it->rfind("play cdaudio", 0) == 0) {
                return *it;
            }
        }
        return std::string();
    };
    auto plays = [&disc]() {
        size_t n = 0;
        for (const std::string& c : disc->Commands()) {
            n += c.rfind("play cdaudio", 0) == 0 ? 1 : 0;
        }
        return n;
    };
    g.SetOptionValue(GameOption::MusicCDOrder, 0);
    g.SetCdTrack(12);
    g.OnMciNotify(MCI_NOTIFY_SUCCESSFUL, 0);
    EXPECT_EQ(g.GetCdTrack(), 1);
    EXPECT_EQ(lastPlay().rfind("play cdaudio from 1 to 2", 0), 0u) << lastPlay();
    g.SetCdTrack(3);
    g.OnMciNotify(MCI_NOTIFY_SUCCESSFUL, 0);
    EXPECT_EQ(g.GetCdTrack(), 4);
    EXPECT_EQ(lastPlay().rfind("play cdaudio from 4 to 5", 0), 0u) << lastPlay();

    g.SetOptionValue(GameOption::MusicCDOrder, 1);
    MirnSrand(77);
    const int expected = MirnRand() % 12 + 1;
    MirnSrand(77);
    g.OnMciNotify(MCI_NOTIFY_SUCCESSFUL, 0);
    EXPECT_EQ(g.GetCdTrack(), expected);

    const size_t before = plays();
    for (WPARAM code : {2, 4, 8}) {
        g.OnMciNotify(code, 0);
    }
    EXPECT_EQ(plays(), before);
    EXPECT_EQ(g.GetCdTrack(), expected);
    Finish();

    // A disc without tracks plays nothing.
    ResetGame();
    auto empty = std::make_shared<ScriptedDisc>(0);
    SetCdAudioBackend(empty);
    ASSERT_EQ(Start(), S_OK);
    const size_t emptyBefore = empty->Commands().size();
    game().OnMciNotify(MCI_NOTIFY_SUCCESSFUL, 0);
    for (size_t i = emptyBefore; i < empty->Commands().size(); ++i) {
        EXPECT_NE(empty->Commands()[i].rfind("play", 0), 0u) << empty->Commands()[i];
    }
    EXPECT_EQ(game().GetCdTrack(), 1);
    Finish();
    ExpectGoldenStart();
}

// The system cursor hides only with the software cursor on and the mouse in the client area
// (left and top edges in, right and bottom edges out).
TEST_F(GameFrame, SetCursorHidesTheSystemCursorOnlyOverTheClientArea) {
    ASSERT_EQ(Start(), S_OK);
    Game& g = game();
    int width = 0;
    int height = 0;
    g.GetWindow()->GetClientSize(&width, &height);
    ASSERT_GT(width, 0);
    // The exclusive input hides the cursor by its count; shown by count, the shape decides.
    PlatformShowCursor(true);
    const struct {
        const char* where;
        int x, y;
        bool inside;
    } places[] = {
        {"inside", width / 2, height / 2, true},   {"left edge", 0, height / 2, true},
        {"top edge", width / 2, 0, true},          {"right edge", width, height / 2, false},
        {"bottom edge", width / 2, height, false}, {"outside", -5, -5, false},
    };
    for (int software = 0; software <= 1; ++software) {
        g.SetOptionValue(GameOption::SoftwareCursor, software);
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(place.where) + (software ? ", software" : ", system"));
            PlatformNoteCursorPos(place.x, place.y);
            const bool hidden = software != 0 && place.inside;
            EXPECT_EQ(g.OnSetCursor(), hidden ? 1 : 0);
            EXPECT_EQ(PlatformIsCursorVisible(), !hidden);
        }
    }
    PlatformShowCursor(false);
    Finish();
    ExpectGoldenStart();
}

// The device state of a set-up, read back from the recording device, for each filter setting;
// a reset sets it again; a pause or a lost device makes the next frame's time zero.
TEST_F(GameFrame, RestoreDeviceStateSetsLightMaterialAndFilters) {
    ASSERT_EQ(Start(), S_OK);
    Game& g = game();
    IDirect3DDevice8* d3d = g.GetDevice().GetDevice();
    ASSERT_NE(d3d, nullptr);

    D3DLIGHT8 light{};
    ASSERT_EQ(d3d->GetLight(0, &light), S_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    const float n = std::sqrt(0.4f * 0.4f + 0.25f + 1.0f);
    EXPECT_NEAR(light.Direction.x, 0.4f / n, 1e-6);
    EXPECT_NEAR(light.Direction.y, -0.5f / n, 1e-6);
    EXPECT_NEAR(light.Direction.z, 1.0f / n, 1e-6);
    for (const D3DCOLORVALUE& c : {light.Diffuse, light.Specular, light.Ambient}) {
        EXPECT_EQ(c.r + c.g + c.b + c.a, 4.0f);
    }
    EXPECT_EQ(light.Range + light.Falloff + light.Attenuation0 + light.Attenuation1 +
                  light.Attenuation2 + light.Theta + light.Phi,
              0.0f);
    int32_t enabled = 0;
    ASSERT_EQ(d3d->GetLightEnable(0, &enabled), S_OK);
    EXPECT_NE(enabled, 0);
    D3DMATERIAL8 material{};
    ASSERT_EQ(d3d->GetMaterial(&material), S_OK);
    EXPECT_EQ(material.Diffuse.r + material.Diffuse.a, 2.0f);
    EXPECT_FLOAT_EQ(material.Ambient.g, 128.0f / 255.0f);
    EXPECT_EQ(material.Ambient.a, 1.0f);
    EXPECT_EQ(material.Specular.b, 1.0f);
    EXPECT_EQ(material.Emissive.r + material.Emissive.g + material.Emissive.b, 0.0f);
    EXPECT_EQ(material.Emissive.a, 1.0f);
    EXPECT_EQ(material.Power, 32.0f);
    uint32_t specular = 0;
    d3d->GetRenderState(D3DRS_SPECULARENABLE, &specular);
    EXPECT_EQ(specular, 1u);

    auto stage = [d3d](uint32_t s, D3DTEXTURESTAGESTATETYPE type) {
        uint32_t value = 0;
        d3d->GetTextureStageState(s, type, &value);
        return value;
    };
    const struct {
        int32_t setting;
        uint32_t min, mag, mip;
    } filters[] = {
        {0, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT},
        {1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
        {2, D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR},
    };
    for (const auto& f : filters) {
        SCOPED_TRACE(f.setting);
        g.SetOptionValue(GameOption::TextureFilter, f.setting);
        for (uint32_t s = 0; s < 8; ++s) {
            d3d->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, 5);
        }
        g.RestoreDeviceState();
        for (uint32_t s = 0; s < 8; ++s) {
            EXPECT_EQ(stage(s, D3DTSS_MINFILTER), f.min) << s;
            EXPECT_EQ(stage(s, D3DTSS_MAGFILTER), f.mag) << s;
            EXPECT_EQ(stage(s, D3DTSS_MIPFILTER), f.mip) << s;
            EXPECT_EQ(stage(s, D3DTSS_TEXCOORDINDEX), 0u) << s;
            EXPECT_EQ(stage(s, D3DTSS_MAXANISOTROPY), 4u) << s;
        }
    }
    // The game textures' level of detail follows "TextureQuality".
    g.SetOptionValue(GameOption::TextureQuality, 2);
    setup->journal->Clear();
    g.RestoreDeviceState();
    const GfxEntry* shaderTexture = g.GetGfxHandler()->Find(kFlowShaderTexture);
    ASSERT_NE(shaderTexture, nullptr);
    const std::string lod = RecordingName(shaderTexture->GetTexture()->GetTexture()) + ".SetLOD";
    ASSERT_NE(setup->journal->Last(lod), nullptr);
    EXPECT_EQ(setup->journal->Last(lod)->text, lod + "(2)");
    // Any other value leaves the filters as the device had them.
    for (uint32_t s = 0; s < 8; ++s) {
        d3d->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_POINT);
        d3d->SetTextureStageState(s, D3DTSS_MAXANISOTROPY, 1);
    }
    g.SetOptionValue(GameOption::TextureFilter, 3);
    g.RestoreDeviceState();
    for (uint32_t s = 0; s < 8; ++s) {
        EXPECT_EQ(stage(s, D3DTSS_MINFILTER), static_cast<uint32_t>(D3DTEXF_POINT)) << s;
        EXPECT_EQ(stage(s, D3DTSS_MAXANISOTROPY), 4u) << s;
    }

    // A device lost, then ready for its reset: slot 16 skips the frame time, the reset's slot
    // 17 sets the state again.
    g.SetOptionValue(GameOption::TextureFilter, 1);
    d3d->SetRenderState(D3DRS_SPECULARENABLE, 0);
    setup->cooperativeLevels = {D3DERR_DEVICELOST};
    g.ResumeFrameTime();
    Frame();
    EXPECT_EQ(g.IsClockRunning(), 0);
    EXPECT_EQ(g.AreDeviceObjectsValid(), 0);
    setup->cooperativeLevels = {D3DERR_DEVICENOTRESET};
    const double lostAt = g.GetMainTime();
    PlatformAdvanceFakeCounter(kFrequency / 2);
    Frame();
    EXPECT_EQ(g.GetMainTime(), lostAt);  // the time the device was lost runs no steps
    EXPECT_EQ(g.AreDeviceObjectsValid(), 1);
    d3d = g.GetDevice().GetDevice();
    d3d->GetRenderState(D3DRS_SPECULARENABLE, &specular);
    EXPECT_EQ(specular, 1u);
    EXPECT_EQ(stage(7, D3DTSS_MINFILTER), static_cast<uint32_t>(D3DTEXF_LINEAR));
    // The frame after a menu loop gets no time: half a second turns into no step.
    g.OnPause();
    EXPECT_EQ(g.IsClockRunning(), 0);
    const double main = g.GetMainTime();
    PlatformAdvanceFakeCounter(kFrequency / 2);
    Frame();
    EXPECT_EQ(g.GetMainTime(), main);
    EXPECT_EQ(g.IsClockRunning(), 1);
    Finish();
    ExpectGoldenStart();
}

}  // namespace
