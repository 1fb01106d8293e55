/*
 * Runs the CD player against a scripted disc and checks the command strings it sends, the
 * notifications that reach its window and the volumes it writes to the mixers. The disc is set as
 * the backend before a player is made, and the test keeps a pointer to it to read its records or
 * to cause failures. The fixture owns the window and clears the message queue around each test, so
 * notifications cannot leak from one test to the next.
 */
#include "engine/sound/cd_audio_player.h"

#include <gtest/gtest.h>

#include "platform/win/backend.h"
#include "platform/win/messages.h"

namespace {

class CdAudio : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformSetBackend(PlatformBackend::Headless);
        PlatformResetMessageQueue();
        ASSERT_EQ(window.Create(PlatformWindowDesc{}), S_OK);
    }
    void TearDown() override {
        SetCdAudioBackend(nullptr);
        window.Destroy();
        PlatformResetMessageQueue();
    }
    // Call this before making a player, which takes its disc at construction. The shared pointer
    // lets the test read the disc's records after the player is gone.
    std::shared_ptr<ScriptedDisc> Insert(uint32_t tracks) {
        auto disc = std::make_shared<ScriptedDisc>(tracks);
        SetCdAudioBackend(disc);
        return disc;
    }
    // Empties the whole queue and drops other messages, so a second call returns just what has
    // come in since.
    std::vector<uint32_t> NotifyCodes() {
        std::vector<uint32_t> codes;
        PlatformMsg msg;
        while (PlatformPeekMessage(&msg)) {
            if (msg.message == MM_MCINOTIFY && msg.window == &window) {
                codes.push_back(static_cast<uint32_t>(msg.wParam));
            }
        }
        return codes;
    }
    PlatformWindow window;
};

TEST_F(CdAudio, PlaysOneTrackOrToTheEndOfTheDisc) {
    auto disc = Insert(12);
    {
        // The inner scope ends the player before the comparison, so its closing stop and close are
        // in the list.
        CdAudioPlayer player;
        player.SetNotifyWindow(&window);
        EXPECT_EQ(player.GetTrackCount(), 12u);
        player.Play(3, 0);
        EXPECT_EQ(player.IsPlaying(), 1);
        // Track 12 is the last, so no following track can mark the end and the command has no "to"
        // part; track 3 plays to 4.
        player.Play(12, 0);
        player.Stop();
        EXPECT_EQ(player.IsPlaying(), 0);
        const char* length = nullptr;
        player.GetTrackLength(&length, 5);
        EXPECT_STREQ(length, "02:35:00");
        const char* none = nullptr;
        player.GetTrackLength(&none, 13);
        EXPECT_EQ(none, nullptr);
    }
    const std::vector<std::string> expected = {
        "open cdaudio",
        "set cdaudio time format tmsf",
        "status cdaudio number of tracks",
        "status cdaudio number of tracks",
        "play cdaudio from 3 to 4 notify",
        "status cdaudio mode",
        "status cdaudio number of tracks",
        "play cdaudio from 12 notify",
        "stop cdaudio",
        "status cdaudio mode",
        "status cdaudio length track 5",
        "status cdaudio length track 13",
        "stop cdaudio",
        "close cdaudio",
    };
    EXPECT_EQ(disc->Commands(), expected);
    // The second play supersedes the first and Stop aborts the second. The closing stop adds no
    // code, as nothing is playing by then.
    EXPECT_EQ(NotifyCodes(), (std::vector<uint32_t>{MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_ABORTED}));
}

TEST_F(CdAudio, TheEndOfATrackIsNotifiedToTheWindow) {
    auto disc = Insert(4);
    CdAudioPlayer player;
    player.SetNotifyWindow(&window);
    player.Play(2, 0);
    disc->FinishPlay();
    EXPECT_EQ(NotifyCodes(), (std::vector<uint32_t>{MCI_NOTIFY_SUCCESSFUL}));
    EXPECT_EQ(player.IsPlaying(), 0);
    EXPECT_EQ(player.GetTrack(), 2u);
}

TEST_F(CdAudio, NoDriveHasNoTracksNoVolumeAndNothingPlays) {
    CdAudioPlayer player;
    player.SetNotifyWindow(&window);
    EXPECT_EQ(player.GetTrackCount(), 0u);
    player.Play(1, 0);
    EXPECT_EQ(player.IsPlaying(), 0);
    EXPECT_EQ(player.GetPairCount(), 0u);
    EXPECT_EQ(player.GetVolume(), 0u);
    player.SetVolume(1000);
    player.RememberStartVolume();
    EXPECT_FALSE(player.HasStartVolume());
    EXPECT_TRUE(NotifyCodes().empty());
}

TEST_F(CdAudio, RepliesAreClearedBeforeEveryCommand) {
    auto disc = Insert(7);
    CdAudioPlayer player;
    EXPECT_EQ(player.GetTrackCount(), 7u);
    SetCdAudioBackend(nullptr);  // the player keeps the disc it was made with
    // Closes the device without the player knowing, so that its next status command fails.
    disc->SendString("close cdaudio", nullptr, 0, nullptr);
    EXPECT_EQ(player.GetTrackCount(), 0u) << "a failed command leaves no old reply";
    EXPECT_STREQ(player.GetReply(), "");
}

TEST_F(CdAudio, VolumeOnEveryMixerWithACdLine) {
    auto disc = Insert(3);
    disc->AddMixer(true, 30000);
    disc->AddMixer(false, 111);
    disc->AddMixer(true, 40000);
    CdAudioPlayer player;
    EXPECT_EQ(player.GetPairCount(), 2u);
    // The first mixer with a CD line gives the volume, while setting it writes to both mixers that
    // have one.
    EXPECT_EQ(player.GetVolume(), 30000u);
    player.RememberStartVolume();
    player.SetVolume(5000);
    EXPECT_EQ(disc->MixerVolume(0), 5000u);
    EXPECT_EQ(disc->MixerVolume(1), 111u);
    EXPECT_EQ(disc->MixerVolume(2), 5000u);
    player.RestoreStartVolume();
    // One start volume is kept for all mixers, so this one gets 30000 and not its own earlier
    // 40000.
    EXPECT_EQ(disc->MixerVolume(2), 30000u);

    // A start volume that could not be read is not written back at exit.
    disc->FailVolumeReads(true);
    CdAudioPlayer second;
    EXPECT_EQ(second.GetVolume(), 0u);
    second.RememberStartVolume();
    second.SetVolume(123);
    second.RestoreStartVolume();
    EXPECT_EQ(disc->MixerVolume(0), 123u);
}

TEST_F(CdAudio, KeepsTheFirstTenMixerPairs) {
    auto disc = Insert(1);
    for (int i = 0; i < 12; ++i) {
        disc->AddMixer(true, static_cast<uint32_t>(i));
    }
    CdAudioPlayer player;
    EXPECT_EQ(player.GetPairCount(), CdAudioPlayer::kMaxPairs);
    player.SetVolume(9);
    EXPECT_EQ(disc->MixerVolume(9), 9u);
    // This is the eleventh mixer, beyond the pairs kept: it still has its 10, where a write would
    // have left 9.
    EXPECT_EQ(disc->MixerVolume(10), 10u);
}

}  // namespace
