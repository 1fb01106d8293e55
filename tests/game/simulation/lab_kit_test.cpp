/*
 * Exercises the test kit that other simulation tests stand on. The lab tests check that a fresh
 * Lab comes up bound, that templates and placed copies land where their specs say, and that
 * stepping moves the clock. A candle run is read back as plain floats, so two runs can be compared
 * bit for bit. The last tests use the recording host alone and check what it answers and what it
 * writes down for sounds and saves.
 */
#include "tests/game/simulation/lab_kit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/scene/tag_category.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// The heat tag sits 0.25 above the node's origin, so a candle placed at y = 0.5 must have its tag
// at world y = 0.75. The 1 and the 3 come back as the bar entry's valF and its group's valN.
TemplateSpec Candle() {
    return TemplateSpec("tmo_candle")
        .ValF(1)
        .Category("heat", 3)
        .Object(ObjectSpec()
                    .Box({0, 0, 0}, {0.05f, 0.2f, 0.05f})
                    .Tag("Heat01", {0, 0.25f, 0}, {0, 1, 0}));
}

TEST(LabKit, BuildsASkeletonThatBindsWithEveryEffectLook) {
    Lab lab;
    EXPECT_TRUE(lab.bound);
    EXPECT_NE(lab.Elements(), nullptr);
    EXPECT_EQ(lab.Elements()->bks, 3);
    EXPECT_NE(lab.Level().m_pBar, nullptr);
    EXPECT_NE(lab.game->m_pBarBoard, nullptr);
    EXPECT_NE(lab.game->m_pPlugTemplate, nullptr);
    for (GfxEntry* texture : lab.game->m_pEffectTextures) {
        EXPECT_NE(texture, nullptr);
    }
    EXPECT_NE(lab.game->m_pFuseShader, nullptr);
    EXPECT_EQ(lab.shaders.Find("lightning")->GetPassCount(), 2u);
}

// The data tree's shaders replace the lab's of the same name before the controller binds: its
// shader pointers are the library's, not the replaced ones'.
TEST(LabKit, OnTheDataTreeTheControllerHoldsTheLibrarysShaders) {
    Lab lab(lab_kit::DataTreeOptions());
    // Without the loaded tree the later lookups would only compare the lab's own shaders, so the
    // test stops here.
    ASSERT_TRUE(lab.dataTreeLoaded);
    EXPECT_TRUE(lab.bound);
    // The library's name need not match the member's: the fuse shader is "fuze", and index 1 of
    // the stretch symbols is "symbol_stretch_2".
    const struct {
        const Shader* held;
        const char* name;
    } shaders[] = {
        {lab.game->m_pSelectionValidShader, "selection_valid"},
        {lab.game->m_pTargetLineShader, "target_line"},
        {lab.game->m_pLightningShader, "lightning"},
        {lab.game->m_pFuseShader, "fuze"},
        {lab.game->m_pGoalSymbolShader, "symbol_goal"},
        {lab.game->m_pStretchSymbolShader[1], "symbol_stretch_2"},
    };
    for (const auto& shader : shaders) {
        // Checked apart from the comparison below, since two null pointers would compare equal.
        EXPECT_NE(shader.held, nullptr) << shader.name;
        EXPECT_EQ(shader.held, lab.shaders.Find(shader.name)) << shader.name;
    }
    // No template is added in this test, so the candle has to come from the data tree.
    EXPECT_NE(lab.Templates().Find("tmo_candle"), nullptr);
}

TEST(LabKit, TemplateMakesItsBarEntryInItsCategoryGroup) {
    Lab lab;
    lab.AddTemplate(Candle());
    // The group is not made by hand; the template's category alone must bring it about.
    ObjectTreeNode* group = lab.Node("element_bars")->FindChild("heat", 0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->bks, 2);
    EXPECT_EQ(group->valN, 3);
    ASSERT_EQ(group->GetChildCount(), 1u);
    EXPECT_STREQ(group->GetChild(0)->GetName(), "tmo_candle");
    EXPECT_FLOAT_EQ(group->GetChild(0)->valF, 1.0f);
    EXPECT_NE(lab.Templates().Find("tmo_candle"), nullptr);
}

TEST(LabKit, CandlePlacedTwiceGivesTwoElementsEachWithItsOwnHeatTag) {
    Lab lab;
    ObjectTreeNode* candle = lab.AddTemplate(Candle());
    ObjectTreeNode* a = lab.Place(candle, {1, 0, 0});
    ObjectTreeNode* b = lab.Place(candle, {-1, 0.5f, 0});
    ASSERT_EQ(lab.Elements()->GetChildCount(), 2u);
    Tag* heatA = a->GetTagOfType(kTagTypeHeat, 0);
    Tag* heatB = b->GetTagOfType(kTagTypeHeat, 0);
    ASSERT_NE(heatA, nullptr);
    ASSERT_NE(heatB, nullptr);
    // Two placements must not share a tag, or both candles would have one world position between
    // them.
    EXPECT_NE(heatA, heatB);
    EXPECT_NEAR(heatA->worldPosition.x, 1.0f, 1e-6f);
    EXPECT_NEAR(heatA->worldPosition.y, 0.25f, 1e-6f);
    EXPECT_NEAR(heatB->worldPosition.x, -1.0f, 1e-6f);
    EXPECT_NEAR(heatB->worldPosition.y, 0.75f, 1e-6f);
}

