// The key table on the started game, driven by synthetic keys and mouse through the real input
// (tests/game/flow/input_lab.h): the edge rule, the screens, the modes and the run, the wheel,
// and a dialog that takes the keys away.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/flow/game.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/dlg_memo_box.h"
#include "platform/input/physical_key.h"
#include "tests/game/flow/input_lab.h"

namespace {

constexpr float kStep = 3.14159265f / 16.0f;

class FrameInput : public InputLabTest {
protected:
    // What the keys of the table change.
    struct State {
        std::string background;
        int32_t unlocked;
        int32_t goal;
        float valF;
        int32_t bar;
        float turn;
        float mirror;
        int32_t shadows;
        uint8_t follow;
        uint8_t running;
        uint8_t playMode;
        bool operator==(const State& o) const {
            return background == o.background && unlocked == o.unlocked && goal == o.goal &&
                   valF == o.valF && bar == o.bar && turn == o.turn && mirror == o.mirror &&
                   shadows == o.shadows && follow == o.follow && running == o.running &&
                   playMode == o.playMode;
        }
    };
    State Now(const ObjectTreeNode* e) {
        const ObjectTreeNode* back = Live("mo_background");
        const ObjectTreeNode* kind = back != nullptr ? back->GetChild(0) : nullptr;
        return {kind != nullptr ? kind->GetName() : "",
                e->unlocked,
                e->goal,
                e->valF,
                Zor().m_nCatalogueBar,
                e->rot.z,
                e->scal.x,
                game().GetOptionValue(GameOption::Shadows),
                Zor().m_bCameraFollow,
                Level().m_bRunning,
                Zor().m_bPlayMode};
    }
    // The element turned by n steps from the angle (n < 0 the other way), as TurnPlain keeps it.
    static float Turned(float from, int n) {
        return std::fmod(from + static_cast<float>(n) * kStep, 2.0f * 3.14159265f);
    }
    // The wheel moved by that many notches in the next frame, then that frame.
    void Roll(int notches) {
        game().Wheel(game().frames + 1, notches);
        Step();
    }
};

TEST_F(FrameInput, TheKeyTable) {
    ASSERT_EQ(StartInputLab(), S_OK);
    ObjectTreeNode* candle = Place("tmo_candle", 0.5f, 0.5f);
    ASSERT_NE(candle, nullptr);
    Level().SetBackground(0);  // the B key steps on from the one shown
    // A run's start and stop restore the machine into new nodes: the candle is found again,
    // with every permission and movable.
    auto findCandle = [&] {
        candle = Level().m_pElements->FindChild("tmo_candle", 0);
        ASSERT_NE(candle, nullptr);
        candle->valB = 0xFF;
        candle->unlocked = 1;
    };
    findCandle();

    // S held for 30 frames starts the run once; released and pressed again it stops it.
    Key(PK_S, true);
    Steps(30);
    EXPECT_EQ(Level().m_bRunning, 1);
    Key(PK_S, false);
    Step();
    EXPECT_EQ(Level().m_bRunning, 1);
    Tap(PK_S);
    EXPECT_EQ(Level().m_bRunning, 0);
    findCandle();
    // With the left or the right button down S does nothing.
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        Press(TablePixel(-2.0f, -1.8f), button);
        Tap(PK_S);
        EXPECT_EQ(Level().m_bRunning, 0);
        Release(button);
    }

    // T: nothing in the campaign; in the player's laboratory play mode and back.
    Zor().GameMode = 1;
    Zor().m_bPlayMode = 1;
    Tap(PK_T);
    EXPECT_EQ(Zor().m_bPlayMode, 1);
    Zor().GameMode = 0;
    Zor().m_bPlayMode = 0;
    Tap(PK_T);
    EXPECT_EQ(Zor().m_bPlayMode, 1);
    Tap(PK_T);
    EXPECT_EQ(Zor().m_bPlayMode, 0);
    findCandle();  // back in the editor from the record saved on the way out

