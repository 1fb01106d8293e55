#pragma once

// The game UI test kit, part eight: the layouts of the level dialogs (experiment, laboratory
// and start-level choice, level done, level property, memo box, credits), the string-table
// texts they look up, and a fixture that opens a dialog from its layout under the kit's desktop
// (window id 20, after the stand-ins) and drives it through the root.
//
//     LevelDialogTest (fixture) ... in a test:
//     CDlgLevelDone dialog;
//     ASSERT_EQ(Load(dialog, LevelDoneLayout()), S_OK);
//     dialog.OpenDialog();
//     Press(dialog, CDlgLevelDone::kContinue);

#include <string>
#include <utility>
#include <vector>

#include "engine/gui/mirn_list_box.h"
#include "game/ui/dlg_answer_box.h"
#include "game/ui/dlg_level_done.h"
#include "game/ui/dlg_message_box.h"
#include "tests/game/ui/ui_desktop_kit.h"

// The experiment choice: the level list (3) and its twelve buttons.
inline UiLayout ChooseLevelDialogLayout() {
    UiLayout layout{100, 80, 640, 480, "ChooseLevel"};
    layout.controls = {
        {"CBtnMessageBox", 1, 460, 50, 140, 32, "Start"},
        {"CBtnMessageBox", 2, 460, 90, 140, 32, "Close"},
        {"CListBoxLevelChoose", 3, 40, 50, 400, 160, "mo_experiment_list"},
        {"CBtnMessageBox", 4, 40, 240, 120, 32, "Up"},
        {"CBtnMessageBox", 5, 180, 240, 120, 32, "Down"},
        {"CBtnMessageBox", 6, 460, 130, 140, 32, "Delete"},
        {"CBtnMessageBox", 7, 460, 170, 140, 32, "Move up"},
        {"CBtnMessageBox", 8, 460, 210, 140, 32, "Move down"},
        {"CBtnMessageBox", 9, 460, 250, 140, 32, "New"},
        {"CBtnMessageBox", 10, 460, 290, 140, 32, "Import"},
        {"CBtnMessageBox", 11, 460, 330, 140, 32, "Export"},
        {"CBtnMessageBox", 12, 460, 370, 140, 32, "Rename"},
    };
    return layout;
}

// The laboratory choice and the start level share one arrangement: the list (3), choose (1),
// cancel (2) and the scroll buttons (4, 5).
inline UiLayout ListChoiceLayout(const char* name) {
    UiLayout layout{200, 150, 500, 360, name};
    layout.controls = {
        {"CBtnMessageBox", 1, 360, 50, 110, 32, "OK"},
        {"CBtnMessageBox", 2, 360, 90, 110, 32, "Cancel"},
        {"CListBoxLevelChoose", 3, 40, 50, 300, 160, "list"},
        {"CBtnMessageBox", 4, 40, 250, 120, 32, "Up"},
        {"CBtnMessageBox", 5, 180, 250, 120, 32, "Down"},
    };
    return layout;
}

inline UiLayout LevelDoneLayout() {
    UiLayout layout{250, 200, 500, 300, "LevelDone"};
    layout.controls = {
        {"CBtnMessageBox", 1, 40, 200, 120, 32, "Continue"},
        {"CBtnMessageBox", 2, 180, 200, 120, 32, "Again"},
        {"CBtnMessageBox", 3, 320, 200, 120, 32, "Exit"},
        {"CStaticText", 4, 40, 60, 400, 32, "level_done_0"},
    };
    return layout;
}

inline UiLayout LevelPropertyLayout() {
    UiLayout layout{150, 100, 640, 480, "LevelProperty"};
    layout.controls = {
        {"CMemo", 2, 40, 50, 400, 200, "task"},
        {"CBtnMessageBox", 3, 460, 50, 80, 32, "Up"},
        {"CBtnMessageBox", 4, 460, 90, 80, 32, "Down"},
        {"CEditNumber", 5, 40, 280, 120, 32, "value"},
        {"CBtnChoose", 7, 40, 340, 300, 32, "background"},
        {"CBtnMessageBox", 1, 460, 400, 120, 32, "OK"},
    };
    return layout;
}

inline UiLayout MemoBoxLayout() {
    UiLayout layout{200, 150, 520, 400, "MemoBox"};
    layout.controls = {
        {"CMemo", 2, 40, 50, 440, 240, "task"},
        {"CBtnMessageBox", 3, 40, 325, 60, 32, "Up"},
        {"CBtnMessageBox", 4, 110, 325, 60, 32, "Down"},
        {"CBtnMessageBox", 1, 360, 325, 120, 32, "OK"},
    };
    return layout;
}

inline UiLayout CreditsLayout() {
    UiLayout layout{112, 84, 800, 600, "Credits"};
    layout.controls = {
        {"CBtnMessageBox", 1, 200, 530, 160, 32, "Quit"},
        {"CBtnMessageBox", 2, 440, 530, 160, 32, "Back"},
    };
    return layout;
}

