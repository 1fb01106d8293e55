// The rules on what the scripts name: resource files, models, shaders, the scene's nodes, their
// kinds, bodies and tags.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/core/script_reader.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/model.h"
#include "engine/render/shader_library.h"
#include "engine/sound/wave_file.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "tools/lint/data_lint.h"
#include "tools/lint/lint_names.h"

namespace lint_rules {

namespace {

// Checks the data tree against what the game looks up by name, and sends each mismatch to
// DataLint::Report before carrying on, so that one run can show many. The text rules split scripts
// into sections or flat tokens and try out the files, models and shaders named there; the tree
// rules search the loaded live and template trees. A tree rule calls SceneReadOrReport first,
// because its result tells whether World() may be dereferenced. The rules share nothing but the
// DataLint passed in. NodeKinds, Bodies and Tags pass over absent nodes and leave required ones to
// SceneNodes.
const char kGlowTexture[] = "data/textures/light_glow.tga";

// The tokens of an object script as its reader splits them.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    // One buffer serves for every token, so the loop has to copy its text into the vector before
    // the next call overwrites it. NextToken moves the cursor forward and ends the loop by
    // returning null.
    char token[kBlockTokenSize];
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    while (ScriptReader::NextToken(token, sizeof(token), cursor, end, nullptr, 0) != nullptr) {
        tokens.emplace_back(token);
    }
    return tokens;
}

// Every object script's tokens by file.
std::vector<std::pair<std::string, std::vector<std::string>>> ScriptTokens(DataLint& lint) {
    std::vector<std::pair<std::string, std::vector<std::string>>> scripts;
    // The files are read and split anew on every call, so a rule that needs several keywords does
    // better to keep the result. A file that cannot be read is left out without a report.
    for (const std::string& path : lint.FilesBelow("scripts", ".msc")) {
        std::string text;
        if (lint.Read(path, &text)) {
            scripts.emplace_back(path, Tokens(text));
        }
    }
    return scripts;
}

// The names following a keyword in every object script.
template <typename Fn>
void ForEachNamed(DataLint& lint, const char* keyword, Fn&& fn) {
    for (const auto& [path, tokens] : ScriptTokens(lint)) {
        // The last token has no follower and is not looked at. The bound is written as i + 1 <
        // size because size - 1 would wrap round for an empty script. In the six tokens 3DO, lamp,
        // {, MODEL, BILLBOARD, } the keyword MODEL matches at i = 3 and fn receives BILLBOARD. The
        // comparison minds case and ignores how deeply the braces are nested.
        for (size_t i = 0; i + 1 < tokens.size(); ++i) {
            if (tokens[i] == keyword) {
                fn(path, tokens[i + 1]);
            }
        }
    }
}

bool IsWave(const std::string& bytes) {
    WaveChunks chunks;
    // Finding the chunks is not enough: a file with a proper header but no sample bytes counts as
    // no wave.
    return FindWaveChunks(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &chunks) &&
           chunks.dataBytes > 0;
}

bool IsVorbis(const std::string& bytes) {
    // An Ogg file opens with OggS whatever codec it carries, so the second test looks for the byte
    // 1 followed by "vorbis", the start of the Vorbis identification header. The first test is
    // made at offset 0 only, which an empty file fails.
    return bytes.rfind("OggS", 0) == 0 && bytes.find("\x01vorbis") != std::string::npos;
}

// Loads the file as that kind of graphics entry on the linter's device.
bool LoadsAs(DataLint& lint, const std::string& file, uint32_t kind) {
    GfxEntry entry;
    const HRESULT result = entry.Load(CMirnString(file.c_str()), kind, lint.Device());
    // The entry is unloaded whether or not the load succeeded, and the result is saved beforehand
    // so that unloading cannot change the answer. The trial load therefore leaves nothing behind
    // for the next file.
    entry.Unload();
    return SUCCEEDED(result);
}

// The section's Type and File; false (reported) when either is missing.
bool TypeAndFile(DataLint& lint, const std::string& script, const LintSection& section,
                 const std::string** type, const std::string** file) {
    *type = section.Find("Type");
    *file = section.Find("File");
    // Both pointers are assigned before this test, so after a false return either may be null and
    // the caller has to skip the section. One report covers both keys, even when both are missing.
    if (*type == nullptr || *file == nullptr) {
        lint.Report(script + ": [" + section.name + "] needs both Type and File");
        return false;
    }
    return true;
}

void CheckGraphicsScript(DataLint& lint, const std::string& script) {
    std::vector<LintSection> sections;
    if (!lint.Sections(script, &sections)) {
        return;
    }
    for (const LintSection& section : sections) {
        const std::string *type = nullptr, *file = nullptr;
        if (!TypeAndFile(lint, script, section, &type, &file)) {
            continue;
        }
        // The Type must match one of the three names letter for letter. Anything else becomes
        // kGfxNone, which is tested first below, so a misspelt Type gives one report and no
        // attempt to load the file.
        const uint32_t kind = *type == "MIRN3D_GFX_MODEL"     ? kGfxModel
                              : *type == "MIRN3D_GFX_TEXTURE" ? kGfxTexture
                              : *type == "MIRN3D_GFX_FONT"    ? kGfxFont
                                                              : kGfxNone;
        if (kind == kGfxNone) {
            lint.Report(script + ": [" + section.name + "] has the unknown Type " + *type);
        } else if (!LoadsAs(lint, *file, kind)) {
            lint.Report(script + ": [" + section.name + "] " + *file +
                        " is missing or does not "
                        "load as its Type");
        }
        // This test stands apart from the chain above and so also runs for an entry that failed to
        // load. The glow texture may be listed, but only in a section whose name is its own file
        // path.
        if (*file == kGlowTexture && section.name != kGlowTexture) {
            lint.Report(script + ": " + kGlowTexture + " must not be listed under another name");
        }
    }
}

void CheckSoundScript(DataLint& lint) {
    const std::string script = "scripts/sound/soundfx.vsc";
    std::vector<LintSection> sections;
    if (!lint.Sections(script, &sections)) {
        return;
    }
    for (const LintSection& section : sections) {
        const std::string *type = nullptr, *file = nullptr;
        if (!TypeAndFile(lint, script, section, &type, &file)) {
            continue;
        }
        std::string bytes;
        const bool music = *type == "MIRNSOUND_MUSIC";
        if (!music && *type != "MIRNSOUND_SOUND_2D" && *type != "MIRNSOUND_SOUND_3D") {
            lint.Report(script + ": [" + section.name + "] has the unknown Type " + *type);
        } else if (!lint.Read(*file, &bytes) || !(music ? IsVorbis(bytes) : IsWave(bytes))) {
            lint.Report(script + ": [" + section.name + "] " + *file + " is missing or is no " +
                        (music ? "Ogg Vorbis" : "WAV") + " file");
        }
    }
}

// The texture files the shader script names; whether it names the glow texture.
void CheckShaderTextures(DataLint& lint) {
    std::string text;
    if (!lint.Read("scripts/shaders/shaders.shd", &text)) {
        lint.Report("scripts/shaders/shaders.shd cannot be read");
        return;
    }
    bool glow = false;
    const std::vector<std::string> tokens = Tokens(text);
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        // "texture" is also an argument of the stage operations.
        auto op = [&](size_t back) {
            // Looks back the given number of tokens for a stage operation. The test i >= back
            // comes first because i is unsigned, and near the start of the script i - back would
            // wrap to a huge index.
            return i >= back && (strcasecmp(tokens[i - back].c_str(), "colorop") == 0 ||
                                 strcasecmp(tokens[i - back].c_str(), "alphaop") == 0);
        };
        // An operation is followed by its name and then its arguments, so "texture" as first
        // argument stands two tokens after colorop or alphaop, and as second argument three. In
        // colorop, modulate, texture, current the word is at i = 2 and op(2) finds colorop at 0,
        // so it is skipped. Case is ignored here, unlike in ForEachNamed.
        if (strcasecmp(tokens[i].c_str(), "texture") != 0 || op(2) || op(3)) {
            continue;
        }
        const std::string& file = tokens[i + 1];
        // Noted before the load is tried: a glow texture that is named but does not load is
        // reported once as a broken texture, and not again as unnamed.
        glow = glow || file == kGlowTexture;
        if (!LoadsAs(lint, file, kGfxTexture)) {
            lint.Report("shaders.shd names the texture " + file +
                        ", which is missing or does "
                        "not load");
        }
    }
    if (!glow) {
        lint.Report(std::string("no shader stage names ") + kGlowTexture +
                    ", the glow of the GUI's controls");
    }
}

