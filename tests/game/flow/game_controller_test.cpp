// The game controller's core on the started game: its state after construction and start-up,
// the scene set-up of the start-up's steps, the start-up's check of the scene names, the texts,
// the ticker, the effect looks and the dialog-read fields through UiHost.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "engine/core/lab_archive.h"
#include "engine/render/shader_library.h"
#include "game/flow/digit_counter.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/tag_category.h"
#include "game/simulation/zor_game.h"
#include "game/ui/hint_tooltip.h"
#include "game/ui/message_list.h"
#include "tests/game/flow/flow_runner.h"

namespace {

using Lines = std::vector<std::string>;

// Every line gets a line end, the last one too, as the scripts are written to disk with "\r\n".
std::string Text(const Lines& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line + "\r\n";
    }
    return out;
}

// An empty child block put into the block whose header is exactly header.
Lines WithChild(Lines lines, const std::string& header, const std::string& child) {
    for (size_t i = 0; i < lines.size(); ++i) {
        // Leading tabs are ignored, so the header is found at any depth. Each line up to the match
        // needs a character other than a tab, since substr throws on npos.
        if (lines[i].substr(lines[i].find_first_not_of('\t')) == header) {
            const std::string indent = lines[i].substr(0, lines[i].find_first_not_of('\t')) + "\t";
            // The + 2 steps over the header and its opening brace: with the header at index 5 and
            // "{" at 6, the child goes in at 7, one tab deeper than the header.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 2,
                         {indent + child, indent + "{", indent + "}"});
            // Only the first matching block gets the child. Without a match the lines come back
            // unchanged.
            break;
        }
    }
    return lines;
}

// Unlike a fixture that starts the game in SetUp, this one leaves Start to each test, because many
// of them change the tree first or look at the controller before the start.
class GameController : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        recording = true;
    }
    // The controller exists from the game's construction on, so this works before Start. The live
    // tree's nodes below are there only after it.
    CZORGame& Zor() { return *game().GetZorGame(); }
    ObjectTreeNode* Live(const char* name) {
        return game().GetSceneWorld()->GetLiveTree()->Find(name);
    }
};

TEST_F(GameController, ConstructionThenStartUpLeaveTheStartScreen) {
    CZORGame& zor = Zor();
    EXPECT_EQ(zor.GameMode, 1);
    EXPECT_EQ(zor.m_bReplay, 1);
    EXPECT_EQ(zor.m_bStartScreen, 1);
    // The cast to the header base gives the address where the header's bytes begin, wherever that
    // base lies in the controller. The offsets check the fixed layout: the name at 0, the version
    // at 40, the laboratory format at 50.
    const char* header = reinterpret_cast<const char*>(static_cast<PlayerLabHeader*>(&zor));
    EXPECT_STREQ(header, "USER");
    EXPECT_STREQ(header + 40, "V1.01");
    EXPECT_STREQ(header + 50, "0.01");
    ASSERT_EQ(zor.m_pTargetLine->GetCount(), 2u);
    EXPECT_EQ(zor.m_pTargetLine->GetPoint(1).x, -1.0f);

    ASSERT_EQ(Start(), S_OK);
    EXPECT_EQ(zor.m_bStartScreen, 1);
    // The constructor leaves GameMode at 1; the start-up has to bring it to 0 for the start
    // screen.
    EXPECT_EQ(zor.GameMode, 0);
    EXPECT_EQ(zor.m_bPlayMode, 0);
    EXPECT_EQ(zor.m_bEditorSession, 0);
    EXPECT_EQ(zor.nMode, 0);
    EXPECT_STREQ(zor.m_szCertificate, "certificate_status_trainee");
    EXPECT_STREQ(header, "Player");  // the tree's "UserName"
    EXPECT_STREQ(header + 40, "V1.01");
    EXPECT_STREQ(header + 50, "0.01");
    // Equal to the last bit, because the time is taken from the game clock and no frame has run
    // since.
    EXPECT_EQ(zor.m_dMenuSpeechTime, game().GetGameTime());
    EXPECT_NE(zor.m_pLamp, nullptr);
    EXPECT_EQ(zor.m_nCatalogueBar, -1);
    // The registration order decides a tag's category.
    const NamedEntryList* categories = game().GetSceneWorld()->GetTagCategories();
    ASSERT_NE(categories->Find("PipeWind"), nullptr);
    // The numbers 1 and 10 follow from the order in which the start-up registers the categories. A
    // category put in earlier shifts all those after it and with them the types of the tags.
    EXPECT_EQ(categories->Find("PipeWind")->type, 1);
    EXPECT_EQ(categories->Find("MechanicWheel")->type, 10);
    Finish();
    ExpectGoldenStart();
}

