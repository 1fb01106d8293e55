/*
 * Creates the sound device under normal and injected failing conditions and checks results, device
 * state and log text. The tests go from a plain device through one with a 3D listener to faults at
 * each creation step, a refused format, repeated release and no driver at all. Log lines are
 * matched word for word as the class writes them, spelling included. The fixture supplies a
 * temporary folder, a log inside it and an object that each test creates in the way it needs.
 */
#include "engine/sound/mirn_sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/sound/mixer.h"
#include "tests/engine/sound/sound_test_util.h"

namespace {

class MirnSoundTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Ok()); }
    // Members are built in this order and destroyed in reverse. The log needs the folder, and the
    // sound object, which is handed the log's address, must go before the log does.
    const ManualBackend manual;
    TempFolder folder;
    TestLog log{folder};
    CMirnSound sound;
};

TEST_F(MirnSoundTest, CreatesWithPrimaryPlayingAndLogs) {
    ASSERT_EQ(sound.Create(nullptr, 0, 2, 22050, 16, &log.log), 1);
    ASSERT_NE(sound.GetDevice(), nullptr);
    uint32_t status = 0;
    ASSERT_EQ(sound.GetPrimary()->GetStatus(&status), DS_OK);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, DSBSTATUS_PLAYING);
    DSBCAPS caps;
    ASSERT_EQ(sound.GetPrimary()->GetCaps(&caps), DS_OK);
    // An exact match: a device made without 3D must not have the 3D control flag, and it has no
    // listener either.
    EXPECT_EQ(caps.dwFlags, static_cast<uint32_t>(DSBCAPS_PRIMARYBUFFER));
    EXPECT_EQ(sound.GetListener(), nullptr);
    EXPECT_EQ(sound.GetCapsRecord().dwSize, DSCAPS_SIZE);
    EXPECT_EQ(sound.GetDevice()->Mixer().Rate(), 22050u);
    EXPECT_EQ(sound.GetDevice()->Mixer().Channels(), 2u);
    EXPECT_TRUE(log.Has(" : DirectSoundobject succesful created\n"));
    EXPECT_FALSE(log.Has("3D-Listener"));
    // Without a listener the setters do nothing.
    sound.SetListenerPosition(1.0f, 2.0f, 3.0f, DS3D_IMMEDIATE);
    sound.SetRolloffFactor(2.0f, DS3D_IMMEDIATE);
}

