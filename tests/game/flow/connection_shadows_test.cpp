// The controller's own shadows in the stencil pass, on the recording device: the state block, the
// two shifts along the shadow light, and the start-screen lamp's rope only while there is one.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/flow/flow_owned.h"
#include "game/flow/start_screen_lamp.h"
#include "game/scene/rope_chain.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/fuse.h"
#include "tests/game/flow/furniture_kit.h"

namespace {

const std::string kCordShift = "SetTransform(256, 1 0 0 0 0 1 0 0 0 0 1 0 0.224 -0.28 0.56 1)";
const std::string kRopeShift = "SetTransform(256, 1 0 0 0 0 1 0 0 0 0 1 0 0.296 -0.37 0.74 1)";
const std::string kIdentity = "SetTransform(256, 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)";

size_t IndexOf(const std::vector<std::string>& lines, const std::string& line, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i] == line) {
            return i;
        }
    }
    return lines.size();
}

size_t Strips(const std::vector<std::string>& lines, size_t from, size_t to) {
    size_t n = 0;
    for (size_t i = from; i < to && i < lines.size(); ++i) {
        n += lines[i].rfind("DrawPrimitive(", 0) == 0 ? 1 : 0;
    }
    return n;
}

// The value the last SetRenderState of the state gave, or -1.
long LastState(const std::vector<std::string>& lines, int state) {
    const std::string prefix = "SetRenderState(" + std::to_string(state) + ", ";
    long value = -1;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) {
            value = std::stol(line.substr(prefix.size()));
        }
    }
    return value;
}

TEST(ConnectionShadows, StatesShiftsAndTheLampsRope) {
    FurnitureLab kit;
    ASSERT_TRUE(kit.loaded);
    lab_kit::Lab& lab = kit.lab;
    lab.UseCamera();
    CZORGame* game = lab.game.get();
    // The data tree's shader script replaced the lab's shaders of the same names.
    game->m_pFuseShader = lab.shaders.Find("fuze");
    ASSERT_NE(game->m_pFuseShader, nullptr);
    lab.AddFuze({{0, 0, 0}, {1, 0, 0}});

    lab.gpu.Journal().Clear();
    game->DrawConnectionShadows();
    std::vector<std::string> lines = lab.gpu.Journal().Texts();
    EXPECT_LT(IndexOf(lines, "SetRenderState(55, 7)"), lines.size())
        << "the pass operation is the wrapping increment";
    EXPECT_LT(IndexOf(lines, "SetRenderState(52, 1)"), lines.size()) << "stencil on";
    const size_t cords = IndexOf(lines, kCordShift);
    const size_t back = IndexOf(lines, kIdentity, cords);
    const size_t rope = IndexOf(lines, kRopeShift, back);
    ASSERT_LT(rope, lines.size());
    EXPECT_EQ(Strips(lines, 0, cords), 0u);
    EXPECT_GE(Strips(lines, cords, back), game->m_pFuseShader->GetPassCount())
        << "the fuze, once per pass of \"fuze\"";
    EXPECT_EQ(Strips(lines, rope, lines.size()), 0u) << "no lamp, no rope";
    // The states at the end.
    EXPECT_EQ(LastState(lines, 9), 2) << "Gouraud shading";
    EXPECT_EQ(LastState(lines, 14), 1) << "depth writes on";
    EXPECT_EQ(LastState(lines, 52), 0) << "stencil off";
    EXPECT_EQ(LastState(lines, 27), 0) << "blending off";
    std::string lastWorld;
    for (const std::string& line : lines) {
        if (line.rfind("SetTransform(256, ", 0) == 0) {
            lastWorld = line;
        }
    }
    EXPECT_EQ(lastWorld, kIdentity) << "WORLD from the stack, which is back where it was";

    // The lamp on the start screen, hanging on its rope.
    ObjectTreeNode* menu = kit.Group("mo_menu_shadow");
    game->m_pLamp = MakeFlowOwned<StartScreenLamp>(game);
    ASSERT_NE(game->m_pLamp, nullptr);
    ObjectTreeNode* lamp = game->m_pLamp->Create(menu, D3DXVECTOR3(0, 0.7f, -0.75f), 0);
    ASSERT_NE(lamp, nullptr);
    const Tag* ropeTag = lamp->FindTag("Rope");
    ASSERT_NE(ropeTag, nullptr);
    game->m_pLampRope = std::make_unique<RopeChain>();
    ASSERT_TRUE(game->m_pLampRope->Build(game->m_pPhysics.get(), ropeTag->worldPosition,
                                         D3DXVECTOR3(0, 2.5f, 0), lamp->body, nullptr, 5));
    for (const uint8_t startScreen : {1, 0}) {
        SCOPED_TRACE(startScreen);
        game->m_bStartScreen = startScreen;
        lab.gpu.Journal().Clear();
        game->DrawConnectionShadows();
        lines = lab.gpu.Journal().Texts();
        const size_t shift = IndexOf(lines, kRopeShift);
        ASSERT_LT(shift, lines.size());
        // A long strip may take more than one draw of the device's buffer.
        EXPECT_EQ(Strips(lines, shift, lines.size()) > 0, startScreen == 1);
    }
    game->m_pLampRope.reset();
    game->m_pLamp->Remove();
}

}  // namespace
