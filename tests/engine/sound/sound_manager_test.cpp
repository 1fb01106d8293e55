/*
 * Checks a manager that loads a sound file once for each kind, 2D or 3D, and hands out buffers
 * that share it: the master, duplicates, or whole sets of duplicates. Buffers go back through the
 * release calls, whose last argument decides whether a source with no buffer out is dropped.
 * Faults are injected just ahead of the call that should meet them. Fixture tests mix frames by
 * hand; the last test records an SDL device to a file.
 */
#include "engine/sound/sound_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/sound/mixer.h"
#include "tests/engine/sound/sound_test_util.h"

namespace {

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        tone = folder.Path("tone.wav");
        // 100 mono frames of 16 bits are 200 bytes. Play positions are byte offsets, so 30 mixed
        // frames move a position by 60.
        WriteBytes(tone, Wav16(ConstantData16(100, 1, 8000)));
        ASSERT_EQ(manager.Init(1, nullptr, 0, 2, 22050, 16, &log.log), 1);
    }
    std::vector<int16_t> Mix(uint32_t frames) {
        return manager.GetDevice().GetDevice()->Mixer().Mix(frames);
    }

    // The manager is declared after the backend and the log and so is destroyed while both still
    // exist.
    const ManualBackend manual;
    TempFolder folder;
    TestLog log{folder};
    SoundManager manager;
    std::string tone;
};