TEST_F(MirnSoundTest, ThreeDHasTheListenerWithDeferredValuesPending) {
    ASSERT_EQ(sound.Create3D(nullptr, 0, 2, 22050, 16, &log.log), 1);
    DSBCAPS caps;
    ASSERT_EQ(sound.GetPrimary()->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwFlags, static_cast<uint32_t>(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D));
    ASSERT_NE(sound.GetListener(), nullptr);
    sound.SetListenerPosition(1.0f, 2.0f, 3.0f, DS3D_DEFERRED);
    sound.SetListenerOrientation(0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, DS3D_DEFERRED);
    // An immediate call commits its own value alone: the position and orientation deferred just
    // before it stay pending, as the checks below show.
    sound.SetListenerVelocity(4.0f, 0.0f, 0.0f, DS3D_IMMEDIATE);
    sound.SetRolloffFactor(0.5f, DS3D_DEFERRED);
    sound.SetDopplerFactor(0.0f, DS3D_DEFERRED);
    const DS3DLISTENER_STATE s = sound.GetListener()->GetState();
    EXPECT_EQ(s.position.pending, (DSVECTOR{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(s.position.committed, (DSVECTOR{}));
    EXPECT_EQ(s.orientFront.pending, (DSVECTOR{0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(s.orientFront.committed, (DSVECTOR{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(s.velocity.committed, (DSVECTOR{4.0f, 0.0f, 0.0f}));
    EXPECT_EQ(s.rolloff.committed, 1.0f);
    EXPECT_EQ(s.doppler.pending, 0.0f);
    EXPECT_TRUE(log.Has(" : DirectSoundobject succesful created\n"));
    EXPECT_TRUE(log.Has(" : 3D-Listener-object succesful created\n"));
}

TEST_F(MirnSoundTest, EveryFailureStepLogsItsLine) {
    // result is what creation returns. A refused format or failed caps query is logged but leaves
    // 1, while the other faults end creation with 0.
    struct Row {
        SoundFault fault;
        bool threeD;
        int32_t result;
        const char* line;
    };
    const Row rows[] = {
        {SoundFault::DeviceCreate, false, 0,
         "Error DSERR_NODRIVER: DirectSoundCreate(...) failed \r\n"},
        {SoundFault::CooperativeLevel, false, 0,
         "Error DSERR_PRIOLEVELNEEDED: IDirectSound::SetCooperativeLevel(...) failed \r\n"},
        {SoundFault::CreateBuffer, false, 0,
         "Error DSERR_OUTOFMEMORY: CreateSoundBuffer failed \r\n"},
        {SoundFault::SetFormat, false, 1, "Error DSERR_BADFORMAT: SetFormat failed \r\n"},
        {SoundFault::GetCaps, false, 1,
         "Error DSERR_GENERIC: IDirectSound::GetCaps(...) failed \r\n"},
        {SoundFault::QueryListener, true, 0,
         "Error DSERR_NOINTERFACE: 3D-Listener could not created (old version of DirectX ?) \r\n"},
    };
    for (const Row& row : rows) {
        TempFolder rowFolder;
        TestLog rowLog(rowFolder);
        // A fault left over from an earlier row must not reach this one. The row's own folder and
        // log keep its lines apart in the same way.
        ClearSoundFaults();
        InjectSoundFault(row.fault);
        CMirnSound s;
        const int32_t made = row.threeD ? s.Create3D(nullptr, 0, 2, 22050, 16, &rowLog.log)
                                        : s.Create(nullptr, 0, 2, 22050, 16, &rowLog.log);
        EXPECT_EQ(made, row.result) << row.line;
        EXPECT_TRUE(rowLog.Has(row.line)) << rowLog.Text();
        EXPECT_EQ(s.GetDevice() == nullptr, row.result == 0) << "a failed creation is released";
        // The listener is asked for after the device is made, so the 3D row logs the success line
        // first and still fails.
        EXPECT_EQ(rowLog.Has("DirectSoundobject succesful created"), row.result == 1 || row.threeD);
        // The caller's log is never deleted: it still writes.
        rowLog.log.Log(kLogInfo, "still here");
        EXPECT_TRUE(rowLog.Has("still here"));
    }
}

TEST_F(MirnSoundTest, ARefusedPrimaryFormatStillCreates) {
    // Six channels are refused as the primary format, yet creation returns 1 and another format
    // can be set later.
    ASSERT_EQ(sound.Create(nullptr, 0, 6, 22050, 16, &log.log), 1);
    EXPECT_TRUE(log.Has("Error DSERR_BADFORMAT: SetFormat failed"));
    EXPECT_EQ(sound.SetPrimaryFormat(1, 11025, 8), 1);
    EXPECT_EQ(sound.GetDevice()->Mixer().Rate(), 11025u);
    sound.Release();
    EXPECT_EQ(sound.SetPrimaryFormat(1, 11025, 8), 0) << "no primary buffer";
}

TEST_F(MirnSoundTest, ReleaseTwiceAndOwnLog) {
    ASSERT_EQ(sound.Create(nullptr, 0, 2, 22050, 16, &log.log), 1);
    sound.Release();
    sound.Release();
    EXPECT_EQ(sound.GetDevice(), nullptr);
    EXPECT_EQ(sound.GetLog(), nullptr);

    // Without a log the device writes its own "CMirnSound.log" in the working folder.
    char here[4096];
    // The working folder belongs to the whole process, so it is saved here and set back below.
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(folder.Root().c_str()), 0);
    {
        // The inner scope ends this object, and with it any use of its own log, before the file is
        // read.
        CMirnSound own;
        ASSERT_EQ(own.Create(nullptr, 0, 2, 22050, 16, nullptr), 1);
        ASSERT_NE(own.GetLog(), nullptr);
        own.Release();
        own.Release();
    }
    ASSERT_EQ(chdir(here), 0);
    EXPECT_NE(ReadBytes(folder.Path("CMirnSound.log")).find("DirectSoundobject succesful created"),
              std::string::npos);
}

TEST(MirnSoundNoDevice, NoDriverFails) {
    SetSoundBackend(SoundBackend::NoDevice);
    TempFolder folder;
    TestLog log(folder);
    CMirnSound sound;
    EXPECT_EQ(sound.Create(nullptr, 0, 2, 22050, 16, &log.log), 0);
    EXPECT_TRUE(log.Has("Error DSERR_NODRIVER: DirectSoundCreate(...) failed"));
    // The backend setting outlives the test, so Sdl is selected again for whatever runs next.
    SetSoundBackend(SoundBackend::Sdl);
}

}  // namespace
