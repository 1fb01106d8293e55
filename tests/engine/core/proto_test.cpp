/*
 * Checks the engine's log file byte by byte: the banner written on opening, the three line
 * formats, the level threshold and the handling of files that cannot be opened. The fixture gives
 * each case its own folder and stops the wall clock at a known moment, so time stamps can be
 * compared literally. A case opens a log on the fixture's path, writes to it and reads the file
 * back through Logged, often while the log is still open, so lines have to reach the file without
 * waiting for Close.
 */
#include "engine/core/proto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/sound/dsound_results.h"
#include "platform/win/wall_clock.h"
#include "tests/engine/core/temp_folder.h"

namespace {
// The date is month/day/two-digit year of the moment fixed in SetUp, so 7 March 2026 reads
// 03/07/26.
const char kBanner[] =
    "\n***************** Protokollierung gestartet am : 03/07/26 ***********************\n";

class ProtoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        // Must come before a log is opened, since the banner already takes its date from this
        // clock. The one-digit hour, minute and second show the zero padding: 09:05:02.
        WallClockFix(LocalDateTime{2026, 3, 7, 9, 5, 2});
    }
    // The fixed time is shared beyond this object, so it has to be released or later tests would
    // run with a stopped clock.
    void TearDown() override { WallClockRelease(); }

    std::string Logged() const { return ReadBytes(path); }

    TempFolder folder;
    // Has to stay below folder: members are initialised in the order of declaration, and this one
    // calls folder.Path.
    const std::string path = folder.Path("Game.log");
};
}  // namespace

TEST_F(ProtoTest, LinesAreByteExact) {
    CProto log;
    ASSERT_EQ(log.Open(path.c_str(), nullptr), 1);
    log.Log(kLogInfo, "Init %s\t%s", "Window", "OK");
    log.LogFileLine(kLogError, "SoundManager.cpp", 117, "buffer %d", 3);
    log.LogDSError(kLogError, "CreateSoundBuffer", DSERR_BUFFERLOST);
    // This code has no entry in the name table, so the line carries "Unknown HRESULT" in place of
    // a name.
    log.LogDSError(kLogError, "Play", static_cast<HRESULT>(0x88780001u));
    log.LogDSError(kLogError, "Init", DSERR_GENERIC);
    // The line ends differ by method: Log writes a bare "\n", while LogFileLine and LogDSError
    // write a space and "\r\n". A shared ending would break the comparison.
    EXPECT_EQ(Logged(), std::string(kBanner) +
                            "09:05:02 : Init Window\tOK\n"
                            "09:05:02 : File: SoundManager.cpp, Line: 117: buffer 3 \r\n"
                            "09:05:02 : Error DSERR_BUFFERLOST: CreateSoundBuffer \r\n"
                            "09:05:02 : Error Unknown HRESULT: Play \r\n"
                            "09:05:02 : Error DSERR_GENERIC: Init \r\n");
}

TEST_F(ProtoTest, ThresholdDropsLowerLevels) {
    CProto log(path.c_str(), nullptr);
    ASSERT_TRUE(log.IsOpen());
    EXPECT_EQ(log.GetThreshold(), 1);
    // Level 0 lies below the lowest threshold, 1, so it is dropped by default and again after the
    // reset further down.
    log.Log(0, "never");
    log.SetThreshold(3);
    log.Log(kLogGroup, "dropped");
    log.LogFileLine(kLogGroup, "f", 1, "dropped");
    log.LogDSError(kLogGroup, "dropped", DS_OK);
    log.Log(kLogError, "kept");
    // Values below 1 are raised to 1, so a negative threshold cannot let level 0 through.
    log.SetThreshold(-4);
    EXPECT_EQ(log.GetThreshold(), 1);
    log.Log(0, "never");
    EXPECT_EQ(Logged(), std::string(kBanner) + "09:05:02 : kept\n");

    log.SetThreshold(kLogFatal);
    // Opening again puts the threshold back to 1, so a caller who wants a higher one must set it
    // after Open, not before.
    ASSERT_EQ(log.Open(path.c_str(), "wc"), 1);
    EXPECT_EQ(log.GetThreshold(), 1);
}

TEST_F(ProtoTest, ReopeningReplacesTheFile) {
    CProto log;
    ASSERT_EQ(log.Open(path.c_str(), nullptr), 1);
    log.Log(kLogInfo, "first run");
    // Moving the clock makes the second banner and stamp differ from the first, which shows that
    // the file was replaced and not appended to.
    WallClockFix(LocalDateTime{2031, 12, 24, 23, 59, 58});
    ASSERT_EQ(log.Open(path.c_str(), nullptr), 1);
    log.Log(kLogInfo, "second run");
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    // Logging to a closed log does nothing, even at the fatal level, and leaves the file as it
    // was.
    log.Log(kLogFatal, "after close");
    EXPECT_EQ(Logged(),
              "\n***************** Protokollierung gestartet am : 12/24/31 "
              "***********************\n"
              "23:59:58 : second run\n");
}

