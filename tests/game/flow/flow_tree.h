#pragma once

// The game-flow test kit, part one: the start-up data tree, written in code into the working
// folder of a test. Every file the game's start-up reads is here, small: the four configuration
// files (ResBaseX 1024, ResBaseY 768), the three graphics scripts with their textures, font and
// model, the shader script, the sound script with one sound, the nine dialog layouts, the string
// table, the element templates with the laboratory's nodes, the start-screen machine, the lamp and
// the three digit scripts.
//
//     FlowTreeOptions options;
//     options.damage["scripts/config/config.vsc"] = FlowDamage::kScrambled;
//     options.files["scripts/gui/creditsmenu.vsc"] = "";     // replace (or add) a file
//     ASSERT_TRUE(WriteFlowTree(".", options));
//
// Later game-flow issues add their nodes, layouts and strings to the tables here.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/keys.h"
#include "engine/core/scrambler.h"
#include "platform/d3dx/d3dx_types.h"
#include "tests/game/ui/ui_test_kit.h"
#include "tools/audio/ogg_encoder.h"
#include "tools/model_writer.h"

// What is done to one file of the tree.
enum class FlowDamage {
    kMissing,    // left out
    kTruncated,  // cut to half its length
    kScrambled,  // scrambled with another key than the script key
};

struct FlowTreeOptions {
    std::map<std::string, std::string> files;       // replaced or added files, by path
    std::map<std::string, FlowDamage> damage;       // applied after the replacements
    bool withTheme = false;                         // "data/music/theme.ogg" (a short tone)
    std::string scrambleKey = "WrongKey";           // the other key of kScrambled
    int32_t deviceWidth = 800, deviceHeight = 600;  // "Width" and "Height" of "3DInit"
    std::vector<std::string> omitLooks;  // effect textures and shaders left out, by key or name
    // A built runtime data tree (the build folder) used instead of the start-up tree: its
    // "scripts" and "data" files are linked, those the game writes (the configuration and the
    // laboratories) copied; the damage, by path, is done to this tree's own copies.
    std::string builtTree;
};

// The effect textures of the game handler and the shaders of the on-screen drawing.
inline const std::vector<std::string>& FlowEffectTextures() {
    static const std::vector<std::string> keys = {"TEXTURE_SPARKLE",
                                                  "TEXTURE_FLAME2",
                                                  "TEXTURE_FUZE",
                                                  "TEXTURE_ROCKET_EFFECT",
                                                  "TEXTURE_STEAM_EFFECT",
                                                  "TEXTURE_EXPLOSION_EFFECT",
                                                  "TEXTURE_BALLOON_EXPLODE_EFFECT",
                                                  "TEXTURE_WIND_EFFECT",
                                                  "TEXTURE_BRICK_EXPL_EFFECT",
                                                  "TEXTURE_CONTACT"};
    return keys;
}
inline const std::vector<std::string>& FlowLookShaders() {
    static const std::vector<std::string> names = {"selection_valid",  "selection_invalid",
                                                   "selected_element", "target_line",
                                                   "lightning",        "fuze",
                                                   "symbol_goal",      "symbol_unlock",
                                                   "symbol_stretch_1", "symbol_stretch_2"};
    return names;
}

namespace flow_tree_detail {

inline constexpr char kHeader[] = "# MIRN Software Value Script";
inline constexpr char kFlowScriptMagic[] = "//#MIRN_SCRIPT#";

// Text files of the tree end their lines with CR LF.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

inline std::string Section(const std::string& name, const std::vector<std::string>& entries) {
    std::vector<std::string> lines = {"", "[" + name + "]"};
    lines.insert(lines.end(), entries.begin(), entries.end());
    return Lines(lines);
}

inline std::string GfxSection(const std::string& key, const char* type, const std::string& file) {
    return Section(key, {std::string("Type = ") + type, "File = " + file});
}

// A small RGBA texture of one colour as TGA bytes.
inline std::string TextureBytes(uint32_t colour, int size = 4) {
    std::string bytes;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = static_cast<uint8_t>(colour >> 16);
        rgba[i + 1] = static_cast<uint8_t>(colour >> 8);
        rgba[i + 2] = static_cast<uint8_t>(colour);
        rgba[i + 3] = static_cast<uint8_t>(colour >> 24);
    }
    stbi_write_tga_to_func(
        [](void* context, void* data, int n) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<size_t>(n));
        },
        &bytes, size, size, 4, rgba.data());
    return bytes;
}

