#pragma once

// The game-flow test kit, part five: the picking laboratory (tests/game/flow/picking_lab.h)
// with the laboratory screen's buttons on the table's upper edge, each a small box of kind 5
// that a click hits through real picking: the button board's editor face (row y 3.2) and game
// face (row y 2.85; a switch between the faces turns the board for 22 frames, WaitForBoard), the
// start/stop lever and the editor/game switch, the parts bar's scroll buttons, two catalogue tabs
// (y 2.5) and the context menu with its buttons on its circle.
//
//     class MyButtons : public ButtonLabTest {};
//     TEST_F(MyButtons, Something) {
//         ASSERT_EQ(StartButtons(), S_OK);              // the player's laboratory, editor
//         ClickButton("mo_switch_start_stop");          // the run starts
//     }

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/lab_archive.h"
#include "engine/core/lzw_codec.h"
#include "engine/gui/mirn_wnd.h"
#include "game/flow/game.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/dlg_answer_box.h"
#include "game/ui/dlg_message_box.h"
#include "game/ui/wnd_desktop.h"
#include "tests/game/flow/picking_lab.h"

namespace button_lab {

using picking_lab::Join;
using picking_lab::LabElementLines;
using picking_lab::Lines;
using picking_lab::WithBody;

// The buttons by row: name and x; every button stands at the row's y.
struct ButtonRow {
    float y;
    std::vector<std::string> names;
};
inline const ButtonRow& EditorFace() {
    static const ButtonRow row = {
        3.2f,
        {"mo_button_clear", "mo_button_load", "mo_button_save", "mo_button_options",
         "mo_button_rename", "mo_button_level_properties", "mo_button_exit"}};
    return row;
}
inline const ButtonRow& GameFace() {
    static const ButtonRow row = {
        2.85f,
        {"mo_button_reset", "mo_button_options", "mo_button_instructions", "mo_button_exit_game"}};
    return row;
}
inline const std::vector<std::string>& ContextButtons() {
    static const std::vector<std::string> names = {
        "mo_button_context_delete",  "mo_button_context_flip",  "mo_button_context_turn_x",
        "mo_button_context_turn_cc", "mo_button_context_lock",  "mo_button_context_goal",
        "mo_button_context_target",  "mo_button_context_on_off"};
    return names;
}
inline constexpr float kFirstX = -2.4f;
inline constexpr float kStepX = 0.45f;

inline Lines Button(const std::string& name, const std::string& place, const Lines& body = {}) {
    using flow_tree_detail::Node;
    return Node(
        name,
        Join({{"BKS 5", place},
              body,
              Node("3DO " + name + "_o0", {"MODEL lab_box", "VALUE 2", "SCAL 0.2 0.2 0.2"})}));
}
inline std::string At(float x, float y, float z = -0.2f) {
    return "POSREL " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z);
}
// The board stands at the game face's row. Its turn (pi into play mode) puts each button at
// the board plus its POSREL turned about x, so the game face's buttons lie on the board's line
// and the editor face's above it: either way the rows stay where they are.
inline constexpr float kBoardY = 2.85f;
inline Lines Face(const std::string& group, const ButtonRow& row, float z) {
    using flow_tree_detail::Node;
    Lines body = {"POSREL 0 0 0"};
    for (size_t i = 0; i < row.names.size(); ++i) {
        const Lines button =
            Button(row.names[i], At(kFirstX + kStepX * static_cast<float>(i), row.y - kBoardY, z));
        body.insert(body.end(), button.begin(), button.end());
    }
    return Node(group, body);
}

// The element script: the picking laboratory with the buttons inside "mo_game".
inline std::string ButtonElementsScript() {
    using flow_tree_detail::Node;
    Lines lines = LabElementLines(true);
    for (const char* block :
         {"tmo_pult_buttonboard", "mo_switch_editor_game", "mo_button_scroll_up",
          "mo_button_scroll_down", "mo_gui_menu_context", "mo_switch_start_stop",
          "element_bars_tabs", "tmo_element_bars_signal"}) {
        lines = WithoutBlock(lines, block);
    }
    Lines context = {"POSREL 0 -1.2 -0.05", "VALF 0.6"};
    for (const std::string& name : ContextButtons()) {
        const Lines button = Button(name, "POSREL 0 0 0");
        context.insert(context.end(), button.begin(), button.end());
    }
    const Lines buttons = Join(
        {Node("tmo_pult_buttonboard", Join({{"POSREL 0 " + std::to_string(kBoardY) + " 0"},
                                            Face("mo_buttons_mode_editor", EditorFace(), -0.2f),
                                            Face("mo_buttons_mode_game", GameFace(), 0.2f)})),
         Button("mo_switch_start_stop", At(1.2f, 2.85f),
                Node("mo_lever_start_stop", {"POSREL 0 0 0"})),
         Button("mo_switch_editor_game", At(1.65f, 2.85f),
                Node("mo_lever_editor_game", {"POSREL 0 0 0"})),
         Button("mo_button_scroll_up", At(2.55f, 3.2f)),
         Button("mo_button_scroll_down", At(3.0f, 3.2f)), Node("mo_gui_menu_context", context),
         // The run's second table body is object 1 of the signal, out of the way.
         Node("tmo_element_bars_signal",
              Join({{"POS -4.4 -3.3 0"},
                    Node("3DO tmo_element_bars_signal_o0",
                         {"MODEL lab_box", "VALUE 0", "SCAL 0.05 0.05 0.05"}),
                    Node("3DO tmo_element_bars_signal_o1",
                         {"MODEL lab_box", "VALUE 0", "SCAL 0.05 0.05 0.05"})})),
         Node("element_bars_tabs", Join({{"POSREL 0 0 0"},
                                         Button("mo_tab_blocks", At(-1.5f, 2.5f)),
                                         Button("mo_tab_gears", At(-1.05f, 2.5f))}))});
    // The restore of a record builds its elements from their templates: the box and the crate
    // get theirs, and their catalogue entries take the object from them.
    for (const char* name : {"tmo_box", "tmo_crate"}) {
        lines = WithoutBlock(lines, name);
    }
    lines = WithBody(lines, "TEMPLATES",
                     Join({picking_lab::Element("tmo_box", 1, 0.0f, "lab_box"),
                           picking_lab::Element("tmo_crate", 1, 0.0f, "lab_box")}));
    lines = WithBody(lines, "mo_element_bar_test",
                     Join({Node("tmo_box", {"BKS 1", "COUNT 3", "POSREL -3 0 0"}),
                           Node("tmo_crate", {"BKS 1", "COUNT 1", "POSREL -2 0 0"})}));
    return flow_tree_detail::Lines(WithBody(lines, "mo_game", buttons));
}