TEST_F(GameController, ModeFlagRows) {
    CZORGame& zor = Zor();
    // Set to 1 first, so that the row below shows that the start screen leaves the play mode
    // alone. Each row starts from the flags the one before has left, so the order of the calls
    // matters.
    zor.m_bPlayMode = 1;
    zor.SetStartScreenModeFlags();
    EXPECT_EQ(
        std::vector<int>({zor.m_bStartScreen, zor.GameMode, zor.m_bPlayMode, zor.m_bEditorSession}),
        std::vector<int>({1, 0, 1, 0}));
    zor.SetCampaignModeFlags();
    EXPECT_EQ(
        std::vector<int>({zor.m_bStartScreen, zor.GameMode, zor.m_bPlayMode, zor.m_bEditorSession}),
        std::vector<int>({0, 1, 1, 0}));
    zor.SetEditorLabModeFlags();
    EXPECT_EQ(
        std::vector<int>({zor.m_bStartScreen, zor.GameMode, zor.m_bPlayMode, zor.m_bEditorSession}),
        std::vector<int>({0, 0, 0, 1}));
    // Only the play mode turns, from 0 to 1; the editor session stays open, which tells a test run
    // in the editor from the campaign.
    zor.ToggleEditorGameModeFlag();
    EXPECT_EQ(
        std::vector<int>({zor.m_bStartScreen, zor.GameMode, zor.m_bPlayMode, zor.m_bEditorSession}),
        std::vector<int>({0, 0, 1, 1}));
    // Gives the same start-screen and GameMode flags as the constructor and ends the editor
    // session.
    zor.SetConstructionModeFlags();
    EXPECT_EQ(
        std::vector<int>({zor.m_bStartScreen, zor.GameMode, zor.m_bPlayMode, zor.m_bEditorSession}),
        std::vector<int>({1, 1, 0, 0}));
}

