// The game's start-up on the start-up tree: the golden start, the camera, the desktop and its
// dialogs, the loading screen and the program's exit.

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "tests/game/flow/flow_runner.h"

namespace {

class GameStart : public GameFlowTest {};

TEST_F(GameStart, GoldenStartRunsFramesAndExitsNormally) {
    int framesSeen = 0;
    game().OnFrame(3, [&framesSeen](FlowGame& g) { framesSeen = g.frames; });
    EXPECT_EQ(Run(5), 0);
    EXPECT_EQ(game().frames, 5);
    EXPECT_EQ(framesSeen, 3);
    ExpectGoldenStart();
}

}  // namespace

namespace {

// Slots 6 and 16: a pause or a lost device makes the next frame's time zero.
TEST_F(GameStart, PauseAndDeviceLossSkipTheFrameTime) {
    recording = true;
    ASSERT_EQ(Start(), S_OK);
    game().ResumeFrameTime();
    game().OnPause();
    EXPECT_EQ(game().IsClockRunning(), 0);
    game().ResumeFrameTime();
    game().OnDeviceLost();
    EXPECT_EQ(game().IsClockRunning(), 0);
    Finish();
}

// One Game at a time is "the application"; none before or after.
TEST_F(GameStart, InstanceIsTheGameAlive) {
    EXPECT_EQ(Game::Instance(), nullptr);
    {
        Game first;
        EXPECT_EQ(Game::Instance(), &first);
    }
    EXPECT_EQ(Game::Instance(), nullptr);
    Game second;
    EXPECT_EQ(Game::Instance(), &second);
}

}  // namespace