    const uint16_t editorKeys[] = {PK_B, PK_U, PK_G, PK_O, PK_1, PK_5, PK_0};
    // In play mode, with the candle held, none of the editor's keys acts.
    Zor().m_bPlayMode = 1;
    Press(NodePixel(candle));
    ASSERT_EQ(Selection()->HasChild(candle), candle);
    for (uint16_t key : editorKeys) {
        SCOPED_TRACE(key);
        const State before = Now(candle);
        Tap(key);
        EXPECT_TRUE(Now(candle) == before);
    }
    Release();
    // Running, B and the digits do nothing either (nothing is held during a run, and the
    // machine moves: only the background and the bar are compared).
    Zor().m_bPlayMode = 0;
    Tap(PK_S);
    ASSERT_EQ(Level().m_bRunning, 1);
    findCandle();  // a run starts from the machine restored from its snapshot
    for (uint16_t key : {PK_B, PK_1, PK_0}) {
        SCOPED_TRACE(key);
        const State before = Now(candle);
        Tap(key);
        EXPECT_EQ(Now(candle).background, before.background);
        EXPECT_EQ(Now(candle).bar, before.bar);
    }
    Tap(PK_S);
    ASSERT_EQ(Level().m_bRunning, 0);
    findCandle();

    // In the editor, stopped and holding, each of them acts on its own part.
    Press(NodePixel(candle));
    ASSERT_EQ(Selection()->HasChild(candle), candle);
    const struct EditorRow {
        uint16_t key;
        std::function<void(const State&, const State&)> check;
    } editorRows[] = {
        {PK_B, [](const State& a, const State& b) { EXPECT_NE(a.background, b.background); }},
        {PK_U, [](const State& a, const State& b) { EXPECT_NE(a.unlocked, b.unlocked); }},
        {PK_G, [](const State& a, const State& b) { EXPECT_NE(a.goal, b.goal); }},
        {PK_O, [](const State& a, const State& b) { EXPECT_NE(a.valF, b.valF); }},
        {PK_5, [](const State&, const State& b) { EXPECT_EQ(b.bar, 4); }},
        {PK_0, [](const State&, const State& b) { EXPECT_EQ(b.bar, 9); }},
        {PK_1, [](const State&, const State& b) { EXPECT_EQ(b.bar, 0); }},
    };
    for (const EditorRow& row : editorRows) {
        SCOPED_TRACE(row.key);
        const State before = Now(candle);
        Tap(row.key);
        row.check(before, Now(candle));
    }

    // The arrows and the wheel turn and mirror the held candle (in play mode too).
    const float r0 = candle->rot.z;
    Tap(PK_RIGHT);
    EXPECT_NEAR(candle->rot.z, Turned(r0, -1), 1e-5f);
    Tap(PK_LEFT);
    EXPECT_NEAR(candle->rot.z, r0, 1e-5f);
    Roll(2);  // 240: two steps
    EXPECT_NEAR(candle->rot.z, Turned(r0, 2), 1e-5f);
    Roll(-1);  // -120: one step back
    EXPECT_NEAR(candle->rot.z, Turned(r0, 1), 1e-5f);
    // 60 is less than a notch: nothing (the platform's wheel moves by whole notches).
    Zor().TurnByWheel(60);
    EXPECT_NEAR(candle->rot.z, Turned(r0, 1), 1e-5f);
    const float mirror = candle->scal.x;
    Zor().m_bPlayMode = 1;
    Tap(PK_UP);
    EXPECT_EQ(candle->scal.x, -mirror);
    Tap(PK_DOWN);
    EXPECT_EQ(candle->scal.x, mirror);
    Zor().m_bPlayMode = 0;
    Release();

    // F9 on every screen, X outside the start screen only.
    for (int screen = 0; screen < 3; ++screen) {
        SCOPED_TRACE(screen);
        Zor().m_bStartScreen = screen == 2 ? 1 : 0;
        Zor().m_bPlayMode = screen == 1 ? 1 : 0;
        const int32_t shadows = game().GetOptionValue(GameOption::Shadows);
        const uint8_t follow = Zor().m_bCameraFollow;
        Tap(PK_F9);
        EXPECT_EQ(game().GetOptionValue(GameOption::Shadows), shadows != 0 ? 0 : 1);
        Tap(PK_X);
        EXPECT_EQ(Zor().m_bCameraFollow, screen == 2 ? follow : (follow != 0 ? 0 : 1));
    }
    Zor().m_bStartScreen = 0;
    Zor().m_bPlayMode = 0;

    // With a dialog open no key acts, F9 included.
    game().GetDlgMemoBox()->OpenDialog();
    Step();
    ASSERT_FALSE(game().HasFocus());
    for (uint16_t key : {PK_F9, PK_X, PK_S, PK_T, PK_B, PK_1}) {
        SCOPED_TRACE(key);
        const State before = Now(candle);
        Tap(key);
        EXPECT_TRUE(Now(candle) == before);
    }
    game().GetDlgMemoBox()->CloseDialog();
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

}  // namespace