TEST_F(GameController, StartUpSetsTheSceneUp) {
    ASSERT_EQ(Start(), S_OK);
    CZORGame& zor = Zor();
    // The context menu of four buttons, VALF 0.6, clockwise from the top, then hidden.
    ObjectTreeNode* menu = Live("mo_gui_menu_context");
    ASSERT_EQ(menu->GetChildCount(), 4u);
    // Button i sits at i quarter turns from the top, at (0.6 sin, 0.6 cos): button 1 at 90 degrees
    // gives (0.6, 0), button 2 at 180 degrees gives (0, -0.6).
    const float expected[4][2] = {{0, 0.6f}, {0.6f, 0}, {0, -0.6f}, {-0.6f, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(menu->GetChild(i)->posRel.x, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(menu->GetChild(i)->posRel.y, expected[i][1], 1e-6) << i;
    }
    EXPECT_EQ(menu->visible, 0);
    EXPECT_EQ(zor.m_pElementSymbol->active, 0);
    EXPECT_EQ(zor.m_pElementSymbol->pickable, 0);
    for (const char* hidden : {"mo_game", "mo_switch_editor_game", "mo_certificate"}) {
        EXPECT_EQ(Live(hidden)->visible, 0) << hidden;
    }
    EXPECT_EQ(Live("mo_menu")->visible, 1);
    // Homes remembered.
    EXPECT_EQ(Live("mo_prof")->savedPosition.x, 1.0f);
    EXPECT_EQ(Live("mo_prof")->savedPosition.y, 2.0f);
    EXPECT_EQ(Live("element_bars")->savedPosition.y, -3.0f);
    // The start-screen machine.
    ObjectTreeNode* gears = Live("mo_startmenu_gears");
    // Equal speeds with opposite signs, as two meshing gears turn.
    EXPECT_EQ(gears->GetChild(0)->angularVelocity.z, 2.0f);
    EXPECT_EQ(gears->GetChild(1)->angularVelocity.z, -2.0f);
    Object3D* flame = Live("mo_startmenu_candle")->GetO(1);
    // The flame's flicker writes into its shader's passes. With the shared "element" shader it
    // would change every object that uses that one, so the flame needs a shader of its own.
    EXPECT_TRUE(flame->HasPrivateShader());
    EXPECT_NE(flame->GetShader(), nullptr);
    EXPECT_NE(flame->GetShader(), game().GetShaderLibrary()->Find("element"));
    EXPECT_STREQ(zor.m_pLab->GetDirectory(), "data/labs/");
    EXPECT_STREQ(zor.m_pLab->GetExtension(), ".pwl");
    // The hammer's arm: "Mechanic02" at (0, 0.5, 0), "Nail" at (0.3, 0.1, 0).
    EXPECT_NEAR(zor.m_fHammerReach, 0.5f, 1e-6);
    // The counters with their digits, and the element count's speed.
    const struct {
        const char* group;
        uint32_t digits;
    } counters[] = {{"mo_highscore", 6},
                    {"mo_score_level", 4},
                    {"mo_score_level_bonus", 4},
                    {"mo_score", 6},
                    {"mo_element_count", 2}};
    for (int i = 0; i < CZORGame::kCounterCount; ++i) {
        // The groups come empty from the script; the digits below them are made by the start-up.
        EXPECT_EQ(Live(counters[i].group)->GetChildCount(), counters[i].digits) << i;
        ASSERT_NE(zor.m_pCounters[i], nullptr);
        EXPECT_EQ(zor.m_pCounters[i]->GetGroup(), Live(counters[i].group));
    }
    // The high score's digits 0.125 apart; the parts-left digits flap at 7/8 to all of 20.
    const ObjectTreeNode* high = Live("mo_highscore");
    EXPECT_FLOAT_EQ(high->GetChild(1)->posRel.x - high->GetChild(0)->posRel.x, 0.125f);
    const ObjectTreeNode* left = Live("mo_element_count");
    for (int32_t i = 0; i < 2; ++i) {
        // The speed of each digit may differ, so only the range is checked: 7/8 of 20 is 17.5.
        EXPECT_GE(left->GetChild(i)->valF, 17.5f);
        EXPECT_LE(left->GetChild(i)->valF, 20.0f);
    }
    EXPECT_EQ(Live("mo_element_count")->velocity, 10.0f);
    Finish();
}

// One way to break the tree and the line it must give.
struct BrokenScene {
    const char* what;
    // Gets both scripts, as the block to break may stand in either of them, and changes them in
    // place.
    std::function<void(Lines& elements, Lines& menuPipes)> breakIt;
    std::string line;
};

// The rows are of three sorts: a node that is missing altogether, a node that is there but lacks a
// part it needs, and two special cases at the end. The expected line differs accordingly, since in
// the second sort it names the node that stayed and not the part taken out.
std::vector<BrokenScene> BrokenScenes() {
    std::vector<BrokenScene> rows;
    auto missing = [&rows](const char* name, bool inMenu = false) {
        // The inner function runs long after this one has returned, so it copies the name pointer
        // and the flag. The pointer stays valid because the names are string literals.
        rows.push_back({name,
                        [name, inMenu](Lines& e, Lines& m) {
                            Lines& lines = inMenu ? m : e;
                            lines = WithoutBlock(lines, name);
                        },
                        std::string("\tFAILED (missing node '") + name + "')"});
    };
    // These nodes come from elements.msc. A node that the start-up newly requires belongs in this
    // list, or in the shorter one below if it comes from menu_pipes.msc.
    for (const char* name : {"mo_game",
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
                             "mo_background",
                             "mo_number_small",
                             "mo_switch_start_stop",
                             "tmo_power_plug",
                             "tmo_power_plug_dummy",
                             "tmo_hammer",
                             "tmo_background_bricks",
                             "tmo_background_concrete",
                             "tmo_background_paper",
                             "tmo_background_wall_paper",
                             "tmo_background_metal",
                             "tmo_background_schist",
                             "tmo_background_cork",
                             "tmo_background_pool"}) {
        missing(name);
    }
    for (const char* name : {"mo_startmenu_gears", "mo_startmenu_candle",
                             "mo_pipe_distributor_steam", "tmo_startscreen_menu_main", "mo_logo"}) {
        missing(name, true);
    }
    // Takes out a block inside a node that itself stays. The node is then found by name, and only
    // the check of its shape can stop the start.
    auto without = [&rows](const char* what, const char* block, bool inMenu, std::string line) {
        rows.push_back({what,
                        [block, inMenu](Lines& e, Lines& m) {
                            Lines& lines = inMenu ? m : e;
                            lines = WithoutBlock(lines, block);
                        },
                        std::move(line)});
    };
    // A header with "3DO" names an object's block, as opposed to a node's, which has the bare
    // name.
    without("bar board object", "3DO to_level_bar_board", false,
            "\tFAILED (missing object 'to_level_bar_board')");
    without("board child 0", "mo_buttons_mode_editor", false,
            "\tFAILED (node 'tmo_pult_buttonboard' is not a board with 'mo_buttons_mode_editor' as "
            "child 0)");
    without("board child 1", "mo_buttons_mode_game", false,
            "\tFAILED (node 'tmo_pult_buttonboard' is not a board with 'mo_buttons_mode_game' as "
            "child 1)");
    // Without its head the figure is still found as 'mo_prof', so the line complains about its
    // shape and not about a missing node.
    without("professor's head", "mo_prof_head", false,
            "\tFAILED (node 'mo_prof' is not a figure whose head's object 0 has two tags)");
    without("professor's face", "mo_prof_face", false,
            "\tFAILED (node 'mo_prof' is not a figure whose face has two objects)");
    without("hammer arm", "tmo_hammer_hammer", false,
            "\tFAILED (node 'tmo_hammer' is not a hammer whose arm has 'Mechanic02' and 'Nail' "
            "tags)");
    without("plug dummy's wire", "3DO tmo_power_plug_dummy_o0", false,
            "\tFAILED (node 'tmo_power_plug_dummy' is not a dummy with a 'Wire' tag)");
    without("switch lever", "mo_switch_start_stop_lever", false,
            "\tFAILED (node 'mo_switch_start_stop' is not a switch with a lever child)");
    without("number objects", "3DO digit_b", false,
            "\tFAILED (node 'mo_number_small' is not a node with two objects)");
    without("symbol object", "3DO mo_element_symbol_o0", false,
            "\tFAILED (node 'mo_element_symbol' is not a node with an object)");
    without("second gear", "gear_b", true,
            "\tFAILED (node 'mo_startmenu_gears' is not a pair of gears)");
    without(
        "candle flame", "3DO candle_flame", true,
        "\tFAILED (node 'mo_startmenu_candle' is not a candle with an object 1 and a heat tag)");
    rows.push_back({"element_bars of kind 0",
                    [](Lines& e, Lines&) {
                        for (std::string& line : e) {
                            // The single tab picks out the line of a top-level group. Groups
                            // further down have more tabs before "BKS" and keep their kind.
                            if (line == "\tBKS 6") {
                                line = "\tBKS 0";  // the top-level group's own kind
                            }
                        }
                    },
                    "\tFAILED (node 'element_bars' is not a group of kind 6)"});
    // Counter groups must come empty, because the start-up fills them with digits and the tests
    // above count the children.
    rows.push_back({"counter group with a child",
                    [](Lines& e, Lines&) { e = WithChild(e, "mo_score", "stray"); },
                    "\tFAILED (node 'mo_score' is not a counter group without children)"});
    return rows;
}

TEST_F(GameController, EachIllFormedSceneNameEndsTheStartWithItsLine) {
    Prepare();  // the tree written once, so that each row's own files stay
    ResetGame();
    for (const BrokenScene& row : BrokenScenes()) {
        SCOPED_TRACE(row.what);
        // Both scripts are built afresh for each row, so the damage of one row does not reach the
        // next.
        Lines elements = FlowElementsScript();
        Lines menuPipes = FlowMenuPipesScript();
        row.breakIt(elements, menuPipes);
        FlowTreeOptions options;
        options.files["scripts/elements/elements.msc"] = Text(elements);
        options.files["scripts/elements/menu_pipes.msc"] = Text(menuPipes);
        // Written again as a whole, which also puts back what the row before has broken.
        ASSERT_TRUE(WriteFlowTree(".", options));
        // Has to be set again in each round, since ResetGame makes a new game.
        game().logThreshold = kLogError;
        // Three frames are asked for, but the scene check ends the start with status 1, so not
        // even the first one runs.
        EXPECT_EQ(Run(3), 1);
        EXPECT_EQ(game().frames, 0);
        ExpectInOrder(LogTexts(), {row.line});
        ResetGame();
    }
}

TEST_F(GameController, MissingMenuMachineNamesEachOfItsNodes) {
    // With the whole script gone, the start-up must list every node it misses and not stop at the
    // first.
    tree.damage["scripts/elements/menu_pipes.msc"] = FlowDamage::kMissing;
    game().logThreshold = kLogError;
    EXPECT_EQ(Run(3), 1);
    EXPECT_EQ(game().frames, 0);
    // The lines follow the order of the start-up's checks, which is not the order of the rows in
    // BrokenScenes.
    ExpectInOrder(LogTexts(), {"\tFAILED (missing node 'tmo_startscreen_menu_main')",
                               "\tFAILED (missing node 'mo_startmenu_gears')",
                               "\tFAILED (missing node 'mo_startmenu_candle')",
                               "\tFAILED (missing node 'mo_pipe_distributor_steam')",
                               "\tFAILED (missing node 'mo_logo')"});
}

TEST_F(GameController, ElementTemplatesUnderTheLaboratoryKey) {
    const std::string plain = Text(FlowElementsScript());
    const KeySetting key = LabKeySetting();
    // The key is taken by its length and not up to a zero byte.
    const std::string scrambled =
        flow_tree_detail::Scrambled(plain, std::string(key.text, key.length));
    // The last two rows use the same other key: the scrambled script cannot be read under it,
    // while a plain one is accepted whatever the key is.
    const struct {
        const char* what;
        std::string bytes;
        const char* keyInForce;  // ZOR_LAB_KEY, null: the built-in key
        int status;
    } cases[] = {
        {"scrambled with the key in force", scrambled, nullptr, 0},
        {"scrambled with another key", scrambled, "AnotherKey", 1},
        {"plain under another key", plain, "AnotherKey", 0},
    };
    Prepare();
    ResetGame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In the first row the variable stays unset, so the built-in key is the one in force.
        if (c.keyInForce != nullptr) {
            setenv(key.variable, c.keyInForce, 1);
        }
        FlowTreeOptions options;
        options.files["scripts/elements/elements.msc"] = c.bytes;
        ASSERT_TRUE(WriteFlowTree(".", options));
        EXPECT_EQ(Run(2), c.status);
        // Cleared before the next round and the next test, since an environment variable outlives
        // the game.
        unsetenv(key.variable);
        ResetGame();
    }
}

TEST_F(GameController, MissingStringsAndThemeDoNotStopTheStart) {
    tree.damage["scripts/strings/main.txt"] = FlowDamage::kMissing;
    // Turns off what SetUp has set. The missing theme has to be met with a sound device present,
    // or the case would not be reached.
    recording = false;  // with a sound device
    ASSERT_EQ(Start(), S_OK);
    // Without a string table a key stands for its own text, so callers still get something to
    // show.
    EXPECT_STREQ(Zor().Text("certificate_status_trainee"), "certificate_status_trainee");
    EXPECT_EQ(game().GetThemeStream()->GetBuffer(), nullptr);
    Finish();
}

TEST_F(GameController, TextsExactFirstTooltipBySubstring) {
    ASSERT_EQ(Start(), S_OK);
    CZORGame& zor = Zor();
    EXPECT_STREQ(zor.Text("certificate_status_trainee"), "Trainee");
    EXPECT_STREQ(zor.Text("no_such_key"), "no_such_key");
    UiHost& host = game();
    HintTooltip* tooltip = host.GetTooltip();
    ASSERT_EQ(tooltip, zor.m_pTooltip.get());
    double clock = 0.0;
    // The first call with a new name only starts the wait; the second one, 1.5 s later on the same
    // clock, shows the text. The clock is passed by address and has to outlive both calls.
    tooltip->Update("mo_prof", false, &clock);
    clock = 1.5;
    ASSERT_TRUE(tooltip->Update("mo_prof", false, &clock));
    EXPECT_STREQ(tooltip->GetText(), "The professor");
    clock = 3.0;
    // Another name starts the wait anew, hence a second pair of calls, at 3.0 and 4.5.
    tooltip->Update("certificate_status_trainee", false, &clock);
    clock = 4.5;
    ASSERT_TRUE(tooltip->Update("certificate_status_trainee", false, &clock));
    EXPECT_STREQ(tooltip->GetText(), "Certificates");  // the substring rule: "cert" comes first
    EXPECT_EQ(host.GetStringTable(), &zor.m_StringTable);
    Finish();
}

TEST_F(GameController, LongUserNameKeepsItsFirst39Characters) {
    // As long as the configuration allows, so the name arrives uncut and only the header's 40-byte
    // field shortens it, to 39 characters and the closing zero.
    const std::string name(63, 'N');
    tree.files["scripts/config/config.vsc"] =
        std::string(kValueScriptHeader) + "\r\n\r\n[Config]\r\nUserName = \"" + name + "\"\r\n";
    ASSERT_EQ(Start(), S_OK);
    CZORGame& zor = Zor();
    EXPECT_EQ(std::string(zor.m_szUserName), name.substr(0, 39));
    // The version lies right behind the name, so a name copied without a limit would show up here
    // first.
    EXPECT_STREQ(zor.m_szVersion, "V1.01");
    EXPECT_STREQ(zor.m_szLabFormat, "0.01");
    Finish();
}

TEST_F(GameController, ContextMenuWithoutButtonsLaysNothingOut) {
    Lines elements = FlowElementsScript();
    for (int i = 0; i < 4; ++i) {
        // Takes all four buttons out but leaves the menu node itself, which the start-up requires.
        elements = WithoutBlock(elements, "mo_gui_menu_context_button_" + std::to_string(i));
    }
    tree.files["scripts/elements/elements.msc"] = Text(elements);
    // An empty menu is no error, unlike a missing one: there is nothing to place, and it is hidden
    // as usual.
    ASSERT_EQ(Start(), S_OK);
    EXPECT_EQ(Live("mo_gui_menu_context")->GetChildCount(), 0u);
    EXPECT_EQ(Live("mo_gui_menu_context")->visible, 0);
    Finish();
}

TEST_F(GameController, LooksAndPresetsOnTheStartedGame) {
    ASSERT_EQ(Start(), S_OK);
    CZORGame& zor = Zor();
    // A missing look would only give a null entry and not stop the start, so each one is checked
    // by hand.
    for (int32_t i = 0; i < kEffectTextureCount; ++i) {
        EXPECT_NE(zor.m_pEffectTextures[i], nullptr) << EffectTextureKey(i);
    }
    const Shader* shaders[] = {zor.m_pSelectionValidShader,   zor.m_pSelectionInvalidShader,
                               zor.m_pSelectedElementShader,  zor.m_pTargetLineShader,
                               zor.m_pLightningShader,        zor.m_pFuseShader,
                               zor.m_pGoalSymbolShader,       zor.m_pUnlockSymbolShader,
                               zor.m_pStretchSymbolShader[0], zor.m_pStretchSymbolShader[1]};
    for (const Shader* shader : shaders) {
        EXPECT_NE(shader, nullptr);
    }
    // A sparkle and a rocket burst on the menu candle's heat tag.
    Tag* tag = Live("mo_startmenu_candle")->FindTag("Heat");
    ASSERT_NE(tag, nullptr);
    // The new effect is returned and also hangs in the tag's first slot, where the frame code
    // finds it.
    const EffectEntry* sparkle = zor.CreateSparkleEffect(tag, false);
    ASSERT_NE(sparkle, nullptr);
    EXPECT_EQ(sparkle->texture, zor.m_pEffectTextures[kTextureSparkle]);
    EXPECT_EQ(sparkle->blend, EffectEntry::kAdditive);
    ASSERT_NE(sparkle->cone, nullptr);
    EXPECT_EQ(sparkle->cone->GetCapacity(), 100u);
    EXPECT_EQ(tag->first.As<EffectEntry>(TagAttachmentKind::kEffect), sparkle);
    // Placed on the same tag, the burst takes the slot over from the sparkle, so the sparkle
    // pointer is not used after this call.
    const EffectEntry* burst = zor.CreateRocketBurstEffect(tag);
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->texture, zor.m_pEffectTextures[kTextureRocket]);
    ASSERT_NE(burst->cone, nullptr);
    EXPECT_EQ(burst->cone->GetCapacity(), 2000u);
    // Counted with no frame in between: the burst sends out about 250 particles when it is made,
    // far below its room for 2000.
    EXPECT_NEAR(static_cast<double>(burst->cone->GetLiveCount()), 250.0, 10.0);
    EXPECT_EQ(tag->first.As<EffectEntry>(TagAttachmentKind::kEffect), burst);
    Finish();
}

