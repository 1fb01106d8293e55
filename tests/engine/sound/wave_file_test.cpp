/*
 * Runs one table of hand-built WAV images through two layers: first the bare chunk walk in memory,
 * then buffer creation from a file on the manual backend. A row's outcome tells both tests what to
 * expect, so a new fixture is covered twice by adding it to the table. The last test follows
 * samples from the file through the buffer into the mixer's output.
 */
#include "engine/sound/wave_file.h"

#include <gtest/gtest.h>

#include "engine/sound/mirn_sound.h"
#include "engine/sound/static_soundbuffer.h"
#include "platform/sound/mixer.h"
#include "tests/engine/sound/sound_test_util.h"

namespace {

// NoWave means the chunk walk itself fails. Cut and Refused both pass the walk: Cut still makes a
// buffer from the data that is there, whereas Refused fails when the buffer is created.
enum class Outcome { Loads, NoWave, Cut, Refused };

struct Row {
    const char* name;
    std::string bytes;
    Outcome outcome;
    // Refused rows need it as well, because the walk finds their data before the format is turned
    // down.
    uint32_t dataBytes;  // for Loads and Cut
};

std::vector<Row> Rows() {
    const std::string pcm16 = Chunk("fmt ", FmtBody(1, 1, 22050, 16));
    const std::string data100 = Chunk("data", ConstantData16(50, 1, 1000));
    std::string fmt8 = FmtBody(1, 1, 11025, 8);
    // An odd length, so Chunk adds a pad byte that must not be counted: 33 bytes are expected, not
    // 34.
    std::string bytes8(33, '\x90');
    std::string fmt18 = FmtBody(1, 2, 22050, 16);
    // Appends an empty extension size, which makes the format body 18 bytes long.
    Put16(fmt18, 0);
    std::vector<Row> rows;
    rows.push_back(
        {"8-bit mono", Riff(Chunk("fmt ", fmt8) + Chunk("data", bytes8)), Outcome::Loads, 33});
    rows.push_back(
        {"16-bit stereo",
         Riff(Chunk("fmt ", FmtBody(1, 2, 44100, 16)) + Chunk("data", ConstantData16(10, 2, -5))),
         Outcome::Loads, 40});
    rows.push_back({"LIST before fmt", Riff(Chunk("LIST", "INFOabcd") + pcm16 + data100),
                    Outcome::Loads, 100});
    rows.push_back(
        {"odd chunk with pad", Riff(Chunk("junk", "abc") + pcm16 + data100), Outcome::Loads, 100});
    rows.push_back({"data before fmt", Riff(data100 + pcm16), Outcome::Loads, 100});
    rows.push_back({"fmt of 18 bytes", Riff(Chunk("fmt ", fmt18) + data100), Outcome::Loads, 100});
    rows.push_back({"fmt of 16 bytes", Riff(pcm16 + data100), Outcome::Loads, 100});
    // Offset 8 skips the chunk's id and length. Fourteen bytes of the body lack the bits per
    // sample, and the twelve of the next row lack the frame size too.
    rows.push_back({"fmt of 14 bytes", Riff(Chunk("fmt ", pcm16.substr(8, 14)) + data100),
                    Outcome::NoWave, 0});
    rows.push_back({"fmt of 12 bytes", Riff(Chunk("fmt ", pcm16.substr(8, 12)) + data100),
                    Outcome::NoWave, 0});
    rows.push_back(
        {"RIFF size beyond the file", Riff(pcm16 + data100, 100000), Outcome::Loads, 100});
    // The claimed size covers "WAVE" and the 24 bytes of the format chunk, so the walk must stop
    // at 28 although a whole data chunk follows.
    rows.push_back({"RIFF size ends before data",
                    Riff(pcm16 + data100, static_cast<uint32_t>(4 + pcm16.size())), Outcome::NoWave,
                    0});
    rows.push_back({"RIFF size 4", Riff(pcm16 + data100, 4), Outcome::NoWave, 0});
    // Of the 4000 bytes claimed 41 are present, and the odd last one is half a sample, which
    // leaves 40.
    rows.push_back({"data length beyond the file",
                    Riff(pcm16 + Chunk("data", ConstantData16(20, 1, 3) + "x", 4000)), Outcome::Cut,
                    40});
    rows.push_back(
        {"chunk header straddles the end", Riff(pcm16 + std::string("dat")), Outcome::NoWave, 0});
    // The chunk claims 16 bytes but the file ends after 10, so a format is not accepted in part as
    // data is.
    rows.push_back({"fmt cut by the end of the file", Riff(Chunk("fmt ", pcm16.substr(8, 10), 16)),
                    Outcome::NoWave, 0});
    rows.push_back({"no data chunk", Riff(pcm16), Outcome::NoWave, 0});
    rows.push_back({"not RIFF", "RIFX" + Riff(pcm16 + data100).substr(4), Outcome::NoWave, 0});
    rows.push_back({"shorter than a header", "RIFF\x10", Outcome::NoWave, 0});
    rows.push_back({"empty file", "", Outcome::NoWave, 0});
    rows.push_back({"non-PCM tag", Riff(Chunk("fmt ", FmtBody(3, 1, 22050, 16)) + data100),
                    Outcome::Refused, 100});
    // A frame takes 3 bytes, so 100 bytes hold 33 whole frames, or 99 bytes.
    rows.push_back({"24-bit PCM", Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 24)) + data100),
                    Outcome::Refused, 99});
    return rows;
}

