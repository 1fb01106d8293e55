// The whole game as a new player meets it, on the runtime data tree the build made (with its
// campaign laboratory), drawn on SDL's offscreen driver with software OpenGL and the dummy audio
// driver, and driven only by synthetic mouse and keyboard input through the platform layer: the
// start screen, the campaign's first experiment solved with parts dragged from the parts bar and
// the S key, the level-done dialog with its score, on to the next experiment, back to the start
// screen through the board's exit button and the question's Yes; the options changed (the
// display mode one size down, the shadows, the four volumes) and taken with OK, the start screen
// and the options drawn at the new size; then a second start of the program that ends through the
// credits' quit button with status 0 and its configuration written back, having said in its ticker
// that the campaign laboratory, damaged in between, could not be read, and with the display mode
// and the options kept. Each screen passed is saved as a picture in the build folder
// (artefacts/play_through/NN_<screen>.png) and must show a spread of colours (no screen all one
// colour). One test: the start on the data tree is the heavy part.

#include <gtest/gtest.h>

#include "tests/game/flow/play_through_kit.h"

namespace {

namespace fs = std::filesystem;

class PlayThrough : public PlayThroughTest {};

TEST_F(PlayThrough, AsAPlayerMeetsIt) {
    const std::vector<CampaignRow> rows = Rows();
    ASSERT_GE(rows.size(), 2u) << "the campaign needs two experiments";
    const std::vector<std::string> configs = {
        "scripts/config/config.vsc", "scripts/config/labs.vsc", "scripts/config/3dinit.vsc"};

    // The start screen, with the campaign laboratory loaded.
    StartGame();
    firstRunning_ = true;
    Steps(3);
    ASSERT_EQ(Zor().m_bStartScreen, 1);
    ASSERT_EQ(Zor().m_pLab->GetRecordCount(), rows.size());
    Shot("01_start_screen");

    // The campaign note: the first experiment with its task.
    ClickNode("mo_startscreen_note_new_game");
    ASSERT_EQ(Zor().m_bStartScreen, 0);
    EXPECT_EQ(Zor().GameMode, 1);
    EXPECT_EQ(Zor().m_nLevelID, 0);
    Steps(10);
    Shot("02_experiment_1_task");
    CloseTask();

    // Experiment 1: its parts from the parts bar onto the table, then S.
    // The parts bar's plank opens and its parts glide in once the task is read; the mouse goes
    // to the table.
    Steps(30);
    Hover(TablePixel(0.0f, 0.0f));
    std::vector<ObjectTreeNode*> parts;
    std::string why;
    ASSERT_TRUE(PlaceSolution(rows[0].solution, &parts, &why)) << why;
    Steps(2);
    Shot("03_experiment_1_built");
    Tap(PK_S);
    ASSERT_EQ(Level().m_bRunning, 1) << "the S key started no run";
    EXPECT_TRUE(RunUntilSolved(rows[0].source.time)) << rows[0].stem;
    Steps(5);
    CDlgLevelDone* done = game().GetDlgLevelDone();
    ASSERT_TRUE(done->IsVisible());
    EXPECT_GT(Zor().m_nScoreTotal, 0);
    Shot("04_level_done");

    // On to the next experiment.
    ClickWindow(done->GetChildById(CDlgLevelDone::kContinue));
    EXPECT_FALSE(done->IsVisible());
    // A quarter of the campaign done: the certificate (mode 3), until a click.
    if (Zor().nMode == 3) {
        Steps(3);
        Shot("05_certificate");
        Click(D3DXVECTOR3(kWidth / 2.0f, kHeight / 3.0f, 0.0f));
        Steps(2);
        EXPECT_EQ(Zor().nMode, 0);
    }
    EXPECT_EQ(Zor().m_nLevelID, 1);
    EXPECT_EQ(Level().bCompleted, 0);
    Steps(10);
    CloseTask();
    Shot("06_experiment_2");

    // Back to the start screen: the board's exit button, and Yes to the question.
    ClickNode("mo_button_exit_game");
    CMirnWnd* box = AnswerBox();
    ASSERT_NE(box, nullptr) << "the exit button asked nothing";
    Shot("07_exit_question");
    ClickWindow(box->GetChildById(kUiAnswerYes));
    Steps(5);
    EXPECT_EQ(Zor().m_bStartScreen, 1);
    Shot("08_start_screen_again");

    // The options: the display mode one size down by a click on its choice's left arrow; the
    // mouse over a control gives it the focus, the arrow keys change it: the shadows switched,
    // the four volumes down by three steps each; OK. The window, the back buffer, the GUI's scale
    // and the "3DInit" settings take the new size at once.
    ClickNode("mo_startscreen_note_options");
    CDlgOptionMenu* options = game().GetDlgOptionMenu();
    ASSERT_TRUE(options->IsVisible());
    const std::vector<UiHost::DisplayMode>* modes = game().GetDisplayModes();
    ASSERT_NE(modes, nullptr);
    const DisplaySettings before = *game().GetDevice().GetDisplaySettings();
    const auto current = std::find_if(modes->begin(), modes->end(), [&before](const auto& m) {
        return m.width == static_cast<int32_t>(before.width) &&
               m.height == static_cast<int32_t>(before.height);
    });
    ASSERT_NE(current, modes->end()) << "the game offers no mode of the window's size";
    ASSERT_NE(current, modes->begin()) << "the game offers no smaller mode";
    const UiHost::DisplayMode chosen = *(current - 1);
    auto* modeChoice =
        dynamic_cast<CBtnChoose*>(options->GetChildById(CDlgOptionMenu::kDisplayMode));
    ASSERT_NE(modeChoice, nullptr);
    ClickWindow(modeChoice->GetArrow(0));
    ASSERT_NE(modeChoice->GetCurItem(), nullptr);
    EXPECT_EQ(TextOf(modeChoice->GetCurItem()->text),
              std::to_string(chosen.width) + " x " + std::to_string(chosen.height));
    const int32_t shadows = game().GetOptionValue(GameOption::Shadows);
    Hover(CentreOf(options->GetChildById(CDlgOptionMenu::kShadows)));
    Tap(shadows == 0 ? PK_RIGHT : PK_LEFT);
    const struct {
        int32_t slider;
        GameOption option;
    } volumes[] = {{CDlgOptionMenu::kSoundFxVolume, GameOption::SoundFXVol},
                   {CDlgOptionMenu::kSpeechVolume, GameOption::SpeechVol},
                   {CDlgOptionMenu::kMusicGameVolume, GameOption::MusicGameVol},
                   {CDlgOptionMenu::kMusicCdVolume, GameOption::MusicCDVol}};
    std::vector<int32_t> volumesBefore;
    for (const auto& v : volumes) {
        volumesBefore.push_back(game().GetOptionValue(v.option));
        Hover(CentreOf(options->GetChildById(v.slider)));
        for (int i = 0; i < 3; ++i) {
            Tap(PK_LEFT);
        }
    }
    Steps(2);
    Shot("09_options");
    const float scaleBefore = game().GetGuiScaleX();
    ClickWindow(options->GetChildById(CDlgOptionMenu::kOk));
    EXPECT_FALSE(options->IsVisible());
    const int32_t shadowsSet = game().GetOptionValue(GameOption::Shadows);
    EXPECT_NE(shadowsSet, shadows);
    std::vector<int32_t> volumesSet;
    for (size_t i = 0; i < std::size(volumes); ++i) {
        volumesSet.push_back(game().GetOptionValue(volumes[i].option));
        // The slider shows (volume + 10000) / 100, three steps less give its new volume.
        const int32_t steps = std::max((volumesBefore[i] + 10000) / 100 - 3, 0);
        EXPECT_EQ(volumesSet[i], steps * 100 - 10000) << "volume " << i;
        EXPECT_LT(volumesSet[i], volumesBefore[i]) << "volume " << i;
    }
    ExpectDisplayMode(chosen, "after OK");
    EXPECT_FLOAT_EQ(game().GetGuiScaleX(), scaleBefore * static_cast<float>(chosen.width) /
                                               static_cast<float>(before.width));
    ValueScript& init = game().Get3DInitSection();
    EXPECT_EQ(init.GetFloat("Width", 0.0f), static_cast<float>(chosen.width));
    EXPECT_EQ(init.GetFloat("Height", 0.0f), static_cast<float>(chosen.height));
    // The start screen drawn at the new size, its notes picked there and the dialog laid out
    // there: the options again show the mode in use; Cancel changes nothing.
    Steps(3);
    Shot("10_start_screen_new_mode");
    ClickNode("mo_startscreen_note_options");
    ASSERT_TRUE(options->IsVisible());
    ASSERT_NE(modeChoice->GetCurItem(), nullptr);
    EXPECT_EQ(TextOf(modeChoice->GetCurItem()->text),
              std::to_string(chosen.width) + " x " + std::to_string(chosen.height));
    Steps(2);
    Shot("11_options_new_mode");
    ClickWindow(options->GetChildById(CDlgOptionMenu::kCancel));
    EXPECT_FALSE(options->IsVisible());
    ExpectDisplayMode(chosen, "after Cancel");

    // The run loop's end: the configuration written back.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const std::string& file : configs) {
        fs::last_write_time(file, past);
    }
    Zor().m_SpeechStream.Stop();
    firstRunning_ = false;
    EXPECT_EQ(Finish(), S_OK);
    for (const std::string& file : configs) {
        EXPECT_GT(fs::last_write_time(file), past) << file;
    }
    const std::vector<std::pair<const char*, int32_t>> savedMode = {
        {"Width", chosen.width},
        {"Height", chosen.height},
        {"BPP", before.bpp},
        {"Fullscreen", static_cast<int32_t>(before.fullscreen)},
        {"MultiSampleType", static_cast<int32_t>(before.multiSampleType)},
        {"VSync", static_cast<int32_t>(before.vsync)}};
    ExpectSaved("scripts/config/3dinit.vsc", "3DInit", savedMode);
    ExpectSaved("scripts/config/config.vsc", "Config",
                {{"SoundFXVol", volumesSet[0]},
                 {"SpeechVol", volumesSet[1]},
                 {"MusicGameVol", volumesSet[2]},
                 {"MusicCDVol", volumesSet[3]}});

