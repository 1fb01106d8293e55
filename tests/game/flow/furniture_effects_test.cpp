// The laboratory furniture and the element effects of every frame on the started game
// (tests/game/flow/input_lab.h): the two planks by mode and run, the tab strip, the editor/game
// lever's ends; the candle's flame and flicker, the catalogue flag's cloth and wind, the end of a
// burst balloon's puff, the start-screen candle.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "game/flow/digit_counter.h"
#include "game/scene/effect_list.h"
#include "game/scene/emitter_cone.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/particle_chain.h"
#include "game/scene/tag_category.h"
#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "tests/game/flow/input_lab.h"

namespace {

constexpr float kOpen = -1.57f;
constexpr float kLeverEnd = 0.785398f;

class FurnitureEffects : public InputLabTest {
protected:
    // Frames until the check holds, at most n; whether it did.
    template <class Check>
    bool StepUntil(int n, Check check) {
        for (int i = 0; i < n; ++i) {
            Step();
            if (check()) {
                return true;
            }
        }
        return false;
    }
    static const ShaderPass* FirstPass(const Object3D* object) {
        const Shader* shader = object != nullptr ? object->GetShader() : nullptr;
        return shader != nullptr ? shader->GetPass(0) : nullptr;
    }
    static const EffectEntry* EffectOn(const Tag* tag) {
        return tag->first.As<EffectEntry>(TagAttachmentKind::kEffect);
    }
};

TEST_F(FurnitureEffects, PlanksTabsLeverAndTheEffectsOfEachFrame) {
    ASSERT_EQ(StartInputLab(), S_OK);
    ObjectTreeNode* bottom = Zor().m_pBarPlankBottom;
    ObjectTreeNode* barPlank = Zor().m_pLevelBarPlank;
    ObjectTreeNode* tabs = Zor().m_pBarTabs;
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(barPlank, nullptr);
    ASSERT_NE(tabs, nullptr);
    tabs->usesPosRel = 1;
    tabs->velocity = 5.0f;
    DigitCounter* elementCount =
        Zor().m_pCounters[static_cast<int32_t>(GameCounter::kElementCount)].get();
    ASSERT_NE(elementCount, nullptr);

    // The editor, stopped: the bottom plank opens to exactly -1.57, the tabs come up.
    EXPECT_TRUE(StepUntil(40, [&] { return bottom->rot.x == kOpen; }));
    EXPECT_EQ(bottom->angularVelocity.x, 0.0f);
    EXPECT_EQ(tabs->storedPosRel.y, 0.0f);
    EXPECT_EQ(Zor().m_pElementBars->storedPosRel.y, Zor().m_pElementBars->savedPosition.y);

    // Play mode: the bottom plank closes to exactly 0, the parts-bar plank opens to exactly
    // -1.57 and shows "level_bar"; the tabs go down to -0.3 and hide on arrival.
    Level().m_pBar->SetVisible(0);
    Zor().m_bPlayMode = 1;
    EXPECT_TRUE(StepUntil(40, [&] { return bottom->rot.x == 0.0f && barPlank->rot.y == kOpen; }));
    EXPECT_EQ(barPlank->angularVelocity.y, 0.0f);
    EXPECT_EQ(Level().m_pBar->visible, 1);
    EXPECT_EQ(Zor().m_pElementBars->storedPosRel.y, -2.0f);
    EXPECT_TRUE(StepUntil(40, [&] { return tabs->arrived != 0; }));
    EXPECT_EQ(tabs->posRel.y, -0.3f);
    EXPECT_EQ(tabs->visible, 0);

    // Back in the editor: the parts-bar plank closes to exactly 0 and the element count, hidden,
    // shows again; the tabs show on their way up.
    elementCount->Show(0);
    Zor().m_bPlayMode = 0;
    Steps(2);  // the frame that sends them up still finds them down
    EXPECT_EQ(tabs->visible, 1);
    EXPECT_TRUE(StepUntil(40, [&] { return barPlank->rot.y == 0.0f; }));
    Step();
    EXPECT_EQ(elementCount->IsShown(), 1);

    // The editor/game lever never passes +-0.785398 and stops there.
    ObjectTreeNode* lever = Zor().m_pSwitchEditorGame->GetChild(0);
    ASSERT_NE(lever, nullptr);
    for (const float spin : {10.0f, -10.0f}) {
        SCOPED_TRACE(spin);
        lever->angularVelocity.y = spin;
        for (int i = 0; i < 20; ++i) {
            Step();
            EXPECT_LE(std::fabs(lever->rot.y), kLeverEnd);
        }
        EXPECT_EQ(lever->rot.y, spin > 0.0f ? kLeverEnd : -kLeverEnd);
        EXPECT_EQ(lever->angularVelocity.y, 0.0f);
    }

    // A lit candle: its flame at the heat tag plus (0, 0.05, -0.1) flickering in [0.2, 0.49],
    // the emitter 0.05 in front of the tag, the heat cone at it. An unlit one is not touched.
    ObjectTreeNode* lit = Place("tmo_candle", -1.0f, 0.5f);
    ObjectTreeNode* unlit = Place("tmo_candle", 1.0f, 0.5f);
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(unlit, nullptr);
    unlit->valF = 0.0f;
    const Tag* heat = lit->GetTagOfType(kTagTypeHeat, 0);
    ASSERT_NE(heat, nullptr);
    ASSERT_NE(EffectOn(heat), nullptr);
    for (int i = 0; i < 10; ++i) {
        Step();
        const D3DXVECTOR3 flame = lit->GetO(1)->absolutePosition;
        EXPECT_EQ(flame, heat->worldPosition + D3DXVECTOR3(0.0f, 0.05f, -0.1f));
        const ShaderPass* pass = FirstPass(lit->GetO(1));
        ASSERT_NE(pass, nullptr);
        const float v = pass->ambient[0].amplitude;
        EXPECT_GE(v, 0.2f);
        EXPECT_LE(v, 0.49f);
        EXPECT_EQ(pass->ambient[1].amplitude, v);
        EXPECT_FLOAT_EQ(pass->ambient[2].amplitude, v * 0.25f);
        // The flicker is a whole hundredth.
        EXPECT_NEAR(v * 100.0f, std::round(v * 100.0f), 1e-4f);
        const ParticleEmitter* emitter = EffectOn(heat)->Emitter();
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->GetPosition(), heat->worldPosition - D3DXVECTOR3(0.0f, 0.0f, 0.05f));
        const EmitterCone* cone = heat->second.As<EmitterCone>(TagAttachmentKind::kCone);
        ASSERT_NE(cone, nullptr);
        EXPECT_EQ(cone->GetNominal(), heat->worldPosition);
        EXPECT_EQ(unlit->GetO(1)->absolutePosition,
                  unlit->pos + unlit->GetO(1)->posRel);  // where its node puts it
    }

