/*
 * Plays Ogg files through a streaming sound buffer and checks the samples that come out of the
 * mixer. The sound backend is manual, so a test mixes one segment at a time and waits for the
 * stream's refill thread to answer before it goes on; what is heard is then the same on each run.
 * Helper functions take Ogg files apart into pages, so that tests can build chained files and
 * files with a page missing. One test instead mixes from a second thread while the stream is
 * stopped, replayed and closed.
 */
#include "engine/sound/music_stream.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <chrono>
#include <thread>

#include "engine/sound/mirn_sound.h"
#include "platform/sound/mixer.h"
#include "tests/engine/sound/sound_test_util.h"

namespace {

// The pages of an Ogg file, each as its bytes.
std::vector<std::string> OggPages(const std::string& bytes) {
    std::vector<std::string> pages;
    size_t at = 0;
    // A page is a 27-byte header, a table with one size byte per segment, and the body. Byte 26 is
    // the segment count: two segments of 255 and 10 bytes make 27 + 2 + 265 = 294.
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        const size_t segments = static_cast<uint8_t>(bytes[at + 26]);
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i) {
            size += static_cast<uint8_t>(bytes[at + 27 + i]);
        }
        pages.push_back(bytes.substr(at, size));
        at += size;
    }
    // Fails if the walk stopped at bytes that start no page, or if the last page is cut short and
    // at ran past the end.
    EXPECT_EQ(at, bytes.size()) << "every byte is in a page";
    return pages;
}

// The frames decoded up to the end of the page (its granule position).
int64_t Granule(const std::string& page) {
    int64_t g = 0;
    // The position is stored low byte first in bytes 6 to 13, so it is read from the top down:
    // 0x22, 0x56 and six zeros give 0x5622 = 22050.
    for (int i = 7; i >= 0; --i) {
        g = (g << 8) | static_cast<uint8_t>(page[6 + i]);
    }
    return g;
}

// The same stream under another serial number, so it can follow another one as a new link.
std::string WithSerial(const std::string& bytes, uint32_t serial) {
    std::string out;
    for (std::string page : OggPages(bytes)) {
        for (int i = 0; i < 4; ++i) {
            // The serial is stored low byte first in bytes 14 to 17: 0x1234 becomes 34 12 00 00.
            page[14 + i] = static_cast<char>((serial >> (8 * i)) & 0xFF);
        }
        ogg_page p;
        p.header = reinterpret_cast<unsigned char*>(page.data());
        p.header_len = 27 + static_cast<uint8_t>(page[26]);
        p.body = p.header + p.header_len;
        p.body_len = static_cast<long>(page.size()) - p.header_len;
        // The checksum covers the header, so a page with a changed serial would be rejected
        // without a new one. p points into the string, so the checksum is written into page
        // itself.
        ogg_page_checksum_set(&p);
        out += page;
    }
    return out;
}

// Where the last sound is heard, in frames from the start; 0 for none.
size_t HeardUntil(const std::vector<int16_t>& left) {
    // i stays one above the index looked at, which makes it the count to return and keeps the
    // unsigned value from passing below 0.
    for (size_t i = left.size(); i > 0; --i) {
        if (left[i - 1] != 0) {
            return i;
        }
    }
    return 0;
}

class MusicStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        ASSERT_EQ(sound.Create(nullptr, 0, 2, 22050, 16, &log.log), 1);
    }
    SoundMixer& Mixer() { return sound.GetDevice()->Mixer(); }

    // Plays one segment of the stream and waits until its refill thread has answered it, so that
    // nothing depends on scheduling. Returns the left channel of what was heard.
    std::vector<int16_t> Segment(MusicStream& stream) {
        // Both values are read before mixing. The refill thread may answer while Mix still runs,
        // and a count taken afterwards would wait for a refill that has already happened. The
        // stream may also stop during this segment.
        const uint32_t before = stream.GetRefillCount();
        const bool playing = stream.IsPlaying() != 0;
        // Mix takes frames: a segment of 1470 bytes is 735 mono frames of 16 bits. The output is
        // interleaved stereo, hence the step of 2 below.
        const std::vector<int16_t> out = Mixer().Mix(stream.GetSegmentBytes() / 2);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The deadline turns a thread that does not answer into a failed check instead of a hang.
        while (playing && stream.GetRefillCount() == before &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_TRUE(!playing || stream.GetRefillCount() > before) << "the refill thread answered";
        std::vector<int16_t> left;
        for (size_t i = 0; i < out.size(); i += 2) {
            left.push_back(out[i]);
        }
        return left;
    }
    static bool Silent(const std::vector<int16_t>& s) {
        return std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; });
    }

    const ManualBackend manual;
    TempFolder folder;
    TestLog log{folder};
    CMirnSound sound;
};

