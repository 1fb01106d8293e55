// The campaign on the started game: the start screen, the start-level list, the start of a
// campaign, the set-up of each experiment, the certificates after each quarter of the access
// word's campaign, the player's laboratory, and the certificate sheet on the recording device.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/lab_archive.h"
#include "engine/core/random.h"
#include "engine/gui/mirn_list_box.h"
#include "engine/gui/mirn_memo_field.h"
#include "engine/render/camera.h"
#include "game/flow/digit_counter.h"
#include "game/flow/start_screen_lamp.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/tag_category.h"
#include "game/ui/message_list.h"
#include "platform/input/physical_key.h"
#include "tests/game/flow/campaign_kit.h"
#include "tests/game/flow/flow_runner.h"

namespace {

// Used only for the largest tilt of a shuffled note, an eighth of pi or about 0.393 to either
// side.
constexpr float kPi = 3.1415927f;

// The start-screen machine with two notes: one at home (1, 0.5), one whose scripted x is 0.0.
std::string MenuWithNotes() {
    std::string script = flow_tree_detail::Lines(FlowMenuPipesScript());
    // The search text ends with the opening brace and its line break, so the two notes inserted
    // right behind it become the first children of the menu's main group. Its line ends must match
    // the script's exactly, or nothing is found and the expectation below fails.
    const std::string main = "tmo_startscreen_menu_main\r\n{\r\n";
    const size_t at = script.find(main);
    EXPECT_NE(at, std::string::npos);
    script.insert(at + main.size(),
                  "\tnote_home\r\n\t{\r\n\t\tPOSREL 1 0.5 0\r\n\t}\r\n"
                  "\tnote_zero\r\n\t{\r\n\t\tPOSREL 0 0.3 0\r\n\t}\r\n");
    return script;
}

// Fixture for a started game whose menu has two notes and whose string table has the certificate
// texts. A test calls StartGame, builds a CampaignLab from TinyExperiments, which needs the
// running game's level, and hands it to UseCampaign before it starts the campaign.
class CampaignFlow : public StartedFlowTest {
protected:
    void SetUp() override {
        StartedFlowTest::SetUp();
        // The recording switch and the two replaced files are set here because the tests call
        // StartGame themselves, after SetUp. Set any later, they would come after the game had
        // started.
        recording = true;
        tree.files["scripts/strings/main.txt"] = CertificateStrings();
        tree.files["scripts/elements/menu_pipes.msc"] = MenuWithNotes();
    }
    CZORLevel* level() { return zor()->m_pLevel.get(); }
    ObjectTreeNode* Find(const char* name) {
        return game().GetSceneWorld()->GetLiveTree()->Find(name);
    }
    DigitCounter* Counter(GameCounter c) {
        return zor()->m_pCounters[static_cast<int32_t>(c)].get();
    }
    // The campaign laboratory under "LabNameGame", loaded by a new entry into the start screen.
    void UseCampaign(const CampaignLab& lab) {
        // Overwrites the file that the next ShowStartScreen loads, so one running game can go
        // through several laboratories. The record count afterwards shows that the load took
        // place. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(lab.Write(game().GetLabNameGame()));
        zor()->ShowStartScreen();
        ASSERT_EQ(zor()->m_pLab->GetRecordCount(), lab.experiments.size());
    }
    // Compares the four mode flags in the order start screen, game, play, editor. Callers that do
    // not care about the play flag pass its current value, which makes that one comparison hold
    // whatever it is.
    void ExpectFlags(int startScreen, int gameMode, int playMode, int editor) {
        EXPECT_EQ(zor()->m_bStartScreen, startScreen);
        EXPECT_EQ(zor()->GameMode, gameMode);
        EXPECT_EQ(zor()->m_bPlayMode, playMode);
        EXPECT_EQ(zor()->m_bEditorSession, editor);
    }
    // The eye lies on the z axis and looks at the origin, so the distance alone tells the views
    // apart: -6.8 on the start screen, -12.8 both in play and in the editor. The comparison is
    // exact, as these are set values and not computed ones.
    void ExpectEye(float z) {
        const Camera* camera = game().GetCamera();
        EXPECT_EQ(camera->GetEye(), D3DXVECTOR3(0.0f, 0.0f, z));
        EXPECT_EQ(camera->GetTarget(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    }

    // Plays the campaign from index 0 to its end; the certificates (index of the experiment just
    // solved, key) in order. Each sheet is closed by a key press on the desktop.
    struct Award {
        int32_t after;
        std::string key;
        // Lets EXPECT_EQ compare whole vectors of awards, so a missing, additional or misplaced
        // certificate fails as well as a wrong key.
        bool operator==(const Award& o) const { return after == o.after && key == o.key; }
    };
    // Solves the experiments one after the other through the level-done dialog. The checks are
    // EXPECT and not ASSERT because the function returns a value, which a fatal gtest assertion
    // does not allow.
    std::vector<Award> PlayThrough(uint8_t newGame) {
        std::vector<Award> awards;
        // Set before StartCampaign, so that it already holds when the first experiment is solved.
        zor()->m_bNewGame = newGame;
        zor()->StartCampaign(0);
        const int32_t n = static_cast<int32_t>(zor()->m_pLab->GetRecordCount());
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_EQ(zor()->m_nLevelID, k);
            EXPECT_EQ(zor()->m_bStartScreen, 0);
            SolveAndContinue(game());
            // Mode 3 means that the sheet is up and the campaign waits. The award is noted before
            // the key press because closing the sheet sets up the next experiment; without the
            // press, the level check of the next pass would fail.
            if (zor()->nMode == 3) {
                EXPECT_EQ(Find("mo_certificate")->visible, 1);
                awards.push_back({k, zor()->m_szCertificate});
                PressKeyOnDesktop(game());
                EXPECT_EQ(zor()->nMode, 0);
                EXPECT_EQ(Find("mo_certificate")->visible, 0);
            }
        }
        return awards;
    }
};

TEST_F(CampaignFlow, CertificatesComeAfterEachQuarterOfTheAccessWordsCampaign) {
    StartGame();
    const std::string word = AccessWordSetting().text;
    const char* const keys[] = {"certificate_status_trainee", "certificate_status_assistant",
                                "certificate_status_doctor", "certificate_status_professor"};
    // An award falls on the first experiment at which the solved share reaches another quarter.
    // With 30 experiments the quarters are 7.5, 15, 22.5 and 30, so solving the 8th, 15th, 23rd
    // and 30th earns one, at indices 7, 14, 22 and 29. With 2, the first experiment passes a
    // quarter and reaches the half but earns only the first key, and the second earns only the
    // third. The last row shows that an owner which merely begins with the access word earns
    // nothing.
    const struct Row {
        const char* what;
        int32_t experiments;
        std::string owner;
        std::vector<Award> awards;
    } rows[] = {
        {"40 experiments", 40, word, {{9, keys[0]}, {19, keys[1]}, {29, keys[2]}, {39, keys[3]}}},
        {"30 experiments", 30, word, {{7, keys[0]}, {14, keys[1]}, {22, keys[2]}, {29, keys[3]}}},
        {"2 experiments", 2, word, {{0, keys[0]}, {1, keys[2]}}},
        {"the word with one letter more", 4, word + "S", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CampaignLab lab;
        lab.owner = row.owner;
        // Built afresh for each row, with all but the first experiment locked. Each solved
        // experiment therefore has a locked successor or none, and counts as a first solution even
        // though the new-game flag is 0.
        lab.experiments = TinyExperiments(game(), row.experiments);
        UseCampaign(lab);
        EXPECT_EQ(PlayThrough(0), row.awards);
        // Closing the last sheet (or solving the last experiment) shows the start screen.
        ExpectFlags(1, 0, zor()->m_bPlayMode, 0);
        ExpectEye(-6.8f);
    }
}

// An experiment whose successor is already unlocked counts as a replay and earns nothing, unless
// the new-game flag is set. The same laboratory is played with the flag at 0 and at 1, so the flag
// alone makes the difference between the two lists.
TEST_F(CampaignFlow, AReplayEarnsNoCertificateOutsideANewGameAndAKeyPressClosesTheSheet) {
    StartGame();
    CampaignLab lab;
    lab.experiments = TinyExperiments(game(), 4);
    for (CampaignExperiment& e : lab.experiments) {
        e.type = 1;  // every successor already unlocked
    }
    UseCampaign(lab);
    const char* const keys[] = {"certificate_status_trainee", "certificate_status_assistant",
                                "certificate_status_doctor", "certificate_status_professor"};
    // Only the last one, which has no successor, is no replay.
    EXPECT_EQ(PlayThrough(0), (std::vector<Award>{{3, keys[3]}}));
    UseCampaign(lab);
    EXPECT_EQ(PlayThrough(1),
              (std::vector<Award>{{0, keys[0]}, {1, keys[1]}, {2, keys[2]}, {3, keys[3]}}));

    // Through the real input: the sheet waits with nMode 3 until a key goes down on the desktop.
    UseCampaign(lab);
    zor()->m_bNewGame = 1;
    zor()->StartCampaign(0);
    // The task's memo box takes the focus when an experiment is set up. It is closed here, and the
    // focus is then given to the desktop, so that the key goes to the window that closes the
    // sheet.
    game().GetDlgMemoBox()->CloseDialog();
    SolveAndContinue(game());
    ASSERT_EQ(zor()->nMode, 3);
    CMirnWnd::SetFocus(game().GetDesktop());
    // A frame without input must change nothing: the sheet stays up and the level number stays at
    // 0, so the next experiment is not set up behind the sheet.
    Frame();
    EXPECT_EQ(zor()->nMode, 3);
    EXPECT_EQ(zor()->m_nLevelID, 0);
    FlowGame& f = game();
    // The press is set for the next frame and the release for the one after, which is why two
    // frames are run before the result is checked.
    f.Key(f.frames + 1, PK_A, true);
    f.Key(f.frames + 2, PK_A, false);
    Frame();
    Frame();
    EXPECT_EQ(zor()->nMode, 0);
    EXPECT_EQ(zor()->m_nLevelID, 1);
    EXPECT_EQ(Find("mo_certificate")->visible, 0);
    EXPECT_STREQ(level()->m_szName, "E2");
}

TEST_F(CampaignFlow, TheStartScreenShufflesTheNotesLightsTheMachineAndHangsTheLamp) {
    StartGame();
    ObjectTreeNode* home = Find("note_home");
    ObjectTreeNode* zero = Find("note_zero");
    ASSERT_NE(home, nullptr);
    ASSERT_NE(zero, nullptr);
    const float range = kPi / 8.0f + 1e-6f;
    // Both values are copied before the start screen is entered again, because the shuffle changes
    // the nodes in place. StartGame has already entered it once, so this is the state after the
    // first shuffle.
    const D3DXVECTOR3 firstZero = zero->posRel;
    const float firstTilt = home->rot.z;
    zor()->ShowStartScreen();

    ExpectFlags(1, 0, zor()->m_bPlayMode, 0);
    ExpectEye(-6.8f);
    for (ObjectTreeNode* note : {home, zero}) {
        SCOPED_TRACE(note->GetName());
        EXPECT_LE(std::fabs(note->rot.z), range);
        EXPECT_EQ(note->rotRel.z, note->rot.z);
        // The place is measured from the saved home and not from the previous place, so a note
        // whose home stays fixed cannot wander off however often the screen is entered.
        EXPECT_LE(std::fabs(note->posRel.x - note->savedPosition.x), 0.1f + 1e-6f);
        EXPECT_LE(std::fabs(note->posRel.y - note->savedPosition.y), 0.1f + 1e-6f);
    }
    EXPECT_NE(home->rot.z, firstTilt);
    EXPECT_EQ(home->savedPosition, D3DXVECTOR3(1.0f, 0.5f, 0.0f));
    // The note at x 0.0 took its first shuffled place as its home this time.
    EXPECT_EQ(zero->savedPosition, firstZero);

    // One lamp, hanging from (0, 2.3, 0) on 5 segments.
    const ObjectTreeNode* lamp = zor()->m_pLamp->GetLamp();
    ASSERT_NE(lamp, nullptr);
    int32_t lamps = 0;
    // GetNextAs moves the position on by itself, so the loop header has no step. The count must be
    // 1 although the screen has been entered twice: the old lamp has to go before a new one is
    // hung.
    for (PtrListPos pos = zor()->m_pMenuGroup->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        const auto* child = zor()->m_pMenuGroup->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        lamps += std::string(child->GetName()) == "mo_startscreen_lamp" ? 1 : 0;
    }
    EXPECT_EQ(lamps, 1);
    const RopeChain* rope = zor()->m_pLampRope.get();
    ASSERT_NE(rope, nullptr);
    EXPECT_TRUE(rope->IsBuilt());
    // Five segments have six link points, both ends included. The rope starts at the lamp's body
    // and ends at the fixed point above it.
    EXPECT_EQ(rope->GetLinkCount(), 6u);
    EXPECT_EQ(rope->GetEndPoint(), D3DXVECTOR3(0.0f, 2.3f, 0.0f));
    EXPECT_EQ(rope->GetStartObject(), lamp->body);
    const Tag* hook = lamp->FindTag("Rope");
    ASSERT_NE(hook, nullptr);
    EXPECT_NEAR(rope->GetStartPoint().y, hook->worldPosition.y + 0.188f, 1e-5f);

    // The candle burns and the steam flows, one jet however often the screen is entered.
    ObjectTreeNode* candle = Find("mo_startmenu_candle");
    EXPECT_EQ(candle->valN, 1);
    const Tag* heat = candle->GetTagOfType(kTagTypeHeat, 0);
    ASSERT_NE(heat, nullptr);
    const EffectEntry* sparkle = heat->first.As<EffectEntry>(TagAttachmentKind::kEffect);
    ASSERT_NE(sparkle, nullptr);
    // Being attached to the tag is not enough: the same entry must also be in the scene's effect
    // list.
    EXPECT_TRUE(game().GetSceneWorld()->GetEffectList()->Contains(sparkle));
    EXPECT_EQ(sparkle->Emitter()->IsEmitting(), 1u);
    const ObjectTreeNode* steam = Find("mo_pipe_distributor_steam");
    EXPECT_EQ(steam->GetEffects()->GetCount(), 1u);
    const EffectAttachment* jet = steam->FindEffect(2);
    ASSERT_NE(jet, nullptr);
    EXPECT_EQ(jet->entry->Emitter()->IsEmitting(), 1u);

    EXPECT_EQ(Counter(GameCounter::kHighScore)->IsShown(), 1);
    // The menu and game groups are frozen in opposition: here the menu moves and the game stands
    // still, and StartCampaign swaps the two.
    EXPECT_EQ(Find("mo_menu")->frozen, 0);
    EXPECT_EQ(Find("mo_game")->frozen, 1);
    EXPECT_EQ(Find("mo_certificate")->visible, 0);
    EXPECT_EQ(zor()->m_nQuestion, 0);
    EXPECT_EQ(zor()->m_nInputKind, 0);
}

TEST_F(CampaignFlow, TheStartLevelListHoldsTheUnlockedExperiments) {
    StartGame();
    CampaignLab lab;
    lab.experiments = TinyExperiments(game(), 3);
    // The first record is written locked on purpose. It is still expected to be unlocked and
    // listed after the fill, while C, locked as well but not first, stays out.
    lab.experiments[0] = {"A", 0, lab.experiments[0].data};
    lab.experiments[1] = {"B", 1, lab.experiments[1].data};
    lab.experiments[2] = {"C", 0, lab.experiments[2].data};
    UseCampaign(lab);
    const CMirnListBox* list = game().GetDlgStartLevel()->GetList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(zor()->FillStartLevelList(), 2);
    EXPECT_EQ(zor()->m_pLab->GetRecord(0)->GetType(), 1);
    ASSERT_EQ(list->GetItemCount(), 2u);
    EXPECT_STREQ(list->GetItemText(list->GetItemAt(0)).GetText(), "1. A");
    EXPECT_STREQ(list->GetItemText(list->GetItemAt(1)).GetText(), "2. B");
    // The item carries the address of the record itself, so an entry belongs to the laboratory
    // that was loaded when the list was filled.
    EXPECT_EQ(list->GetItemData(list->GetItemAt(1)),
              reinterpret_cast<uintptr_t>(zor()->m_pLab->GetRecord(1)));

    // A campaign laboratory that is missing, or of another format, leaves its ticker line and
    // nothing to list.
    const std::string path = std::string("data/labs/") + game().GetLabNameGame() + ".pwl";
    CampaignLab other = lab;
    // Only the format differs from the laboratory that was accepted above, so the refusal can have
    // no other cause.
    other.format = "0.02";
    const struct Row {
        const char* what;
        bool missing;
        const char* line;
    } rows[] = {{"missing", true, "could_not_be_load"}, {"format 0.02", false, "wrong format"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.missing) {
            std::remove(path.c_str());
        } else {
            ASSERT_TRUE(other.Write(game().GetLabNameGame()));
        }
        zor()->ShowStartScreen();
        const MessageList* ticker = zor()->m_pMessages.get();
        // Guards the index below, which would wrap around on an empty ticker. The newest entry is
        // the one looked at, since the second row runs on the ticker that the first has already
        // written to.
        ASSERT_GE(ticker->GetCount(), 1u);
        EXPECT_NE(std::string(ticker->GetEntry(ticker->GetCount() - 1)->text).find(row.line),
                  std::string::npos);
        // The list still holds A and B from the fill above when the first row gets here, so this
        // also shows that a fill without a usable laboratory empties it.
        EXPECT_EQ(zor()->FillStartLevelList(), 0);
        EXPECT_EQ(list->GetItemCount(), 0u);
    }
}

TEST_F(CampaignFlow, StartCampaignSetsUpTheFirstExperimentForPlay) {
    StartGame();
    CampaignLab lab;
    lab.experiments = TinyExperiments(game(), 2);
    UseCampaign(lab);
    // A leftover score and a turned switch are planted so that the zeros expected below prove a
    // reset and not just untouched starting values.
    zor()->m_nScoreTotal = 700;
    Find("mo_switch_start_stop")->GetChild(0)->rot.z = 1.0f;
    zor()->StartCampaign(0);

    ExpectFlags(0, 1, 1, 0);
    ExpectEye(-12.8f);
    EXPECT_EQ(zor()->m_nScoreTotal, 0u);
    EXPECT_EQ(zor()->m_nLevelID, 0);
    EXPECT_STREQ(level()->m_szName, "E1");
    EXPECT_EQ(level()->m_bRunning, 0);
    EXPECT_EQ(level()->bCompleted, 0);
    EXPECT_EQ(zor()->m_pLamp->GetLamp(), nullptr);
    EXPECT_EQ(Find("mo_menu")->frozen, 1);
    EXPECT_EQ(Find("mo_game")->frozen, 0);
    EXPECT_EQ(Counter(GameCounter::kHighScore)->IsShown(), 0);
    EXPECT_EQ(Counter(GameCounter::kScore)->IsShown(), 1);
    EXPECT_EQ(Counter(GameCounter::kElementCount)->IsShown(), 0);
    EXPECT_EQ(Find("mo_score_level")->storedPosRel.y, 0.0f);
    EXPECT_EQ(Find("mo_score_level_bonus")->storedPosRel.y, 0.0f);
    const ObjectTreeNode* board = Find("tmo_pult_buttonboard");
    // The board starts a quarter turn round, pi / 2, and swings with a positive speed. Entering
    // the editor starts it from the same angle with the opposite sign.
    EXPECT_EQ(board->rot.x, 1.5707964f);
    EXPECT_EQ(board->angularVelocity.x, 7.5f);
    EXPECT_EQ(Find("mo_switch_start_stop")->GetChild(0)->rot.z, 0.0f);
    EXPECT_EQ(Find("mo_pipe_distributor_steam")->GetEffects()->GetCount(), 0u);
    // Covers the candle's sparkle as well as the steam jet: leaving the start screen must take
    // both out of the scene.
    EXPECT_EQ(game().GetSceneWorld()->GetEffectList()->GetCount(), 0u);
    ASSERT_NE(level()->m_pPrepared, nullptr);
    EXPECT_GT(level()->m_pPrepared->GetSize(), 0u);

    // The task text, read-only, shown with the focus.
    CDlgMemoBox* memo = game().GetDlgMemoBox();
    EXPECT_TRUE(memo->IsVisible());
    EXPECT_STREQ(memo->GetMemoText().GetText(), "Task 1");
    EXPECT_EQ(memo->GetMemo()->IsEditable(), 0u);
    EXPECT_TRUE(memo->GetMemo()->IsFocused());
    memo->CloseDialog();

    // With the skip flag: no memo box and no clip (the generator is not drawn), flag cleared.
    zor()->m_bSkipStartSpeech = 1;
    // The first number after seed 77 is noted and the generator seeded again. If InitLevel drew
    // even one number, the next draw would be the second of the sequence and differ from the noted
    // one.
    MirnSrand(77);
    const int32_t expectedDraw = MirnRand();
    MirnSrand(77);
    // InitLevel is called directly here, so the level number is set by hand. InitNextLevel below
    // then goes on from index 1, the last of two experiments.
    zor()->m_nLevelID = 1;
    zor()->InitLevel(1);
    EXPECT_EQ(MirnRand(), expectedDraw);
    EXPECT_FALSE(memo->IsVisible());
    EXPECT_EQ(zor()->m_bSkipStartSpeech, 0);
    EXPECT_STREQ(level()->m_szName, "E2");

    // Past the last experiment: the start screen.
    zor()->InitNextLevel();
    ExpectFlags(1, 0, zor()->m_bPlayMode, 0);
    EXPECT_NE(zor()->m_pLamp->GetLamp(), nullptr);
}

TEST_F(CampaignFlow, EnterEditorLabLocksEveryRecordInMemoryOnly) {
    StartGame();
    CampaignLab lab;
    lab.experiments = TinyExperiments(game(), 3);
    for (CampaignExperiment& e : lab.experiments) {
        e.type = 1;
    }
    UseCampaign(lab);
    // A value other than zero, so that the zero expected after EnterEditorLab shows that the
    // header value was cleared.
    zor()->m_pLab->SetHeaderValueA(1234);
    const std::string path = std::string("data/labs/") + game().GetLabNameGame() + ".pwl";
    // The file is read before the call and compared byte for byte after it, since the locking must
    // reach the loaded records but not the disk.
    const std::string before = ReadBytes(path);
    zor()->EnterEditorLab();

    ExpectFlags(0, 0, 0, 1);
    ExpectEye(-12.8f);
    for (uint32_t i = 0; i < zor()->m_pLab->GetRecordCount(); ++i) {
        EXPECT_EQ(zor()->m_pLab->GetRecord(static_cast<int32_t>(i))->GetType(), 0) << i;
    }
    EXPECT_EQ(zor()->m_pLab->GetHeaderValueA(), 0u);
    EXPECT_EQ(ReadBytes(path), before);
    for (const char* name : {"mo_score_level", "mo_score_level_bonus"}) {
        // Both the current and the stored offset must be -1, whereas a campaign start leaves the
        // stored one at 0.
        EXPECT_EQ(Find(name)->posRel.y, -1.0f) << name;
        EXPECT_EQ(Find(name)->storedPosRel.y, -1.0f) << name;
    }
    EXPECT_EQ(Counter(GameCounter::kHighScore)->IsShown(), 0);
    EXPECT_EQ(Counter(GameCounter::kScore)->IsShown(), 0);
    const ObjectTreeNode* board = Find("tmo_pult_buttonboard");
    EXPECT_EQ(board->rot.x, 1.5707964f);
    EXPECT_EQ(board->angularVelocity.x, -7.5f);
    EXPECT_EQ(zor()->m_nCatalogueBar, 0);
    EXPECT_EQ(zor()->m_pLamp->GetLamp(), nullptr);
    EXPECT_EQ(Find("mo_certificate")->visible, 0);
}

// The three blocks of the sheet, from the WORLD transforms of its lines: (x, y) of each.
std::vector<D3DXVECTOR3> LinePlaces(const RecordingJournal& journal) {
    std::vector<D3DXVECTOR3> places;
    for (const std::string& text : journal.Texts("SetTransform")) {
        // rfind with position 0 tests for a prefix only. The prefix is 18 characters long, which
        // is where the substring below starts reading the sixteen matrix values.
        if (text.rfind("SetTransform(256, ", 0) != 0) {
            continue;
        }
        std::istringstream in(text.substr(18));
        float m[16] = {};
        for (float& v : m) {
            in >> v;
        }
        // Direct3D matrices keep the translation in their fourth row, which is elements 12 to 14
        // of the flat list.
        places.push_back({m[12], m[13], m[14]});
    }
    return places;
}

TEST_F(CampaignFlow, TheCertificateSheetPrintsThreeBlocksAndPutsTheStateBack) {
    StartGame();
    RecordingJournal& journal = *setup->journal;
    // The first text breaks its lines with a carriage return and line feed, the second with a line
    // feed alone; both must split. The second also shows the limit of ten lines: l10 and l11 are
    // not printed.
    const struct Row {
        const char* what;
        const char* common1;
        size_t lines;
    } rows[] = {{"two lines", "Certificate\r\nof the lab", 2},
                {"twelve lines", "l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\nl11", 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zor()->m_StringTable.Clear();
        const std::string text = CertificateStrings(row.common1);
        zor()->m_StringTable.AddFromText(text.data(), static_cast<uint32_t>(text.size()));
        // Cleared right before the drawing, so that the transforms counted and the last five calls
        // compared below come from the sheet alone.
        journal.Clear();
        zor()->DrawCertificate("certificate_status_trainee");
        const std::vector<std::string> calls = journal.Texts();
        ExpectInOrder(calls,
                      {"SetRenderState(137, 0)", "SetRenderState(7, 0)", "SetRenderState(14, 0)",
                       "SetRenderState(27, 1)", "SetRenderState(19, 1)", "SetRenderState(20, 4)"});
        // Lines 0 .. n-1, the key, the footer; all at z 0.01.
        const std::vector<D3DXVECTOR3> places = LinePlaces(journal);
        // The two additional places are the key and the footer. It is an ASSERT because the lines
        // below index up to that count.
        ASSERT_EQ(places.size(), row.lines + 2);
        for (size_t i = 0; i < row.lines; ++i) {
            // Lines go down in steps of 0.2 from 1.5, so the tenth stands at 1.5 - 0.2 * 9 = -0.3.
            // They share one x, that of the first line, so the block is aligned on the left and
            // not centred line by line.
            EXPECT_NEAR(places[i].y, 1.5f - 0.2f * static_cast<float>(i), 1e-5f) << i;
            EXPECT_EQ(places[i].x, places[0].x) << i;
            EXPECT_NEAR(places[i].z, 0.01f, 1e-6f);
        }
        EXPECT_LT(places[0].x, 0.0f);
        const D3DXVECTOR3 key = places[row.lines];
        const D3DXVECTOR3 footer = places[row.lines + 1];
        EXPECT_EQ(key.y, 0.0f);
        EXPECT_EQ(footer.y, -1.5f);
        // Centred: "Trainee" at 0.01 is wider than "Signed" at 0.005.
        EXPECT_LT(key.x, footer.x);
        EXPECT_LT(footer.x, 0.0f);
        ASSERT_GE(calls.size(), 5u);
        // The last five calls are compared exactly, so nothing may follow them: the texture is
        // released, and states 27, 7, 14 and 137 get the opposite of the values set at the start.
        // A state left changed would carry over into whatever is drawn next.
        const std::vector<std::string> tail(calls.end() - 5, calls.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"SetTexture(0, null)", "SetRenderState(27, 0)",
                                                  "SetRenderState(7, 1)", "SetRenderState(14, 1)",
                                                  "SetRenderState(137, 1)"}));
    }
}

}  // namespace
