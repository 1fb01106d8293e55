// The professor and the spoken comments of the frame on the started game, on the dummy audio
// driver with clips made in the test: the menu clips of the start screen, the idle clips of a
// stopped play mode, the professor called in, speaking, going home and hiding; and a tree
// without clip folders, where nothing is spoken and the game goes on.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/flow/game.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/input/physical_key.h"
#include "tests/game/flow/campaign_kit.h"
#include "tests/game/flow/clip_kit.h"

namespace {

int64_t Ms(double seconds) {
    return static_cast<int64_t>(seconds * 1000.0);
}

class Professor : public StartedFlowTest {
protected:
    ObjectTreeNode* Prof() { return zor()->m_pProf; }
    double Now() { return game().GetGameTime(); }
    MusicStream& Player() { return zor()->m_SpeechStream; }
    // Clips 00 to 09 of the folder, each a good file.
    void WriteClips(const char* folder, const std::string& clip) {
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 10; ++i) {
            char name[128];
            std::snprintf(name, sizeof name, "%s/%02d.ogg", folder, i);
            WriteBytes(name, clip);
        }
    }
    void Laboratory(bool playMode) {
        zor()->SetEditorLabModeFlags();
        zor()->m_bPlayMode = playMode ? 1 : 0;
    }
    bool AtHome() { return Prof()->storedPosRel.x == Prof()->savedPosition.x; }
};