// A unit cube (its front face, towards -z) with one collision box, no tags yet.
inline ModelSource CubeModelSource() {
    ModelSource m;
    const float s = 0.5f;
    m.frames = {{{-s, -s, -s, 0, 0, -1, 0, 0},
                 {s, -s, -s, 0, 0, -1, 1, 0},
                 {s, s, -s, 0, 0, -1, 1, 1},
                 {-s, s, -s, 0, 0, -1, 0, 1}}};
    m.triangles = {0, 1, 2, 0, 2, 3};
    m.boxes.push_back({0, 0, 0, s, s, s, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    return m;
}

// A unit cube model with one collision box and the tags (name, position; looking along +z).
inline std::string CubeModelBytes(
    const std::vector<std::pair<std::string, D3DXVECTOR3>>& tags = {}) {
    ModelSource m = CubeModelSource();
    for (const auto& [name, at] : tags) {
        m.tags.push_back({name, {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, at.x, at.y, at.z, 1}}});
    }
    return ModelFileBytes(m);
}

// One second of silence, 8-bit mono at 11025 Hz.
inline std::string WaveBytes() {
    const uint32_t samples = 11025;
    std::string out = "RIFF";
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    auto put16 = [&out](uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    put32(36 + samples);
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(11025);
    put32(11025);
    put16(1);
    put16(8);
    out += "data";
    put32(samples);
    out.append(samples, static_cast<char>(0x80));
    return out;
}

// A shader of the shader script: one pass, its stage modulating the texture.
inline std::vector<std::string> ShaderBlock(const std::string& name, const std::string& texture) {
    return {name,
            "{",
            "\tpass",
            "\t{",
            "\t\tstage",
            "\t\t{",
            "\t\t\ttexture " + texture,
            "\t\t\tcolorop modulate texture current",
            "\t\t}",
            "\t}",
            "}"};
}

inline std::string Scrambled(const std::string& text, const std::string& key) {
    std::string out(text.size() + key.size(), '\0');
    Scrambler().Transform(Scrambler::kScramble, text.data(), static_cast<uint32_t>(text.size()),
                          out.data(), key.data(), static_cast<uint32_t>(key.size()));
    return out;
}

}  // namespace flow_tree_detail

// The nine layouts: a dialog each, with the controls the game sets up itself (the memo field 2
// of the memo box and of the level-property dialog, the result line 4 of the level-done dialog)
// and an OK button.
struct FlowLayoutFile {
    const char* path;
    UiLayout layout;
};
inline std::vector<FlowLayoutFile> FlowLayouts() {
    const UiLayoutControl ok = {"CBtnMessageBox", 1, 40, 120, 96, 40, "OK"};
    const UiLayoutControl memo = {"CMemo", 2, 40, 56, 300, 200, "memo_text"};
    const UiLayoutControl line = {"CStaticText", 4, 40, 56, 200, 24, "level_done_text"};
    // The choices' list (child 3), five rows of 16 high, so that a longer list scrolls.
    const UiLayoutControl list = {"CListBoxLevelChoose", 3, 40, 56, 300, 80, ""};
    return {
        {"scripts/gui/optionmenu.vsc", {112, 84, 800, 612, "caption_options", {ok}}},
        {"scripts/gui/creditsmenu.vsc", {212, 134, 600, 500, "caption_credits", {ok}}},
        {"scripts/gui/chooselevel.vsc", {212, 134, 600, 500, "caption_choose_level", {list, ok}}},
        {"scripts/gui/labchoose.vsc", {212, 134, 600, 500, "caption_lab_choose", {list, ok}}},
        {"scripts/gui/fileopen.vsc", {212, 134, 600, 500, "caption_file_open", {ok}}},
        {"scripts/gui/memobox.vsc", {212, 134, 600, 500, "caption_memo", {memo, ok}}},
        {"scripts/gui/levelproperty.vsc", {212, 134, 600, 500, "caption_properties", {memo, ok}}},
        {"scripts/gui/leveldone.vsc", {312, 234, 400, 300, "caption_level_done", {line, ok}}},
        {"scripts/gui/startlevel.vsc", {212, 134, 600, 500, "caption_start_level", {list, ok}}},
    };
}

// The three loading textures, the gui.vsc entries besides the skin, and the game's entries.
inline const std::vector<std::string>& FlowLoadingKeys() {
    static const std::vector<std::string> keys = {"TEXTURE_LOADING", "TEXTURE_GEAR_BIG",
                                                  "TEXTURE_GEAR_SMALL"};
    return keys;
}

// The live nodes of the laboratory and the start screen the controller's start-up looks for that
// need nothing but their name; the nodes with parts of their own are written by FlowElementsScript.
inline const std::vector<std::string>& FlowSceneNodes() {
    static const std::vector<std::string> nodes = {
        "mo_menu",
        "element_bars_tabs",
        "cursor",
        "selection",
        "camera_look_at",
        "mo_dummy_borders",
        "mo_switch_editor_game",
        "mo_button_scroll_up",
        "mo_button_scroll_down",
        "mo_certificate",
        "mo_highscore",
        "mo_score_level",
        "mo_score_level_bonus",
        "mo_score",
        "mo_element_count",
        "tmo_element_bars_oscillator",
        "mo_element_bars_plank_bottom",
        "mo_level_bar_plank",
    };
    return nodes;
}

// The eight background templates.
inline const std::vector<std::string>& FlowBackgrounds() {
    static const std::vector<std::string> names = {
        "tmo_background_bricks",     "tmo_background_concrete", "tmo_background_paper",
        "tmo_background_wall_paper", "tmo_background_metal",    "tmo_background_schist",
        "tmo_background_cork",       "tmo_background_pool"};
    return names;
}

// The models with snap points, by graphics key: the hammer's arm ("Mechanic02" at (0, 0.5, 0),
// "Nail" at (0.3, 0.1, 0)), the professor's head (two eye tags), the menu candle's flame (a heat
// tag), the plug dummy (a wire tag) and the start-screen lamp (its rope's tag).
struct FlowTaggedModel {
    const char* key;
    std::vector<std::pair<std::string, D3DXVECTOR3>> tags;
};
inline const std::vector<FlowTaggedModel>& FlowTaggedModels() {
    static const std::vector<FlowTaggedModel> models = {
        {"hammer_arm", {{"Mechanic02", {0.0f, 0.5f, 0.0f}}, {"Nail", {0.3f, 0.1f, 0.0f}}}},
        {"prof_head", {{"Eye01", {-0.1f, 0.1f, 0.0f}}, {"Eye02", {0.1f, 0.1f, 0.0f}}}},
        {"candle_flame", {{"Heat01", {0.0f, 0.2f, 0.0f}}}},
        {"plug_dummy", {{"Wire01", {0.0f, 0.0f, 0.0f}}}},
        {"lamp_hook", {{"Rope01", {0.0f, 0.25f, 0.0f}}}},
    };
    return models;
}

namespace flow_tree_detail {

// A node with its body, indented one step per level.
inline std::vector<std::string> Node(const std::string& name,
                                     const std::vector<std::string>& body = {}) {
    std::vector<std::string> lines = {name, "{"};
    for (const std::string& line : body) {
        lines.push_back("\t" + line);
    }
    lines.push_back("}");
    return lines;
}

inline std::vector<std::string> Object(const std::string& name, const std::string& model = "cube",
                                       const std::vector<std::string>& extra = {}) {
    std::vector<std::string> body = {"MODEL " + model, "VALUE 3"};
    body.insert(body.end(), extra.begin(), extra.end());
    return Node("3DO " + name, body);
}

inline std::vector<std::string> Join(const std::vector<std::vector<std::string>>& parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace flow_tree_detail

// The element templates and the laboratory's nodes ("scripts/elements/elements.msc").
inline std::vector<std::string> FlowElementsScript() {
    using namespace flow_tree_detail;
    std::vector<std::vector<std::string>> templates = {
        Node("to_holder_level_bar_board", Object("to_level_bar_board")),
        Node("tmo_power_plug"),
        Node("tmo_power_plug_dummy", Object("tmo_power_plug_dummy_o0", "plug_dummy")),
        Node("tmo_hammer", Node("tmo_hammer_hammer", Object("tmo_hammer_hammer_o0", "hammer_arm"))),
    };
    for (const std::string& background : FlowBackgrounds()) {
        templates.push_back(Node(background));
    }
    std::vector<std::vector<std::string>> menuButtons;
    for (int i = 0; i < 4; ++i) {
        menuButtons.push_back(Node("mo_gui_menu_context_button_" + std::to_string(i)));
    }
    std::vector<std::string> menu = {"VALF 0.6"};
    const std::vector<std::string> buttons = Join(menuButtons);
    menu.insert(menu.end(), buttons.begin(), buttons.end());
    std::vector<std::vector<std::string>> parts = {
        {kFlowScriptMagic},
        Node("TEMPLATES", Join(templates)),
        Node("mo_game",
             Join({Node("level", Join({Node("level_elements"), Node("level_bar", {"BKS 6"})})),
                   Node("tmo_element_bars_pult",
                        Object("tmo_element_bars_pult_o0", "cube", {"VALUE 0"})),
                   Node("tmo_element_bars_signal"), Node("mo_background"),
                   Node("mo_switch_start_stop", Node("mo_switch_start_stop_lever")),
                   Node("mo_number_small", Join({Object("digit_a"), Object("digit_b")}))})),
        Node("element_bars", Join({{"BKS 6", "POSREL 0 -3 0"}, Node("tmo_belt_flag")})),
        Node("mo_element_symbol", Object("mo_element_symbol_o0")),
        Node("tmo_pult_buttonboard",
             Join({Node("mo_buttons_mode_editor"), Node("mo_buttons_mode_game")})),
        Node("mo_prof", Join({{"POSREL 1 2 0"},
                              Node("mo_prof_head",
                                   Join({Object("mo_prof_head_o0", "prof_head"),
                                         Node("mo_prof_face", Join({Object("eye_left"),
                                                                    Object("eye_right")}))}))})),
        Node("mo_gui_menu_context", menu),
    };
    for (const std::string& node : FlowSceneNodes()) {
        parts.push_back(Node(node));
    }
    return Join(parts);
}

// A script line without its leading tabs.
inline std::string ScriptLineText(const std::string& line) {
    const size_t first = line.find_first_not_of('\t');
    return first == std::string::npos ? "" : line.substr(first);
}

// The script lines without the block whose header line (tabs aside) is exactly header; the
// lines unchanged when there is none.
inline std::vector<std::string> WithoutBlock(std::vector<std::string> lines,
                                             const std::string& header) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (ScriptLineText(lines[i]) != header) {
            continue;
        }
        size_t end = i + 1;
        int depth = 0;
        do {
            const std::string text = ScriptLineText(lines[end]);
            depth += text == "{" ? 1 : text == "}" ? -1 : 0;
            ++end;
        } while (depth > 0 && end < lines.size());
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i),
                    lines.begin() + static_cast<std::ptrdiff_t>(end));
        return lines;
    }
    return lines;
}

