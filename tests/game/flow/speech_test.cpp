// The professor's speech on the started game: the level-start group of experiments built in
// code, the 1-in-5 chance, and, on the dummy audio driver with clips made in the test, opening,
// calling the professor in, playing the ready clip and the result and advancement choosers.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "tests/game/flow/campaign_kit.h"
#include "tests/game/flow/clip_kit.h"

namespace {

class Speech : public StartedFlowTest {
protected:
    // The machine holds exactly the named nodes (the bar is empty).
    void Machine(const std::vector<std::string>& names) {
        CZORLevel* level = zor()->m_pLevel.get();
        level->Clear();
        ObjectTree* live = game().GetSceneWorld()->GetLiveTree();
        for (const std::string& name : names) {
            ObjectTreeNode* node = live->NewNode(name.c_str());
            ASSERT_NE(node, nullptr);
            ASSERT_TRUE(level->m_pElements->AddChild(node));
        }
    }
    static std::vector<std::string> Nodes(
        std::initializer_list<std::pair<const char*, int>> kinds) {
        std::vector<std::string> names;
        for (const auto& [name, count] : kinds) {
            names.insert(names.end(), static_cast<size_t>(count), name);
        }
        return names;
    }
    // The professor sent home (as the per-frame update leaves him).
    void ProfessorHome() {
        zor()->m_pProf->storedPosRel.x = 1.0f;
        zor()->m_pProf->arrived = 1;
    }
    bool ProfessorCalled() {
        const ObjectTreeNode* prof = zor()->m_pProf;
        return prof->storedPosRel.x == -3.0f && prof->arrived == 0;
    }
};

TEST_F(Speech, TheLevelStartGroupFollowsTheMachineAndAClipIsTriedOneTimeInFive) {
    recording = true;  // no sound device: a tried clip answers E_FAIL
    StartGame();
    const struct Row {
        const char* what;
        std::vector<std::string> nodes;
        std::set<int32_t> groups;
    } rows[] = {
        {"12 nodes, 4 balls", Nodes({{"tmo_ball", 4}, {"tmo_block", 8}}), {3, 4}},
        {"12 nodes, 5 balls", Nodes({{"tmo_ball", 5}, {"tmo_block", 7}}), {7}},
        {"8 nodes, 6 mechanics",
         Nodes({{"tmo_belt", 2}, {"tmo_steam_machine", 2}, {"tmo_hammer", 2}, {"tmo_block", 2}}),
         {6}},
        {"8 nodes, 6 power", Nodes({{"tmo_power_battery", 6}, {"tmo_block", 2}}), {8}},
        {"explosives over the rest",
         Nodes({{"tmo_heat_dynamite", 3}, {"tmo_power_c4", 2}, {"tmo_ball", 5}, {"tmo_block", 2}}),
         {5}},
        {"5 nodes of nothing special", Nodes({{"tmo_block", 5}}), {0, 1, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Machine(row.nodes);
        std::set<int32_t> seen;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            MirnSrand(seed);
            const int32_t g = zor()->LevelStartGroup();
            EXPECT_EQ(row.groups.count(g), 1u) << "seed " << seed << " gave " << g;
            seen.insert(g);
        }
        EXPECT_EQ(seen, row.groups);
    }

    // 3 nodes: no clip and no draw.
    Machine(Nodes({{"tmo_block", 3}}));
    MirnSrand(5);
    const int32_t next = MirnRand();
    MirnSrand(5);
    EXPECT_EQ(zor()->PlayLevelStartSpeech(), 0);
    EXPECT_EQ(MirnRand(), next);

    // 5 nodes: the group's draw, then the chance's; a clip is tried exactly on a 0 of mod 5.
    Machine(Nodes({{"tmo_block", 5}}));
    int32_t tried = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        MirnSrand(seed);
        MirnRand();
        const bool due = MirnRand() % 5 == 0;
        MirnSrand(seed);
        EXPECT_EQ(zor()->PlayLevelStartSpeech(), due ? E_FAIL : 0) << seed;
        tried += due ? 1 : 0;
    }
    EXPECT_GT(tried, 0);
    EXPECT_LT(tried, 30);

    // Without a sound device no chooser calls the professor.
    ProfessorHome();
    EXPECT_EQ(zor()->OpenOggFromDirByID("data/sounds/advancement", 0), E_FAIL);
    EXPECT_EQ(zor()->PlayAdvancementSound(0), E_FAIL);
    EXPECT_FALSE(ProfessorCalled());
}

TEST_F(Speech, ClipsOpenCallTheProfessorAndPlayOnceAtTheSpeechVolume) {
    const std::string clip = ClipBytes(3.0);
    ASSERT_FALSE(clip.empty());
    tree.files["data/sounds/advancement/00.ogg"] = clip;
    StartGame();
    ASSERT_TRUE(game().HasSoundDevice());
    MusicStream& player = zor()->m_SpeechStream;

    // "Speech" off: nothing opens and the professor stays home.
    ProfessorHome();
    game().SetOptionValue(GameOption::Speech, 0);
    EXPECT_EQ(zor()->PlayAdvancementSound(0), -1);
    EXPECT_FALSE(ProfessorCalled());
    EXPECT_EQ(zor()->PlayPendingSpeech(), 0);
    game().SetOptionValue(GameOption::Speech, 1);

    // A missing clip keeps the player's failure: nothing plays until a good opening.
    const HRESULT missing = zor()->PlayAdvancementSound(3);
    EXPECT_LT(missing, 0);
    EXPECT_EQ(zor()->m_nSpeechOpenResult, missing);
    EXPECT_FALSE(ProfessorCalled());
    EXPECT_EQ(zor()->PlayPendingSpeech(), 0);
    EXPECT_EQ(player.IsPlaying(), 0);

    // A good opening calls him in and does not play; the pending clip plays once, at the volume.
    EXPECT_EQ(zor()->PlayAdvancementSound(0), 0);
    EXPECT_EQ(zor()->m_nSpeechOpenResult, 0);
    EXPECT_TRUE(ProfessorCalled());
    EXPECT_EQ(player.IsPlaying(), 0);
    game().SetOptionValue(GameOption::SpeechVol, -600);
    EXPECT_EQ(zor()->PlayPendingSpeech(), 0);
    EXPECT_EQ(player.IsPlaying(), 1);
    int32_t volume = 0;
    ASSERT_NE(player.GetBuffer(), nullptr);
    player.GetBuffer()->GetVolume(&volume);
    EXPECT_EQ(volume, -600);

    // While it plays every chooser answers -1 and nothing else happens.
    ProfessorHome();
    Machine(Nodes({{"tmo_block", 5}}));
    EXPECT_EQ(zor()->OpenOggFromDirByID("data/sounds/advancement", 0), -1);
    EXPECT_EQ(zor()->PlayAdvancementSound(0), -1);
    EXPECT_EQ(zor()->PlayResultSound(2), -1);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        MirnSrand(seed);
        const HRESULT r = zor()->PlayLevelStartSpeech();
        EXPECT_TRUE(r == 0 || r == -1) << r;
    }
    EXPECT_FALSE(ProfessorCalled());
    EXPECT_EQ(zor()->PlayPendingSpeech(), 0);
    player.Stop();
    EXPECT_EQ(player.IsPlaying(), 0);
}

