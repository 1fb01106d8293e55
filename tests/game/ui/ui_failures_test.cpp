// Layouts the game should never ship, missing skin resources and missing applications: drawn as
// computed or skipped, never a crash.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/proto.h"
#include "game/ui/btn_message_box.h"
#include "game/ui/btn_scroll.h"
#include "game/ui/dlg_skin_wood.h"
#include "game/ui/static_text.h"
#include "tests/engine/gui/gui_test_support.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

class UiFailureTest : public UiKitTest {};

TEST_F(UiFailureTest, BadLayoutsDrawClickAndHoldWithoutACrash) {
    const std::string longName(1000, 'n');
    const int kNoId = UiLayoutControl::kNoId;
    UiLayout layout{100, 100, 60, 60, "tiny"};  // below 84: negative band lengths
    layout.controls = {
        {"CBtnScroll", 1, 10, 10, 0, 20, "Up"},        // no width
        {"CBtnMessageBox", 2, 10, 30, 40, 10, "yes"},  // 10 high, drawn 32 high
        {"CStaticText", 3, 0, 0, 10, 10, longName.c_str()},
        {"CStaticText", 4, 0, 20, 10, 10, nullptr},       // no "Name"
        {"CStaticText", kNoId, 0, 0, 10, 10, "skipped"},  // no "ID": left out, as landed
        {"CBtnMessageBox", kNoId, 0, 0, 10, 10, "skipped"},
        {"CBtnScroll", kNoId, 0, 0, 10, 10, "skipped"},
        {"CDlgSkinWood", kNoId, 0, 0, 10, 10, "skipped"},
    };
    CDlgSkinWood dialog;
    ASSERT_EQ(root_.Open(dialog, WriteUiLayout(dir_, "bad.vsc", layout)), S_OK);
    EXPECT_EQ(dialog.GetChildCount(), 4u);
    ASSERT_NE(dialog.GetChildById(4), nullptr);
    EXPECT_EQ(dialog.GetChildById(4)->GetName(), "<unnamed>");

    const std::vector<UiOp> draws = DrawsOf(Draw());
    // The frame's 13, the two labels, the plate and label of the scroll button, and the
    // message-box button's three pieces and label.
    EXPECT_EQ(draws.size(), 13u + 2u + 2u + 4u);
    std::vector<uint32_t> glyphs;
    for (const UiOp& op : OpsOf(draws, UiOp::kText)) {
        glyphs.push_back(op.glyphs);
    }
    // The head of the child list draws last.
    EXPECT_EQ(glyphs, (std::vector<uint32_t>{4, 9, 1000, 3, 2}));

    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {110, 110}, {115, 135}, {105, 105}, {105, 125}, {130, 150}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        root_.Press(x, y);
        EXPECT_EQ(root_.Frames(20, 0.03), S_OK);
        Draw();
        root_.Release();
        EXPECT_EQ(root_.Frame(0.03), S_OK);
        Draw();
    }
}

// Draws the 300 x 200 frame at (100, 50) on host, twice; gives the draws of each frame.
std::vector<std::vector<UiOp>> DrawFrameTwice(RecordingUiHost& host) {
    UiTestRoot root(host);
    CDlgSkinWood dialog;
    TempFolder dir;
    root.Open(dialog, WriteUiLayout(dir, "f.vsc", {100, 50, 300, 200, "Options"}));
    std::vector<std::vector<UiOp>> frames;
    for (int i = 0; i < 2; ++i) {
        host.Journal().Clear();
        root.Root().Render(&host);
        frames.push_back(DrawsOf(ReadUiOps(host.Journal(), host)));
    }
    return frames;
}

// The log lines written while body ran.
template <class Body>
std::string LogOf(const TempFolder& dir, const Body& body) {
    const std::string path = dir.Path("ui.log");
    EXPECT_EQ(EngineLog().Open(path.c_str(), nullptr), 1);
    body();
    EngineLog().Close();
    return ReadBytes(path);
}

int Occurrences(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(UiFailureTest, MissingPieceIsSkippedAndLoggedOnce) {
    UiSkinOptions options;
    options.omit = {"TEXTURE_GUI_BORDER_LEFT"};
    RecordingUiHost host(options);
    ASSERT_EQ(host.Loaded(), S_OK);
    std::vector<std::vector<UiOp>> frames;
    const std::string log = LogOf(dir_, [&] { frames = DrawFrameTwice(host); });
    for (const std::vector<UiOp>& draws : frames) {
        ASSERT_EQ(draws.size(), 12u);
        for (const UiOp& op : draws) {
            EXPECT_NE(op.texture, "TEXTURE_GUI_BORDER_LEFT");
        }
        EXPECT_EQ(draws[3].texture, "TEXTURE_GUI_BORDER_RIGHT");  // the rest still comes
    }
    EXPECT_EQ(Occurrences(log, "TEXTURE_GUI_BORDER_LEFT"), 1) << log;
}

TEST_F(UiFailureTest, MissingMenuFontSkipsTheTextOnly) {
    UiSkinOptions options;
    options.omit = {"FONT_MENU_FONT"};
    RecordingUiHost host(options);
    std::vector<std::vector<UiOp>> frames;
    const std::string log = LogOf(dir_, [&] { frames = DrawFrameTwice(host); });
    ASSERT_EQ(frames[0].size(), 12u);
    EXPECT_TRUE(OpsOf(frames[1], UiOp::kText).empty());
    EXPECT_EQ(Occurrences(log, "FONT_MENU_FONT"), 1) << log;

    CStaticText label;
    label.SetName("Label");
    host.Journal().Clear();
    EXPECT_EQ(label.Render(&host), S_OK);
    EXPECT_TRUE(DrawsOf(ReadUiOps(host.Journal(), host)).empty());
}

TEST_F(UiFailureTest, CachesAreTakenAgainForAnotherHost) {
    EXPECT_EQ(DrawFrameTwice(host_)[1].size(), 13u);
    UiSkinOptions options;
    options.omit = {"TEXTURE_GUI_TOP_BKGND"};
    RecordingUiHost other(options);
    const std::vector<std::vector<UiOp>> frames = DrawFrameTwice(other);
    ASSERT_EQ(frames[0].size(), 12u);  // the other host's skin, not the first one's
    EXPECT_EQ(frames[0][0].texture, "TEXTURE_GUI_BORDER_TOP");
}

TEST_F(UiFailureTest, WithoutAHostEveryClassGivesEFailAndDrawsNothing) {
    CDlgSkinWood dialog;
    CStaticText label;
    CBtnMessageBox button;
    CBtnScroll scroll;
    CMirnWnd* windows[] = {&dialog, &label, &button, &scroll};
    TestOwner plain;  // a GuiOwner that is no UiHost
    RecordingUiHost noDevice;
    noDevice.device = nullptr;
    GuiOwner* owners[] = {nullptr, &plain, &noDevice};
    for (CMirnWnd* window : windows) {
        for (GuiOwner* owner : owners) {
            host_.Journal().Clear();
            EXPECT_EQ(window->Render(owner), E_FAIL);
            EXPECT_TRUE(host_.Journal().Calls().empty());
        }
    }
    // The caches were not filled by the failed draws.
    dialog.SetLayoutRect(100, 50, 400, 250);
    dialog.SetName("Options");
    HRESULT result = E_FAIL;
    EXPECT_EQ(DrawsOf(Draw(dialog, &result)).size(), 13u);
    EXPECT_EQ(result, S_OK);
}

}  // namespace
