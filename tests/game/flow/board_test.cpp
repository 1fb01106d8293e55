// The mode button board's turn, the catalogue bar choice and the parts-bar oscillator, on nodes
// of the simulation kit's laboratory moved by the live tree's fixed steps.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

// The stop angle is compared with this value for exact equality, so it must round to the same
// float the game stops at.
constexpr float kPi = 3.1415927f;

class Furniture : public ::testing::Test {
protected:
    ObjectTreeNode* Add(ObjectTreeNode* parent, const char* name) {
        ObjectTreeNode* node = lab.Live().NewNode(name);
        // A function that returns a value cannot use ASSERT, so a failure is recorded here and the
        // node is still handed back.
        EXPECT_TRUE(node != nullptr && parent->AddChild(node));
        return node;
    }
    ObjectTreeNode* Root() { return lab.Live().GetRoot(); }
    CZORGame& Game() { return *lab.game; }

    lab_kit::Lab lab;
};

class Board : public Furniture {
protected:
    void SetUp() override {
        board = Add(Root(), "tmo_pult_buttonboard");
        // The three coordinates are different and non-zero, so a placement that drops the board's
        // position or mixes up two axes shows in the results.
        board->pos = {1.0f, 2.0f, 3.0f};
        editor = Add(board, "mo_buttons_mode_editor");
        game = Add(board, "mo_buttons_mode_game");
        editorButton = Add(editor, "mo_button_editor_fixture");
        gameButton = Add(game, "mo_button_game_fixture");
        for (ObjectTreeNode* b : {editorButton, gameButton}) {
            b->posRel = {0.0f, 0.2f, 0.0f};
            b->usesPosRel = 1;
        }
        // UpdateButtonBoard is called on the game, not on a node, so the fixture's board has to be
        // installed there first.
        Game().m_pButtonBoard = board;
    }
    // Fixed steps with the board's update after each, until the turn ends (at most limit).
    int Turn(int limit = 200) {
        for (int i = 1; i <= limit; ++i) {
            lab.Step();
            Game().UpdateButtonBoard();
            // The update sets the speed to zero when a face is reached, which is the only sign of
            // the end used here. The caller must therefore set a speed first: a board at rest
            // would return 1 at once. -1 means the limit ran out.
            if (board->angularVelocity.x == 0.0f) {
                return i;
            }
        }
        return -1;
    }

    ObjectTreeNode* board = nullptr;
    ObjectTreeNode* editor = nullptr;
    ObjectTreeNode* game = nullptr;
    ObjectTreeNode* editorButton = nullptr;
    ObjectTreeNode* gameButton = nullptr;
};

TEST_F(Board, TheTurnStopsExactlyAtEachFaceAndHidesTheGroupBehind) {
    board->rot.x = kPi / 2.0f;
    board->angularVelocity.x = 7.5f;
    EXPECT_GT(Turn(), 0);
    // Exact equality is meant: a fixed step can overshoot the face, so the angle has to be set to
    // it rather than left where the step ended.
    EXPECT_EQ(board->rot.x, kPi);
    EXPECT_EQ(editor->visible, 0);
    EXPECT_EQ(game->visible, 1);
    game->SetVisible(1);
    editor->SetVisible(1);  // the mode switch shows the group coming to the front
    // The way back is a whole half turn, pi / 7.5 or about 0.42 s, twice as long as the first leg
    // from pi / 2.
    board->angularVelocity.x = -7.5f;
    EXPECT_GT(Turn(), 0);
    EXPECT_EQ(board->rot.x, 0.0f);
    EXPECT_EQ(game->visible, 0);
    EXPECT_EQ(editor->visible, 1);
}

TEST_F(Board, ButtonsRideOnTheBoardAndTheSecondGroupFacesBack) {
    // No step runs between the angles, so the board keeps the one set. The first update clears
    // usesPosRel, yet the later angles must still move the buttons, so posRel has to be applied
    // whatever the flag says. At pi the offset 0.2 points down and y becomes 1.8.
    for (float angle : {0.0f, 0.5f, 2.0f, kPi}) {
        SCOPED_TRACE(angle);
        board->rot.x = angle;
        Game().UpdateButtonBoard();
        // The offset (0, 0.2, 0) turned about x by the board's angle.
        const D3DXVECTOR3 expected(1.0f, 2.0f + 0.2f * std::cos(angle),
                                   3.0f + 0.2f * std::sin(angle));
        for (const ObjectTreeNode* b : {editorButton, gameButton}) {
            EXPECT_NEAR(b->pos.x, expected.x, 1e-5);
            EXPECT_NEAR(b->pos.y, expected.y, 1e-5);
            EXPECT_NEAR(b->pos.z, expected.z, 1e-5);
            EXPECT_EQ(b->usesPosRel, 0);
        }
        EXPECT_EQ(editorButton->rot.x, angle);
        // The game group is mounted half a turn round: its buttons have angle 0 when the board
        // stands at pi, and -pi when the editor face is in front.
        EXPECT_EQ(gameButton->rot.x, angle - kPi);
    }
}