// The master goes out first, and requests made while it is out get duplicates. CountUsers leaves
// the master out: it is 1 here with two buffers handed out.
TEST_F(SoundManagerTest, MasterFirstThenDuplicatesThenTheMasterAgain) {
    CStaticSoundbuffer* first = manager.GetStatic(tone.c_str(), 0);
    ASSERT_NE(first, nullptr);
    SoundSource* source = manager.Sources2D().Find(tone.c_str())->item.get();
    EXPECT_EQ(first, &source->m_master);
    CStaticSoundbuffer* second = manager.GetStatic(tone.c_str(), 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(source->CountUsers(), 1);
    manager.ReleaseStatic(first, 0);
    EXPECT_EQ(manager.GetStatic(tone.c_str(), 0), first);
    // Giving the master back with free-idle while a duplicate is out keeps the source.
    manager.ReleaseStatic(first, 1);
    EXPECT_NE(manager.Sources2D().Find(tone.c_str()), nullptr);
    // This frees the source together with its master, so source and first must not be used
    // afterwards.
    manager.ReleaseStatic(second, 1);
    EXPECT_EQ(manager.Sources2D().Find(tone.c_str()), nullptr) << "idle source freed";
    EXPECT_FALSE(log.Has("Could not release"));
}

// Sources are kept by path text and kind, not by the file on disk: the spelling with "/./" names
// the same file, yet makes a second 2D entry.
TEST_F(SoundManagerTest, KindsAndSpellingsLoadApart) {
    CStaticSoundbuffer* flat = manager.GetStatic(tone.c_str(), 0);
    CStaticSoundbuffer* spatial = manager.GetStatic(tone.c_str(), 1);
    const std::string other = folder.Root() + "/./tone.wav";
    CStaticSoundbuffer* spelled = manager.GetStatic(other.c_str(), 0);
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(spatial, nullptr);
    ASSERT_NE(spelled, nullptr);
    EXPECT_EQ(manager.Sources2D().GetCount(), 2u);
    EXPECT_EQ(manager.Sources3D().GetCount(), 1u);
    EXPECT_EQ(flat->Get3DBuffer(), nullptr);
    ASSERT_NE(spatial->Get3DBuffer(), nullptr);
    EXPECT_EQ(spatial->Get3DBuffer()->GetState().mode.committed, DS3DMODE_NORMAL);
    EXPECT_EQ(manager.Set3DEnabled(0), 0);
    EXPECT_EQ(manager.Set3DEnabled(1), 1);
}

// With 0 as the first argument of Init the buffer gets no 3D part, but its source still goes into
// the list of the kind that was asked for.
TEST(SoundManagerNo3D, ThreeDRequestWithout3DGivesPlainBuffersInThe3DList) {
    const ManualBackend manual;
    TempFolder folder;
    TestLog log(folder);
    const std::string tone = folder.Path("t.wav");
    WriteBytes(tone, Wav16(ConstantData16(10, 1, 1)));
    SoundManager manager;
    EXPECT_EQ(manager.GetStatic(tone.c_str(), 0), nullptr) << "not initialised";
    ASSERT_EQ(manager.Init(0, nullptr, 0, 2, 22050, 16, &log.log), 1);
    CStaticSoundbuffer* b = manager.GetStatic(tone.c_str(), 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Get3DBuffer(), nullptr);
    EXPECT_EQ(manager.Sources3D().GetCount(), 1u);
    EXPECT_EQ(manager.Sources2D().GetCount(), 0u);
}

TEST_F(SoundManagerTest, DuplicateFailureFallsBackToASoftwareCopy) {
    CStaticSoundbuffer* first = manager.GetStatic(tone.c_str(), 0);
    ASSERT_NE(first, nullptr);
    // This single fault is used up on duplicating the master, so duplicating the software copy
    // then succeeds. The count of 2 further down hits both attempts.
    InjectSoundFault(SoundFault::DuplicateBuffer);
    CStaticSoundbuffer* second = manager.GetStatic(tone.c_str(), 0);
    ASSERT_NE(second, nullptr);
    SoundSource* source = manager.Sources2D().Find(tone.c_str())->item.get();
    ASSERT_NE(source->m_softwareCopy.GetBuffer(), nullptr);
    EXPECT_EQ(source->m_softwareCopy.GetCreationFlags(),
              static_cast<uint32_t>(DSBCAPS_STATIC | DSBCAPS_LOCSOFTWARE));
    // Both duplicating the master and the copy fail: nothing is handed out.
    InjectSoundFault(SoundFault::DuplicateBuffer, 2);
    EXPECT_EQ(manager.GetStatic(tone.c_str(), 0), nullptr);
    EXPECT_EQ(source->CountUsers(), 1);
}

// A play without a slot takes the next buffer in turn even if it is still sounding: at the fourth
// play buffer 0 has run 90 of its 100 frames and is started again.
TEST_F(SoundManagerTest, SetsOfDuplicatesPlayInTurnAndRestartTheOldest) {
    MultiStaticBuffer* set = manager.GetMultiStatic(3, tone.c_str(), 0);
    ASSERT_NE(set, nullptr);
    SoundSource* source = manager.Sources2D().Find(tone.c_str())->item.get();
    EXPECT_FALSE(source->m_masterBusy) << "a set never takes the master";
    EXPECT_EQ(set->GetCount(), 3);
    EXPECT_STREQ(set->GetName(), tone.c_str());
    std::vector<int32_t> slots;
    for (int i = 0; i < 4; ++i) {
        // Works in both directions: -1 lets the set choose, and Play writes back the slot it took.
        int32_t slot = -1;
        ASSERT_EQ(set->Play(0, &slot), DS_OK);
        slots.push_back(slot);
        Mix(30);
    }
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 2, 0}));
    // Buffer 0 was restarted at the fourth play: it plays 30 frames later than buffer 1 ends.
    uint32_t pos0 = 0, pos1 = 0;
    // Since its restart buffer 0 has had one Mix(30), 30 * 2 bytes = 60; buffer 1 has had three,
    // 90 * 2 = 180.
    set->GetBuffer(0)->GetBuffer()->GetCurrentPosition(&pos0, nullptr);
    set->GetBuffer(1)->GetBuffer()->GetCurrentPosition(&pos1, nullptr);
    EXPECT_EQ(pos0, 60u);
    EXPECT_EQ(pos1, 180u);
    int32_t bad = 3;
    // Slots run from 0 to 2, so 3 and 7 are refused and not wrapped round, while Stop accepts -1.
    EXPECT_EQ(set->Play(0, &bad), DSERR_INVALIDPARAM);
    EXPECT_EQ(set->Stop(7), DSERR_INVALIDPARAM);
    EXPECT_EQ(set->GetBuffer(3), nullptr);
    EXPECT_EQ(set->SetVolume(-600), DS_OK);
    EXPECT_EQ(set->SetFrequency(11025, -1), DS_OK);
    EXPECT_EQ(set->Stop(-1), DS_OK);
    MultiStaticBuffer* big = manager.GetMultiStatic(300, tone.c_str(), 0);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetCount(), MultiStaticBuffer::kMaxBuffers);
    EXPECT_EQ(manager.GetMultiStatic(0, tone.c_str(), 0), nullptr);
    // The first release must keep the source, as the big set still uses it; the second leaves no
    // users and asks for idle sources to be freed.
    manager.ReleaseMultiStatic(set, 0);
    manager.ReleaseMultiStatic(big, 1);
    EXPECT_EQ(manager.Sources2D().Find(tone.c_str()), nullptr);
}