TEST_F(GameController, ALookLeftOutGivesANullLookAndTheStartGoesOn) {
    // One texture and one shader are left out. Each must be null by itself, while its neighbours
    // are still found.
    tree.omitLooks = {"TEXTURE_WIND_EFFECT", "symbol_goal"};
    ASSERT_EQ(Start(), S_OK);
    CZORGame& zor = Zor();
    EXPECT_EQ(zor.m_pEffectTextures[kTextureWind], nullptr);
    EXPECT_NE(zor.m_pEffectTextures[kTextureSparkle], nullptr);
    EXPECT_EQ(zor.m_pGoalSymbolShader, nullptr);
    EXPECT_NE(zor.m_pUnlockSymbolShader, nullptr);
    Finish();
}

// 0.5 s a frame: a post shows for 5 s of game time (which runs in fixed steps); the eleventh
// drops the oldest; while paused nothing expires.
TEST_F(GameController, TickerLinesLiveFiveSecondsOfGameTime) {
    // Long frames keep the test short: five seconds of game time take about ten of them.
    dt = 0.5;
    ASSERT_EQ(Start(), S_OK);
    GameHost& host = game();
    MessageList* ticker = game().GetMessages();
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(ticker->GetMaxCount(), 10u);
    EXPECT_EQ(ticker->GetLifetime(), 5.0f);
    Frame();          // the start-up's skipped frame
    ticker->Clear();  // the start screen's line about the missing campaign laboratory
    host.AddMessage("first");
    const double posted = game().GetGameTime();
    // Runs until at least 4.9 s have passed. The guard ends the loop after 20 frames even if the
    // game time stands still.
    for (int guard = 0; guard < 20 && game().GetGameTime() - posted < 4.9; ++guard) {
        Frame();
        ASSERT_EQ(ticker->GetCount(), 1u) << game().GetGameTime() - posted;
    }
    // Still there a step short of 5 s; gone at 5 s.
    EXPECT_NEAR(game().GetGameTime() - posted, 5.0 - Game::kFixedStep, 1e-9);
    Frame();
    EXPECT_GE(game().GetGameTime() - posted, 5.0);
    EXPECT_EQ(ticker->GetCount(), 0u);
    for (int i = 0; i < 11; ++i) {
        host.AddMessage(("line " + std::to_string(i)).c_str());
    }
    EXPECT_EQ(ticker->GetCount(), 10u);
    EXPECT_STREQ(ticker->GetEntry(0)->text, "line 1");
    game().SetPaused(1);
    const double pausedAt = game().GetGameTime();
    // Twenty frames of 0.5 s are ten seconds, twice the lifetime. The lines survive because their
    // age is counted in game time, which the pause holds still.
    for (int i = 0; i < 20; ++i) {
        Frame();
    }
    EXPECT_EQ(game().GetGameTime(), pausedAt);
    EXPECT_EQ(ticker->GetCount(), 10u);
    Finish();
}

