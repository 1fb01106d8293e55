// Faults a player meets, each in the play-through's own way: on the runtime data tree the build
// made, drawn on SDL's offscreen driver and driven only by synthetic mouse and keyboard input.
// - A sound file and the music file missing from the tree: the game starts and plays, silent
//   where they would sound (the cable's plug, the menus' theme), with one log line each.
// - A full disk (the platform's stand-in: the save's flush fails with ENOSPC) and a read-only
//   data/labs: the experiment saved with the board's save button and its name typed fails with
//   the ticker's message, the name box stays open, the laboratory file keeps its bytes; once the
//   disk has room again the same Enter saves it.
// - The window closed while an experiment runs: the program ends with status 0 and writes its
//   configuration back.
// The screens with the messages are saved as artefacts/play_through_faults/NN_<screen>.png below
// the build folder. Two tests: the start on the data tree is the heavy part, and the read-only
// one runs only where permission bits bind (not as root; test.sh runs it again unprivileged).

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "engine/sound/sound_library.h"
#include "game/ui/dlg_memo_box.h"
#include "platform/win/file_system.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/game/flow/play_through_kit.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMissingSound[] = "data/sounds/fx/cable_plug.wav";
constexpr char kMissingMusic[] = "data/music/theme.ogg";

class PlayThroughFaults : public PlayThroughEditorTest {
protected:
    void SetUp() override {
        PlayThroughEditorTest::SetUp();
        shotFolder = "play_through_faults";
    }

    std::string LabFile() { return std::string("data/labs/") + game().GetLabNameEditor() + ".pwl"; }
    // The ticker's line of a laboratory that could not be saved.
    std::string NotSaved() {
        return std::string("'") + game().GetLabNameEditor() + "' " +
               Zor().Text("could_not_be_saved");
    }