// The clip numbers the game asks for in each speech folder (first, last, step); a result
// folder needs at least its first clip, since its count divides.
const struct {
    const char* folder;
    // The clip numbered last is checked too. For idle, 0, 8 and 2 give the clips 00, 02, 04, 06
    // and 08. The step must be positive, or the loop in ScriptFiles would not end.
    int first, last, step;
} kSpeechFolders[] = {
    {"level_start", 0, 8, 1},
    {"simulation_start", 0, 7, 1},
    {"simulation_stop", 0, 5, 1},
    {"result_00", 0, 0, 1},
    {"result_01", 0, 0, 1},
    {"result_02", 0, 0, 1},
    {"result_03", 0, 0, 1},
    {"result_04", 0, 0, 1},
    {"advancement", 0, 3, 1},
    {"menu", 0, 5, 1},
    {"idle", 0, 8, 2},
};

}  // namespace

void ScriptFiles(DataLint& lint) {
    for (const char* script :
         {"scripts/gfx/loading.vsc", "scripts/gfx/gui.vsc", "scripts/gfx/gfx.vsc"}) {
        CheckGraphicsScript(lint, script);
    }
    CheckSoundScript(lint);
    CheckShaderTextures(lint);
    std::string bytes;
    // The theme may be absent: only a file that reads but is no Ogg Vorbis is reported. The speech
    // clips below are stricter, as there a missing file is a report of its own.
    if (lint.Read("data/music/theme.ogg", &bytes) && !IsVorbis(bytes)) {
        lint.Report("data/music/theme.ogg is no Ogg Vorbis file");
    }
    for (const auto& speech : kSpeechFolders) {
        for (int n = speech.first; n <= speech.last; n += speech.step) {
            char clip[96];
            // The number is padded to two digits, so clip 8 of level_start becomes
            // data/sounds/level_start/08.ogg. A longer folder name has to fit the 96 characters,
            // since snprintf cuts off what does not.
            std::snprintf(clip, sizeof(clip), "data/sounds/%s/%02d.ogg", speech.folder, n);
            if (!lint.Read(clip, &bytes) || !IsVorbis(bytes)) {
                lint.Report(std::string(clip) + " is missing or is no Ogg Vorbis file");
            }
        }
    }
}