class Bars : public Furniture {
protected:
    void SetUp() override {
        ASSERT_NE(Game().m_pElementBars, nullptr);
        Game().m_pElementBars->DeleteChildren();  // three bars of this test only
        tabs = Add(Root(), "element_bars_tabs");
        Game().m_pBarTabs = tabs;
        for (int i = 0; i < 3; ++i) {
            ObjectTreeNode* bar = Add(Game().m_pElementBars, "element_bar_fixture");
            bar->usesPosRel = 1;
            bar->velocity = 5.0f;
            bars.push_back(bar);
            // Tabs are added in step with the bars, because the same index picks a bar and its
            // tab.
            Add(tabs, "element_bar_tab_fixture")->usesPosRel = 1;
        }
    }
    ObjectTreeNode* tabs = nullptr;
    std::vector<ObjectTreeNode*> bars;
};

TEST_F(Bars, TheChosenBarIsShownAtOnceAndGlidesUpWhileTheOthersGoDown) {
    // Hidden and already arrived is the opposite of what the choice must produce, so both checks
    // below depend on the call.
    bars[2]->SetVisible(0);
    bars[2]->arrived = 1;
    Game().SelectCatalogueBar(2);
    EXPECT_EQ(bars[2]->visible, 1);
    EXPECT_EQ(bars[2]->arrived, 0);
    // storedPosRel is the target of the glide; posRel follows it only as steps run, which is why
    // it is checked after the 200 steps.
    EXPECT_EQ(bars[2]->storedPosRel.y, -0.4f);
    EXPECT_EQ(tabs->GetChild(2)->storedPosRel.y, 0.0f);
    for (int j : {0, 1}) {
        EXPECT_EQ(bars[j]->storedPosRel.y, -2.0f);
        EXPECT_EQ(tabs->GetChild(j)->storedPosRel.y, -0.05f);
    }
    lab.Run(200);
    EXPECT_NEAR(bars[2]->posRel.y, -0.4f, 1e-4);
    EXPECT_NEAR(bars[0]->posRel.y, -2.0f, 1e-4);
}

TEST_F(Bars, NoIndexLowersEveryBarAndTab) {
    // Bar 1 is raised first so that -1 has a chosen bar and tab to lower.
    Game().SelectCatalogueBar(1);
    Game().SelectCatalogueBar(-1);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(bars[j]->storedPosRel.y, -2.0f);
        EXPECT_EQ(tabs->GetChild(j)->storedPosRel.y, -0.05f);
    }
}

TEST_F(Furniture, TheOscillatorFollowsThePlankAndTheSymbolIsHiddenBeforeDrawing) {
    ObjectTreeNode* plank = Add(Root(), "mo_level_bar_plank");
    ObjectTreeNode* oscillator = Add(plank, "tmo_element_bars_oscillator");
    plank->pos = {1.0f, -3.0f, 0.5f};
    plank->rot.y = -1.57f;
    oscillator->posRel = {0.5f, 0.1f, 0.2f};
    oscillator->usesPosRel = 1;
    Game().m_pLevelBarPlank = plank;
    Game().m_pBarOscillator = oscillator;
    ASSERT_NE(Game().m_pElementSymbol, nullptr);
    // Set beforehand so that the zero expected after PrepareRender can only come from that call.
    Game().m_pElementSymbol->active = 1;
    Game().PrepareRender();
    // At -1.57 the cosine is about 0.0008 and the sine about -1, so the offset's x and z nearly
    // swap: x is about 1 - 0.2 = 0.8 and z about 0.5 + 0.5 = 1.0.
    const float c = std::cos(-1.57f);
    const float s = std::sin(-1.57f);
    // (x, z) turned about y: x' = x c + z s, z' = z c - x s.
    EXPECT_NEAR(oscillator->pos.x, 1.0f + 0.5f * c + 0.2f * s, 1e-5);
    // A turn about y leaves heights alone, so the offset's 0.1 is simply added.
    EXPECT_NEAR(oscillator->pos.y, -3.0f + 0.1f, 1e-5);
    EXPECT_NEAR(oscillator->pos.z, 0.5f + 0.2f * c - 0.5f * s, 1e-5);
    EXPECT_EQ(oscillator->rot.y, -1.57f);
    EXPECT_EQ(oscillator->usesPosRel, 0);
    EXPECT_EQ(Game().m_pElementSymbol->active, 0);
    // A hidden oscillator stays where it is.
    oscillator->SetVisible(0);
    // The plank gets a new angle so that an oscillator still following it would show 0.3 instead
    // of the old -1.57.
    plank->rot.y = 0.3f;
    Game().PlaceBarOscillator();
    EXPECT_EQ(oscillator->rot.y, -1.57f);
}

}  // namespace