    // The catalogue's belt flag: a cloth on its "Flag" tag, its wind x in [5000, 7500), its
    // pinned edge at the tag.
    const Tag* flagTag = Zor().m_pBeltFlag->FindTag("Flag");
    ASSERT_NE(flagTag, nullptr);
    const FlagEntry* cloth = flagTag->first.As<FlagEntry>(TagAttachmentKind::kCloth);
    ASSERT_NE(cloth, nullptr);
    for (int i = 0; i < 10; ++i) {
        Step();
        const D3DXVECTOR3 wind = cloth->cloth->GetWind();
        EXPECT_GE(wind.x, 5000.0f);
        EXPECT_LT(wind.x, 7500.0f);
        EXPECT_EQ(wind.y, 0.0f);
        EXPECT_EQ(wind.z, 1.0f);
        EXPECT_EQ(cloth->cloth->GetOrigin(), flagTag->worldPosition);
    }

    // A burst balloon's puff stops emitting once it has live particles.
    ObjectTreeNode* balloon = Place("tmo_balloon", 0.0f, -1.0f);
    ASSERT_NE(balloon, nullptr);
    Level().BurstBalloon(balloon);
    ASSERT_EQ(balloon->valN, 2);
    const Tag* explode = balloon->FindTag("Explode");
    ASSERT_NE(explode, nullptr);
    ASSERT_NE(EffectOn(explode), nullptr);
    ParticleEmitter* puff = EffectOn(explode)->Emitter();
    ASSERT_NE(puff, nullptr);
    EXPECT_TRUE(StepUntil(20, [&] { return puff->GetLiveCount() > 0; }));
    EXPECT_EQ(puff->IsEmitting(), 0u);

    // The start screen's candle flickers by the milliseconds, and is dark when out.
    Zor().SetStartScreenModeFlags();
    ObjectTreeNode* menuCandle = Live("mo_startmenu_candle");
    ASSERT_NE(menuCandle, nullptr);
    for (const int32_t valN : {1, 0}) {
        menuCandle->valN = valN;
        for (int i = 0; i < 5; ++i) {
            Step();
            const int64_t ms = static_cast<int64_t>(game().GetGameTime() * 1000.0);
            const float v = valN != 0 ? static_cast<float>(ms % 30 + 20) / 100.0f : 0.0f;
            const ShaderPass* pass = FirstPass(menuCandle->GetO(1));
            ASSERT_NE(pass, nullptr);
            EXPECT_FLOAT_EQ(pass->ambient[0].amplitude, v);
            EXPECT_FLOAT_EQ(pass->ambient[1].amplitude, v);
            EXPECT_FLOAT_EQ(pass->ambient[2].amplitude, v * 0.25f);
        }
    }
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

}  // namespace
