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

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "engine/core/scrambler.h"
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
};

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

// A unit cube model with one collision box.
inline std::string CubeModelBytes() {
    ModelSource m;
    const float s = 0.5f;
    m.frames = {{{-s, -s, -s, 0, 0, -1, 0, 0},
                 {s, -s, -s, 0, 0, -1, 1, 0},
                 {s, s, -s, 0, 0, -1, 1, 1},
                 {-s, s, -s, 0, 0, -1, 0, 1}}};
    m.triangles = {0, 1, 2, 0, 2, 3};
    m.boxes.push_back({0, 0, 0, s, s, s, 1, 0, 0, 0, 1, 0, 0, 0, 1});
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
    return {
        {"scripts/gui/optionmenu.vsc", {112, 84, 800, 612, "caption_options", {ok}}},
        {"scripts/gui/creditsmenu.vsc", {212, 134, 600, 500, "caption_credits", {ok}}},
        {"scripts/gui/chooselevel.vsc", {212, 134, 600, 500, "caption_choose_level", {ok}}},
        {"scripts/gui/labchoose.vsc", {212, 134, 600, 500, "caption_lab_choose", {ok}}},
        {"scripts/gui/fileopen.vsc", {212, 134, 600, 500, "caption_file_open", {ok}}},
        {"scripts/gui/memobox.vsc", {212, 134, 600, 500, "caption_memo", {memo, ok}}},
        {"scripts/gui/levelproperty.vsc", {212, 134, 600, 500, "caption_properties", {memo, ok}}},
        {"scripts/gui/leveldone.vsc", {312, 234, 400, 300, "caption_level_done", {line, ok}}},
        {"scripts/gui/startlevel.vsc", {212, 134, 600, 500, "caption_start_level", {ok}}},
    };
}

// The three loading textures, the gui.vsc entries besides the skin, and the game's entries.
inline const std::vector<std::string>& FlowLoadingKeys() {
    static const std::vector<std::string> keys = {"TEXTURE_LOADING", "TEXTURE_GEAR_BIG",
                                                  "TEXTURE_GEAR_SMALL"};
    return keys;
}

// The live nodes of the laboratory and the start screen the controller's start-up looks for.
inline const std::vector<std::string>& FlowSceneNodes() {
    static const std::vector<std::string> nodes = {
        "mo_menu",
        "element_bars_tabs",
        "cursor",
        "selection",
        "camera_look_at",
        "tmo_pult_buttonboard",
        "mo_dummy_borders",
        "mo_switch_editor_game",
        "mo_button_scroll_up",
        "mo_button_scroll_down",
        "mo_prof",
        "mo_certificate",
        "mo_highscore",
        "mo_score_level",
        "mo_score_level_bonus",
        "mo_score",
        "mo_element_count",
        "mo_gui_menu_context",
        "tmo_element_bars_oscillator",
        "mo_element_bars_plank_bottom",
        "mo_level_bar_plank",
    };
    return nodes;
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
    files["scripts/gfx/gfx.vsc"] = gfx;

    files[kFlowShaderTexture] = TextureBytes(0xFFFFFF80);
    files["scripts/shaders/shaders.shd"] =
        Lines({"// The tree's one shader, with one texture.", "element", "{", "\tpass", "\t{",
               "\t\tstage", "\t\t{", std::string("\t\t\ttexture ") + kFlowShaderTexture,
               "\t\t\tcolorop modulate texture current", "\t\t}", "\t}", "}"});

    files["data/sounds/click.wav"] = WaveBytes();
    files["scripts/sound/soundfx.vsc"] =
        header +
        Section("SOUND_CLICK", {"Type = MIRNSOUND_SOUND_2D", "File = \"data/sounds/click.wav\""});

    for (const FlowLayoutFile& layout : FlowLayouts()) {
        files[layout.path] = "";  // written by WriteFlowTree with the layout writer
    }

    files["scripts/strings/main.txt"] = Lines({"OK", "{", "OK", "}", "Yes", "{", "Yes", "}", "No",
                                               "{", "No", "}", "Cancel", "{", "Cancel", "}"});

    // The element templates and the laboratory's nodes.
    std::vector<std::string> elements = {kFlowScriptMagic,
                                         "TEMPLATES",
                                         "{",
                                         "\tto_holder_level_bar_board",
                                         "\t{",
                                         "\t\t3DO to_level_bar_board",
                                         "\t\t{",
                                         "\t\t\tMODEL cube",
                                         "\t\t\tVALUE 3",
                                         "\t\t}",
                                         "\t}",
                                         "\ttmo_power_plug",
                                         "\t{",
                                         "\t}",
                                         "\ttmo_hammer",
                                         "\t{",
                                         "\t\ttmo_hammer_hammer",
                                         "\t\t{",
                                         "\t\t}",
                                         "\t}",
                                         "}",
                                         "mo_game",
                                         "{",
                                         "\tlevel",
                                         "\t{",
                                         "\t\tlevel_elements",
                                         "\t\t{",
                                         "\t\t}",
                                         "\t\tlevel_bar",
                                         "\t\t{",
                                         "\t\t}",
                                         "\t}",
                                         "\ttmo_element_bars_pult",
                                         "\t{",
                                         "\t\t3DO tmo_element_bars_pult_o0",
                                         "\t\t{",
                                         "\t\t\tMODEL cube",
                                         "\t\t\tVALUE 0",
                                         "\t\t}",
                                         "\t}",
                                         "\ttmo_element_bars_signal",
                                         "\t{",
                                         "\t}",
                                         "}",
                                         "element_bars",
                                         "{",
                                         "\ttmo_belt_flag",
                                         "\t{",
                                         "\t}",
                                         "}",
                                         "mo_element_symbol",
                                         "{",
                                         "\t3DO mo_element_symbol_o0",
                                         "\t{",
                                         "\t\tMODEL cube",
                                         "\t\tVALUE 3",
                                         "\t}",
                                         "}"};
    for (const std::string& node : FlowSceneNodes()) {
        elements.insert(elements.end(), {node, "{", "}"});
    }
    files["scripts/elements/elements.msc"] = Lines(elements);
    files["scripts/elements/menu_pipes.msc"] =
        Lines({kFlowScriptMagic, "mo_startmenu_gears", "{", "\tgear_a", "\t{", "\t}", "\tgear_b",
               "\t{", "\t}", "}", "mo_startmenu_candle", "{", "}"});
    files["scripts/elements/Lamp.msc"] =
        Lines({kFlowScriptMagic, "mo_startscreen_lamp", "{", "\t3DO mo_startscreen_lamp_o0", "\t{",
               "\t\tMODEL cube", "\t\tVALUE 1", "\t}", "}"});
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
inline bool WriteFlowTree(const std::string& root, const FlowTreeOptions& options = {}) {
    namespace fs = std::filesystem;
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
