// Presses on the start screen's machine (the runtime data tree's menu_pipes.msc and Lamp.msc).

#include <gtest/gtest.h>
#include <ode/ode.h>

#include "engine/core/random.h"
#include "engine/render/particles.h"
#include "game/flow/flow_owned.h"
#include "game/flow/start_screen_lamp.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_object.h"
#include "game/scene/tag_category.h"
#include "tests/game/flow/furniture_kit.h"

namespace {

// Passes nodes of a loaded menu machine straight to CZORGame::OnStartScreenPress and checks what
// each press leaves behind in node fields, ODE forces or a particle emitter. SetUp loads the
// script under one group and updates its transforms before giving the game that group and a lamp
// object; the lamp's node is created only by the test that pushes it. The random generator is
// state shared with the game code, so the tests whose outcome depends on a draw seed it first.
class StartMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kit.loaded);
        menu = kit.Group("mo_menu");
        ASSERT_NE(menu, nullptr);
        ASSERT_GT(kit.lab.world->GetScripter()->LoadMOs(menu, "scripts/elements/menu_pipes.msc",
                                                        nullptr, 0),
                  0u);
        kit.lab.Live().UpdateTransforms(nullptr);
        game.m_pMenuGroup = menu;
        game.m_pLamp = MakeFlowOwned<StartScreenLamp>(&game);
        ASSERT_NE(game.m_pLamp, nullptr);
    }
    ObjectTreeNode* Node(const char* name) const { return menu->FindChild(name, 0); }
    // Reads ODE's force accumulator, which a world step clears, so call it after the press and
    // before the simulation runs.
    static D3DXVECTOR3 Force(const ObjectTreeNode* node) {
        const dReal* f = dBodyGetForce(node->body->GetBody());
        return {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2])};
    }
    // The parity of the generator's next draw after seeding.
    static bool OddAfter(uint32_t seed) {
        MirnSrand(seed);
        const bool odd = (MirnRand() & 1) != 0;
        // Seeding again rewinds the generator, so the press that follows meets the same draw whose
        // parity was just read.
        MirnSrand(seed);
        return odd;
    }

    FurnitureLab kit;
    // Bound through kit, so kit must stay declared above it.
    CZORGame& game = *kit.lab.game;
    ObjectTreeNode* menu = nullptr;
};

TEST_F(StartMenu, TheLampIsPushedOncePerPress) {
    ObjectTreeNode* lamp = game.m_pLamp->Create(menu, D3DXVECTOR3(0.0f, 0.7f, -0.75f), 0);
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(lamp->body, nullptr);
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        // No world step runs between seeds, so without this reset the pushes would add up.
        dBodySetForce(lamp->body->GetBody(), 0, 0, 0);
        const float x = OddAfter(seed) ? 2.0f : -2.0f;
        game.OnStartScreenPress(lamp);
        EXPECT_EQ(game.m_pGrabbed, lamp);
        game.OnStartScreenPress(lamp);  // held: no second push
        // A second push would have doubled the force, giving y = -2 instead of -1.
        const D3DXVECTOR3 f = Force(lamp);
        EXPECT_NEAR(f.x, x, 1e-6);
        EXPECT_NEAR(f.y, -1.0f, 1e-6);
        EXPECT_NEAR(f.z, 0.0f, 1e-6);
        game.m_pGrabbed = nullptr;  // the release
    }
}

TEST_F(StartMenu, APressOnTheLogoOrNothingLetsGo) {
    ObjectTreeNode* logo = Node("mo_logo");
    ASSERT_NE(logo, nullptr);
    // The cast gives both list elements one type, which the braced list needs for deduction.
    for (ObjectTreeNode* hovered : {logo, static_cast<ObjectTreeNode*>(nullptr)}) {
        game.m_pGrabbed = logo;
        game.OnStartScreenPress(hovered);
        EXPECT_EQ(game.m_pGrabbed, nullptr);
    }
}

TEST_F(StartMenu, TheValveLeverTurnsOnlyFromRest) {
    ObjectTreeNode* lever = Node("mo_pipe_ventil_lever_menu");
    ASSERT_NE(lever, nullptr);
    struct Row {
        int32_t valN;
        float before;
        float after;
    };
    // At rest, valN 0 turns at -10 and valN 1 at 10. The last two rows start with the opposite
    // sign, so a press that was wrongly accepted would show as a flip.
    const Row rows[] = {
        {0, 0.0f, -10.0f}, {1, 0.0f, 10.0f}, {0, 10.0f, 10.0f}, {1, -10.0f, -10.0f}};
    for (const Row& row : rows) {
        lever->valN = row.valN;
        lever->angularVelocity.z = row.before;
        // Set beforehand so that a 0 afterwards proves the press was accepted.
        lever->usesRotRel = 1;
        game.OnStartScreenPress(lever);
        EXPECT_EQ(lever->angularVelocity.z, row.after);
        EXPECT_EQ(lever->usesRotRel, row.before == 0.0f ? 0 : 1);
    }
}

TEST_F(StartMenu, TheCandleAndTheGearToggle) {
    ObjectTreeNode* candle = Node("mo_startmenu_candle");
    ASSERT_NE(candle, nullptr);
    Tag* heat = candle->GetTagOfType(kTagTypeHeat, 0);
    ASSERT_NE(heat, nullptr);
    // Loading may already have attached the flame, so one is created only when the tag has none.
    if (heat->first.As<EffectEntry>(TagAttachmentKind::kEffect) == nullptr) {
        ASSERT_NE(game.CreateFlameEffect(heat), nullptr);
    }
    ParticleEmitter* emitter = heat->first.As<EffectEntry>(TagAttachmentKind::kEffect)->Emitter();
    ASSERT_NE(emitter, nullptr);
    candle->valN = 1;
    game.OnStartScreenPress(candle);
    EXPECT_EQ(candle->valN, 0);
    EXPECT_EQ(emitter->IsEmitting(), 0);
    game.OnStartScreenPress(candle);
    EXPECT_EQ(candle->valN, 1);
    EXPECT_NE(emitter->IsEmitting(), 0);

    ObjectTreeNode* gear = Node("mo_gear");
    ASSERT_NE(gear, nullptr);
    // The toggle state sits on the parent, although the press lands on the child gear.
    ObjectTreeNode* gears = gear->GetParent();
    gears->valN = 1;
    game.OnStartScreenPress(gear);
    EXPECT_EQ(gears->valN, 0);
    game.OnStartScreenPress(gear);
    EXPECT_EQ(gears->valN, 1);
}

TEST_F(StartMenu, TheSpongeStaysOnItsTrack) {
    ObjectTreeNode* sponge = Node("tmo_startscreen_sponge");
    ASSERT_NE(sponge, nullptr);
    MirnSrand(3);
    for (int i = 0; i < 50; ++i) {
        const float from = sponge->posRel.x;
        game.OnStartScreenPress(sponge);
        const float target = sponge->storedPosRel.x;
        // Each press moves the target 0.3 either way within 0 to 1.4: from 0.1 only 0.4 fits,
        // since -0.2 would leave the track.
        EXPECT_NEAR(std::fabs(target - from), 0.3f, 1e-5);
        EXPECT_GE(target, 0.0f);
        EXPECT_LE(target, 1.4f);
        kit.lab.Run(100);  // it glides there
        EXPECT_NEAR(sponge->posRel.x, target, 1e-4);
    }
}

}  // namespace
