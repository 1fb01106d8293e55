// Missing skin entries and missing applications for the choice button, the edit fields, the
// level list box and the slider: the piece is skipped and logged once, the rest drawn; without
// a host nothing is drawn.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/proto.h"
#include "game/ui/btn_choose.h"
#include "game/ui/edit_skin_wood.h"
#include "game/ui/list_box_level_choose.h"
#include "game/ui/slider.h"
#include "tests/engine/gui/gui_test_support.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

class ControlsFailureTest : public UiKitTest {};

// One window of each class, focused where it has a glow or a caret, and what it draws with the
// whole skin.
struct Subject {
    const char* what;
    std::unique_ptr<CMirnWnd> (*make)();
    size_t draws;
};

std::unique_ptr<CMirnWnd> MakeChoice() {
    auto choice = std::make_unique<CBtnChoose>();
    choice->SetLayoutRect(100, 100, 300, 125);
    choice->OnCreate();
    choice->AddItem("Mid", 0, 0);
    choice->SelectByData1(0);
    choice->GetArrow(0)->SetFlags(kGuiVisible);
    choice->GetArrow(1)->SetFlags(kGuiVisible);
    return choice;
}

std::unique_ptr<CMirnWnd> MakeEdit() {
    auto edit = std::make_unique<CEditString>();
    edit->SetLayoutRect(50, 50, 250, 75);
    edit->SetText("ab");
    return edit;
}

std::unique_ptr<CMirnWnd> MakeList() {
    auto list = std::make_unique<CListBoxLevelChoose>();
    list->SetLayoutRect(100, 100, 300, 200);
    list->SetScreenRect(100, 100, 300, 200);
    list->AddItem("row", 0);
    list->SetCurSel(list->GetItemAt(0));
    return list;
}

std::unique_ptr<CMirnWnd> MakeSlider() {
    auto slider = std::make_unique<CSlider>();
    slider->SetLayoutRect(100, 200, 316, 225);
    slider->SetScreenRect(100, 200, 316, 225);
    slider->SetValue(50);
    return slider;
}

// Shadow, 3 bar pieces, label, glow, and each arrow's plate and name.
const Subject kSubjects[] = {
    {"choice", MakeChoice, 10},
    {"edit", MakeEdit, 6},       // field, text, 3 border pieces, caret
    {"list box", MakeList, 11},  // panel, 8 frame pieces, bar, text
    {"slider", MakeSlider, 6},   // bar, 3 border pieces, thumb, glow
};

// The log lines written while body ran.
template <class Body>
std::string LogOf(const TempFolder& dir, const Body& body) {
    const std::string path = dir.Path("controls.log");
    EXPECT_EQ(EngineLog().Open(path.c_str(), nullptr), 1);
    body();
    EngineLog().Close();
    return ReadBytes(path);
}

// Draws the subject twice on host with the focus on it; the draws of each time.
std::vector<std::vector<UiOp>> DrawTwice(const Subject& subject, RecordingUiHost& host) {
    std::unique_ptr<CMirnWnd> window = subject.make();
    std::vector<std::vector<UiOp>> frames;
    for (int i = 0; i < 2; ++i) {
        CMirnWnd::SetFocus(window.get());
        host.Journal().Clear();
        EXPECT_EQ(window->Render(&host), S_OK);
        frames.push_back(DrawsOf(ReadUiOps(host.Journal(), host)));
    }
    CMirnWnd::SetFocus(nullptr);
    return frames;
}

TEST_F(ControlsFailureTest, EachSubjectWithTheWholeSkin) {
    for (const Subject& subject : kSubjects) {
        SCOPED_TRACE(subject.what);
        EXPECT_EQ(DrawTwice(subject, host_)[1].size(), subject.draws);
    }
}

TEST_F(ControlsFailureTest, AMissingEntrySkipsItsPiecesAndIsLoggedOnce) {
    const struct {
        size_t subject;
        const char* key;
        size_t lost;  // pieces not drawn without it
    } rows[] = {
        {0, "TEXTURE_GUI_CONTROL_BORDER", 2},
        {0, "TEXTURE_GUI_CONTROL_BORDER_MIDDLE_H", 1},
        {0, "data/textures/light_glow.tga", 1},
        {0, "TEXTURE_GUI_CONTROL_BLUE", 2},
        {1, "TEXTURE_GUI_CONTROL_BORDER", 2},
        {1, "TEXTURE_GUI_CONTROL_BORDER_MIDDLE_H", 1},
        {1, "FONT_MENU_TEXTURE", 1},  // the text; the caret stays
        {2, "TEXTURE_GUI_BOX_BORDER_CORNERS", 4},
        {2, "TEXTURE_GUI_BOX_BORDER_H", 2},
        {2, "TEXTURE_GUI_BOX_BORDER_V", 2},
        {2, "FONT_MENU_FONT", 1},
        {3, "TEXTURE_GUI_CONTROL_BORDER", 2},
        {3, "TEXTURE_GUI_CONTROL_BLUE", 1},
        {3, "data/textures/light_glow.tga", 1},
    };
    for (const auto& row : rows) {
        const Subject& subject = kSubjects[row.subject];
        SCOPED_TRACE(testing::Message() << subject.what << " without " << row.key);
        UiSkinOptions options;
        options.omit = {row.key};
        RecordingUiHost host(options);
        std::vector<std::vector<UiOp>> frames;
        const std::string log = LogOf(dir_, [&] { frames = DrawTwice(subject, host); });
        for (const std::vector<UiOp>& draws : frames) {
            EXPECT_EQ(draws.size(), subject.draws - row.lost);
            for (const UiOp& op : draws) {
                EXPECT_NE(op.texture, row.key);
            }
        }
        size_t count = 0;
        for (size_t at = log.find(row.key); at != std::string::npos;
             at = log.find(row.key, at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, 1u) << log;
        ResetUiSkinCaches();
    }
}

TEST_F(ControlsFailureTest, WithoutAHostNothingIsDrawn) {
    TestOwner plain;  // a GuiOwner that is no UiHost
    RecordingUiHost noDevice;
    noDevice.device = nullptr;
    GuiOwner* owners[] = {nullptr, &plain, &noDevice};
    for (const Subject& subject : kSubjects) {
        std::unique_ptr<CMirnWnd> window = subject.make();
        for (GuiOwner* owner : owners) {
            host_.Journal().Clear();
            EXPECT_EQ(window->Render(owner), E_FAIL) << subject.what;
            EXPECT_TRUE(host_.Journal().Calls().empty());
        }
    }
    CBtnChooseScroll arrow;
    EXPECT_EQ(arrow.Render(nullptr), E_FAIL);
    CListBoxLevelChoose list;
    CMirnListBoxItem item;
    EXPECT_EQ(list.DrawItem(&plain, &item, GuiRect{0, 0, 10, 10}, 1), E_FAIL);
}

}  // namespace
