#pragma once

// The play-through kit: the game started on the build folder's runtime data tree on SDL's
// offscreen driver (the pictures are drawn), each screen passed saved as a picture
// (artefacts/<shotFolder>/<name>.png below the build folder) whose spread of colours is checked,
// and clicks on dialog controls and scene nodes where they lie on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/lab_archive.h"
#include "engine/core/value_script.h"
#include "engine/gui/mirn_wnd.h"
#include "game/ui/btn_choose.h"
#include "game/ui/dlg_answer_box.h"
#include "game/ui/dlg_credits_menu.h"
#include "game/ui/dlg_level_done.h"
#include "game/ui/dlg_memo_box.h"
#include "game/ui/dlg_option_menu.h"
#include "game/ui/message_list.h"
#include "platform/gfx/gl_device.h"
#include "platform/input/physical_key.h"
#include "tests/artefact_picture.h"
#include "tests/game/flow/replay_kit.h"

inline constexpr int kWidth = 1024;
inline constexpr int kHeight = 768;

// A picture's spread: how many of the 4096 colours of 4 bits a channel it uses, and the
// standard deviation of its brightness.
struct Spread {
    size_t colours = 0;
    double deviation = 0.0;
};

inline Spread SpreadOf(const std::vector<uint32_t>& argb) {
    std::set<uint32_t> colours;
    double sum = 0.0;
    double squares = 0.0;
    for (uint32_t p : argb) {
        const uint32_t r = (p >> 16) & 0xFF;
        const uint32_t g = (p >> 8) & 0xFF;
        const uint32_t b = p & 0xFF;
        colours.insert(((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        sum += y;
        squares += y * y;
    }
    Spread s;
    s.colours = colours.size();
    if (!argb.empty()) {
        const double n = static_cast<double>(argb.size());
        const double mean = sum / n;
        s.deviation = std::sqrt(std::max(0.0, squares / n - mean * mean));
    }
    return s;
}

class PlayThroughTest : public CampaignReplayTest {
protected:
    void SetUp() override {
        CampaignReplayTest::SetUp();
        // The real device on the offscreen driver: the pictures are drawn.
        recording = false;
    }
    // The first game is ended here when the test stopped half-way; the second ends by its run
    // loop.
    void TearDown() override {
        if (firstRunning_ && game().GetZorGame() != nullptr) {
            Zor().m_SpeechStream.Stop();
            Finish();
        }
        MouseFlowTest::TearDown();
    }
    bool firstRunning_ = false;
    // The folder below the build folder's artefacts that Shot saves into.
    std::string shotFolder = "play_through";

    // The frame just drawn, saved as artefacts/play_through/<name>.png below the build folder,
    // with its spread checked.
    void Shot(const std::string& name) {
        SCOPED_TRACE(name);
        // The back buffer as the display settings have it (the options may change its size).
        const DisplaySettings* mode = game().GetDevice().GetDisplaySettings();
        const uint32_t width = mode->width;
        const uint32_t height = mode->height;
        std::vector<uint32_t> argb;
        ASSERT_EQ(GfxReadBackBuffer(game().GetDevice().GetDevice(), 0, 0, width, height, &argb),
                  S_OK);
        const std::string path = SaveArtefactPicture(
            shotFolder, name, argb, static_cast<int>(width), static_cast<int>(height));
        EXPECT_NE(path, "");
        const Spread spread = SpreadOf(argb);
        EXPECT_GE(spread.colours, 64u) << path;
        EXPECT_GT(spread.deviation, 10.0) << path;
    }

    // The display mode in use is the size given: the device's settings, its back buffer and
    // the window's client area.
    void ExpectDisplayMode(const UiHost::DisplayMode& size, const char* when) {
        SCOPED_TRACE(when);
        const DisplaySettings* settings = game().GetDevice().GetDisplaySettings();
        EXPECT_EQ(static_cast<int32_t>(settings->width), size.width);
        EXPECT_EQ(static_cast<int32_t>(settings->height), size.height);
        GfxSurfaceInfo surface;
        ASSERT_EQ(GfxGetSurfaceInfo(game().GetDevice().GetDevice(), &surface), S_OK);
        EXPECT_EQ(static_cast<int32_t>(surface.width), size.width);
        EXPECT_EQ(static_cast<int32_t>(surface.height), size.height);
        int32_t w = 0;
        int32_t h = 0;
        game().GetWindow()->GetClientSize(&w, &h);
        EXPECT_EQ(w, size.width);
        EXPECT_EQ(h, size.height);
    }
    // The values a configuration file holds in its section, as written at the exit.
    static void ExpectSaved(const char* path, const char* section,
                            const std::vector<std::pair<const char*, int32_t>>& values) {
        ValueScript saved;
        ASSERT_EQ(saved.Load(path, section), S_OK) << path;
        for (const auto& [key, value] : values) {
            EXPECT_EQ(saved.GetFloat(key, -1.0f), static_cast<float>(value)) << path << " " << key;
        }
    }
    static std::string TextOf(const CMirnString& text) {
        return text.GetText() != nullptr ? text.GetText() : "";
    }

    // The middle of a window (a dialog's control) on the screen.
    static D3DXVECTOR3 CentreOf(const CMirnWnd* window) {
        EXPECT_NE(window, nullptr);
        if (window == nullptr) {
            return D3DXVECTOR3(0, 0, 0);
        }
        const GuiRect& r = window->GetScreenRect();
        return D3DXVECTOR3(static_cast<float>(r.left + r.right) / 2.0f,
                           static_cast<float>(r.top + r.bottom) / 2.0f, 0.0f);
    }
    // A click in the middle of a window (a dialog's button).
    void ClickWindow(const CMirnWnd* window) {
        ASSERT_NE(window, nullptr);
        Click(CentreOf(window));
        Steps(2);
    }
    // A click on a node of the scene where it lies on the screen.
    void ClickNode(const char* name) {
        game().GetSceneWorld()->GetLiveTree()->UpdateTransforms(nullptr);
        ObjectTreeNode* node = Live(name);
        ASSERT_NE(node, nullptr) << name;
        Click(NodePixel(node));
        Steps(2);
    }
    // The open answer box (the focus or a window above it), null when none.
    static CMirnWnd* AnswerBox() {
        for (CMirnWnd* w = CMirnWnd::GetFocus(); w != nullptr; w = w->GetParent()) {
            if (dynamic_cast<CDlgAnswerBox*>(w) != nullptr) {
                return w;
            }
        }
        return nullptr;
    }
    // The task's memo box, which the campaign opens with each experiment, closed by its button.
    void CloseTask() {
        CDlgMemoBox* memo = game().GetDlgMemoBox();
        if (memo->IsVisible()) {
            ClickWindow(memo->GetChildById(CDlgMemoBox::kOk));
        }
        EXPECT_FALSE(memo->IsVisible());
    }
    // Fixed steps of the running experiment until it is solved or the seconds are up, with the
    // controller's update after each pair of steps as a frame of the game runs them (without it
    // the professor's head would turn on at its last speed, as nothing steers it).
    bool RunUntilSolved(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep) && Level().bCompleted == 0; ++i) {
            game().Step(kStep);
            if (i % 2 == 1) {
                Zor().Update(2 * kStep);
            }
        }
        return Level().bCompleted != 0;
    }
};