// The bytes of an experiment record (empty for none).
inline std::string BytesOf(const ExperimentRecord* record) {
    if (record == nullptr || record->GetSize() == 0) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(record->GetData()), record->GetSize());
}

// The scene text of a record's bytes (its first block, unpacked); empty when it cannot be read.
inline std::string SceneTextOf(const std::string& bytes) {
    if (bytes.size() < 4) {
        return {};
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint32_t length =
        data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
    if (length > bytes.size() - 4) {
        return {};
    }
    LzwCodec codec;
    uint8_t* text = nullptr;
    const uint32_t size = codec.Decompress(text, data + 4, length, LzwCodec::kSaneOutputLength);
    std::string out =
        size > 0 && text != nullptr ? std::string(reinterpret_cast<char*>(text), size - 1) : "";
    std::free(text);
    return out;
}

}  // namespace button_lab

class ButtonLabTest : public PickingTest {
protected:
    // A started game ends through the run loop's exit with the golden start in its log.
    void TearDown() override {
        if (started_) {
            EXPECT_EQ(Finish(), S_OK);
            ExpectGoldenStart();
        }
        PickingTest::TearDown();
    }
    // Starts the game on the button laboratory as the player's laboratory (GameMode 0), in the
    // editor or in play mode, with the context menu hidden.
    HRESULT StartButtons(bool playMode = false) {
        UseLab();
        tree.files["scripts/elements/elements.msc"] = button_lab::ButtonElementsScript();
        const HRESULT hr = StartWrittenLab(playMode);
        if (FAILED(hr)) {
            return hr;
        }
        started_ = true;
        Live("mo_gui_menu_context")->SetVisible(0);
        Zor().m_pSwitchEditorGame->SetVisible(1);
        Settle();
        Step();
        return S_OK;
    }

    // The button board's turn after a change of face (pi at 7.5 rad/s) run to its end.
    void WaitForBoard() { Steps(25); }
    // The button of that name (the first one found; the game face's options button by face).
    ObjectTreeNode* ButtonNode(const char* name, bool gameFace = false) {
        ObjectTreeNode* face = Live(gameFace ? "mo_buttons_mode_game" : "mo_buttons_mode_editor");
        ObjectTreeNode* button = face != nullptr ? face->FindChild(name, 0) : nullptr;
        if (button == nullptr) {
            button = Live(name);
        }
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    // A click on the button: pressed for one frame, released in the next.
    void ClickButton(const char* name, bool gameFace = false) {
        Settle();
        Click(NodePixel(ButtonNode(name, gameFace)));
    }
    // The bytes of an experiment record, and of the level saved now.
    static std::string RecordBytes(const ExperimentRecord* record) {
        return button_lab::BytesOf(record);
    }
    std::string LevelBytes() {
        ExperimentRecord record(&Zor().m_Scrambler);
        EXPECT_GT(Level().Save(&record), 0u);
        return RecordBytes(&record);
    }
    // The desktop's pending question, null when none is open.
    CDlgMessageBox* Question() {
        CWndDesktop* desktop = game().GetDesktop();
        return dynamic_cast<CDlgMessageBox*>(desktop->GetChildById(desktop->GetPendingQuestion()));
    }
    // A click on the centre of a window of the GUI (a dialog's button).
    void ClickWindow(const CMirnWnd* window) {
        ASSERT_NE(window, nullptr);
        const GuiRect& r = window->GetScreenRect();
        Click(D3DXVECTOR3(static_cast<float>(r.left + r.right) / 2.0f,
                          static_cast<float>(r.top + r.bottom) / 2.0f, 0.0f));
    }
    // The pending question answered Yes or No with a click on its button.
    void Answer(bool yes) {
        CDlgMessageBox* box = Question();
        ASSERT_NE(box, nullptr);
        ClickWindow(box->GetChildById(yes ? kUiAnswerYes : kUiAnswerNo));
    }
    // The player closes the dialog that has the focus: the desktop gets it back.
    void FocusDesktop() { CMirnWnd::SetFocus(game().GetDesktop()); }

    // The context menu shown for the element (or connection) with every button enabled but
    // those named.
    void OpenContext(ObjectTreeNode* element, Connection* connection,
                     const std::vector<std::string>& disabled = {}) {
        Zor().m_pContextElement = element;
        Zor().m_pContextConnection = connection;
        ObjectTreeNode* menu = Live("mo_gui_menu_context");
        menu->SetVisible(1);
        for (const std::string& name : button_lab::ContextButtons()) {
            bool off = false;
            for (const std::string& d : disabled) {
                off = off || d == name;
            }
            menu->FindChild(name.c_str(), 0)->valN = off ? 0 : 1;
        }
        Settle();
    }

private:
    bool started_ = false;
};