TEST_F(MusicStreamTest, SegmentsAreWholeFrames) {
    struct Row {
        uint32_t rate;
        uint16_t channels;
        uint32_t seconds;
        uint32_t segment;
        uint32_t buffer;
    };
    // At 11025 Hz, 22050 bytes / 30 is 735, which is not a whole number of 2-byte frames, so the
    // segment is 736 and the buffer 30 x 736 = 22080. In stereo, 44100 x 4 bytes x 2 s / 30 =
    // 11760.
    const Row rows[] = {
        {22050, 1, 1, 1470, 44100}, {11025, 1, 1, 736, 22080}, {44100, 2, 2, 11760, 11760 * 30}};
    for (const Row& row : rows) {
        const std::string path = WriteOggSine(folder, "s" + std::to_string(row.rate) + ".ogg", 2000,
                                              row.channels, row.rate);
        MusicStream stream;
        ASSERT_EQ(stream.Open(sound.GetDevice(), 0, path.c_str(), row.seconds, 30), 0);
        EXPECT_EQ(stream.GetSegmentBytes(), row.segment) << row.rate;
        EXPECT_EQ(stream.GetBufferBytes(), row.buffer) << row.rate;
        DSBCAPS caps;
        ASSERT_EQ(stream.GetBuffer()->GetCaps(&caps), DS_OK);
        EXPECT_EQ(caps.dwFlags, 0x10188u);
        EXPECT_EQ(stream.IsPlaying(), 0);
    }
}

TEST_F(MusicStreamTest, ShortClipIsHeardOnceThenStopsAfterABufferOfNotifications) {
    const std::string path = WriteOggSine(folder, "clip.ogg", 5512);  // a quarter second
    MusicStream stream;
    ASSERT_EQ(stream.Open(sound.GetDevice(), 0, path.c_str(), 1, 30), 0);
    // The second round shows that a stream that ended by itself plays again from its start.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(stream.Play(0), 0);
        std::vector<int16_t> heard;
        for (int n = 1; n <= 30; ++n) {
            EXPECT_EQ(stream.IsPlaying(), 1) << "before notification " << n;
            const std::vector<int16_t> s = Segment(stream);
            heard.insert(heard.end(), s.begin(), s.end());
        }
        EXPECT_EQ(stream.IsPlaying(), 0) << "stopped at the 30th notification, round " << round;
        EXPECT_FALSE(Silent(std::vector<int16_t>(heard.begin(), heard.begin() + 5000)));
        // The clip's 5512 frames end within the eighth segment of 735. The rest of the 30 segments
        // is silence, with 88 frames of slack allowed.
        EXPECT_TRUE(Silent(std::vector<int16_t>(heard.begin() + 5600, heard.end())));
        EXPECT_TRUE(Silent(Mixer().Mix(2000)));
    }
}

TEST_F(MusicStreamTest, LoopingStreamCrossesTheEndWithoutAGap) {
    const std::string path = WriteOggSine(folder, "loop.ogg", 6615);  // 0.3 s
    MusicStream stream;
    ASSERT_EQ(stream.Open(sound.GetDevice(), 0, path.c_str(), 1, 30), 0);
    ASSERT_EQ(stream.Play(1), 0);
    std::vector<int16_t> heard;
    // 75 segments are 55125 frames: more than eight passes through the file and two and a half
    // turns of the buffer.
    for (int n = 0; n < 75; ++n) {
        const std::vector<int16_t> s = Segment(stream);
        heard.insert(heard.end(), s.begin(), s.end());
    }
    EXPECT_EQ(stream.IsPlaying(), 1);
    // A 441 Hz sine never stays near zero for long; a gap at the loop point would.
    size_t quiet = 0, longest = 0;
    for (int16_t v : heard) {
        // quiet is the length of the present run of low samples and longest the maximum so far.
        // One period is 50 frames, so zero crossings alone give short runs.
        quiet = std::abs(v) < 500 ? quiet + 1 : 0;
        longest = std::max(longest, quiet);
    }
    EXPECT_LT(longest, 10u);
    EXPECT_EQ(stream.Stop(), 0);
    EXPECT_EQ(stream.IsPlaying(), 0);
    EXPECT_EQ(stream.Stop(), 0) << "stopping a stopped stream";
}