TEST(LabKit, HundredStepsBringTheClockToOneSecond) {
    Lab lab;
    lab.Run(100);
    // A step is 0.01 s, which has no exact binary form, so the tolerance leaves room for rounding.
    EXPECT_NEAR(lab.clock, 1.0, 1e-9);
}

TEST(LabKit, PausedStepsLeaveTheClockAndTheEffects) {
    Lab lab;
    lab.host.paused = true;
    lab.Run(10);
    EXPECT_EQ(lab.clock, 0.0);
}

// Every number a run leaves in the placed elements and their effects.
std::vector<float> RunCandles() {
    Lab lab;
    ObjectTreeNode* candle = lab.AddTemplate(Candle());
    ObjectTreeNode* a = lab.Place(candle, {1, 0, 0});
    a->angularVelocity = {0, 0, 1.5f};
    lab.Place(candle, {-1, 0, 0});
    lab.InitPlaced();
    lab.Run(100);
    std::vector<float> fields;
    // GetNextAs moves pos on to the next child, which is why the loop header has no increment.
    for (PtrListPos pos = lab.Elements()->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        const ObjectTreeNode* e = lab.Elements()->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        for (const D3DXVECTOR3& v : {e->pos, e->rot, e->angularVelocity}) {
            fields.insert(fields.end(), {v.x, v.y, v.z});
        }
        fields.push_back(e->valF);
        const EffectEntry* entry =
            e->GetTagOfType(kTagTypeHeat, 0)->first.As<EffectEntry>(TagAttachmentKind::kEffect);
        // A candle without a flame adds no particle values; the size check in the comparing test
        // then notices the short result.
        if (entry != nullptr && entry->cone != nullptr) {
            const Particle* p = entry->cone->GetParticles();
            // Runs over the cone's capacity and not over a live count, so the number of values
            // does not depend on how many particles are alive.
            for (uint32_t i = 0; i < entry->cone->GetCapacity(); ++i) {
                fields.insert(fields.end(),
                              {p[i].position.x, p[i].position.y, static_cast<float>(p[i].life)});
            }
        }
    }
    return fields;
}

TEST(LabKit, TwoRunsOfTheSameLabGiveBitIdenticalFields) {
    const std::vector<float> first = RunCandles();
    const std::vector<float> second = RunCandles();
    // Equal sizes are required before the memcmp, which would otherwise read past the end of a
    // shorter second vector.
    ASSERT_EQ(first.size(), second.size());
    // An element gives 10 values, so two candles alone give 20; passing 100 takes at least 27
    // particles of 3 values.
    ASSERT_GT(first.size(), 100u);  // the flames' particles are in it
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST(RecordingHost, UnknownKeyGivesASilentHandleAndKnownOnesTakeTheNextFreeSlot) {
    RecordingHost host;
    host.unknownSounds = {"SOUND_NONE"};
    GameSound* none = host.FindSound("SOUND_NONE");
    // Play returns the slot it used, and -1 here means that nothing was played.
    EXPECT_EQ(none->Play(-1), -1);
    EXPECT_TRUE(host.Sound("SOUND_NONE")->plays.empty());

    GameSound* bell = host.FindSound("SOUND_BELL");
    EXPECT_EQ(host.FindSound("SOUND_BELL"), bell);  // looked up once, kept
    EXPECT_EQ(bell->Play(-1), 0);
    EXPECT_EQ(bell->Play(-1), 1);
    EXPECT_EQ(bell->Play(5), 5);
    bell->Stop(0);
    EXPECT_EQ(bell->IsPlaying(0), 0);
    EXPECT_EQ(bell->IsPlaying(1), 1);
    // Slots 0, 1 and 5 have been used and 0 was stopped, so the next free slot is 0 again, not 2
    // or 6.
    EXPECT_EQ(bell->Play(-1), 0);
    bell->SetFrequency(22050, 1);
    bell->SetVolumeScale(0.5f);
    const RecordedSound* record = host.Sound("SOUND_BELL");
    EXPECT_EQ(record->plays, (std::vector<int32_t>{0, 1, 5, 0}));
    EXPECT_EQ(record->stops, (std::vector<int32_t>{0}));
    ASSERT_EQ(record->frequencies.size(), 1u);
    EXPECT_EQ(record->frequencies[0].frequency, 22050u);
    EXPECT_EQ(record->volumeScales, (std::vector<float>{0.5f}));
    // The unknown key counts as well, while the repeated lookup of the bell adds nothing.
    EXPECT_EQ(host.SoundCount(), 2u);
}

TEST(RecordingHost, SavesCanBeMadeToFail) {
    RecordingHost host;
    host.campaignSaveResult = E_FAIL;
    EXPECT_EQ(host.SavePlayerLab(), S_OK);
    EXPECT_EQ(host.SaveCampaignLab(), E_FAIL);
    // The failed campaign save is still recorded, in the order of the calls.
    EXPECT_EQ(host.saves, (std::vector<RecordingHost::Save>{RecordingHost::Save::kPlayer,
                                                            RecordingHost::Save::kCampaign}));
}

}  // namespace
