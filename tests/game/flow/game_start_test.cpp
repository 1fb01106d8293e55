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
