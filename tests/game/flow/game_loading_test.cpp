// The start-up on the recording device: the loading screen's redraws and quads, the gear
// angles, the display modes, and the camera.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/vertex_formats.h"
#include "game/scene/m3dom_scripter.h"
#include "tests/game/flow/flow_runner.h"

namespace {

class GameLoading : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        recording = true;
    }
    const RecordingJournal& Journal() const { return *setup->journal; }
};

// The screen rectangle of a recorded quad: its four vertices' smallest and largest x and y.
struct QuadBox {
    float left, top, right, bottom;
};

QuadBox BoxOf(const RecordedCall& draw) {
    QuadBox box = {1e9f, 1e9f, -1e9f, -1e9f};
    const size_t count = draw.vertices.size() / sizeof(VertexPRC2T1);
    for (size_t i = 0; i < count; ++i) {
        VertexPRC2T1 v;
        std::memcpy(&v, draw.vertices.data() + i * sizeof v, sizeof v);
        box.left = std::fmin(box.left, v.x);
        box.top = std::fmin(box.top, v.y);
        box.right = std::fmax(box.right, v.x);
        box.bottom = std::fmax(box.bottom, v.y);
        EXPECT_FLOAT_EQ(v.z, 0.5f);
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    }
    return box;
}

void ExpectBox(const QuadBox& box, float cx, float cy, float w, float h) {
    EXPECT_NEAR(box.left, cx - w / 2, 1e-3f);
    EXPECT_NEAR(box.right, cx + w / 2, 1e-3f);
    EXPECT_NEAR(box.top, cy - h / 2, 1e-3f);
    EXPECT_NEAR(box.bottom, cy + h / 2, 1e-3f);
}

TEST_F(GameLoading, FrozenClockDrawsTheFirstAndTheFinishedFrameAndTurnsTheGears) {
    ASSERT_EQ(Start(), S_OK);
    // Every entry loaded and every fifth scripter call report progress (LoadingPace has the
    // pace): the test clock stands still, so only the first and the finished frame are drawn.
    ASSERT_GT(game().GetGuiGfxHandler()->GetCount(), 0u);
    ASSERT_NE(game().GetGfxHandler()->Find(kFlowShaderTexture), nullptr);
    ASSERT_GT(game().GetSceneWorld()->GetScripter()->GetCallCount(), 0u);
    const size_t presents = Journal().Count("Present");
    EXPECT_EQ(presents, 2u);

    float big = 0.0f, small = 0.0f;
    for (size_t i = 0; i < presents; ++i) {
        big += 0.017453f;
        small -= 0.031991348f;
    }
    EXPECT_EQ(Game::Gears().big, big);
    EXPECT_EQ(Game::Gears().small, small);
    EXPECT_EQ(game().GetLoadingGfxHandler()->GetCount(), 0u);
    // The scripter's callback is removed again: a later script draws nothing, however late.
    PlatformAdvanceFakeCounter(kFrequency);
    const size_t before = Journal().Count("Present");
    game().GetSceneWorld()->GetScripter()->AddScriptText(nullptr, "x\r\n{\r\n}\r\n", 9, 1);
    EXPECT_EQ(Journal().Count("Present"), before);
    Finish();
}

TEST_F(GameLoading, OneFrameHasThreeQuadsAtTheScaledPlaces) {
    ASSERT_EQ(Start(), S_OK);
    const float sx = game().GetGuiScaleX(), sy = game().GetGuiScaleY();
    ASSERT_FLOAT_EQ(sx, 800.0f / 1024.0f);
    // The first frame: from the first BeginScene to the first Present.
    const std::vector<RecordedCall>& calls = Journal().Calls();
    size_t at = 0;
    while (at < calls.size() && calls[at].name != "BeginScene") {
        ++at;
    }
    std::vector<const RecordedCall*> draws;
    std::vector<std::string> states;
    for (; at < calls.size() && calls[at].name != "Present"; ++at) {
        if (calls[at].name == "DrawPrimitive") {
            draws.push_back(&calls[at]);
            states.push_back("draw");
        } else if (calls[at].name == "Clear") {
            states.push_back(calls[at].text);
        } else if (calls[at].name == "SetRenderState") {
            const std::string& t = calls[at].text;
            // ALPHABLENDENABLE 27, SRCBLEND 19, DESTBLEND 20.
            if (t.find("(27,") != std::string::npos || t.find("(19,") != std::string::npos ||
                t.find("(20,") != std::string::npos) {
                states.push_back(t);
            }
        }
    }
    ASSERT_LT(at, calls.size());
    EXPECT_EQ(states, (std::vector<std::string>{"Clear(0, 0x3, 0x00000000, 1, 0)", "draw", "draw",
                                                "SetRenderState(27, 1)", "SetRenderState(19, 2)",
                                                "SetRenderState(20, 2)", "draw", "draw",
                                                "SetRenderState(27, 0)"}));
    ASSERT_EQ(draws.size(), 4u);
    ExpectBox(BoxOf(*draws[0]), 512 * sx, 320 * sy, 512 * sx, 512 * sy);
    // The first redraw turns by 0: the gears are upright squares about their centres.
    ExpectBox(BoxOf(*draws[1]), 512 * sx, 660 * sy, 128 * sx, 128 * sy);
    ExpectBox(BoxOf(*draws[2]), 421 * sx, 660 * sy, 64 * sx, 64 * sy);
    ExpectBox(BoxOf(*draws[3]), 603 * sx, 660 * sy, 64 * sx, 64 * sy);
    Finish();
}

TEST_F(GameLoading, DisplayModesAreTheFourToThreeSizesOnce) {
    setup->modes = {{640, 480, 60, D3DFMT_X8R8G8B8},   {800, 600, 60, D3DFMT_X8R8G8B8},
                    {1024, 768, 60, D3DFMT_X8R8G8B8},  {1024, 768, 75, D3DFMT_X8R8G8B8},
                    {1280, 1024, 60, D3DFMT_X8R8G8B8}, {1920, 1080, 60, D3DFMT_X8R8G8B8}};
    ASSERT_EQ(Start(), S_OK);
    const std::vector<UiHost::DisplayMode>* modes = game().GetDisplayModes();
    ASSERT_NE(modes, nullptr);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const UiHost::DisplayMode& m : *modes) {
        got.emplace_back(m.height, m.width);
    }
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{{480, 640}, {600, 800}, {768, 1024}}));
    Finish();
}

TEST_F(GameLoading, CameraLooksAtTheTableFromItsStartPosition) {
    ASSERT_EQ(Start(), S_OK);
    Camera* camera = game().GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(game().GetDevice().GetCamera(), camera);
    // Made at (0, 0, -12.8); the start screen shown at the end of the start-up moves it nearer.
    EXPECT_EQ(camera->GetEye(), D3DXVECTOR3(0.0f, 0.0f, -6.8f));
    EXPECT_EQ(camera->GetTarget(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(camera->GetFov(), 0.5235988f);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.3333334f);
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.1f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 1000.0f);
    EXPECT_EQ(camera->IsOrthographic(), 0u);
    // The origin lands at the middle of the client area.
    const D3DXVECTOR3 centre = ProjectPoint(D3DXVECTOR3(0, 0, 0));
    EXPECT_NEAR(centre.x, 400.0f, 0.01f);
    EXPECT_NEAR(centre.y, 300.0f, 0.01f);
    Finish();
}

}  // namespace