// Every way of starting a slot of a set plays the sound from its beginning.
TEST_F(SoundManagerTest, ReplayedSlotsStartFromTheBeginning) {
    MultiStaticBuffer* set = manager.GetMultiStatic(2, tone.c_str(), 0);
    ASSERT_NE(set, nullptr);
    struct Step {
        const char* name;
        int32_t slot;        // -1: the oldest
        uint32_t mixBefore;  // frames mixed before this play
        bool stopFirst;      // the slot is stopped before the play
        int32_t playedSlot;  // the slot that starts
    };
    // The steps share one set, so each builds on the state left by the one before. The fourth
    // picks slot 1 although slot 0 was started earlier: plays by number do not move the turn,
    // which the first step left at slot 1.
    const Step steps[] = {
        {"first free slot", -1, 0, false, 0},
        {"slot 0 again by number, mid-sound", 0, 40, false, 0},
        {"slot 1 by number", 1, 25, false, 1},
        {"the oldest is slot 1 now", -1, 10, false, 1},
        {"slot 1 after a stop", 1, 10, true, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Moves the running buffers off zero, so that a restart shows in the position.
        Mix(step.mixBefore);
        if (step.stopFirst) {
            set->Stop(step.slot);
        }
        int32_t slot = step.slot;
        ASSERT_EQ(set->Play(0, &slot), DS_OK);
        EXPECT_EQ(slot, step.playedSlot);
        uint32_t position = 99;
        set->GetBuffer(slot)->GetBuffer()->GetCurrentPosition(&position, nullptr);
        EXPECT_EQ(position, 0u);
    }
    manager.ReleaseMultiStatic(set, 1);
}

TEST_F(SoundManagerTest, ReleasingWhatWasNeverHandedOutLogsTheLine) {
    // Created directly on the device, so the manager's source lists do not know it. It is declared
    // before the set made from it and therefore outlives that set.
    CStaticSoundbuffer stray;
    ASSERT_EQ(stray.Create(manager.GetDevice().GetDevice(), 0, tone.c_str(), &log.log), 1);
    manager.ReleaseStatic(&stray, 1);
    EXPECT_TRUE(log.Has("File: SoundManager, Line: 209: Could not release StaticSoundbuffer '" +
                        tone + "', because the buffer was not found ! \r\n"));
    MultiStaticBuffer straySet;
    ASSERT_EQ(straySet.CreateDuplicates(2, manager.GetDevice().GetDevice(), &stray), &stray);
    manager.ReleaseMultiStatic(&straySet, 0);
    EXPECT_TRUE(
        log.Has("File: SoundManager, Line: 258: Could not release MultiStaticSoundbuffer '" + tone +
                "', because the buffer was not found ! \r\n"));
}

// Each failed request returns null, and the counts show that no half-made source stays in a list.
TEST_F(SoundManagerTest, FailuresLeaveTheListsAsTheyWere) {
    const std::string missing = folder.Path("missing.wav");
    EXPECT_EQ(manager.GetStatic(missing.c_str(), 0), nullptr);
    EXPECT_TRUE(log.Has("CStaticSoundbuffer::Create(...) Could not open File " + missing));
    EXPECT_EQ(manager.Sources2D().GetCount(), 0u);
    const std::string junk = folder.Path("junk.wav");
    WriteBytes(junk, "not a wave at all");
    EXPECT_EQ(manager.GetMultiStatic(2, junk.c_str(), 1), nullptr);
    EXPECT_TRUE(log.Has("CStaticSoundbuffer::Create(...) File " + junk + " is no Wave-File"));
    // The 3D interface is asked of a sound buffer that already exists, so this failure comes late,
    // after the file itself was found good.
    InjectSoundFault(SoundFault::Query3DBuffer);
    EXPECT_EQ(manager.GetStatic(tone.c_str(), 1), nullptr);
    EXPECT_TRUE(
        log.Has("Error DSERR_NOINTERFACE: CStaticSoundBuffer::Create3D(...) "
                "IDirectSoundBuffer::QueryInterface(...) failed \r\n"));
    EXPECT_EQ(manager.Sources3D().GetCount(), 0u);
    const std::string longPath = folder.Root() + "/" + std::string(260, 'a') + ".wav";
    EXPECT_EQ(manager.GetStatic(longPath.c_str(), 0), nullptr);
}

// A play that finds the buffer lost restores it, reads the samples from the file again and tries
// once more, so the file must still exist at play time.
TEST_F(SoundManagerTest, LostBufferIsRestoredFromItsFileAndPlayedOnceMore) {
    CStaticSoundbuffer* b = manager.GetStatic(tone.c_str(), 0);
    ASSERT_NE(b, nullptr);
    InjectSoundFault(SoundFault::BufferLost);
    ASSERT_EQ(b->Play(0), DS_OK);
    EXPECT_TRUE(log.Has(" : PS: Lost of Soundbuffer: " + tone + "\n"));
    const std::vector<int16_t> out = Mix(120);
    EXPECT_EQ(out[0], 8000) << "the samples came back from the file";
    // Output is interleaved stereo: frame 100, the first after the tone, sits at index 200.
    EXPECT_EQ(out[2 * 100], 0);

    InjectSoundFault(SoundFault::BufferLost);
    // When the restore fails too, the caller gets DSERR_BUFFERLOST, and both the restore and the
    // play are logged as failed.
    InjectSoundFault(SoundFault::Restore);
    EXPECT_EQ(b->Play(0), DSERR_BUFFERLOST);
    EXPECT_TRUE(
        log.Has("Error DSERR_BUFFERLOST: CStaticSoundBuffer::Restor() "
                "IDirectSoundBuffer::Restore(...) failed \r\n"));
    EXPECT_TRUE(log.Has("Error DSERR_BUFFERLOST: Playing Sound failed \r\n"));

    // A buffer that was never created answers with different codes: DSERR_INVALIDCALL from Play
    // and E_FAIL from Rewind.
    CStaticSoundbuffer empty;
    EXPECT_EQ(empty.Play(0), DSERR_INVALIDCALL);
    EXPECT_EQ(empty.Rewind(), E_FAIL);
}

// Shutdown empties the lists even with a buffer still handed out, so pointers obtained earlier
// must not be used after it. A failed Init can be followed by a successful one on the same
// manager.
TEST_F(SoundManagerTest, ShutdownAndInitFailure) {
    ASSERT_NE(manager.GetStatic(tone.c_str(), 1), nullptr);
    manager.Shutdown();
    EXPECT_FALSE(manager.IsInitialised());
    EXPECT_EQ(manager.Sources3D().GetCount(), 0u);
    EXPECT_EQ(manager.GetStatic(tone.c_str(), 0), nullptr);
    InjectSoundFault(SoundFault::DeviceCreate);
    EXPECT_EQ(manager.Init(1, nullptr, 0, 2, 22050, 16, &log.log), 0);
    EXPECT_FALSE(manager.IsInitialised());
    EXPECT_EQ(manager.Init(0, nullptr, 0, 2, 22050, 16, &log.log), 1);
    EXPECT_FALSE(manager.Is3DPossible());
}

// A real SDL device on the disk driver: the tone lands in the output file between silence.
TEST(SoundManagerDiskAudio, ToneIsInTheOutputFile) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string raw = folder.Path("out.raw");
    // Both variables must be set before Init, as SDL reads them when it opens the audio device.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    SetSoundBackend(SoundBackend::Sdl);
    const std::string tone = folder.Path("tone.wav");
    constexpr uint32_t kToneFrames = 11025;  // 0.5 s
    WriteBytes(tone, Wav16(SineData(kToneFrames, 1, 22050, 441.0, 16000.0)));
    TestLog log(folder);
    uint32_t rate = 0;
    uint16_t channels = 0;
    {
        SoundManager manager;
        ASSERT_EQ(manager.Init(1, nullptr, 0, 2, 22050, 16, &log.log), 1);
        // The recorded samples are measured with the mixer's own rate and channel count, which
        // must be read while the device exists.
        rate = manager.GetDevice().GetDevice()->Mixer().Rate();
        channels = manager.GetDevice().GetDevice()->Mixer().Channels();
        CStaticSoundbuffer* b = manager.GetStatic(tone.c_str(), 0);
        ASSERT_NE(b, nullptr);
        // Gives about 0.25 s of silence before the tone. The 0.9 s wait after Play holds the 0.5 s
        // tone and about 0.4 s of silence.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ASSERT_EQ(b->Play(0), DS_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
    }
    const std::string bytes = ReadBytes(raw);
    ASSERT_GT(bytes.size(), 4u);
    const size_t samples = bytes.size() / 2;
    const auto at = [&](size_t i) {
        return static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                    (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    };
    // If first keeps the value samples, no sound was found. Zero crossings inside the sine do no
    // harm, as only the outermost non-zero samples are kept.
    size_t first = samples, last = 0;
    int peak = 0;
    for (size_t i = 0; i < samples; ++i) {
        if (at(i) != 0) {
            first = std::min(first, i);
            last = i;
            peak = std::max(peak, std::abs(static_cast<int>(at(i))));
        }
    }
    ASSERT_LT(first, samples) << "the tone is in the file";
    // The indexes count samples of all channels: for stereo at 22050, 22050 samples are 11025
    // frames or 0.5 s.
    const double seconds = static_cast<double>(last - first + 1) / channels / rate;
    EXPECT_NEAR(seconds, 0.5, 0.01);
    EXPECT_NEAR(peak, 16000, 200);
    // Both limits are a tenth of a second, well under the silence expected on either side.
    EXPECT_GT(first / channels, rate / 10) << "silence before";
    EXPECT_GT(samples - last, static_cast<size_t>(channels) * rate / 10) << "silence after";
}

}  // namespace