TEST_F(ProtoTest, UnopenableFileWritesNothingAndDoesNotBlock) {
    const std::string missing = folder.Path("no/such/folder/Game.log");
    const std::string tooLong = folder.Path(std::string(300, 'x') + ".log");
    // The name or the mode is at fault in each case: missing folders, a name that is too long,
    // read mode on a file that does not exist, a null name and an empty one.
    const struct {
        const char* name;
        const char* mode;
    } cases[] = {
        {missing.c_str(), nullptr},
        {tooLong.c_str(), nullptr},
        {path.c_str(), "r"},
        {nullptr, nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        CProto log;
        // The failure is reported on stderr. Capturing starts before Open and ends before the log
        // calls, so the expected text is the message of Open alone.
        testing::internal::CaptureStderr();
        EXPECT_EQ(log.Open(c.name, c.mode), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "CProto::CProto(...): Could not open Protofile\n");
        EXPECT_FALSE(log.IsOpen());
        log.Log(kLogFatal, "dropped");
        log.LogFileLine(kLogFatal, "f", 1, "dropped");
        log.LogDSError(kLogFatal, "dropped", DS_OK);
        // Even after a null or overlong name the stored name is a terminated string that fits its
        // buffer.
        EXPECT_LT(std::strlen(log.GetFileName()), CProto::kMaxFileName);
    }
    // None of the failed attempts may leave a file or folder behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Root()));
}

TEST_F(ProtoTest, OverlongTextsAreCutAndKeepTheirLineEnd) {
    CProto log(path.c_str(), nullptr);
    const std::string huge(5000, 'q');
    log.Log(kLogInfo, "%s", huge.c_str());
    log.LogFileLine(kLogInfo, huge.c_str(), 9, "%s", "text");
    log.LogDSError(kLogInfo, huge.c_str(), DSERR_NODRIVER);
    // Skips the banner; the - 1 leaves out the terminator that sizeof counts.
    const std::string logged = Logged().substr(sizeof kBanner - 1);

    const size_t first = logged.find('\n') + 1;
    // A cut line fills the buffer except for its terminator, and the newline is part of that
    // length. The text therefore has to be shortened to make room for it.
    EXPECT_EQ(first, CProto::kLineBuffer - 1);
    EXPECT_EQ(logged.substr(0, 14), "09:05:02 : qqq");

    const size_t second = logged.find('\n', first) + 1;
    EXPECT_EQ(second - first, CProto::kLineBuffer - 1);
    // The overlong file name pushes out the line number and the message, but the three closing
    // characters survive.
    EXPECT_EQ(logged.substr(second - 3, 3), " \r\n");

    // The sound error line is sized from its text: nothing is cut.
    EXPECT_EQ(logged.substr(second), "09:05:02 : Error DSERR_NODRIVER: " + huge + " \r\n");
}

// Three codes are given as numbers, which ties those names to the values themselves and not just
// to the constants. DS_OK is no error and has no entry, so it gets the fallback name.
TEST(ProtoNames, EveryTableEntryAndUnknownCodes) {
    const struct {
        HRESULT code;
        const char* name;
    } cases[] = {
        {DSERR_INVALIDCALL, "DSERR_INVALIDCALL"},
        {DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM"},
        {DSERR_ALLOCATED, "DSERR_ALLOCATED"},
        {DSERR_CONTROLUNAVAIL, "DSERR_CONTROLUNAVAIL"},
        {DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED"},
        {DSERR_NOINTERFACE, "DSERR_NOINTERFACE"},
        {static_cast<HRESULT>(0x80004005u), "DSERR_GENERIC"},
        {DSERR_NOAGGREGATION, "DSERR_NOAGGREGATION"},
        {static_cast<HRESULT>(0x8007000Eu), "DSERR_OUTOFMEMORY"},
        {DSERR_PRIOLEVELNEEDED, "DSERR_PRIOLEVELNEEDED"},
        {DSERR_BADFORMAT, "DSERR_BADFORMAT"},
        {DSERR_NODRIVER, "DSERR_NODRIVER"},
        {DSERR_ALREADYINITIALIZED, "DSERR_ALREADYINITIALIZED"},
        {DSERR_BUFFERLOST, "DSERR_BUFFERLOST"},
        {DSERR_OTHERAPPHASPRIO, "DSERR_OTHERAPPHASPRIO"},
        {static_cast<HRESULT>(0x887800AAu), "DSERR_UNINITIALIZED"},
        {DS_OK, "Unknown HRESULT"},
        {static_cast<HRESULT>(0x88780033u), "Unknown HRESULT"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(CProto::DSErrorName(c.code), c.name);
    }
}

TEST_F(ProtoTest, EngineLogIsOneInstance) {
    EXPECT_EQ(&EngineLog(), &EngineLog());
    ASSERT_EQ(EngineLog().Open(path.c_str(), nullptr), 1);
    EngineLog().Log(kLogFatal, "fatal %d", 4);
    // The instance outlives this test, so without Close it would still hold the file of this
    // fixture afterwards.
    EngineLog().Close();
    EXPECT_EQ(Logged(), std::string(kBanner) + "09:05:02 : fatal 4\n");
}
