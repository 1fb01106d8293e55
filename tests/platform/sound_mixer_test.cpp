/*
 * Drives the DirectSound-style layer through its public calls and checks the samples, play
 * positions, status flags and events that come out. In the ManualSound tests no audio device pulls
 * data: a test fills a buffer through Lock and Unlock, starts it with Play, then calls Mix(n),
 * which both returns n output frames and moves the playing buffers forward. Backend choice and
 * injected faults are set through free functions and outlive a device, so tests put them back
 * afterwards. The last tests leave the fixture to try device creation on other backends and the
 * counting event behind the notifications.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/sound/dsound.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound_backend.h"

namespace {

constexpr uint32_t kRate = 22050;

// Fills in a PCM format whose derived fields agree with the rest. The block align has to be set
// before the byte rate, which is computed from it: Pcm(2, 16) gives 2 * 16 / 8 = 4 bytes a frame
// and 4 * 22050 = 88200 bytes a second.
WAVEFORMATEX Pcm(uint16_t channels, uint16_t bits, uint32_t rate = kRate) {
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.wBitsPerSample = bits;
    f.nSamplesPerSec = rate;
    f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    return f;
}

// Gives each test a fresh device with a primary buffer already playing at kRate, 16-bit stereo.
// Unless a test changes the output format, frame i of a mix is therefore out[2 * i] on the left
// and out[2 * i + 1] on the right.
class ManualSound : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend must be chosen before DirectSoundCreate, which is the call that depends on
        // it.
        SetSoundBackend(SoundBackend::Manual);
        ClearSoundFaults();
        ASSERT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DS_OK);
        ASSERT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        DSBUFFERDESC desc;
        desc.dwSize = DSBUFFERDESC_SIZE;
        // The 3D flag on the primary buffer is what the listener query in the 3D test relies on.
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
        ASSERT_EQ(device->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
        const WAVEFORMATEX out = Pcm(2, 16);
        ASSERT_EQ(primary->SetFormat(&out), DS_OK);
        ASSERT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    }
    // Both settings outlive the fixture. A fault left over could fail a later test's calls, and
    // SdlDeviceOpensOnTheDummyDriver picks no backend itself, so it needs Sdl to be back in place.
    void TearDown() override {
        ClearSoundFaults();
        SetSoundBackend(SoundBackend::Sdl);
    }

    // A 16-bit buffer whose every sample is `value` (or the ramp 0, 1, 2, ... when ramp is set).
    DirectSoundBufferPtr Make16(uint32_t frames, uint16_t channels, int16_t value,
                                uint32_t flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY,
                                bool ramp = false) {
        const WAVEFORMATEX f = Pcm(channels, 16);
        DSBUFFERDESC desc;
        desc.dwSize = DSBUFFERDESC_SIZE;
        desc.dwFlags = flags;
        // The size is in bytes, not frames: 100 mono frames take 200 bytes, 100 stereo frames 400.
        desc.dwBufferBytes = frames * f.nBlockAlign;
        desc.lpwfxFormat = &f;
        DirectSoundBufferPtr b;
        EXPECT_EQ(device->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
        // ASSERT_EQ cannot be used in a function that returns a value, so a failed creation is
        // recorded above and the null pointer goes back to the caller before Lock would use it.
        if (!b) {
            return b;
        }
        void* p1 = nullptr;
        uint32_t n1 = 0;
        // With DSBLOCK_ENTIREBUFFER the zero offset and size do not matter; n1 comes back as the
        // whole buffer. Starting at the beginning it cannot wrap, so no second part is asked for.
        EXPECT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        auto* s = static_cast<int16_t*>(p1);
        for (uint32_t i = 0; i < n1 / 2; ++i) {
            // Dividing by the channel count gives both samples of a stereo frame the same ramp
            // value: samples 0 and 1 hold 0, samples 2 and 3 hold 1.
            s[i] = ramp ? static_cast<int16_t>(i / channels) : value;
        }
        EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
        return b;
    }

    // Output frames (left channel) until the mix is silent for good; counts non-silent frames.
    uint32_t HeardFrames(uint32_t total) {
        const std::vector<int16_t> out = device->Mixer().Mix(total);
        uint32_t heard = 0;
        // Steps over the right channel, so this counts correctly for stereo output alone. A frame
        // whose sample is 0 counts as silence even while its buffer plays.
        for (size_t i = 0; i < out.size(); i += 2) {
            heard += out[i] != 0 ? 1 : 0;
        }
        return heard;
    }

    // Members are destroyed in reverse order, so the primary buffer's pointer is let go before the
    // device's.
    DirectSoundPtr device;
    DirectSoundBufferPtr primary;
};

// Volume is in hundredths of a decibel, so the gain is 10^(volume / 2000): -600 gives 10^-0.3 =
// 0.501 and -2000 gives 0.1. Each row's looping buffer goes out of scope at the end of the row and
// must then drop out of the mix, or its samples would add to the next row's.
TEST_F(ManualSound, VolumeGivesTheDecibelGain) {
    struct Row {
        int32_t volume;
        double gain;
    };
    const Row rows[] = {{0, 1.0}, {-600, 0.501}, {-2000, 0.1}, {-6000, 0.001}, {-10000, 0.0}};
    for (const Row& row : rows) {
        DirectSoundBufferPtr b = Make16(256, 1, 16384);
        ASSERT_EQ(b->SetVolume(row.volume), DS_OK);
        ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        const std::vector<int16_t> out = device->Mixer().Mix(64);
        // Samples 10 and 11 are the two channels of frame 5. The tolerance of 0.002 is about 33
        // steps at 16384, too coarse to tell -6000 (about 16) from silence, hence the exact check
        // for the lowest volume below.
        EXPECT_NEAR(out[10] / 16384.0, row.gain, 0.002) << row.volume;
        EXPECT_EQ(out[10], out[11]) << "mono plays on both channels";
        if (row.volume == -10000) {
            EXPECT_EQ(out[10], 0);
        }
    }
}

TEST_F(ManualSound, ControlsAndRanges) {
    // Flags of 0 ask for no controls, and a control not asked for at creation stays refused even
    // when the value itself is in range.
    DirectSoundBufferPtr plain = Make16(64, 1, 1, 0);
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(11025), DSERR_CONTROLUNAVAIL);
    DirectSound3DBufferPtr b3d;
    EXPECT_EQ(plain->QueryInterface3DBuffer(&b3d), DSERR_NOINTERFACE);
    DirectSoundNotifyPtr notify;
    EXPECT_EQ(plain->QueryInterfaceNotify(&notify), DSERR_NOINTERFACE);

    DirectSoundBufferPtr b = Make16(64, 1, 1);
    // The accepted ranges are -10000 to 0 for volume and 100 to 100000 for frequency; these values
    // lie one step outside each end.
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(100001), DSERR_INVALIDPARAM);
    // Zero is outside the range but has its own meaning: go back to the rate of the buffer's
    // format, here 22050.
    EXPECT_EQ(b->SetFrequency(0), DS_OK);
    uint32_t hz = 0;
    EXPECT_EQ(b->GetFrequency(&hz), DS_OK);
    EXPECT_EQ(hz, kRate);
}

TEST_F(ManualSound, OnlyPcmOfOneOrTwoChannelsAndEightOrSixteenBits) {
    struct Row {
        uint16_t tag, channels, bits;
        HRESULT result;
    };
    const Row rows[] = {{1, 1, 8, DS_OK},
                        {1, 2, 16, DS_OK},
                        {3, 1, 16, DSERR_BADFORMAT},
                        {1, 3, 16, DSERR_BADFORMAT},
                        {1, 1, 24, DSERR_BADFORMAT},
                        {1, 0, 16, DSERR_BADFORMAT}};
    for (const Row& row : rows) {
        WAVEFORMATEX f = Pcm(row.channels, row.bits);
        // Written after Pcm, which sets the PCM tag (1) itself, so that a row can differ in the
        // tag alone. The row with no channels also yields a block align of 0, a frame size nothing
        // may be divided by.
        f.wFormatTag = row.tag;
        DSBUFFERDESC desc;
        desc.dwSize = DSBUFFERDESC_SIZE;
        desc.dwBufferBytes = 1024;
        desc.lpwfxFormat = &f;
        DirectSoundBufferPtr b;
        EXPECT_EQ(device->CreateSoundBuffer(&desc, &b, nullptr), row.result)
            << row.tag << " " << row.channels << " " << row.bits;
    }
}

// A buffer lasts frames * output rate / frequency output frames: 1000 * 22050 / 44100 = 500, and
// at 11025 it is 2000. The 4000 frames mixed outlast the longest row, so each sound ends inside
// its own mix and leaves nothing for the next.
TEST_F(ManualSound, DoubleFrequencyHalvesThePlayedLength) {
    struct Row {
        uint32_t frequency;
        uint32_t heard;
    };
    const Row rows[] = {{0, 1000}, {kRate, 1000}, {2 * kRate, 500}, {kRate / 2, 2000}};
    for (const Row& row : rows) {
        DirectSoundBufferPtr b = Make16(1000, 1, 1000);
        ASSERT_EQ(b->SetFrequency(row.frequency), DS_OK);
        ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
        EXPECT_EQ(HeardFrames(4000), row.heard) << row.frequency;
    }
}

TEST_F(ManualSound, LoopWrapsWithoutAGap) {
    DirectSoundBufferPtr b = Make16(100, 1, 0, DSBCAPS_CTRLVOLUME, true);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // 350 frames pass the end of the 100-frame ramp three times. Frame 99 must give 99 and frame
    // 100 must give 0 again, with no silent or repeated frame between; source and output rates are
    // equal, so samples come through unchanged.
    const std::vector<int16_t> out = device->Mixer().Mix(350);
    for (uint32_t i = 0; i < 350; ++i) {
        ASSERT_EQ(out[2 * i], static_cast<int16_t>(i % 100)) << i;
    }
    uint32_t status = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

TEST_F(ManualSound, OneShotEndsRewindsAndSignalsStop) {
    DirectSoundBufferPtr b = Make16(100, 1, 500, DSBCAPS_CTRLPOSITIONNOTIFY);
    DirectSoundNotifyPtr notify;
    ASSERT_EQ(b->QueryInterfaceNotify(&notify), DS_OK);
    auto stop = std::make_shared<AutoResetEvent>();
    // The stop offset is a marker rather than a place in the buffer: it fires when playing ends,
    // here by running out of samples without a call to Stop.
    const DSBPOSITIONNOTIFY n{DSBPN_OFFSETSTOP, stop};
    ASSERT_EQ(notify->SetNotificationPositions(1, &n), DS_OK);
    // Positions are in bytes: 100 is frame 50 of 100, which leaves the 50 frames counted below.
    ASSERT_EQ(b->SetCurrentPosition(100), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(HeardFrames(200), 50u);
    // Both start at 1 so that the zeros expected afterwards must have been written by the calls.
    uint32_t status = 1, play = 1;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(stop->Pending(), 1u);
}

TEST_F(ManualSound, StopKeepsThePositionAndPlayWhilePlayingDoesNotRestart) {
    DirectSoundBufferPtr b = Make16(1000, 1, 0, DSBCAPS_CTRLVOLUME, true);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    // 300 mono frames of two bytes put the play position at 600. The second Play must leave it
    // there and merely add the looping flag.
    device->Mixer().Mix(300);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    uint32_t play = 0;
    ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 600u);
    uint32_t status = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING) << "only the loop flag changes";
    ASSERT_EQ(b->Stop(), DS_OK);
    // Time passes while the buffer is stopped, yet its position must stay at 600. The ramp then
    // shows the resume point directly: byte 600 is frame 300, which holds 300.
    device->Mixer().Mix(300);
    ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 600u);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(device->Mixer().Mix(1)[0], 300) << "resumes where it stopped";
}

TEST_F(ManualSound, DuplicateSharesSamplesButNotVolumeOrPosition) {
    DirectSoundBufferPtr a = Make16(1000, 1, 1000);
    DirectSoundBufferPtr d;
    ASSERT_EQ(device->DuplicateSoundBuffer(a, &d), DS_OK);
    // Set after the duplicate was made, so it must not reach it: the duplicate keeps volume 0 and
    // plays at full level while the source is silenced.
    ASSERT_EQ(a->SetVolume(-10000), DS_OK);
    int32_t vol = 1;
    ASSERT_EQ(d->GetVolume(&vol), DS_OK);
    EXPECT_EQ(vol, 0);
    ASSERT_EQ(d->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(device->Mixer().Mix(1)[0], 1000);
    // The start values differ from the expected ones, so a call that writes nothing is noticed.
    // One mono frame moves the duplicate by 2 bytes and the source, which is not playing, by none.
    uint32_t posA = 9, posD = 0;
    a->GetCurrentPosition(&posA, nullptr);
    d->GetCurrentPosition(&posD, nullptr);
    EXPECT_EQ(posA, 0u);
    EXPECT_EQ(posD, 2u);

    // New samples written through the original sound in the duplicate.
    void* p1 = nullptr;
    uint32_t n1 = 0;
    // The source is locked and rewritten while its duplicate plays. The next frame mixed is the
    // duplicate's second, and it already carries the new value because the two share one block of
    // samples.
    ASSERT_EQ(a->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::vector<int16_t> fill(n1 / 2, -2000);
    std::memcpy(p1, fill.data(), n1);
    ASSERT_EQ(a->Unlock(p1, n1, nullptr, 0), DS_OK);
    EXPECT_EQ(device->Mixer().Mix(1)[0], -2000);

    DirectSoundBufferPtr dupOfPrimary;
    EXPECT_EQ(device->DuplicateSoundBuffer(primary, &dupOfPrimary), DSERR_INVALIDCALL);
}

// Complements the test above: settings made on the source before duplication are copied once, at
// that moment.
TEST_F(ManualSound, DuplicateTakesTheSourcesVolumeAndFrequency) {
    struct Case {
        const char* name;
        int32_t volume;       // set on the source before the duplicate is made
        uint32_t frequency;   // 0: left at the file's rate
        int16_t firstSample;  // the duplicate's first mixed sample of a 1000 source
    };
    const Case cases[] = {
        {"as made", 0, 0, 1000},
        {"silenced source gives a silent duplicate", DSBVOLUME_MIN, 0, 0},
        {"quieter source, half rate", -600, 11025, -1},
        {"double rate", 0, 44100, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectSoundBufferPtr a = Make16(1000, 1, 1000);
        ASSERT_EQ(a->SetVolume(c.volume), DS_OK);
        if (c.frequency != 0) {
            ASSERT_EQ(a->SetFrequency(c.frequency), DS_OK);
        }
        DirectSoundBufferPtr d;
        ASSERT_EQ(device->DuplicateSoundBuffer(a, &d), DS_OK);
        int32_t volume = 1;
        uint32_t sourceRate = 0, rate = 0;
        ASSERT_EQ(d->GetVolume(&volume), DS_OK);
        ASSERT_EQ(a->GetFrequency(&sourceRate), DS_OK);
        ASSERT_EQ(d->GetFrequency(&rate), DS_OK);
        EXPECT_EQ(volume, c.volume);
        EXPECT_EQ(rate, sourceRate);
        ASSERT_EQ(d->Play(0, 0, 0), DS_OK);
        const int16_t first = device->Mixer().Mix(1)[0];
        // A negative firstSample marks a row checked by range: -600 scales 1000 to about 501, and
        // the exact rounding is left open.
        if (c.firstSample >= 0) {
            EXPECT_EQ(first, c.firstSample);
        } else {
            EXPECT_GT(first, 0);
            EXPECT_LT(first, 1000);
        }
        // Silences the duplicate, which has most of its samples left, so that it cannot add to the
        // next row's mix.
        d->Stop();
    }
}

TEST_F(ManualSound, LockAcrossTheEndGivesTwoParts) {
    DirectSoundBufferPtr b = Make16(100, 1, 7);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // The buffer has 200 bytes, so 80 bytes from 160 split into 160 to 199 and 0 to 39, 40 bytes
    // each.
    ASSERT_EQ(b->Lock(160, 80, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 40u);
    EXPECT_EQ(n2, 40u);
    EXPECT_EQ(static_cast<int16_t*>(p1)[0], 7) << "a lock shows what the buffer holds";
    // A second lock is refused while the first is held. It is handed the same p1 and n1, which are
    // used right after, so the refused call must leave them unchanged.
    EXPECT_EQ(b->Lock(0, 2, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDCALL);
    std::memset(p1, 0, n1);
    std::memset(p2, 0, n2);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    // The two cleared parts are 20 frames each, so 60 of the 100 frames still sound.
    EXPECT_EQ(HeardFrames(200), 60u);
    // The buffer is unlocked by now, so these fail on their ranges: offset 200 is one past the
    // last byte, and 201 bytes are more than the buffer holds.
    EXPECT_EQ(b->Lock(200, 2, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 201, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(ManualSound, NotificationsAtSegmentsAndTheLastByteAcrossTheWrap) {
    constexpr uint32_t kSegments = 4, kSegmentFrames = 50;
    const uint32_t bytes = kSegments * kSegmentFrames * 2;
    DirectSoundBufferPtr b = Make16(kSegments * kSegmentFrames, 1, 1, DSBCAPS_CTRLPOSITIONNOTIFY);
    DirectSoundNotifyPtr notify;
    ASSERT_EQ(b->QueryInterfaceNotify(&notify), DS_OK);
    auto seg = std::make_shared<AutoResetEvent>();
    auto stop = std::make_shared<AutoResetEvent>();
    std::vector<DSBPOSITIONNOTIFY> positions;
    positions.push_back({DSBPN_OFFSETSTOP, stop});
    // The buffer has 400 bytes. Segment ends at 100, 200 and 300 are offsets inside it, but the
    // last end would be 400, which is outside, so its notification sits on byte 399. The list is
    // deliberately not in ascending order.
    positions.push_back({bytes - 1, seg});
    for (uint32_t k = kSegments - 1; k >= 1; --k) {
        positions.push_back({k * kSegmentFrames * 2, seg});
    }
    ASSERT_EQ(
        notify->SetNotificationPositions(static_cast<uint32_t>(positions.size()), positions.data()),
        DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Positions can be set while the buffer is stopped; during play the call is refused and the
    // earlier list stays in force, as the loop below shows.
    DSBPOSITIONNOTIFY late{0, seg};
    EXPECT_EQ(notify->SetNotificationPositions(1, &late), DSERR_INVALIDCALL);
    // Frame by frame: each segment's notification comes exactly when its end is reached.
    std::vector<uint32_t> when;
    // Three passes over 200 frames. At frame 50 the position reaches byte 100 and fires; at frame
    // 200 the frame covering bytes 398 and 399 passes the last offset, and the cycle starts again.
    for (uint32_t f = 1; f <= 3 * kSegments * kSegmentFrames; ++f) {
        device->Mixer().Mix(1);
        while (seg->Pending() > 0) {
            seg->Reset();
            when.push_back(f);
        }
    }
    const std::vector<uint32_t> expected = {50,  100, 150, 200, 250, 300,
                                            350, 400, 450, 500, 550, 600};
    EXPECT_EQ(when, expected);
    // Crossings are counted: two segments mixed at once give two waits.
    device->Mixer().Mix(2 * kSegmentFrames);
    EXPECT_EQ(seg->Pending(), 2u);
    EXPECT_EQ(stop->Pending(), 0u);
    ASSERT_EQ(b->Stop(), DS_OK);
    EXPECT_EQ(stop->Pending(), 1u);
    ASSERT_EQ(b->Stop(), DS_OK);
    EXPECT_EQ(stop->Pending(), 1u) << "a stopped buffer does not stop again";

    // The buffer is stopped again, so the refusal comes from the offset: 400 is one past the last
    // valid byte.
    DSBPOSITIONNOTIFY outside{bytes, seg};
    EXPECT_EQ(notify->SetNotificationPositions(1, &outside), DSERR_INVALIDPARAM);
}

TEST_F(ManualSound, ResamplesToTheOutputRateAndMixesStereo) {
    // Doubling the output rate makes each output frame half a source frame: output frame 10 falls
    // on source frame 5, and frame 11 on 5.5.
    device->Mixer().SetOutputFormat(44100, 2);
    DirectSoundBufferPtr b = Make16(100, 2, 0, DSBCAPS_CTRLVOLUME, true);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    const std::vector<int16_t> out = device->Mixer().Mix(400);
    EXPECT_EQ(out[2 * 10], 5);  // halfway between source frames 5 and 6 would be 5.5 at 11
    EXPECT_EQ(out[2 * 11], 6);  // 5 + 0.5 rounds up
    // Output frame 199 falls on 99.5, past the last source frame. The last sample is held there;
    // blending with silence would give about 50.
    EXPECT_EQ(out[2 * 199], 99);
    EXPECT_EQ(out[2 * 200], 0) << "ends after twice as many output frames";

    // The mix now holds one sample per frame, so index 0 is the whole first frame. The earlier
    // buffer has ended and adds nothing.
    device->Mixer().SetOutputFormat(kRate, 1);
    DirectSoundBufferPtr lr = Make16(10, 2, 0);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    ASSERT_EQ(lr->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    static_cast<int16_t*>(p1)[0] = 1000;
    static_cast<int16_t*>(p1)[1] = 3000;
    ASSERT_EQ(lr->Unlock(p1, n1, nullptr, 0), DS_OK);
    ASSERT_EQ(lr->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(device->Mixer().Mix(1)[0], 2000) << "mono output averages left and right";
}

TEST_F(ManualSound, ThreeDBuffersPlayCentredWithDeferredValues) {
    DirectSoundBufferPtr b = Make16(10, 2, 0, DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    ASSERT_EQ(b->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    static_cast<int16_t*>(p1)[0] = 1000;
    static_cast<int16_t*>(p1)[1] = 3000;
    ASSERT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
    DirectSound3DBufferPtr b3d;
    ASSERT_EQ(b->QueryInterface3DBuffer(&b3d), DS_OK);
    // A deferred value waits in pending, while an immediate one, like the distance below, is
    // committed at once.
    ASSERT_EQ(b3d->SetPosition(100.0f, 0.0f, 0.0f, DS3D_DEFERRED), DS_OK);
    ASSERT_EQ(b3d->SetMinDistance(5.0f, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    const std::vector<int16_t> out = device->Mixer().Mix(1);
    EXPECT_EQ(out[0], 2000) << "a stereo file in a 3D buffer is its mono downmix";
    EXPECT_EQ(out[1], 2000);
    const DS3DBUFFER_STATE s = b3d->GetState();
    EXPECT_EQ(s.position.pending, (DSVECTOR{100.0f, 0.0f, 0.0f}));
    EXPECT_EQ(s.position.committed, (DSVECTOR{}));
    EXPECT_EQ(s.minDistance.committed, 5.0f);

    DirectSound3DListenerPtr listener;
    ASSERT_EQ(primary->QueryInterfaceListener(&listener), DS_OK);
    ASSERT_EQ(listener->SetRolloffFactor(2.0f, DS3D_DEFERRED), DS_OK);
    EXPECT_EQ(listener->GetState().rolloff.committed, 1.0f);
    // One commit on the listener applies its own deferred values and those of the 3D buffers, so
    // the position set earlier on b3d takes effect here as well.
    ASSERT_EQ(listener->CommitDeferredSettings(), DS_OK);
    EXPECT_EQ(listener->GetState().rolloff.committed, 2.0f);
    EXPECT_EQ(b3d->GetState().position.committed, (DSVECTOR{100.0f, 0.0f, 0.0f}));
}

TEST_F(ManualSound, LostBufferNeedsRestore) {
    DirectSoundBufferPtr b = Make16(100, 1, 1000);
    // Play meets the fault, and the buffer then stays lost: the Lock after it fails too, without
    // another fault being injected.
    InjectSoundFault(SoundFault::BufferLost);
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    EXPECT_EQ(b->Lock(0, 2, &p1, &n1, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    // Makes one Restore fail, so a caller has to be ready to try again. A successful Restore
    // brings back a usable buffer but not its contents, which must be written anew.
    InjectSoundFault(SoundFault::Restore);
    EXPECT_EQ(b->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Restore(), DS_OK);
    EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(HeardFrames(200), 0u) << "the samples were lost with the buffer";
}

TEST_F(ManualSound, InjectedFaultsSkipAndCount) {
    // One matching call is let through and the next one fails; after that the fault is used up. So
    // Make16 succeeds, the second creation runs out of memory and the third works. The primary
    // buffer was made before this line and is not counted.
    InjectSoundFault(SoundFault::CreateBuffer, 1, 1);
    EXPECT_TRUE(Make16(10, 1, 0) != nullptr);
    DirectSoundBufferPtr none;
    const WAVEFORMATEX f = Pcm(1, 16);
    DSBUFFERDESC desc;
    desc.dwSize = DSBUFFERDESC_SIZE;
    desc.dwBufferBytes = 20;
    desc.lpwfxFormat = &f;
    EXPECT_EQ(device->CreateSoundBuffer(&desc, &none, nullptr), DSERR_OUTOFMEMORY);
    EXPECT_EQ(device->CreateSoundBuffer(&desc, &none, nullptr), DS_OK);
    DSCAPS caps;
    // GetCaps is refused until the caller has filled in the structure's size.
    EXPECT_EQ(device->GetCaps(&caps), DSERR_INVALIDPARAM);
    caps.dwSize = DSCAPS_SIZE;
    EXPECT_EQ(device->GetCaps(&caps), DS_OK);
}

// Stands outside the fixture, whose SetUp needs a device to be created. A failed creation must
// leave the pointer null.
TEST(SoundDevice, NoDeviceBackendGivesNoDriver) {
    SetSoundBackend(SoundBackend::NoDevice);
    DirectSoundPtr device;
    EXPECT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
    SetSoundBackend(SoundBackend::Sdl);
}

TEST(SoundDevice, SdlDeviceOpensOnTheDummyDriver) {
    DirectSoundPtr device;
    ASSERT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DS_OK);
    DSBUFFERDESC desc;
    desc.dwSize = DSBUFFERDESC_SIZE;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    DirectSoundBufferPtr primary;
    ASSERT_EQ(device->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    const WAVEFORMATEX f = Pcm(2, 16);
    EXPECT_EQ(primary->SetFormat(&f), DS_OK);
    EXPECT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // The rate the device opens with is left open; it just has to be known, that is, not zero.
    EXPECT_GT(device->Mixer().Rate(), 0u);
}

// Signals are counted, not merged: two Sets on b satisfy two waits, each taking one and returning
// b's index 1, and the third wait times out.
TEST(AutoResetEvent, CountsSignalsAndWakesAWaiter) {
    AutoResetEvent a, b;
    b.Set();
    b.Set();
    EXPECT_EQ(WaitForAnyEvent({&a, &b}, 0), 1);
    EXPECT_EQ(WaitForAnyEvent({&a, &b}, 0), 1);
    EXPECT_EQ(WaitForAnyEvent({&a, &b}, 0), kWaitTimeout);
    // It does not matter whether Set runs before or after the wait begins, as a signal stays
    // pending until taken. The join is needed because destroying a joinable std::thread ends the
    // program.
    std::thread t([&] { a.Set(); });
    EXPECT_EQ(WaitForAnyEvent({&a, &b}, kWaitInfinite), 0);
    t.join();
    b.Set();
    b.Reset();
    EXPECT_EQ(b.Pending(), 0u);
}

}  // namespace
