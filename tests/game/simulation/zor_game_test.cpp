/*
 * Checks what a new game and level hold and how they find their nodes in the laboratory scene.
 * Each test makes its own Lab, which builds the game and tries the binding at once, leaving the
 * result in lab.bound. LabOptions can leave nodes out to make that binding fail, and the log text
 * then shows which one was missed. The last test binds the level's groups a second time after one
 * was replaced.
 */
#include "game/simulation/zor_game.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/lab_archive.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/zor_level.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::LabOptions;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// The Lab has already tried to bind the scene when these checks run, so the values must survive
// the binding too. The start screen flag, GameMode and the replay flag begin at 1, while the other
// modes and counters begin at 0.
TEST(ZorGame, ConstructionSetsTheModeFlagsAndOwnsItsParts) {
    Lab lab;
    const CZORGame& g = *lab.game;
    EXPECT_EQ(g.m_bStartScreen, 1);
    EXPECT_EQ(g.GameMode, 1);
    EXPECT_EQ(g.m_bPlayMode, 0);
    EXPECT_EQ(g.m_bEditorSession, 0);
    EXPECT_EQ(g.m_bReplay, 1);
    EXPECT_EQ(g.m_bNewGame, 0);
    EXPECT_EQ(g.m_nScoreTotal, 0u);
    EXPECT_EQ(g.m_nPartsPlaced, 0);
    EXPECT_EQ(g.m_bCameraFollow, 0);
    EXPECT_EQ(g.nMode, 0);
    EXPECT_EQ(g.m_nCameraState, kCameraIdle);
    EXPECT_NE(g.m_pLevel, nullptr);
    EXPECT_NE(g.m_pLab, nullptr);
    EXPECT_NE(g.m_pPhysics, nullptr);
    EXPECT_NE(g.m_pConnections, nullptr);
    EXPECT_EQ(g.m_pPendingConnection, nullptr);
    EXPECT_EQ(g.m_pSelectionShader, nullptr);
}

// The position in the list is part of the rule, since a lookup takes the first match: Pipe stands
// at index 0 and Wind at 10, so WindPipe01 is a Pipe. The type alone does not identify a category,
// as Fire and Rope share 253.
TEST(ZorGame, RegistersTheElevenCategoriesInOrder) {
    Lab lab;
    const NamedEntryList& list = *lab.world->GetTagCategories();
    const struct {
        const char* name;
        uint8_t type;
    } kWanted[] = {{"Pipe", 1},   {"Gear", 5},    {"Mechanic", 10}, {"Magnetic", 11},
                   {"Fire", 253}, {"Power", 254}, {"Rope", 253},    {"Wheel", 255},
                   {"Light", 2},  {"Heat", 3},    {"Wind", 4}};
    // Stops the test on a wrong count, because the loop below reads all eleven indices.
    ASSERT_EQ(list.GetCount(), 11u);
    for (uint32_t i = 0; i < 11; ++i) {
        EXPECT_STREQ(list.GetAt(i)->name, kWanted[i].name);
        EXPECT_EQ(list.GetAt(i)->type, kWanted[i].type);
        EXPECT_EQ(list.GetAt(i)->value, 0u);
    }
    // The earlier registration wins for a tag that names two.
    EXPECT_STREQ(list.Find("WindPipe01")->name, "Pipe");
}

TEST(ZorGame, SceneBindingFindsEveryNodeByName) {
    Lab lab;
    ASSERT_TRUE(lab.bound);
    const CZORGame& g = *lab.game;
    EXPECT_EQ(g.m_pGameGroup, lab.Node("mo_game"));
    EXPECT_EQ(g.m_pElementBars, lab.Node("element_bars"));
    EXPECT_EQ(g.m_pSelection, lab.Node("selection"));
    EXPECT_EQ(g.m_pCursor, lab.Node("cursor"));
    EXPECT_EQ(g.m_pCameraLookAt, lab.Node("camera_look_at"));
    EXPECT_EQ(g.m_pBarDesk, lab.Node("tmo_element_bars_pult"));
    EXPECT_EQ(g.m_pBarSignal, lab.Node("tmo_element_bars_signal"));
    EXPECT_EQ(g.m_pDummyBorders, lab.Node("mo_dummy_borders"));
    EXPECT_EQ(g.m_pContextMenu, lab.Node("mo_gui_menu_context"));
    // This member holds the node's first object, not the node itself.
    EXPECT_EQ(g.m_pElementSymbol, lab.Node("mo_element_symbol")->GetO(0));
    // The plug is looked up among the templates, unlike the nodes above, which come from the live
    // scene.
    EXPECT_EQ(g.m_pPlugTemplate, lab.Templates().Find("tmo_power_plug"));
    EXPECT_STREQ(g.m_pBarBoard->GetName(), "to_level_bar_board");
    EXPECT_EQ(lab.Level().m_pLevelGroup, lab.Node("level"));
    EXPECT_EQ(lab.Level().m_pElements, lab.Node("level_elements"));
    EXPECT_EQ(lab.Level().m_pBar, lab.Node("level_bar"));
}