TEST_F(Speech, TheResultClipIsTheGameTimeInMillisecondsModTheFolderCount) {
    StartGame();
    ASSERT_TRUE(game().HasSoundDevice());
    namespace fs = std::filesystem;
    const std::string clip = ClipBytes(0.5);
    fs::create_directories("data/sounds/result_02");
    // Only one clip is a good file: the opening succeeds exactly when the time names it. Each
    // frame moves the game time on by 20 ms, so the three rounds meet different remainders.
    for (int round = 0; round < 3; ++round) {
        const uint32_t ms =
            static_cast<uint32_t>(static_cast<int64_t>(game().GetGameTime() * 1000.0));
        SCOPED_TRACE(ms);
        for (uint32_t good : {ms % 3, (ms + 1) % 3}) {
            for (uint32_t i = 0; i < 3; ++i) {
                char name[64];
                std::snprintf(name, sizeof name, "data/sounds/result_02/%02u.ogg", i);
                WriteBytes(name, i == good ? clip : std::string("not an ogg stream"));
            }
            ProfessorHome();
            const HRESULT r = zor()->PlayResultSound(2);
            EXPECT_EQ(r == 0, good == ms % 3) << r;
            EXPECT_EQ(ProfessorCalled(), good == ms % 3);
            EXPECT_EQ(zor()->m_SpeechStream.IsPlaying(), 0);
        }
        Frame();
    }
    EXPECT_EQ(CZORGame::CountFilesInDir("data/sounds/result_02", "ogg"), 3);

    // A folder without clips: -1, nothing opened or played.
    fs::create_directories("data/sounds/result_04");
    WriteBytes("data/sounds/result_04/readme.txt", "no clips");
    zor()->m_nSpeechOpenResult = 0;
    ProfessorHome();
    EXPECT_EQ(CZORGame::CountFilesInDir("data/sounds/result_04", "ogg"), 0);
    EXPECT_EQ(zor()->PlayResultSound(4), -1);
    EXPECT_EQ(zor()->PlayResultSound(3), -1);  // no folder at all
    EXPECT_FALSE(ProfessorCalled());
    EXPECT_EQ(zor()->m_SpeechStream.IsPlaying(), 0);
}

}  // namespace
