#pragma once

// The play-through kit: the game started on the build folder's runtime data tree on SDL's
// offscreen driver (the pictures are drawn), each screen passed saved as a picture
// (artefacts/<shotFolder>/<name>.png below the build folder) whose spread of colours is checked,
// and clicks on dialog controls and scene nodes where they lie on the screen; the ticker's lines
// and the window's close button; and, for the editor's play-throughs (PlayThroughEditorTest), its
// dialogs, typing and parts taken from the catalogue.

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
#include "engine/gui/mirn_edit.h"
#include "engine/gui/mirn_list_box.h"
#include "engine/gui/mirn_wnd.h"
#include "game/ui/btn_choose.h"
#include "game/ui/dlg_answer_box.h"
#include "game/ui/dlg_choose_level.h"
#include "game/ui/dlg_credits_menu.h"
#include "game/ui/dlg_file_open.h"
#include "game/ui/dlg_input_box.h"
#include "game/ui/dlg_level_done.h"
#include "game/ui/dlg_memo_box.h"
#include "game/ui/dlg_option_menu.h"
#include "game/ui/edit_skin_wood.h"
#include "game/ui/message_list.h"
#include "game/ui/wnd_desktop.h"
#include "platform/gfx/gl_device.h"
#include "platform/input/physical_key.h"
#include "platform/win/window.h"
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

// The configuration files the program writes back at its end.
inline const std::vector<std::string>& ConfigFiles() {
    static const std::vector<std::string> files = {
        "scripts/config/config.vsc", "scripts/config/labs.vsc", "scripts/config/3dinit.vsc"};
    return files;
}

// True when a line of the game's ticker holds the text.
inline bool TickerSays(FlowGame& game, const std::string& text) {
    const MessageList* ticker = game.GetMessages();
    for (uint32_t i = 0; ticker != nullptr && i < ticker->GetCount(); ++i) {
        if (std::string(ticker->GetEntry(i)->text).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The window's close button pressed, as the user does it: a close event in SDL's queue, which the
// next frame's event pump takes.
inline void CloseWindow() {
    PlatformWindow* window = PlatformMainWindow();
    ASSERT_NE(window, nullptr);
    window->RequestClose();
}

// The editor's controls for the play-throughs: the experiment list, the file dialog, the name
// box, the laboratory's names and records, typing, and parts taken from the catalogue.
class PlayThroughEditorTest : public PlayThroughTest {
protected:
    CDlgChooseLevel* List() { return game().GetDlgChooseLevel(); }
    CDlgFileOpen* Files() { return game().GetDlgFileOpen(); }
    CDlgInputBox* InputBox() {
        CWndDesktop* desktop = game().GetDesktop();
        return dynamic_cast<CDlgInputBox*>(desktop->GetChildById(desktop->GetOpenInputBox()));
    }
    // The names of the player's laboratory, in order.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (uint32_t i = 0; Zor().m_pLab != nullptr && i < Zor().m_pLab->GetRecordCount(); ++i) {
            names.push_back(Zor().m_pLab->GetRecord(static_cast<int32_t>(i))->GetName());
        }
        return names;
    }
    std::string RecordBytesOf(const std::string& name) {
        for (uint32_t i = 0; Zor().m_pLab != nullptr && i < Zor().m_pLab->GetRecordCount(); ++i) {
            const ExperimentRecord* r = Zor().m_pLab->GetRecord(static_cast<int32_t>(i));
            if (name == r->GetName()) {
                return std::string(reinterpret_cast<const char*>(r->GetData()), r->GetSize());
            }
        }
        return "(none)";
    }

    // Each character typed as a key press with its text, one frame each.
    void Type(const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) {
            const uint16_t key = static_cast<uint16_t>(PK_A + i % 26);
            game().Key(game().frames + 1, key, true);
            game().Text(game().frames + 1, text.substr(i, 1));
            game().Key(game().frames + 1, key, false);
            Step();
        }
    }
    // A click into the edit field, its text cleared with backspace and the text typed.
    void TypeInto(CMirnWnd* field, const std::string& text) {
        ASSERT_NE(field, nullptr);
        ClickWindow(field);
        CMirnEdit* edit = dynamic_cast<CMirnEdit*>(field);
        ASSERT_NE(edit, nullptr);
        for (size_t n = std::string(edit->GetText().GetText()).size(); n > 0; --n) {
            Tap(PK_BACKSPACE);
        }
        Type(text);
        EXPECT_EQ(std::string(edit->GetText().GetText()), text);
    }

    // The catalogue's tab clicked, until its bar has come up.
    void OpenTab(const char* tab) {
        ClickNode(tab);
        Steps(60);
    }
    // The catalogue entry taken and put down at (x, y) on the table; the new element or null.
    ObjectTreeNode* PlaceFromCatalogue(const char* name, float x, float y) {
        ObjectTreeNode* entry = Zor().m_pElementBars->FindChild(name, 0);
        EXPECT_NE(entry, nullptr) << name;
        if (entry == nullptr) {
            return nullptr;
        }
        const uint32_t before = Elements()->GetChildCount();
        Click(PixelOver(entry));
        EXPECT_GT(Zor().m_pSelection->GetChildCount(), 0u) << "taking " << name << " held nothing";
        const D3DXVECTOR3 target = TablePixel(x, y);
        MoveTo(target, 4);
        Steps(kSettleFrames);
        Click(target);
        if (Zor().m_pSelection->GetChildCount() > 0) {
            Click(target, kMouseRight);
        }
        EXPECT_EQ(Elements()->GetChildCount(), before + 1) << name << " was not put down";
        return Elements()->GetChildCount() == before + 1
                   ? Elements()->GetChild(static_cast<int32_t>(before))
                   : nullptr;
    }
    // A battery and a lamp from the catalogue's tabs, put down apart on the table; false when
    // either was not.
    bool PlaceBatteryAndLamp(ObjectTreeNode** battery, ObjectTreeNode** lamp) {
        OpenTab("mo_tab_power");
        *battery = PlaceFromCatalogue("tmo_power_battery", -1.5f, 0.5f);
        OpenTab("mo_tab_devices");
        *lamp = PlaceFromCatalogue("tmo_power_lamp", 1.5f, 0.5f);
        return *battery != nullptr && *lamp != nullptr;
    }
    // A cable drawn with the connect tool from the connectors' bar, between the power tags of
    // two placed elements.
    void DrawCable(ObjectTreeNode* a, ObjectTreeNode* b) {
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        OpenTab("mo_tab_connectors");
        Tag* from = a->FindTag("Power01");
        Tag* to = b->FindTag("Power01");
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        ObjectTreeNode* plug = Zor().m_pElementBars->FindChild("tmo_power_plug_dummy", 0);
        ASSERT_NE(plug, nullptr);
        Click(PixelOver(plug));
        Click(TagPixel(from, a));
        Steps(2);
        Click(TagPixel(to, b));
        Steps(2);
        ASSERT_EQ(from->partner, to) << "the connect tool did not join the two";
    }
};