void ModelNames(DataLint& lint) {
    std::vector<LintSection> sections;
    if (!lint.Sections("scripts/gfx/gfx.vsc", &sections)) {
        return;
    }
    auto isModel = [&](const std::string& name) {
        for (const LintSection& s : sections) {
            const std::string* type = s.Find("Type");
            // The first section with the name settles the answer, whether or not it is a model. A
            // later section of the same name is not consulted, and one without a Type counts as no
            // model.
            if (s.name == name) {
                return type != nullptr && *type == "MIRN3D_GFX_MODEL";
            }
        }
        return false;
    };
    ForEachNamed(lint, "MODEL", [&](const std::string& path, const std::string& name) {
        // BILLBOARD stands where a model name would but asks for no model, so it needs no entry in
        // gfx.vsc.
        if (name != "BILLBOARD" && !isModel(name)) {
            lint.Report(path + ": MODEL " + name + " is no model of gfx.vsc");
        }
    });
}

void ShaderNames(DataLint& lint) {
    ForEachNamed(lint, "SHADER", [&](const std::string& path, const std::string& name) {
        if (lint.Shaders()->Find(name.c_str()) == nullptr) {
            lint.Report(path + ": SHADER " + name + " is not in shaders.shd");
        }
    });
    // The scripts are only half of the users. This loop covers the names built into the program,
    // which no script mentions, and runs up to the null that ends the list.
    for (const char* const* name = kCodeShaders; *name != nullptr; ++name) {
        if (lint.Shaders()->Find(*name) == nullptr) {
            lint.Report(std::string("shaders.shd lacks the shader ") + *name +
                        ", which the code asks for");
        }
    }
}

namespace {

// Searches at any depth but leaves out the starting node itself. WalkNodes cannot be stopped
// early, so the test for found keeps the first match while the walk runs on. A null start gives
// null, which lets a failed search be passed straight into the next one.
const ObjectTreeNode* FindBelow(const ObjectTreeNode* node, const char* name) {
    const ObjectTreeNode* found = nullptr;
    if (node != nullptr) {
        WalkNodes(node, [&](const ObjectTreeNode* n) {
            if (found == nullptr && n != node && std::strcmp(n->GetName(), name) == 0) {
                found = n;
            }
        });
    }
    return found;
}

bool ParentIs(const ObjectTreeNode* node, const char* name) {
    return node != nullptr && node->GetParent() != nullptr &&
           std::strcmp(node->GetParent()->GetName(), name) == 0;
}

// A null node simply does not have the name, so the result of GetChild can be passed in without a
// check of its own.
bool NameIs(const ObjectTreeNode* node, const char* name) {
    return node != nullptr && std::strcmp(node->GetName(), name) == 0;
}

// The frames of an object's model (0 for a billboard or no model).
uint32_t Frames(const Object3D* object) {
    // Since everything without a model counts as 0 frames, a test such as Frames(x) >= 10 also
    // proves that x is not null.
    return object != nullptr && object->GetModel() != nullptr
               ? object->GetModel()->GetHeader()->frames
               : 0;
}

// The names the game controller looks up right after reading elements.msc.
const char* const kStartupNames[] = {"mo_game",
                                     "mo_menu",
                                     "level",
                                     "level_elements",
                                     "level_bar",
                                     "element_bars",
                                     "tmo_element_bars_pult",
                                     "element_bars_tabs",
                                     "mo_gui_menu_context",
                                     "mo_element_symbol",
                                     "cursor",
                                     "selection",
                                     "camera_look_at",
                                     "tmo_pult_buttonboard",
                                     "tmo_element_bars_oscillator",
                                     "tmo_element_bars_signal",
                                     "mo_element_bars_plank_bottom",
                                     "mo_level_bar_plank",
                                     "mo_dummy_borders",
                                     "tmo_belt_flag",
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
                                     "mo_number_small",
                                     "mo_background",
                                     "mo_switch_start_stop",
                                     nullptr};

const char* const kCounters[] = {"mo_highscore", "mo_score_level",   "mo_score_level_bonus",
                                 "mo_score",     "mo_element_count", nullptr};

const char* const kEditorButtons[] = {"mo_button_clear",  "mo_button_load",
                                      "mo_button_save",   "mo_button_options",
                                      "mo_button_rename", "mo_button_level_properties",
                                      "mo_button_exit",   nullptr};
const char* const kGameButtons[] = {"mo_button_reset", "mo_button_options",
                                    "mo_button_instructions", "mo_button_exit_game", nullptr};

// StartScreen also demands a fixed number of children for these notes, so a name added or removed
// here needs that number changed with it.
const char* const kNotes[] = {"mo_startscreen_note_new_game",
                              "mo_startscreen_note_start_level",
                              "mo_startscreen_note_choose_lab",
                              "mo_startscreen_note_editor",
                              "mo_startscreen_note_options",
                              "mo_startscreen_note_quit",
                              nullptr};

const char* const kBackgrounds[] = {
    "tmo_background_bricks",     "tmo_background_concrete", "tmo_background_paper",
    "tmo_background_wall_paper", "tmo_background_metal",    "tmo_background_schist",
    "tmo_background_cork",       "tmo_background_pool",     nullptr};

// These are sought below element_bars, the catalogue, at any depth, so it does not matter which
// bar holds them.
const char* const kConnectorEntries[] = {"tmo_belt_flag",  "tmo_power_plug_dummy", "tmo_belt_dummy",
                                         "tmo_rope_dummy", "tmo_fuze_dummy",       nullptr};

// Searches the two trees for the nodes the game relies on and tests their shape. Construction
// dereferences World(), so SceneReadOrReport must have returned true. The roots are borrowed from
// the world, and the object must not outlive it. Need reports absence and Expect reports a broken
// condition; the two are paired so that a missing node is not reported a second time for its
// shape.
class SceneCheck {
public:
    explicit SceneCheck(DataLint& lint)
        : lint_(lint),
          live_(lint.World()->GetLiveTree()->GetRoot()),
          templates_(lint.World()->GetTemplateTree()->GetRoot()) {}