TEST_F(Professor, MenuAndIdleClipsAndTheProfessorsVisit) {
    StartGame();
    ASSERT_TRUE(game().HasSoundDevice());
    ASSERT_NE(Prof(), nullptr);
    ObjectTreeNode* head = Prof()->GetChild(0);
    ASSERT_NE(head, nullptr);
    ObjectTreeNode* face = head->GetChild(0);
    ASSERT_NE(face, nullptr);
    // He glides quickly here, so that a visit takes a few frames.
    Prof()->velocity = 20.0f;
    const float home = Prof()->savedPosition.x;

    // No clip folders: the start screen's turn and an idle laboratory's pass in silence, the
    // professor stays home.
    zor()->m_dMenuSpeechTime = Now() - 25.0;
    Frame();
    EXPECT_EQ(Player().IsPlaying(), 0);
    EXPECT_GE(zor()->m_dMenuSpeechTime, Now() - 2.0);
    Laboratory(true);
    zor()->m_dLastActivity = Now() - 40.0;
    Frame();
    EXPECT_EQ(zor()->m_dLastActivity, Now());
    EXPECT_TRUE(AtHome());
    EXPECT_EQ(Player().IsPlaying(), 0);
    // Nor do the campaign's run switches (the S key starts and stops the run).
    zor()->SetCampaignModeFlags();
    for (int i = 0; i < 20; ++i) {
        game().Key(game().frames + 1, PK_S, true);
        Frame();
        game().Key(game().frames + 1, PK_S, false);
        Frame();
        EXPECT_TRUE(AtHome());
        EXPECT_EQ(Player().IsPlaying(), 0);
    }
    EXPECT_EQ(zor()->m_pLevel->m_bRunning, 0);

    const std::string clip = ClipBytes(0.3);
    ASSERT_FALSE(clip.empty());
    WriteClips("data/sounds/menu", clip);
    WriteClips("data/sounds/idle", clip);
    WriteClips("data/sounds/advancement", clip);

    // The start screen: silent within 20 s of the last turn; after it clip n = ms mod 10 plays
    // for n up to 5, and the next turn is 18 to 20 s away.
    zor()->SetStartScreenModeFlags();
    zor()->m_dMenuSpeechTime = Now();
    Frame();
    EXPECT_EQ(Player().IsPlaying(), 0);
    int spoken = 0;
    for (int row = 0; row < 12; ++row) {
        zor()->m_dMenuSpeechTime = Now() - 20.0;  // due in the next frame
        Frame();
        const double t = Now();
        const int64_t n = Ms(t) % 10;
        SCOPED_TRACE(n);
        EXPECT_EQ(Player().IsPlaying(), n <= 5 ? 1 : 0);
        spoken += n <= 5 ? 1 : 0;
        const double jitter = t - zor()->m_dMenuSpeechTime;
        EXPECT_TRUE(jitter == 0.0 || jitter == 1.0 || jitter == 2.0) << jitter;
        Player().Stop();
    }
    // The game clock runs in steps of 0.01 s, so its milliseconds end in 0 or, by rounding,
    // in 9: each frame checks the rule for what it gives, and some clip was spoken.
    EXPECT_GT(spoken, 0);

    // A stopped play mode: nothing before 32 s without a press; after, the clip of the
    // milliseconds when they are even, and the professor called in.
    Laboratory(true);
    zor()->m_dLastActivity = Now() - 31.0;
    Frame();
    EXPECT_TRUE(AtHome());
    int called = 0;
    for (int row = 0; row < 12 && called == 0; ++row) {
        zor()->m_dLastActivity = Now() - 32.0;
        Frame();
        const bool even = Ms(Now()) % 2 == 0;
        EXPECT_EQ(zor()->m_dLastActivity, Now());
        EXPECT_EQ(!AtHome(), even);
        called += even ? 1 : 0;
    }
    ASSERT_GT(called, 0) << "no even millisecond met";
    // The editor says nothing.
    Laboratory(false);
    zor()->SendProfessorHome();
    zor()->m_dLastActivity = Now() - 40.0;
    const double before = zor()->m_dLastActivity;
    Frame();
    EXPECT_EQ(zor()->m_dLastActivity, before);

    // The visit: called in, shown at once, gliding to -3.0; on arrival the clip plays with the
    // mouth moving and the head looking down; when it ends he goes home and hides there only.
    Laboratory(true);
    zor()->SendProfessorHome();
    for (int i = 0; i < 30 && Prof()->visible != 0; ++i) {
        Frame();
    }
    ASSERT_EQ(Prof()->visible, 0);
    Player().Stop();
    ASSERT_EQ(zor()->PlayAdvancementSound(0), 0);
    Frame();
    EXPECT_EQ(Prof()->visible, 1);
    for (int i = 0; i < 30 && Player().IsPlaying() == 0; ++i) {
        Frame();
    }
    ASSERT_EQ(Player().IsPlaying(), 1);
    EXPECT_EQ(Prof()->posRel.x, -3.0f);
    EXPECT_EQ(head->valN, 1);
    EXPECT_GE(Prof()->gameVector.x, -0.3927f);
    EXPECT_LE(Prof()->gameVector.x, -0.1963f);
    EXPECT_GE(Prof()->gameVector.y, -0.3535f);
    EXPECT_LE(Prof()->gameVector.y, -0.1570f);
    const float blend = head->GetO(0)->frameBlend;
    Frame();
    EXPECT_NE(head->GetO(0)->frameBlend, blend);
    for (int i = 0; i < 40; ++i) {
        Frame();
        EXPECT_GE(face->gameVector.x, -0.7854f);
        EXPECT_LE(face->gameVector.x, 0.0f);
        EXPECT_GE(face->gameVector.y, -0.3927f);
        EXPECT_LE(face->gameVector.y, 0.0f);
    }
    EXPECT_NE(face->gameVector.x, 0.0f);
    Player().Stop();  // the clip ends
    Frame();
    EXPECT_TRUE(AtHome());
    EXPECT_EQ(head->valN, 0);
    for (int i = 0; i < 40 && Prof()->visible != 0; ++i) {
        EXPECT_NE(Prof()->posRel.x, home);
        Frame();
    }
    EXPECT_EQ(Prof()->visible, 0);
    EXPECT_EQ(Prof()->posRel.x, home);
    // An arrival with nothing new opened says nothing again.
    Prof()->storedPosRel.x = -3.0f;
    for (int i = 0; i < 30; ++i) {
        Frame();
    }
    EXPECT_EQ(Player().IsPlaying(), 0);

    // With speech off he is sent home.
    game().SetOptionValue(GameOption::Speech, 0);
    Frame();
    EXPECT_TRUE(AtHome());
    game().SetOptionValue(GameOption::Speech, 1);
    const std::vector<std::string> log = LogTexts();
    ExpectInOrder(log, GoldenStartLines());
    // The start-up tree's signal has no table object for a run's bodies: that line only.
    for (const std::string& line : log) {
        const bool signal = line.find("tmo_element_bars_signal/1 missing") != std::string::npos;
        EXPECT_TRUE(signal || line.find("FAILED") == std::string::npos) << line;
    }
}

}  // namespace