// The file-open dialog's controls the experiment choice sets: confirm (1), cancel (2), the list
// (8) and the name field (10).
inline UiLayout FileOpenLayout() {
    UiLayout layout{150, 100, 500, 400, "FileOpen"};
    layout.controls = {
        {"CBtnMessageBox", 1, 340, 300, 120, 32, "OK"},
        {"CBtnMessageBox", 2, 200, 300, 120, 32, "Cancel"},
        {"CListBoxLevelChoose", 8, 40, 60, 420, 160, "files"},
        {"CEditString", 10, 40, 240, 300, 32, "name"},
    };
    return layout;
}

// The layout with the control of that id replaced by one of another class (cls), or left out
// (cls null).
inline UiLayout WithControl(UiLayout layout, int id, const char* cls) {
    std::vector<UiLayoutControl> kept;
    for (const UiLayoutControl& c : layout.controls) {
        if (c.id != id) {
            kept.push_back(c);
        } else if (cls != nullptr) {
            UiLayoutControl other = c;
            other.cls = cls;
            kept.push_back(other);
        }
    }
    layout.controls = kept;
    return layout;
}

// The texts the dialogs look up. A key that holds another key follows it, as Lookup takes the
// first entry whose key lies within the one asked for.
inline std::string LevelDialogStrings() {
    const std::pair<const char*, const char*> entries[] = {
        {"want_to_delete_level_q", "Delete this experiment?"},
        {"delete_experiement_q", "Delete"},
        {"Importing_experiment", "Importing an experiment"},
        {"Exporting_experiment", "Exporting an experiment"},
        {"Import", "Import it"},
        {"Export", "Export it"},
        {"want_to_exit_q", "Leave the campaign?"},
        {"exit_q", "Leave"},
        {"level_done_0", "Well done!"},
        {"Brick", "Brick"},
        {"Sandstone", "Sandstone"},
        {"Scale_paper", "Graph paper"},
        {"Wall_paper", "Wallpaper"},
        {"Metal", "Metal"},
        {"Granite", "Granite"},
        {"Cork", "Cork"},
        {"Bathroom", "Tiles"},
        {"participants", "Credits"},
        {"idea", "Idea"},
        {"concept_and_game_design", "Design"},
        {"producer", "Producer"},
        {"programming", "Code"},
        {"graphics", "Graphics"},
        {"Music", "Music"},
        {"sound", "Sound"},
        {"spreech_samples", "Speech"},
        {"level_design", "Levels"},
        {"handbook", "Manual"},
        {"quality_assurance", "Testing"},
        {"product_uses_ogg_vorbis_technology", "Uses Ogg Vorbis"},
        {"Yes", "Yes"},
        {"No", "No"},
        {"Cancel", "Cancel"},
    };
    std::string text;
    for (const auto& [key, value] : entries) {
        text += std::string(key) + "\r\n{\r\n" + value + "\r\n}\r\n";
    }
    return text;
}

// The fixture: the kit's desktop as the game sets it up, the level dialogs' texts, and the
// steps that open a dialog and press its buttons through the root.
class LevelDialogTest : public UiKitTest {
protected:
    static constexpr int32_t kDialogId = 20;

    void SetUp() override {
        UiKitTest::SetUp();
        desk_.TakeFocus();
        CDlgLevelDone::ResetExitQuestionId();
        host_.AddStrings(LevelDialogStrings());
    }
    void TearDown() override {
        CDlgLevelDone::ResetExitQuestionId();
        UiKitTest::TearDown();
    }

    // Loads the layout into the dialog (the host its owner) and makes it the desktop's child 20;
    // the layout's result. The dialog stays hidden until it is opened.
    HRESULT Load(CMirnDlg& dialog, const UiLayout& layout, const char* file = "dialog.vsc") {
        dialog.SetOwner(&host_);
        const HRESULT result = dialog.LoadLayout(WriteUiLayout(dir_, file, layout).c_str());
        desk_.desktop.AddChild(&dialog, kDialogId);
        root_.Rescale();
        return result;
    }
    // A click on the centre of the window.
    void ClickOn(const CMirnWnd& window) {
        const GuiRect& r = window.GetScreenRect();
        root_.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void Press(const CMirnWnd& dialog, int32_t id) { ClickOn(*dialog.GetChildById(id)); }
    // A left double click on row k of the list (selecting it first, as the mouse does).
    void DoubleClickRow(const CMirnListBox& list, int32_t k) {
        const GuiRect& r = list.GetScreenRect();
        root_.Press(r.left + 10, r.top + k * list.GetRowHeight() + 2);
        root_.Send(kGuiDoubleClick, 0);
        root_.Release();
    }
    // A key on the window with the focus on it.
    void KeyOn(CMirnWnd& window, uint32_t key) {
        CMirnWnd::SetFocus(&window);
        root_.Key(key);
    }
    // The message box of that id under the receiver, or null.
    static CDlgMessageBox* BoxUnder(const CMirnWnd& receiver, int32_t id) {
        return dynamic_cast<CDlgMessageBox*>(receiver.GetChildById(id));
    }
    // Answers the box with the button (a click on it).
    void Answer(const CMirnWnd& receiver, int32_t box, uint32_t button) {
        CDlgMessageBox* dialog = BoxUnder(receiver, box);
        ASSERT_NE(dialog, nullptr);
        ClickOn(*dialog->GetChildById(static_cast<int32_t>(button)));
    }

    UiTestDesktop desk_{root_};
};