    // Looks at any depth, so a caller that needs a direct child has to test the parent as well. A
    // null start also counts as missing: without tmo_hammer, for example, both nodes sought below
    // it are reported too. The last argument only completes the message.
    const ObjectTreeNode* Need(const ObjectTreeNode* below, const char* name, const char* where) {
        const ObjectTreeNode* node = FindBelow(below, name);
        if (node == nullptr) {
            lint_.Report(std::string("the node ") + name + " is missing " + where);
        }
        return node;
    }
    // The message is built before the call even when the condition holds, so it must not touch a
    // node that may be null. Callers let a null node satisfy the condition, because Need has
    // already reported it.
    void Expect(bool condition, const std::string& message) {
        if (!condition) {
            lint_.Report(message);
        }
    }

    void StartupNames() {
        for (const char* const* name = kStartupNames; *name != nullptr; ++name) {
            // Asks where the name comes from rather than whether the live tree holds it. A node
            // supplied by another script would be there after loading, yet too late for the lookup
            // at start-up.
            Expect(lint_.FromElements(*name),
                   std::string(*name) +
                       " must come from elements.msc, which the start-up "
                       "reads before it looks the name up");
        }
    }

    void Laboratory() {
        const ObjectTreeNode* game = Need(live_, "mo_game", "from the live tree");
        const ObjectTreeNode* level = Need(game, "level", "below mo_game");
        // Need would also accept a level nested deeper in mo_game, so the direct parent is tested
        // separately. The same holds for the pult below.
        Expect(level == nullptr || ParentIs(level, "mo_game"), "level must be a child of mo_game");
        const ObjectTreeNode* pult = Need(game, "tmo_element_bars_pult", "below mo_game");
        Expect(pult == nullptr || ParentIs(pult, "mo_game"),
               "tmo_element_bars_pult must be a child of mo_game");
        const ObjectTreeNode* background = Need(level, "mo_background", "inside level");
        // The count is compared first, so GetChild(0) is reached only when there is exactly one
        // child. The 15 is the length of "tmo_background_", which makes this a prefix test that
        // leaves the kind of background open.
        Expect(background == nullptr ||
                   (background->GetChildCount() == 1 &&
                    std::strncmp(background->GetChild(0)->GetName(), "tmo_background_", 15) == 0),
               "mo_background must hold exactly one tmo_background_ clone");
        Need(level, "level_elements", "inside level");
        Need(level, "level_bar", "inside level");
        const ObjectTreeNode* cursor = Need(live_, "cursor", "from the live tree");
        Need(cursor, "selection", "below cursor");
        Need(live_, "camera_look_at", "from the live tree");
        Bars(game);
        Board(game);
        for (const char* name : {"mo_switch_start_stop", "mo_switch_editor_game"}) {
            const ObjectTreeNode* s = Need(game, name, "below mo_game");
            Expect(s == nullptr || s->GetChildCount() >= 1, std::string(name) + " needs its lever");
        }
        const ObjectTreeNode* context = Need(game, "mo_gui_menu_context", "below mo_game");
        if (context != nullptr) {
            Expect(context->GetChildCount() > 0 && context->valF > 0,
                   "mo_gui_menu_context needs buttons and a radius in VALF");
            // The walk starts with the context node itself, which is exempt, and goes through
            // every level below it. A stray node deep inside a button is therefore reported just
            // like one directly in the menu.
            WalkNodes(context, [&](const ObjectTreeNode* n) {
                Expect(n == context || std::strncmp(n->GetName(), "mo_button_context_", 18) == 0,
                       std::string("the context menu holds ") + n->GetName());
            });
        }
        const ObjectTreeNode* symbol = Need(game, "mo_element_symbol", "below mo_game");
        Expect(symbol == nullptr || (symbol->GetO(0) != nullptr && !symbol->GetO(0)->billboard &&
                                     symbol->GetO(0)->GetModel() != nullptr),
               "mo_element_symbol's object 0 must be a model");
        const ObjectTreeNode* number = Need(game, "mo_number_small", "below mo_game");
        Expect(
            number == nullptr || (Frames(number->GetO(0)) >= 10 && Frames(number->GetO(1)) >= 10),
            "mo_number_small needs two digit cards of ten frames");
        Professor(game);
        Need(game, "mo_certificate", "below mo_game");
        const ObjectTreeNode* signal = Need(game, "tmo_element_bars_signal", "below mo_game");
        // The order matters: the lamp is child 0, and its objects may be counted only once the
        // child count shows that it exists.
        Expect(
            signal == nullptr || (signal->GetObjectCount() >= 2 && signal->GetChildCount() >= 1 &&
                                  signal->GetChild(0)->GetObjectCount() >= 3),
            "tmo_element_bars_signal needs two objects and a lamp of three");
        for (const char* name :
             {"tmo_element_bars_oscillator", "mo_element_bars_plank_bottom", "mo_level_bar_plank",
              "mo_dummy_borders", "mo_button_scroll_up", "mo_button_scroll_down"}) {
            Need(game, name, "below mo_game");
        }
        for (const char* const* name = kCounters; *name != nullptr; ++name) {
            // The counters are sought from the live root and not below mo_game, so they may hang
            // anywhere in the scene.
            const ObjectTreeNode* counter = Need(live_, *name, "from the live tree");
            Expect(counter == nullptr || counter->GetChildCount() == 0,
                   std::string("the counter group ") + *name + " must have no children");
        }
    }

