// Sound at the start and at the exit: the CD track of "Music" 2, the theme of "Music" 1, a start
// without a sound device, and the CD line volume put back (or left alone) at the exit.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/cd/cd_audio.h"
#include "tests/game/flow/flow_runner.h"

namespace {

std::string ConfigWith(const std::string& lines) {
    return std::string(kValueScriptHeader) + "\r\n\r\n[Config]\r\n" + lines;
}

class GameStartSound : public GameFlowTest {
protected:
    void TearDown() override {
        GameFlowTest::TearDown();
        SetCdAudioBackend(nullptr);
    }
    // A disc of 12 tracks with one mixer whose CD line stands at 1234; before the game is made,
    // since its CD player opens the device as it is constructed.
    std::shared_ptr<ScriptedDisc> InsertDisc() {
        auto disc = std::make_shared<ScriptedDisc>(12);
        disc->AddMixer(true, 1234);
        SetCdAudioBackend(disc);
        return disc;
    }
    static size_t PlaysOfTrackOne(const ScriptedDisc& disc) {
        return static_cast<size_t>(std::count_if(
            disc.Commands().begin(), disc.Commands().end(),
            [](const std::string& c) { return c.rfind("play cdaudio from 1 ", 0) == 0; }));
    }
};

TEST_F(GameStartSound, CdMusicAsksForTrackOneTwice) {
    tree.files["scripts/config/config.vsc"] = ConfigWith("Music = 2\r\n");
    auto disc = InsertDisc();
    ASSERT_EQ(Start(), S_OK);
    ASSERT_TRUE(game().HasSoundDevice());
    // The options play it (the CD did not play), then the start-up's own step once more.
    EXPECT_EQ(PlaysOfTrackOne(*disc), 2u);
    EXPECT_EQ(game().GetCdTrack(), 1);
    EXPECT_EQ(game().GetThemeStream()->IsPlaying(), 0);
    Finish();
    EXPECT_FALSE(disc->IsPlaying());
}

TEST_F(GameStartSound, GameMusicPlaysTheTheme) {
    tree.withTheme = true;
    ASSERT_EQ(Start(), S_OK);
    ASSERT_TRUE(game().HasSoundDevice());
    EXPECT_EQ(game().GetThemeStream()->IsPlaying(), 1);
    Finish();
    EXPECT_EQ(game().GetThemeStream()->IsPlaying(), 0);
    EXPECT_EQ(game().GetThemeStream()->GetBuffer(), nullptr);  // closed at the exit
}

TEST_F(GameStartSound, WithoutASoundDeviceTheStartCompletesAndTheThemeStaysClosed) {
    tree.withTheme = true;
    recording = true;  // the headless platform has no sound device
    ASSERT_EQ(Start(), S_OK);
    EXPECT_FALSE(game().HasSoundDevice());
    EXPECT_EQ(game().GetThemeStream()->GetBuffer(), nullptr);
    ExpectInOrder(LogTexts(), {"Game::Init -------- End"});
    Finish();
}

// The CD line's volume at the exit: the one read at the start, or, when that read was refused,
// whatever the options set (the exit leaves the mixer alone).
TEST_F(GameStartSound, ExitPutsTheStartVolumeBackOnlyWhenItWasRead) {
    const struct {
        bool refuseRead;
        uint32_t atExit;
    } cases[] = {
        {false, 1234},
        {true, CDlgOptionMenu::CdVolumeOf(-5000)},
    };
    tree.files["scripts/config/config.vsc"] = ConfigWith("MusicCDVol = -5000\r\nMusic = 0\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refuseRead);
        auto disc = InsertDisc();
        disc->FailVolumeReads(c.refuseRead);
        ASSERT_EQ(Start(), S_OK);
        EXPECT_EQ(disc->MixerVolume(0), CDlgOptionMenu::CdVolumeOf(-5000));
        Finish();
        EXPECT_EQ(disc->MixerVolume(0), c.atExit);
        ResetGame();
    }
}

}  // namespace