TEST_F(GameController, DialogReadFieldsThroughUiHost) {
    ASSERT_EQ(Start(), S_OK);
    CZORGame& zor = Zor();
    UiHost& host = game();
    // The pointer is only stored and compared, never read through, so it need not point to a real
    // record.
    ExperimentRecord* record = reinterpret_cast<ExperimentRecord*>(&zor);  // any address
    host.SetSelectedRecord(record);
    host.SetRecordToDelete(record);
    host.SetQuestion(7);
    host.SetInputKind(2);
    host.SetSkipStartSpeech(1);
    host.SetImport(1);
    // Writes nMode, not GameMode. The two are separate fields, which is why GetGameMode below
    // still gives 0.
    host.SetMode(3);
    EXPECT_EQ(zor.m_pSelectedRecord, record);
    EXPECT_EQ(zor.m_pRecordToDelete, record);
    EXPECT_EQ(zor.m_nQuestion, 7);
    EXPECT_EQ(zor.m_nInputKind, 2);
    EXPECT_EQ(zor.m_bSkipStartSpeech, 1);
    EXPECT_EQ(zor.m_bImport, 1);
    EXPECT_EQ(zor.nMode, 3);
    // The getters are checked apart from the fields, so that a setter and a getter sharing the
    // same wrong field would be noticed.
    EXPECT_EQ(host.GetSelectedRecord(), record);
    EXPECT_EQ(host.GetRecordToDelete(), record);
    EXPECT_EQ(host.GetQuestion(), 7);
    EXPECT_EQ(host.GetInputKind(), 2);
    EXPECT_EQ(host.GetSkipStartSpeech(), 1);
    EXPECT_EQ(host.GetImport(), 1);
    EXPECT_EQ(host.GetGameMode(), 0);
    EXPECT_EQ(host.GetLab(), zor.m_pLab.get());
    EXPECT_EQ(host.GetRenameItem(), zor.m_pRenameItem);
    EXPECT_EQ(host.GetMessages(), zor.m_pMessages.get());
    // The made-up record must be gone before the exit, which could otherwise follow a pointer that
    // leads to no record.
    host.SetSelectedRecord(nullptr);
    host.SetRecordToDelete(nullptr);
    Finish();
}

}  // namespace