// Each name of the skeleton, left out, fails the binding with a log line naming it.
TEST(ZorGame, SceneBindingRefusesALaboratoryWithoutANodeAndNamesIt) {
    // A fresh Lab for each name, with just that node left out, so that one missing node is enough
    // to fail the binding.
    for (const std::string& name : lab_kit::SkeletonNames()) {
        SCOPED_TRACE(name);
        LabOptions options;
        options.withoutNodes = {name};
        Lab lab(options);
        EXPECT_FALSE(lab.bound);
        // The spaces around the name keep a longer one from matching: a log line about level_bar
        // does not count for level.
        EXPECT_NE(lab.LogText().find(" " + name + " missing"), std::string::npos) << lab.LogText();
    }
}

TEST(ZorGame, LaboratoryWithoutTheBarLeavesTheLevelWithoutGroups) {
    LabOptions options;
    options.withoutNodes = {"level_bar"};
    Lab lab(options);
    EXPECT_FALSE(lab.bound);
    EXPECT_NE(lab.LogText().find("group level_bar missing\tFAILED"), std::string::npos);
    // All three pointers stay null although only the bar was left out. The level takes its groups
    // together or not at all, so code may not find it half bound.
    EXPECT_EQ(lab.Level().m_pLevelGroup, nullptr);
    EXPECT_EQ(lab.Level().m_pElements, nullptr);
    EXPECT_EQ(lab.Level().m_pBar, nullptr);
    // Initialising elements without groups touches nothing.
    lab.Level().InitElements(nullptr);
}

TEST(ZorLevel, ConstructionClearsEveryNumberAndMakesBothRecords) {
    Lab lab;
    const CZORLevel& level = lab.Level();
    EXPECT_EQ(level.m_pGame, lab.game.get());
    EXPECT_STREQ(level.m_szName, "");
    EXPECT_EQ(level.m_strTask.GetLength(), 0u);
    EXPECT_EQ(level.m_nLinkCount, 0);
    EXPECT_EQ(level.m_bRunning, 0);
    EXPECT_EQ(level.m_nGoalCount, 0);
    EXPECT_EQ(level.m_nGoalsReached, 0);
    EXPECT_EQ(level.m_dTimeLeft, 0.0);
    EXPECT_EQ(level.m_nTimeValue, 0);
    EXPECT_EQ(level.m_nPartBonus, 0);
    EXPECT_EQ(level.m_nTimeAllowance, 0);
    EXPECT_EQ(level.bCompleted, 0);
    EXPECT_EQ(level.m_nLevelCompletedTries, 0);
    EXPECT_EQ(level.bChanged, 0);
    EXPECT_EQ(level.m_bNew, 0);
    EXPECT_EQ(level.m_bFuzeTouched, 0);
    // Asserted, not expected, because the size check below goes through the snapshot pointer.
    ASSERT_NE(level.m_pSnapshot, nullptr);
    ASSERT_NE(level.m_pPrepared, nullptr);
    EXPECT_EQ(level.m_pSnapshot->GetSize(), 0u);
}

TEST(ZorLevel, GroupBindingFollowsRebuiltGroups) {
    Lab lab;
    ObjectTreeNode* level = lab.Node("level");
    ObjectTreeNode* old = lab.Node("level_elements");
    level->RemoveChild(old, true);
    // The new group bears the same name as the removed one, and the name is all the binding has to
    // find it by.
    ObjectTreeNode* fresh = lab.Live().NewNode("level_elements");
    ASSERT_TRUE(level->AddChild(fresh));
    // A second binding must look the groups up again and not keep the pointer from the first one.
    // Without it the level could go on working with the removed node.
    ASSERT_TRUE(lab.Level().BindGroups());
    EXPECT_EQ(lab.Level().m_pElements, fresh);
}

}  // namespace
