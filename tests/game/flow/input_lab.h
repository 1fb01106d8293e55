#pragma once

// The game-flow test kit, part five: the picking laboratory (tests/game/flow/picking_lab.h) with
// what the per-frame input needs besides: the context menu's eight buttons, each with an object
// whose shader has two passes; the editor/game switch with its lever; the signal's table body for
// a run; and three more catalogue entries: a candle with its heat tag (also a template, so that a
// run's stop restores it), a belt flag with its "Flag" tag and a balloon with its "Explode" tag.
//
//     class MyInput : public InputLabTest {};
//     TEST_F(MyInput, Something) {
//         ASSERT_EQ(StartInputLab(), S_OK);   // the editor, everything else hidden
//         ObjectTreeNode* candle = Place("tmo_candle", -1.0f, 1.0f);
//     }

#include <sstream>
#include <string>
#include <vector>

#include "tests/game/flow/picking_lab.h"

namespace input_lab {

// The context menu's buttons, in the menu's order.
inline const std::vector<std::string>& ContextButtons() {
    static const std::vector<std::string> names = {
        "mo_button_context_delete",  "mo_button_context_flip",  "mo_button_context_turn_cw",
        "mo_button_context_turn_cc", "mo_button_context_lock",  "mo_button_context_goal",
        "mo_button_context_target",  "mo_button_context_on_off"};
    return names;
}

// The shader of the buttons: two passes, so that both colours of the menu have a pass each.
inline std::string TwoPassShader() {
    const std::string pass = "\tpass\r\n\t{\r\n\t\tstage\r\n\t\t{\r\n\t\t\ttexture " +
                             std::string(kFlowShaderTexture) +
                             "\r\n\t\t\tcolorop modulate texture current\r\n\t\t}\r\n\t}\r\n";
    return "two_pass\r\n{\r\n" + pass + pass + "}\r\n";
}

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

inline std::string InputElementsScript() {
    using flow_tree_detail::Node;
    using flow_tree_detail::Object;
    using picking_lab::Element;
    using picking_lab::Join;
    using picking_lab::Lines;
    Lines lines = SplitLines(picking_lab::LabElementsScript(true));
    lines = WithoutBlock(lines, "mo_gui_menu_context");
    lines = WithoutBlock(lines, "mo_switch_editor_game");
    // A run's table bodies: the signal's object 1, out of the way below the table.
    lines = WithoutBlock(lines, "tmo_element_bars_signal");
    lines = picking_lab::WithBody(
        lines, "mo_game",
        Node("tmo_element_bars_signal",
             Join({{"POS 6 -3.8 0"},
                   Object("tmo_element_bars_signal_o0", "cube", {"VALUE 0"}),
                   Object("tmo_element_bars_signal_o1", "cube", {"VALUE 0"})})));
    // The catalogue's plain belt flag gives way to one with a cloth tag inside the bar.
    lines = WithoutBlock(lines, "tmo_belt_flag");
    // A lit candle: its heat tag on the body (object 0), its flame object 1.
    const Lines candle = Node(
        "tmo_candle", Join({{"BKS 1", "COUNT 5", "POSREL 11 0 0", "VALB 16", "VALF 1"},
                            Node("3DO tmo_candle_o0", {"MODEL lab_candle", "VALUE 1"}),
                            Node("3DO tmo_candle_o1", {"MODEL cube", "VALUE 1", "SHADER element",
                                                       "SCAL 0.1 0.1 0.1"})}));
    const Lines entries = Join({candle, Element("tmo_belt_flag", 1, 12.0f, "lab_flag"),
                                Element("tmo_balloon", 1, 13.0f, "lab_balloon")});
    lines = picking_lab::WithBody(lines, "mo_element_bar_test", entries);
    // A run's stop restores the machine from the templates: the candle is one of them.
    lines = picking_lab::WithBody(lines, "TEMPLATES", candle);
    std::vector<std::vector<std::string>> buttons;
    for (const std::string& name : ContextButtons()) {
        buttons.push_back(
            Node(name, Object(name + "_o0", "cube", {"SHADER two_pass", "SCAL 0.01 0.01 0.01"})));
    }
    const Lines menu = Node("mo_gui_menu_context", Join({{"VALF 0.6"}, Join(buttons)}));
    const Lines lever =
        Node("mo_switch_editor_game", Node("mo_switch_editor_game_lever", {"POSREL 0 0 0"}));
    return flow_tree_detail::Lines(Join({lines, menu, lever}));
}

// The models of the three entries, each a tagged cube.
inline const std::vector<picking_lab::LabModel>& InputModels() {
    static const std::vector<picking_lab::LabModel> models = {
        {"lab_candle", {{"Heat01", {0.0f, 0.3f, 0.0f}, {0, 0, 1}}}},
        {"lab_flag", {{"Flag01", {0.0f, 0.4f, 0.0f}, {0, 0, 1}}}},
        {"lab_balloon", {{"Explode01", {0.0f, 0.0f, 0.0f}, {0, 0, 1}}}},
    };
    return models;
}

}  // namespace input_lab

class InputLabTest : public PickingTest {
protected:
    // Starts the game on the input laboratory, in the editor (or play mode), every top-level
    // node hidden but the laboratory's own.
    HRESULT StartInputLab(bool playMode = false) {
        UseLab();
        std::string gfx = tree.files["scripts/gfx/gfx.vsc"];
        for (const picking_lab::LabModel& model : input_lab::InputModels()) {
            const std::string file = std::string("data/models/") + model.key + ".upw";
            tree.files[file] = picking_lab::TaggedCubeBytes(model.tags);
            gfx += flow_tree_detail::GfxSection(model.key, "MIRN3D_GFX_MODEL", file);
        }
        tree.files["scripts/gfx/gfx.vsc"] = gfx;
        tree.files["scripts/elements/elements.msc"] = input_lab::InputElementsScript();
        tree.files["scripts/shaders/shaders.shd"] =
            FlowTreeFiles()["scripts/shaders/shaders.shd"] + input_lab::TwoPassShader();
        return StartWrittenLab(playMode);
    }
    ObjectTreeNode* Menu() { return Zor().m_pContextMenu; }
    ObjectTreeNode* Button(const char* name) { return Menu()->FindChild(name, 0); }
};