    // A second start of the program, through its run loop, with the campaign laboratory
    // damaged: the start screen says so in the ticker, the file stays as it is, the game goes
    // on. The credits' quit button ends it with status 0.
    const std::string lab = std::string("data/labs/") + game().GetLabNameGame() + ".pwl";
    std::string damaged = ReadBytes(lab);
    ASSERT_GT(damaged.size(), 100u);
    damaged.resize(damaged.size() / 2);
    WriteBytes(lab, damaged);
    ResetGame();
    FlowGame& g = game();
    g.OnFrame(3, [&, this](FlowGame& f) {
        ASSERT_EQ(f.GetZorGame()->m_bStartScreen, 1);
        EXPECT_EQ(f.GetZorGame()->m_pLab->GetRecordCount(), 0u);
        bool said = false;
        const MessageList* ticker = f.GetMessages();
        for (uint32_t i = 0; i < ticker->GetCount(); ++i) {
            said = said || std::string(ticker->GetEntry(i)->text).find("could not be loaded") !=
                               std::string::npos;
        }
        EXPECT_TRUE(said) << "the ticker does not tell of the damaged laboratory";
        EXPECT_EQ(ReadBytes(lab), damaged);
        // The options as the first start left them.
        EXPECT_EQ(f.GetOptionValue(GameOption::Shadows), shadowsSet);
        for (size_t i = 0; i < std::size(volumes); ++i) {
            EXPECT_EQ(f.GetOptionValue(volumes[i].option), volumesSet[i]) << "volume " << i;
        }
        ExpectDisplayMode(chosen, "at the second start");
        Shot("12_start_screen_damaged_lab");
        f.GetSceneWorld()->GetLiveTree()->UpdateTransforms(nullptr);
        f.Click(NodePixel(Live("mo_startscreen_note_quit")), 4);
    });
    g.OnFrame(6, [this](FlowGame& f) {
        ASSERT_TRUE(f.GetDlgCreditsMenu()->IsVisible());
        Shot("13_credits");
        const GuiRect& r =
            f.GetDlgCreditsMenu()->GetChildById(CDlgCreditsMenu::kQuit)->GetScreenRect();
        f.Click(D3DXVECTOR3(static_cast<float>(r.left + r.right) / 2.0f,
                            static_cast<float>(r.top + r.bottom) / 2.0f, 0.0f),
                7);
    });
    for (const std::string& file : configs) {
        fs::last_write_time(file, past);
    }
    EXPECT_EQ(Run(100), 0);
    EXPECT_LT(g.frames, 20);
    for (const std::string& file : configs) {
        EXPECT_GT(fs::last_write_time(file), past) << file;
    }
    ExpectSaved("scripts/config/3dinit.vsc", "3DInit", savedMode);
    for (const std::string& line : LogTexts("ZOR.log")) {
        EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
    }
}

}  // namespace