    void Bars(const ObjectTreeNode* game) {
        const ObjectTreeNode* bars = Need(game, "element_bars", "below mo_game");
        const ObjectTreeNode* tabs = Need(game, "element_bars_tabs", "below mo_game");
        // The comparison of the two counts needs both groups. Need has already reported whichever
        // is missing, so nothing more is said here.
        if (bars == nullptr || tabs == nullptr) {
            return;
        }
        for (const char* const* name = kConnectorEntries; *name != nullptr; ++name) {
            Need(bars, *name, "from the catalogue");
        }
        Expect(tabs->GetChildCount() == bars->GetChildCount(),
               "element_bars_tabs needs one tab per catalogue bar");
        for (uint32_t i = 0; i < tabs->GetChildCount(); ++i) {
            // The text may stand anywhere in the name, so tmo_tab_x passes here, while IsButton
            // asks for a name that begins with mo_tab.
            Expect(std::strstr(tabs->GetChild(static_cast<int32_t>(i))->GetName(), "mo_tab") !=
                       nullptr,
                   "every child of element_bars_tabs must be a mo_tab");
        }
    }

    void Board(const ObjectTreeNode* game) {
        const ObjectTreeNode* board = Need(game, "tmo_pult_buttonboard", "below mo_game");
        if (board == nullptr) {
            return;
        }
        // The halves are taken by position and not by name. If they were swapped, the order would
        // be reported, and then each button that is not found in the half at its expected place.
        const ObjectTreeNode* editor = board->GetChild(0);
        const ObjectTreeNode* play = board->GetChild(1);
        Expect(NameIs(editor, "mo_buttons_mode_editor") && NameIs(play, "mo_buttons_mode_game"),
               "tmo_pult_buttonboard needs mo_buttons_mode_editor and mo_buttons_mode_game, in "
               "that order");
        // Testing editor in the loop keeps an absent half to the one report above; calling Need
        // with null would add one for every button.
        for (const char* const* name = kEditorButtons; editor != nullptr && *name; ++name) {
            Need(editor, *name, "from mo_buttons_mode_editor");
        }
        for (const char* const* name = kGameButtons; play != nullptr && *name; ++name) {
            Need(play, *name, "from mo_buttons_mode_game");
        }
    }

    void Professor(const ObjectTreeNode* game) {
        const ObjectTreeNode* prof = Need(game, "mo_prof", "below mo_game");
        if (prof == nullptr) {
            return;
        }
        Expect(prof->velocity > 0, "mo_prof needs a VELOCITY, or he never arrives to speak");
        const ObjectTreeNode* head = prof->GetChild(0);
        const Object3D* mouth = head != nullptr ? head->GetO(0) : nullptr;
        // Frames comes first on purpose: ten or more frames prove that mouth is not null, and only
        // then may its tags be counted. The head is the first child of mo_prof, and the face is
        // the first child of the head.
        Expect(Frames(mouth) >= 10 && mouth->GetTagCount() >= 2,
               "mo_prof's head needs a first object with ten mouth frames and two eye tags");
        const ObjectTreeNode* face = head != nullptr ? head->GetChild(0) : nullptr;
        Expect(face != nullptr && face->GetObjectCount() >= 2, "mo_prof's face needs two objects");
    }

    void StartScreen() {
        const ObjectTreeNode* menu = Need(live_, "mo_menu", "from the live tree");
        const ObjectTreeNode* notes = Need(menu, "tmo_startscreen_menu_main", "below mo_menu");
        if (notes != nullptr) {
            // Works together with the names below: the names catch a missing or renamed note, and
            // the exact count catches an extra one. A note entered twice passes every name but
            // makes seven children.
            Expect(notes->GetChildCount() == 6,
                   "tmo_startscreen_menu_main must hold the six notes");
            for (const char* const* name = kNotes; *name != nullptr; ++name) {
                const ObjectTreeNode* note = Need(notes, *name, "among the menu notes");
                Expect(note == nullptr || (note->GetObjectCount() >= 1 && note->usesRotRel),
                       std::string(*name) + " needs its own object and a ROTREL");
            }
        }
        const ObjectTreeNode* gears = Need(menu, "mo_startmenu_gears", "below mo_menu");
        // Both gears bear the same name, so a search would find the first one twice. They are told
        // apart by position, and with fewer than two children NameIs fails on the null.
        Expect(gears == nullptr ||
                   (NameIs(gears->GetChild(0), "mo_gear") && NameIs(gears->GetChild(1), "mo_gear")),
               "mo_startmenu_gears needs two children named mo_gear");
        const ObjectTreeNode* candle = Need(menu, "mo_startmenu_candle", "below mo_menu");
        Expect(candle == nullptr || candle->GetObjectCount() >= 2,
               "mo_startmenu_candle needs its flame as object 1");
        for (const char* name :
             {"mo_pipe_ventil_lever_menu", "mo_pipe_distributor_steam", "mo_logo"}) {
            Need(menu, name, "below mo_menu");
        }
        const ObjectTreeNode* sponge = Need(menu, "tmo_startscreen_sponge", "below mo_menu");
        Expect(sponge == nullptr || sponge->velocity > 0,
               "tmo_startscreen_sponge needs a VELOCITY");
        const ObjectTreeNode* lamp = Need(menu, "mo_startscreen_lamp", "below mo_menu");
        // The light must exist and also start switched off, so a lamp whose object 2 is visible is
        // reported with the same message as one that lacks it.
        Expect(lamp == nullptr || (lamp->GetO(2) != nullptr && lamp->GetO(2)->active == 0),
               "mo_startscreen_lamp needs its light as object 2, made invisible");
    }