    // From the start screen into a new experiment of the player's laboratory (on a fresh tree
    // the first click on the editor note only sets the laboratory up).
    void EnterNewExperiment() {
        ClickNode("mo_startscreen_note_editor");
        if (Zor().m_bStartScreen == 1) {
            ClickNode("mo_startscreen_note_editor");
        }
        ASSERT_EQ(Zor().m_bStartScreen, 0);
        ASSERT_TRUE(List()->IsVisible()) << "the editor note opened no experiment list";
        ClickWindow(List()->GetChildById(CDlgChooseLevel::kNewExperiment));
        Steps(200);
        ASSERT_NE(Elements(), nullptr);
        ASSERT_TRUE(fs::exists(LabFile())) << LabFile();
    }
    // The board's save button and the name typed into its box, Enter not yet pressed.
    void NameTheSave(const std::string& name) {
        ClickNode("mo_button_save");
        ASSERT_NE(InputBox(), nullptr) << "the save button opened no input box";
        TypeInto(InputBox()->GetEdit(), name);
    }
    // Enter in the name box while the save must fail: the box stays, the ticker says so, the
    // laboratory file keeps its bytes and no temporary file is left beside it.
    void EnterFails(const std::string& labBytes, const std::vector<std::string>& folder) {
        game().GetMessages()->Clear();
        Tap(PK_RETURN);
        EXPECT_NE(InputBox(), nullptr) << "the name box closed on a failed save";
        EXPECT_TRUE(TickerSays(game(), NotSaved())) << "the ticker does not say: " << NotSaved();
        EXPECT_FALSE(TickerSays(game(), Zor().Text("lab_saved")));
        EXPECT_EQ(ReadBytes(LabFile()), labBytes);
        EXPECT_EQ(FolderNames("data/labs"), folder);
    }
    // Enter again once the disk takes the file: saved, the experiment in the laboratory once,
    // in memory and in the file.
    void EnterSaves(const std::string& name, const std::string& labBytes) {
        Tap(PK_RETURN);
        EXPECT_EQ(InputBox(), nullptr) << "the save did not go through";
        EXPECT_NE(ReadBytes(LabFile()), labBytes);
        const std::vector<std::string> names = Names();
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1)
            << "the failed saves left the experiment in the laboratory other than once";
        LabArchive reread;
        reread.SetDirectory("data/labs/");
        reread.SetExtension(".pwl");
        uint8_t header[kLabHeaderSize];
        ASSERT_GT(
            reread.Load(game().GetLabNameEditor(), header, sizeof header, LabKeySetting().text),
            0u);
        ASSERT_GE(reread.GetRecordCount(), 1u);
        EXPECT_STREQ(reread.GetRecord(static_cast<int32_t>(reread.GetRecordCount() - 1))->GetName(),
                     name.c_str());
    }
    // The log's lines that hold the text.
    static std::vector<std::string> LinesWith(const std::string& text) {
        std::vector<std::string> found;
        for (const std::string& line : LogTexts("ZOR.log")) {
            if (line.find(text) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
};

TEST_F(PlayThroughFaults, MissingSoundsFullDiskAndTheWindowClosedInARun) {
    tree.damage[kMissingSound] = FlowDamage::kMissing;
    tree.damage[kMissingMusic] = FlowDamage::kMissing;

    // The start: the golden start, silent menus, every other sound loaded.
    StartGame();
    firstRunning_ = true;
    Steps(3);
    ASSERT_EQ(Zor().m_bStartScreen, 1);
    EXPECT_FALSE(fs::exists(kMissingSound));
    EXPECT_EQ(Zor().m_MusicStream.IsPlaying(), 0);
    // The options stay as the player set them: music and sounds on, only silent.
    EXPECT_EQ(game().GetOptionValue(GameOption::Music), 1);
    EXPECT_EQ(game().GetOptionValue(GameOption::SoundFX), 1);
    const SoundObject* plug = game().GetSoundLibrary()->Find("SOUND_FX_CABLE_PLUG");
    ASSERT_NE(plug, nullptr);
    EXPECT_FALSE(plug->IsLoaded());
    for (const char* other : {"SOUND_FX_LAMPCLICK", "SOUND_FX_DOMINO", "SOUND_FX_BALL_STEEL"}) {
        const SoundObject* sound = game().GetSoundLibrary()->Find(other);
        ASSERT_NE(sound, nullptr) << other;
        EXPECT_TRUE(sound->IsLoaded()) << other;
    }
    Shot("01_start_screen_without_music");

    // A battery and a lamp, cabled: the plug goes in without its sound.
    EnterNewExperiment();
    ObjectTreeNode* battery = nullptr;
    ObjectTreeNode* lamp = nullptr;
    ASSERT_TRUE(PlaceBatteryAndLamp(&battery, &lamp));
    DrawCable(battery, lamp);

    // Saved on a full disk: refused with the ticker's message, the old file kept.
    const std::string name = "Full disk";
    NameTheSave(name);
    const std::string labBytes = ReadBytes(LabFile());
    const std::vector<std::string> labFolder = FolderNames("data/labs");
    platform_files::FailNextSync(ENOSPC);
    EnterFails(labBytes, labFolder);
    platform_files::FailNextSync(0);
    EXPECT_NE(std::string(Zor().Text("could_not_be_saved")), "could_not_be_saved")
        << "the string table has no text for the failed save";
    Shot("02_full_disk_save_refused");
    EnterSaves(name, labBytes);
    Steps(2);
    Shot("03_saved_once_the_disk_has_room");

    Zor().m_SpeechStream.Stop();
    firstRunning_ = false;
    EXPECT_EQ(Finish(), S_OK);
    ExpectInOrder(LogTexts("ZOR.log"), GoldenStartLines());
    EXPECT_EQ(LinesWith("cable_plug.wav").size(), 1u);
    EXPECT_EQ(LinesWith("theme.ogg").size(), 1u);
    EXPECT_EQ(LinesWith(std::strerror(ENOSPC)).size(), 1u);

    // A second start through the program's run loop: the campaign's first experiment started
    // with S, and the window closed while it runs. Each frame looks at the game and plans the
    // player's next move.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const std::string& file : ConfigFiles()) {
        fs::last_write_time(file, past);
    }
    ResetGame();
    FlowGame& g = game();
    enum class Stage { kStartScreen, kTask, kParts, kRunning, kClosed };
    Stage stage = Stage::kStartScreen;
    int due = 3;  // the frame of the next move
    int runningSince = 0;
    int closedIn = 0;  // the frame whose end pressed the close button
    constexpr int kMaxFrames = 600;
    for (int frame = 1; frame < kMaxFrames; ++frame) {
        g.OnFrame(frame, [&, this](FlowGame& f) {
            CZORGame& zor = *f.GetZorGame();
            if (f.frames < due || stage == Stage::kClosed) {
                return;
            }
            switch (stage) {
                case Stage::kStartScreen:
                    ASSERT_EQ(zor.m_bStartScreen, 1);
                    f.GetSceneWorld()->GetLiveTree()->UpdateTransforms(nullptr);
                    f.Click(NodePixel(Live("mo_startscreen_note_new_game")), f.frames + 1);
                    stage = Stage::kTask;
                    due = f.frames + 10;
                    break;
                case Stage::kTask:
                    if (f.GetDlgMemoBox()->IsVisible()) {
                        f.Click(CentreOf(f.GetDlgMemoBox()->GetChildById(CDlgMemoBox::kOk)),
                                f.frames + 1);
                        stage = Stage::kParts;
                        due = f.frames + 40;
                    }
                    break;
                case Stage::kParts:
                    ASSERT_EQ(zor.m_bStartScreen, 0);
                    f.Key(f.frames + 1, PK_S, true);
                    f.Key(f.frames + 2, PK_S, false);
                    stage = Stage::kRunning;
                    due = f.frames + 3;
                    break;
                case Stage::kRunning:
                    ASSERT_EQ(zor.m_pLevel->m_bRunning, 1) << "the S key started no run";
                    if (runningSince == 0) {
                        runningSince = f.frames;
                    } else if (f.frames - runningSince >= 25) {
                        Shot("04_running_when_the_window_closes");
                        CloseWindow();
                        closedIn = f.frames;
                        stage = Stage::kClosed;
                    }
                    break;
                case Stage::kClosed:
                    break;
            }
        });
    }
    EXPECT_EQ(Run(kMaxFrames), 0);
    EXPECT_EQ(stage, Stage::kClosed);
    // The run loop's pump takes the close before the next frame: no frame runs after it.
    EXPECT_EQ(g.frames, closedIn) << "the window's close did not end the program";
    for (const std::string& file : ConfigFiles()) {
        EXPECT_GT(fs::last_write_time(file), past) << file;
    }
    for (const std::string& line : LogTexts("ZOR.log")) {
        EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
    }
    EXPECT_EQ(LinesWith("theme.ogg").size(), 1u);
    const std::string config = ReadBytes("scripts/config/config.vsc");
    EXPECT_NE(config.find("Music = 1"), std::string::npos) << config;
    EXPECT_NE(config.find("SoundFX = 1"), std::string::npos) << config;
}

// As an unprivileged player only: permission bits do not bind the superuser. No pictures: the
// screen is the full disk's, and an unprivileged run may not write into the build folder.
TEST_F(PlayThroughFaults, ReadOnlyLabFolderRefusesTheSave) {
    if (RunningAsSuperuser()) {
        GTEST_SKIP() << "permission bits do not bind the superuser";
    }
    StartGame();
    Steps(3);
    EnterNewExperiment();
    OpenTab("mo_tab_power");
    ASSERT_NE(PlaceFromCatalogue("tmo_power_battery", 0.0f, 0.5f), nullptr);

    const std::string name = "Read only";
    NameTheSave(name);
    const std::string labBytes = ReadBytes(LabFile());
    const std::vector<std::string> labFolder = FolderNames("data/labs");
    fs::permissions("data/labs", fs::perms::owner_read | fs::perms::owner_exec);
    EnterFails(labBytes, labFolder);
    fs::permissions("data/labs", fs::perms::owner_all);
    EnterSaves(name, labBytes);
}

}  // namespace