TEST(WaveFile, ChunkWalkTable) {
    for (const Row& row : Rows()) {
        WaveChunks chunks;
        const bool found = FindWaveChunks(reinterpret_cast<const uint8_t*>(row.bytes.data()),
                                          row.bytes.size(), &chunks);
        EXPECT_EQ(found, row.outcome != Outcome::NoWave) << row.name;
        if (found) {
            EXPECT_EQ(chunks.dataBytes, row.dataBytes) << row.name;
            // The 99 picks out the 24-bit row: dropping its incomplete last frame counts as a cut,
            // although its outcome is Refused.
            EXPECT_EQ(chunks.dataCut, row.outcome == Outcome::Cut || row.dataBytes == 99)
                << row.name;
            // Whatever length the file claims, the reported range must end within the bytes given.
            EXPECT_LE(chunks.data + chunks.dataBytes,
                      reinterpret_cast<const uint8_t*>(row.bytes.data()) + row.bytes.size());
        }
    }
}

TEST(WaveFile, CreateFromEveryFixture) {
    const ManualBackend manual;
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    TestLog log(folder);
    CMirnSound sound;
    ASSERT_EQ(sound.Create(nullptr, 0, 2, 22050, 16, &log.log), 1);
    int index = 0;
    for (const Row& row : Rows()) {
        // The log grows over the whole loop, so each row gets a file name of its own and a message
        // with a path can be matched to its row.
        const std::string path = folder.Path("f" + std::to_string(index++) + ".wav");
        WriteBytes(path, row.bytes);
        CStaticSoundbuffer buffer;
        const int32_t made =
            buffer.Create(sound.GetDevice(), DSBCAPS_STATIC, path.c_str(), &log.log);
        const bool loads = row.outcome == Outcome::Loads || row.outcome == Outcome::Cut;
        EXPECT_EQ(made, loads ? 1 : 0) << row.name;
        const std::string text = log.Text();
        if (row.outcome == Outcome::NoWave) {
            EXPECT_NE(
                text.find("CStaticSoundbuffer::Create(...) File " + path + " is no Wave-File"),
                std::string::npos)
                << row.name;
        }
        if (row.outcome == Outcome::Refused) {
            EXPECT_NE(text.find("File " + path + " --> Next Line"), std::string::npos) << row.name;
            EXPECT_NE(text.find("Error DSERR_BADFORMAT: CStaticSoundBuffer::Create(...) Funktion "
                                "CreateSoundBuffer failed"),
                      std::string::npos)
                << row.name;
        }
        if (row.outcome == Outcome::Cut) {
            // The 40 is fixed because the table has a single Cut row.
            EXPECT_NE(text.find("Data of File " + path + " cut to 40 bytes"), std::string::npos);
        }
        if (loads) {
            DSBCAPS caps;
            ASSERT_EQ(buffer.GetBuffer()->GetCaps(&caps), DS_OK);
            // For the Cut row this is the shortened length, so the buffer is sized by what was
            // found and not by what the header claims.
            EXPECT_EQ(caps.dwBufferBytes, row.dataBytes) << row.name;
            EXPECT_EQ(caps.dwFlags, 0x100AAu) << row.name;
            // The buffer reports more flags than were asked for, while GetCreationFlags gives back
            // just those passed to Create.
            EXPECT_EQ(buffer.GetCreationFlags(), static_cast<uint32_t>(DSBCAPS_STATIC));
        }
    }
    CStaticSoundbuffer missing;
    EXPECT_EQ(missing.Create(sound.GetDevice(), 0, folder.Path("none.wav").c_str(), &log.log), 0);
    EXPECT_TRUE(
        log.Has("CStaticSoundbuffer::Create(...) Could not open File " + folder.Path("none.wav")));
    // f0.wav is the first row, which loaded above, so the null log alone accounts for this
    // failure.
    EXPECT_EQ(missing.Create(sound.GetDevice(), 0, folder.Path("f0.wav").c_str(), nullptr), 0)
        << "no log, no buffer";
}

TEST(WaveFile, SamplesArriveInTheBufferAndPlay) {
    const ManualBackend manual;
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    TestLog log(folder);
    CMirnSound sound;
    ASSERT_EQ(sound.Create(nullptr, 0, 2, 22050, 16, &log.log), 1);
    const std::string path = folder.Path("tone.wav");
    WriteBytes(path, Wav16(ConstantData16(100, 1, 12000)));
    CStaticSoundbuffer buffer;
    ASSERT_EQ(buffer.Create3D(sound.GetDevice(), 0, path.c_str(), &log.log), 1);
    DSBCAPS caps;
    ASSERT_EQ(buffer.GetBuffer()->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwFlags & DSBCAPS_CTRL3D, static_cast<uint32_t>(DSBCAPS_CTRL3D));
    EXPECT_EQ(caps.dwFlags & DSBCAPS_CTRLPAN, 0u);
    ASSERT_NE(buffer.Get3DBuffer(), nullptr);
    ASSERT_EQ(buffer.Play(0), DS_OK);
    // The output is interleaved stereo, so frame n starts at index 2 * n. Clip and device both run
    // at 22050 Hz, which makes the 100 clip frames fill output frames 0 to 99, and frame 100 is
    // silent because Play(0) does not loop.
    const std::vector<int16_t> out = sound.GetDevice()->Mixer().Mix(200);
    EXPECT_EQ(out[0], 12000);
    EXPECT_EQ(out[2 * 99], 12000);
    EXPECT_EQ(out[2 * 100], 0);
}

}  // namespace