    void Templates() {
        Need(templates_, "tmo_power_plug", "from the templates");
        const ObjectTreeNode* hammer = Need(templates_, "tmo_hammer", "from the templates");
        Need(hammer, "tmo_hammer_hammer", "below tmo_hammer");
        Need(hammer, "tmo_hammer_nail", "below tmo_hammer");
        for (const char* const* name = kBackgrounds; *name != nullptr; ++name) {
            Need(templates_, *name, "from the templates");
        }
        // This is an object and not a node, so the walk through the node names would not find it
        // and the object manager of the template tree is asked instead.
        Expect(lint_.World()->GetTemplateTree()->GetObjectManager()->FindByName(
                   "to_level_bar_board") != nullptr,
               "the templates lack the object to_level_bar_board");
    }

    void Digits() {
        for (const char* script :
             {"FlipCounterNumber_small.msc", "FlipCounterNumber_r.msc", "FlipCounterNumber.msc"}) {
            const ObjectTreeNode* holder = lint_.DigitHolder(script);
            const ObjectTreeNode* digit = holder != nullptr ? holder->GetChild(0) : nullptr;
            // Each test guards the next, down to the three cards, so a holder that is missing or
            // empty ends as false without touching a null. The child and object counts must match
            // exactly, while ten frames are a minimum. The first bad card stops the loop, and each
            // script gives one report at most.
            bool ok = holder != nullptr && holder->GetChildCount() == 1 && digit != nullptr &&
                      digit->GetObjectCount() == 3;
            for (int32_t i = 0; ok && i < 3; ++i) {
                ok = Frames(digit->GetO(i)) >= 10;
            }
            Expect(ok, std::string(script) + " must hold one digit of three ten-frame cards");
        }
    }

private:
    DataLint& lint_;
    const ObjectTreeNode* live_;
    const ObjectTreeNode* templates_;
};

}  // namespace

bool SceneReadOrReport(DataLint& lint) {
    // Two separate questions: an incomplete read is reported, but the caller may still go on with
    // what was loaded as long as there is a world. A false return means that World() is null and
    // must not be used. Each rule that asks makes the report again.
    if (!lint.SceneRead()) {
        lint.Report("the scene scripts do not all read");
    }
    return lint.World() != nullptr;
}

void SceneNodes(DataLint& lint) {
    if (!SceneReadOrReport(lint)) {
        return;
    }
    // Constructed only after the guard, because the constructor already reaches into both trees.
    SceneCheck check(lint);
    check.StartupNames();
    check.Laboratory();
    check.StartScreen();
    check.Templates();
    check.Digits();
}

namespace {

bool IsButton(const char* name) {
    // Prefix tests whose numbers are the lengths of the literals; changing a prefix means changing
    // its number. The entries of the context menu begin with mo_button_ and so count as buttons
    // too.
    return std::strncmp(name, "mo_button_", 10) == 0 || std::strncmp(name, "mo_switch_", 10) == 0 ||
           std::strncmp(name, "mo_tab", 6) == 0;
}

}  // namespace