// The start-screen machine ("scripts/elements/menu_pipes.msc"), read below "mo_menu".
inline std::vector<std::string> FlowMenuPipesScript() {
    using namespace flow_tree_detail;
    return Join({{kFlowScriptMagic},
                 Node("mo_startmenu_gears", Join({Node("gear_a"), Node("gear_b")})),
                 Node("mo_startmenu_candle",
                      Join({Object("candle_body"),
                            Object("candle_flame", "candle_flame", {"SHADER element"})})),
                 Node("mo_pipe_distributor_steam"),
                 Node("tmo_startscreen_menu_main"),
                 Node("mo_logo", Object("mo_logo_o0"))});
}

// The texture the shader script names (it joins the game handler under its path).
inline constexpr char kFlowShaderTexture[] = "data/textures/shader_glow.tga";

// Every file of the tree, by path below the working folder.
inline std::map<std::string, std::string> FlowTreeFiles(const FlowTreeOptions& options = {}) {
    using namespace flow_tree_detail;
    std::map<std::string, std::string> files;
    const std::string header = Lines({kHeader});

    files["scripts/config/sysinit.vsc"] =
        header +
        Section("System", {"AppName = \"Game\"", "ResBaseX = 1024", "ResBaseY = 768", "PosX = 0",
                           "PosY = 0", "Width = " + std::to_string(options.deviceWidth),
                           "Height = " + std::to_string(options.deviceHeight), "InputExclusive = 1",
                           "BitsPerSample = 16", "SamplesPerSecond = 22050", "Channels = 2",
                           "3DPossible = 1"});
    files["scripts/config/3dinit.vsc"] =
        header + Section("3DInit", {"Width = " + std::to_string(options.deviceWidth),
                                    "Height = " + std::to_string(options.deviceHeight),
                                    "Fullscreen = 0", "BPP = 32"});
    files["scripts/config/config.vsc"] =
        header + Section("Config", {"TextureQuality = 0", "TextureFilter = 1", "Shadows = 0",
                                    "SoftwareCursor = 1", "SoundFX = 1", "SoundFXVol = 0",
                                    "Speech = 1", "SpeechVol = 0", "Music = 1", "MusicGameVol = 0",
                                    "MusicCDVol = 0", "MusicCDOrder = 0", "Professor = 1",
                                    "ToolTips = 1", "IEPath = \".\"", "UserName = \"Player\""});
    files["scripts/config/labs.vsc"] =
        header + Section("Labs", {"LabNameGame = \"campaign\"", "LabNameEditor = \"My Lab\""});

    // Graphics: the loading screen, the GUI skin with the menu font and pointer, the game's.
    std::string loading = header;
    uint32_t colour = 0xFF204060;
    int loadingIndex = 0;
    for (const std::string& key : FlowLoadingKeys()) {
        const std::string file = "data/textures/loading_" + std::to_string(loadingIndex++) + ".tga";
        files[file] = TextureBytes(colour += 0x00101010);
        loading += GfxSection(key, "MIRN3D_GFX_TEXTURE", file);
    }
    files["scripts/gfx/loading.vsc"] = loading;

    std::string gui = header;
    std::string gfx = header;
    int index = 0;
    for (const UiSkinTexture& t : UiSkinTextures()) {
        if (t.gameHandler) {
            files[t.key] = TextureBytes(t.colour);
            gfx += GfxSection(t.key, "MIRN3D_GFX_TEXTURE", t.key);
        } else {
            const std::string file = "data/textures/gui_" + std::to_string(index++) + ".tga";
            files[file] = TextureBytes(t.colour);
            gui += GfxSection(t.key, "MIRN3D_GFX_TEXTURE", file);
        }
    }
    files["data/textures/pointer.tga"] = TextureBytes(0xFFFFFFFF);
    gui += GfxSection("MOUSE_POINTER_TEXTURE", "MIRN3D_GFX_TEXTURE", "data/textures/pointer.tga");
    gui += GfxSection("FONT_MENU_FONT", "MIRN3D_GFX_FONT", "data/fonts/menu.fnt");
    gui += GfxSection("FONT_MENU_TEXTURE", "MIRN3D_GFX_TEXTURE", "data/fonts/menu.tga");
    files["scripts/gfx/gui.vsc"] = gui;
    files["data/models/cube.upw"] = CubeModelBytes();
    gfx += GfxSection("cube", "MIRN3D_GFX_MODEL", "data/models/cube.upw");
    for (const FlowTaggedModel& model : FlowTaggedModels()) {
        const std::string file = std::string("data/models/") + model.key + ".upw";
        files[file] = CubeModelBytes(model.tags);
        gfx += GfxSection(model.key, "MIRN3D_GFX_MODEL", file);
    }
    auto omitted = [&options](const std::string& name) {
        return std::find(options.omitLooks.begin(), options.omitLooks.end(), name) !=
               options.omitLooks.end();
    };
    int effect = 0;
    for (const std::string& key : FlowEffectTextures()) {
        const std::string file = "data/textures/effect_" + std::to_string(effect++) + ".tga";
        files[file] = TextureBytes(0xFF808080 + static_cast<uint32_t>(effect));
        if (!omitted(key)) {
            gfx += GfxSection(key, "MIRN3D_GFX_TEXTURE", file);
        }
    }
    files["scripts/gfx/gfx.vsc"] = gfx;

    files[kFlowShaderTexture] = TextureBytes(0xFFFFFF80);
    std::vector<std::string> shaderLines = {"// The tree's shaders, each with one texture."};
    std::vector<std::string> shaderNames = {"element"};
    for (const std::string& name : FlowLookShaders()) {
        if (!omitted(name)) {
            shaderNames.push_back(name);
        }
    }
    for (const std::string& name : shaderNames) {
        const std::vector<std::string> shader = ShaderBlock(name, kFlowShaderTexture);
        shaderLines.insert(shaderLines.end(), shader.begin(), shader.end());
    }
    files["scripts/shaders/shaders.shd"] = Lines(shaderLines);

    files["data/sounds/click.wav"] = WaveBytes();
    files["scripts/sound/soundfx.vsc"] =
        header +
        Section("SOUND_CLICK", {"Type = MIRNSOUND_SOUND_2D", "File = \"data/sounds/click.wav\""});

    for (const FlowLayoutFile& layout : FlowLayouts()) {
        files[layout.path] = "";  // written by WriteFlowTree with the layout writer
    }

    // "cert" ahead of the certificate's key: an exact lookup finds the certificate's own text, the
    // tooltip's substring rule the earlier one.
    files["scripts/strings/main.txt"] = Lines({"OK",
                                               "{",
                                               "OK",
                                               "}",
                                               "Yes",
                                               "{",
                                               "Yes",
                                               "}",
                                               "No",
                                               "{",
                                               "No",
                                               "}",
                                               "Cancel",
                                               "{",
                                               "Cancel",
                                               "}",
                                               "cert",
                                               "{",
                                               "Certificates",
                                               "}",
                                               "certificate_status_trainee",
                                               "{",
                                               "Trainee",
                                               "}",
                                               "mo_prof",
                                               "{",
                                               "The professor",
                                               "}"});

    files["scripts/elements/elements.msc"] = Lines(FlowElementsScript());
    files["scripts/elements/menu_pipes.msc"] = Lines(FlowMenuPipesScript());
    files["scripts/elements/Lamp.msc"] =
        Lines({kFlowScriptMagic, "mo_startscreen_lamp", "{", "\t3DO mo_startscreen_lamp_o0", "\t{",
               "\t\tMODEL lamp_hook", "\t\tVALUE 1", "\t}", "}"});
    for (const char* digits :
         {"FlipCounterNumber", "FlipCounterNumber_r", "FlipCounterNumber_small"}) {
        files[std::string("scripts/elements/") + digits + ".msc"] =
            Lines({kFlowScriptMagic, std::string("mo_") + digits, "{", "\t3DO digit", "\t{",
                   "\t\tMODEL cube", "\t\tVALUE 3", "\t}", "}"});
    }
    return files;
}