TEST_F(MusicStreamTest, PlayWhilePlayingRestartsFromTheStart) {
    const std::string path = WriteOggSine(folder, "long.ogg", 44100);
    MusicStream stream;
    ASSERT_EQ(stream.Open(sound.GetDevice(), 0, path.c_str(), 1, 30), 0);
    ASSERT_EQ(stream.Play(0), 0);
    const std::vector<int16_t> first = Segment(stream);
    for (int n = 0; n < 40; ++n) {
        Segment(stream);
    }
    // After 41 segments, 30135 of the 44100 frames, the stream is still playing. The next segment
    // must equal the first sample by sample, with nothing left from the old position.
    ASSERT_EQ(stream.Play(0), 0);
    EXPECT_EQ(Segment(stream), first);
}

TEST_F(MusicStreamTest, StopReplayAndCloseWhileTheThreadRuns) {
    const std::string path = WriteOggSine(folder, "busy.ogg", 22050);
    MusicStream stream;
    for (int round = 0; round < 10; ++round) {
        ASSERT_EQ(stream.Open(sound.GetDevice(), 0, path.c_str(), 1, 30), 0);
        ASSERT_EQ(stream.Play(round % 2), 0);
        // Mix from another thread as the audio callback would, while the caller acts.
        std::atomic<bool> run{true};
        // Mixing goes on through Stop, Play and Close, so each of them must work while the buffer
        // is in use. run has to be cleared before the join, or the join would not return.
        std::thread callback([&] {
            while (run) {
                Mixer().Mix(64);
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(stream.Stop(), 0);
        ASSERT_EQ(stream.Play(1), 0);
        stream.SetVolume(-600);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (round % 3 == 0) {
            ASSERT_EQ(stream.Play(0), 0);
        }
        stream.Close();
        EXPECT_EQ(stream.IsPlaying(), 0);
        run = false;
        callback.join();
    }
    stream.Close();
}

TEST_F(MusicStreamTest, EmptyLoopingFileEndsInsteadOfSpinning) {
    const std::string path = WriteOggSine(folder, "empty.ogg", 0);
    MusicStream stream;
    ASSERT_EQ(stream.Open(sound.GetDevice(), 0, path.c_str(), 1, 30), 0);
    // With no frames in the file, going back to the start at each end would never yield a sample.
    // The stream has to give up and finish after one buffer of silence, even when asked to loop.
    ASSERT_EQ(stream.Play(1), 0);
    for (int n = 0; n < 30; ++n) {
        EXPECT_TRUE(Silent(Segment(stream)));
    }
    EXPECT_EQ(stream.IsPlaying(), 0);
}

TEST_F(MusicStreamTest, ChainedLinksPlayOnOnlyInTheSameFormat) {
    struct Row {
        const char* what;
        uint16_t channels;
        uint32_t rate;
        bool heard;  // whether the second link is played
    };
    const Row rows[] = {{"same format", 1, 22050, true},
                        {"another rate", 1, 11025, false},
                        {"another channel count", 2, 22050, false}};
    const std::string first = ReadBytes(WriteOggSine(folder, "first.ogg", 22050));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // row.rate is also the frame count, so the second link lasts one second at any rate.
        const std::string second =
            ReadBytes(WriteOggSine(folder, "second.ogg", row.rate, row.channels, row.rate));
        const std::string chained = folder.Path("chained.ogg");
        WriteBytes(chained, first + WithSerial(second, 0x1234));
        MusicStream stream;
        ASSERT_EQ(stream.Open(sound.GetDevice(), 0, chained.c_str(), 1, 30), 0);
        ASSERT_EQ(stream.Play(0), 0);
        std::vector<int16_t> heard;
        // 120 segments are four seconds, more than two seconds of sound and one buffer of silence,
        // so the bound matters only if the stream does not end.
        for (int n = 0; n < 120 && stream.IsPlaying() != 0; ++n) {
            const std::vector<int16_t> s = Segment(stream);
            heard.insert(heard.end(), s.begin(), s.end());
        }
        EXPECT_EQ(stream.IsPlaying(), 0) << "the stream ended";
        const size_t until = HeardUntil(heard);
        if (row.heard) {
            EXPECT_NEAR(static_cast<double>(until), 44100.0, 300.0);
        } else {
            EXPECT_NEAR(static_cast<double>(until), 22050.0, 300.0);
        }
    }
}

TEST_F(MusicStreamTest, AMissingPageIsReadPast) {
    constexpr int64_t kFrames = 12 * 22050;
    const std::vector<std::string> pages =
        OggPages(ReadBytes(WriteOggSine(folder, "whole.ogg", kFrames)));
    // Header pages have granule 0; leave out an audio page with audio pages on both sides.
    size_t firstAudio = 0;
    while (firstAudio < pages.size() && Granule(pages[firstAudio]) == 0) {
        ++firstAudio;
    }
    // Taking the second audio page leaves sound before the hole and, as the next check makes sure,
    // a page after it.
    const size_t gone = firstAudio + 1;
    ASSERT_LT(gone + 1, pages.size());
    std::string holed;
    for (size_t i = 0; i < pages.size(); ++i) {
        holed += i == gone ? std::string() : pages[i];
    }
    const std::string path = folder.Path("holed.ogg");
    WriteBytes(path, holed);
    MusicStream stream;
    ASSERT_EQ(stream.Open(sound.GetDevice(), 0, path.c_str(), 1, 30), 0);
    ASSERT_EQ(stream.Play(0), 0);
    std::vector<int16_t> heard;
    for (int n = 0; n < 500 && stream.IsPlaying() != 0; ++n) {
        const std::vector<int16_t> s = Segment(stream);
        heard.insert(heard.end(), s.begin(), s.end());
    }
    EXPECT_EQ(stream.IsPlaying(), 0);
    // A stream that ended at the hole would be heard to about this frame. Asking for half of the
    // audio after the hole as well leaves room for samples lost where decoding resumes.
    const int64_t before = Granule(pages[gone - 1]);
    const int64_t after = kFrames - Granule(pages[gone]);
    ASSERT_GT(after, 2000) << "audio follows the hole";
    EXPECT_GT(static_cast<int64_t>(HeardUntil(heard)), before + after / 2)
        << "the pages after the hole are played";
}

TEST_F(MusicStreamTest, FailuresAreResults) {
    MusicStream stream;
    EXPECT_EQ(stream.Play(0), DSERR_INVALIDCALL) << "never opened";
    EXPECT_EQ(stream.Stop(), 0);
    stream.SetVolume(-100);
    // A failed Open leaves nothing to play: Play gives the same error as on a stream that was
    // never opened.
    EXPECT_EQ(stream.Open(sound.GetDevice(), 0, folder.Path("none.ogg").c_str(), 1, 30), E_FAIL);
    EXPECT_EQ(stream.Play(0), DSERR_INVALIDCALL) << "open failed";
    const std::string junk = folder.Path("junk.ogg");
    WriteBytes(junk, std::string(5000, 'x'));
    EXPECT_LT(stream.Open(sound.GetDevice(), 0, junk.c_str(), 1, 30), 0);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    // The file has three channels, more than the stream accepts.
    const std::string surround = WriteOggSine(folder, "six.ogg", 1000, 3);
    EXPECT_EQ(stream.Open(sound.GetDevice(), 0, surround.c_str(), 1, 30), DSERR_BADFORMAT);
    const std::string fine = WriteOggSine(folder, "fine.ogg", 1000);
    // The last argument is the number of segments in the buffer, which cannot be 0.
    EXPECT_EQ(stream.Open(sound.GetDevice(), 0, fine.c_str(), 1, 0), DSERR_INVALIDPARAM);
    InjectSoundFault(SoundFault::QueryNotify);
    EXPECT_EQ(stream.Open(sound.GetDevice(), 0, fine.c_str(), 1, 30), DSERR_NOINTERFACE);
    // The fault is set before Open but shows up in Play, whose first fill locks the buffer.
    InjectSoundFault(SoundFault::Lock);
    ASSERT_EQ(stream.Open(sound.GetDevice(), 0, fine.c_str(), 1, 30), 0);
    EXPECT_EQ(stream.Play(0), DSERR_INVALIDCALL) << "the first fill's lock failed";
    stream.Close();
    stream.Close();
}

}  // namespace