void NodeKinds(DataLint& lint) {
    if (!SceneReadOrReport(lint)) {
        return;
    }
    ObjectTree* live = lint.World()->GetLiveTree();
    auto expectKind = [&](const char* name, int32_t kind) {
        const ObjectTreeNode* node = live->Find(name);
        // The kind is the number in bks. An absent node passes, because SceneNodes reports it.
        if (node != nullptr && node->bks != kind) {
            lint.Report(std::string(name) + " must be of kind " + std::to_string(kind));
        }
    };
    expectKind("level_elements", 3);
    expectKind("element_bars", 6);
    expectKind("level_bar", 6);
    if (const ObjectTreeNode* bars = live->Find("element_bars")) {
        for (uint32_t i = 0; i < bars->GetChildCount(); ++i) {
            const ObjectTreeNode* bar = bars->GetChild(static_cast<int32_t>(i));
            if (bar->bks != 2) {
                lint.Report(std::string("the catalogue bar ") + bar->GetName() +
                            " must be of kind 2");
            }
        }
    }
    const ObjectTreeNode* machine = live->Find("level_elements");
    WalkNodes(live->GetRoot(), [&](const ObjectTreeNode* node) {
        const ObjectTreeNode* parent = node->GetParent();
        if (IsButton(node->GetName())) {
            if (node->bks != 5) {
                lint.Report(std::string("the button ") + node->GetName() + " must be of kind 5");
            }
            // The search starts at the parent, so the node's own kind 5 plays no part in the
            // answer.
            if (parent != nullptr && parent->FindAncestorByBks(5) != nullptr) {
                lint.Report(std::string("the button ") + node->GetName() +
                            " lies below another button");
            }
        }
        // An element is recognised by its prefix and by a template of the same name at any depth.
        // The prefix is compared first, which spares most other nodes a walk through the whole
        // template tree inside this walk of the live tree.
        const bool element =
            std::strncmp(node->GetName(), "tmo_", 4) == 0 &&
            FindBelow(lint.World()->GetTemplateTree()->GetRoot(), node->GetName()) != nullptr;
        // Kind 1 marks what can be picked up, which is right for copies of templates only.
        // level_elements is left out because expectKind has already reported it for any kind but
        // 3.
        if (node->bks == 1 && !element && node != machine) {
            lint.Report(std::string(node->GetName()) +
                        " is of kind 1, so the player could pick it up");
        }
    });
    const PtrList* templates = lint.World()->GetTemplateTree()->GetRoot()->GetChildren();
    // GetNextAs returns the node and moves pos on, so the loop has no step of its own. Only direct
    // children of the root are visited; parts inside an element, such as tmo_hammer_hammer, are
    // not held to kind 1. The backgrounds are templates too, but no elements.
    for (PtrListPos pos = templates->GetHeadPosition(); pos != nullptr;) {
        const ObjectTreeNode* node = templates->GetNextAs<ObjectTreeNode>(pos);
        const bool element = std::strncmp(node->GetName(), "tmo_", 4) == 0 &&
                             std::strncmp(node->GetName(), "tmo_background_", 15) != 0;
        if (element && node->bks != 1) {
            lint.Report(std::string("the element template ") + node->GetName() +
                        " must be of kind 1");
        }
    }
}

namespace {

// Each "3DO name { ... }" block of a script that draws a model but states no VALUE.
void CheckValues(DataLint& lint, const std::string& path, const std::vector<std::string>& t) {
    for (size_t i = 0; i + 2 < t.size(); ++i) {
        if (t[i] != "3DO" || t[i + 2] != "{") {
            continue;
        }
        bool model = false, value = false;
        int depth = 0;
        // Begins on the opening brace itself, so the depth is 1 before it is first compared with
        // 0. For 3DO, lamp, {, MODEL, x, } the depth is 1 from j = 2 and falls to 0 at j = 5; a
        // model was seen and no VALUE, so lamp is reported. Keywords in nested braces count for
        // the outer block, and an unclosed block runs to the end of the file.
        for (size_t j = i + 2; j < t.size(); ++j) {
            depth += t[j] == "{" ? 1 : t[j] == "}" ? -1 : 0;
            if (depth == 0) {
                break;
            }
            // A billboard has no model to make a body from, so it may leave VALUE out.
            model = model || (t[j] == "MODEL" && j + 1 < t.size() && t[j + 1] != "BILLBOARD");
            value = value || t[j] == "VALUE";
        }
        if (model && !value) {
            lint.Report(path + ": the object " + t[i + 1] +
                        " states no VALUE, so it becomes a static body");
        }
    }
}

void CheckBodies(DataLint& lint, const ObjectTreeNode* root) {
    WalkNodes(root, [&](const ObjectTreeNode* node) {
        // Only the node's own objects are counted; its children are visited by the walk and
        // counted for themselves. One body per node is the limit: objects with the VALUEs 0 and 4
        // make two and are reported, while 0 and 2 make one.
        int bodies = 0;
        for (int32_t i = 0; i < static_cast<int32_t>(node->GetObjectCount()); ++i) {
            bodies += Bodied(node->GetO(i)) ? 1 : 0;
        }
        if (bodies > 1) {
            lint.Report(std::string("the node ") + node->GetName() + " has " +
                        std::to_string(bodies) + " objects that would make bodies");
        }
    });
}

}  // namespace

void Bodies(DataLint& lint) {
    // Works on the text alone and therefore runs before the guard, so missing VALUEs are still
    // found when no world could be built.
    for (const auto& [path, tokens] : ScriptTokens(lint)) {
        CheckValues(lint, path, tokens);
    }
    if (!SceneReadOrReport(lint)) {
        return;
    }
    CheckBodies(lint, lint.World()->GetLiveTree()->GetRoot());
    CheckBodies(lint, lint.World()->GetTemplateTree()->GetRoot());
    ObjectTree* live = lint.World()->GetLiveTree();
    auto needShapes = [&](const char* name, int32_t object, const char* why) {
        const ObjectTreeNode* node = live->Find(name);
        if (node != nullptr && !HasShapes(node->GetO(object))) {
            lint.Report(std::string(name) + " object " + std::to_string(object) +
                        " needs collision shapes: " + why);
        }
    };
    needShapes("tmo_element_bars_pult", 0, "it is the table's body");
    needShapes("tmo_element_bars_signal", 1, "it is the table's second body");
    needShapes("mo_dummy_borders", 0, "nothing may be dropped into the borders");
    needShapes("mo_startscreen_lamp", 0, "it swings as a body");
    for (const std::string& name : PickableNames(lint)) {
        const ObjectTreeNode* node = live->Find(name.c_str());
        // The list also holds element templates, which need not have a copy in the live tree, so
        // an absent name is no fault here.
        if (node == nullptr) {
            continue;
        }
        bool shaped = false;
        WalkNodes(node, [&](const ObjectTreeNode* n) {
            for (int32_t i = 0; i < static_cast<int32_t>(n->GetObjectCount()); ++i) {
                // One and the same object must be both pickable and shaped; a pickable one without
                // shapes beside a shaped one that is not pickable does not help. It may belong to
                // any node below the named one.
                shaped = shaped || (n->GetO(i)->pickable && HasShapes(n->GetO(i)));
            }
        });
        if (!shaped) {
            lint.Report(name + " can never be clicked: no pickable object with shapes");
        }
    }
}