// A short theme: a quiet tone of a second, stereo at 22050 Hz.
inline std::string FlowThemeBytes() {
    const uint32_t rate = 22050;
    std::vector<int16_t> samples(rate * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(((i / 2) % 50 < 25) ? 2000 : -2000);
    }
    std::vector<uint8_t> ogg;
    if (FAILED(EncodeOggVorbis(samples.data(), rate, 2, rate, 0.1f, ogg))) {
        return "";
    }
    return std::string(ogg.begin(), ogg.end());
}

// The bytes of a file after the damage.
inline std::string DamagedBytes(const std::string& bytes, FlowDamage damage,
                                const std::string& key) {
    return damage == FlowDamage::kTruncated ? bytes.substr(0, bytes.size() / 2)
                                            : flow_tree_detail::Scrambled(bytes, key);
}

// Damages a file of a tree already written (below root).
inline void DamageFlowFile(const std::string& root, const std::string& path, FlowDamage damage,
                           const std::string& key = "WrongKey") {
    const std::string file = root + "/" + path;
    if (damage == FlowDamage::kMissing) {
        std::filesystem::remove(file);
        return;
    }
    WriteBytes(file, DamagedBytes(ReadBytes(file), damage, key));
}

// Every file below the tree's "scripts" and "data" folders with its bytes.
inline std::map<std::string, std::string> FlowDataFiles(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const char* top : {"scripts", "data"}) {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(root + "/" + top, error)) {
            if (entry.is_regular_file()) {
                files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path().string());
            }
        }
    }
    return files;
}