namespace {

const char* const kSnapNames[] = {
    "Test",    "Catch",  "Explode",  "Gas",   "Flag",  "Direction", "Smoke", "Engine",
    "Ammo",    "Button", "Cut",      "Cut01", "Cut02", "Pike",      "Nail",  "Spark01",
    "Spark02", "Wire",   "MountBar", "Eye01", "Eye02", nullptr};

// Category words may stand anywhere in a tag name, but snap names must match in full. Cut01 is
// listed as a snap name; Cut03 is not, and would be known only if it held some category word.
bool KnownTagName(const char* name) {
    for (const char* const* word = kCategoryWords; *word != nullptr; ++word) {
        if (std::strstr(name, *word) != nullptr) {
            return true;
        }
    }
    for (const char* const* snap = kSnapNames; *snap != nullptr; ++snap) {
        if (std::strcmp(name, *snap) == 0) {
            return true;
        }
    }
    return false;
}

bool Orthonormal(const D3DXMATRIX& m) {
    // Reads the matrix as sixteen floats in a row, four to each row, so axis a starts at a * 4.
    // Only the first three values of the first three rows are compared; the position in the last
    // row may be anything.
    const float* r = &m._11;
    auto dot = [&](int a, int b) {
        return r[a * 4] * r[b * 4] + r[a * 4 + 1] * r[b * 4 + 1] + r[a * 4 + 2] * r[b * 4 + 2];
    };
    for (int a = 0; a < 3; ++a) {
        // Starting b at a covers each pair once, since the product is the same both ways. An axis
        // with itself must give 1 and two different axes 0, within 0.001. An axis stretched to
        // 1.001 gives about 1.002 and fails, while 1.0004 gives about 1.0008 and passes.
        for (int b = a; b < 3; ++b) {
            if (std::fabs(dot(a, b) - (a == b ? 1.0f : 0.0f)) > 1e-3f) {
                return false;
            }
        }
    }
    return true;
}

void CheckModelTags(DataLint& lint, const char* entry, const Model& model) {
    const ModelHeader* header = model.GetHeader();
    for (uint32_t t = 0; t < header->tags; ++t) {
        const char* record = model.GetTagRecord(t);
        // The name field has 16 characters, and the search for its end is limited to them. A
        // result of 16 means that there is no terminating null, so 15 is the longest name that can
        // be used as a string. Such a tag is skipped altogether, as there is no proper name to
        // report or match.
        const size_t length = strnlen(record, 16);
        if (length == 0 || length > 15) {
            lint.Report(std::string("the model ") + entry +
                        " has a tag name that is empty or "
                        "longer than 15 characters");
            continue;
        }
        const std::string name(record, length);
        if (!KnownTagName(name.c_str())) {
            lint.Report(std::string("the model ") + entry + " has the tag " + name +
                        ", which names no category and no known snap point");
        }
        for (uint32_t f = 0; f < header->frames; ++f) {
            if (!Orthonormal(*model.GetTagMatrix(t, f))) {
                lint.Report(std::string("the model ") + entry + " tag " + name +
                            " has axes that are not orthonormal");
                // A tag has one matrix per frame. The first bad one settles the matter, so an
                // animated model gives one report per tag and not one per frame.
                break;
            }
        }
    }
}

}  // namespace

void Tags(DataLint& lint) {
    GfxHandler* models = lint.Models();
    // The models are checked before the scene guard because they do not depend on it. The handler
    // may be null, which the loop condition tests first, and entries without a model are passed
    // over.
    for (uint32_t i = 0; models != nullptr && i < models->GetCount(); ++i) {
        const GfxEntry* entry = models->GetEntry(i);
        if (entry->GetModel() != nullptr) {
            CheckModelTags(lint, entry->GetName().GetBuffer(), *entry->GetModel());
        }
    }
    if (!SceneReadOrReport(lint)) {
        return;
    }
    ObjectTree* live = lint.World()->GetLiveTree();
    ObjectTree* templates = lint.World()->GetTemplateTree();
    // The table is local because it holds the tree pointers, which are known only once the scene
    // has been loaded.
    const struct {
        ObjectTree* tree;
        const char* node;
        const char* tag;
        bool exact;
    } kNeeded[] = {
        {templates, "tmo_hammer_hammer", "Mechanic02", true},
        {templates, "tmo_hammer_hammer", "Nail", true},
        {live, "mo_startmenu_candle", "Heat", false},
        {live, "mo_startscreen_lamp", "Rope", false},
    };
    for (const auto& need : kNeeded) {
        const ObjectTreeNode* node = need.tree->Find(need.node);
        // With exact set, the tag must bear the whole name; otherwise it is enough that it holds
        // the word. A missing node passes, since SceneNodes reports all of these.
        if (node != nullptr && !HasTag(node, need.tag, need.exact)) {
            lint.Report(std::string(need.node) + " needs a tag " +
                        (need.exact ? "named " : "with ") + need.tag);
        }
    }
}

}  // namespace lint_rules