// Writes the tree into root (the menu font, the layouts and the theme with their writers), then
// the replacements and the damage of the options. False when a file could not be written.
// The built tree's files below root, linked, or copied where the game writes.
inline bool LinkBuiltTree(const std::string& root, const std::string& built) {
    namespace fs = std::filesystem;
    std::error_code code;
    for (const char* top : {"scripts", "data"}) {
        for (fs::recursive_directory_iterator it(fs::path(built) / top, code), end;
             !code && it != end; it.increment(code)) {
            if (!it->is_regular_file()) {
                continue;
            }
            const fs::path relative = fs::relative(it->path(), built, code);
            const fs::path target = fs::path(root) / relative;
            fs::create_directories(target.parent_path(), code);
            const std::string name = relative.generic_string();
            if (name.rfind("scripts/config/", 0) == 0 || name.rfind("data/labs/", 0) == 0) {
                fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, code);
            } else {
                fs::create_symlink(it->path(), target, code);
            }
            if (code) {
                return false;
            }
        }
    }
    return !code;
}

inline bool WriteFlowTree(const std::string& root, const FlowTreeOptions& options = {}) {
    namespace fs = std::filesystem;
    if (!options.builtTree.empty()) {
        if (!LinkBuiltTree(root, options.builtTree)) {
            return false;
        }
        // The damage lands on this tree only: a linked file gives way to a damaged copy.
        for (const auto& [path, damage] : options.damage) {
            const std::string file = root + "/" + path;
            const std::string bytes = ReadBytes(file);
            std::error_code code;
            if (!fs::remove(file, code)) {
                return false;
            }
            if (damage != FlowDamage::kMissing) {
                WriteBytes(file, DamagedBytes(bytes, damage, options.scrambleKey));
            }
        }
        return true;
    }
    std::map<std::string, std::string> files = FlowTreeFiles(options);
    for (const FlowLayoutFile& layout : FlowLayouts()) {
        files[layout.path] = UiLayoutText(layout.layout);
    }
    if (options.withTheme) {
        files["data/music/theme.ogg"] = FlowThemeBytes();
    }
    for (const auto& [path, bytes] : options.files) {
        files[path] = bytes;
    }
    const std::string prefix = root + "/";
    for (const char* folder :
         {"data/fonts", "data/labs", "data/music", "data/textures", "data/models", "data/sounds"}) {
        fs::create_directories(prefix + folder);
    }
    bool ok = ui_kit_detail::WriteSyntheticFont(prefix + "data/fonts/menu.fnt",
                                                prefix + "data/fonts/menu.tga");
    for (auto& [path, bytes] : files) {
        const auto damage = options.damage.find(path);
        if (damage != options.damage.end()) {
            if (damage->second == FlowDamage::kMissing) {
                continue;
            }
            bytes = DamagedBytes(bytes, damage->second, options.scrambleKey);
        }
        fs::create_directories(fs::path(prefix + path).parent_path());
        WriteBytes(prefix + path, bytes);
        ok = ok && fs::file_size(prefix + path) == bytes.size();
    }
    for (const char* font : {"data/fonts/menu.fnt", "data/fonts/menu.tga"}) {
        const auto damage = options.damage.find(font);
        if (damage != options.damage.end() && damage->second == FlowDamage::kMissing) {
            fs::remove(prefix + font);
        }
    }
    return ok;
}
