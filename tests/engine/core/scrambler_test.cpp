/*
 * Checks a reversible, key-driven byte scrambler, in memory and through files. Scrambling puts the
 * key in front of the data and transforms both together, so a block is longer than its data by the
 * key length. Unscrambling undoes this, strips the key and returns the data length, or -1 without
 * touching the output when the key or block does not fit. WriteBlock and ReadBlock do the same on
 * a FILE, where the reader must ask for the data lengths in the order they were written.
 */
#include "engine/core/scrambler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Scramble(const std::string& key, const std::string& data) {
    // The spare byte keeps the buffer from being empty when key and data both are.
    Bytes out(key.size() + data.size() + 1, 0xEE);
    const int32_t n =
        Scrambler().Transform(Scrambler::kScramble, data.data(), static_cast<uint32_t>(data.size()),
                              out.data(), key.data(), static_cast<uint32_t>(key.size()));
    EXPECT_EQ(n, static_cast<int32_t>(key.size() + data.size()));
    out.resize(key.size() + data.size());
    return out;
}

// Unscrambles into a buffer prefilled with a marker; returns the result and the buffer.
int32_t Unscramble(const std::string& key, const Bytes& block, Bytes& out) {
    // The extra byte stays a marker even with an empty key, when the data fills the rest of the
    // buffer.
    out.assign(block.size() + 1, 0xEE);
    return Scrambler().Transform(Scrambler::kUnscramble, block.data(),
                                 static_cast<uint32_t>(block.size()), out.data(), key.data(),
                                 static_cast<uint32_t>(key.size()));
}

std::string LongData() {
    std::string data;
    for (int i = 0; i < 1000; ++i) {
        // Because 37 is odd, 256 steps run through all byte values once, so the data contains nul
        // and high bytes; it begins 11, 48, 85.
        data.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    }
    return data;
}

}  // namespace

TEST(Scrambler, KnownVectors) {
    struct Case {
        std::string key;
        std::string data;
        Bytes expected;
    };
    // With the empty key each output adds the previous one, modulo 256: 0x61, then 0x61 + 0x62 =
    // 0xc3, then 0xc3 + 0x63 = 0x126, of which 0x26 remains. With "AB" and no data the block is
    // the key alone, and the result matches reversing it first and adding after: 0x42, then 0x42 +
    // 0x41 = 0x83.
    const Case cases[] = {
        // Pairs "x1" (chained add), "y2" (running add with 'y'), "z0" (reverse).
        {"x1y2z0", "Hi!", {0x7d, 0x50, 0x32, 0x45, 0xa2, 0x00, 0xa8, 0x54, 0x4d}},
        {"", "abc", {0x61, 0xc3, 0x26}},
        {"AB", "", {0x42, 0x83}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Scramble(c.key, c.data), c.expected) << "key \"" << c.key << "\"";
    }
}

TEST(Scrambler, RoundTripOverKeysAndLengths) {
    // Some keys hold bytes of 0x80 and above, which become negative if they are handled as signed
    // characters.
    const std::string keys[] = {"",         "AB",         "x1y2z0", "Tq7vKr2s",
                                "\xF0\x81", "\x90\xFF!3", "z0z0",   "Lp4wGn8rXc3tHm6yBq9d"};
    const std::string datas[] = {"", "Q", "Hello, laboratory!\r\n", LongData()};
    for (const std::string& key : keys) {
        for (const std::string& data : datas) {
            Bytes out;
            const Bytes block = Scramble(key, data);
            ASSERT_EQ(Unscramble(key, block, out), static_cast<int32_t>(data.size()));
            EXPECT_EQ(std::string(out.begin(), out.begin() + data.size()), data)
                << "key length " << key.size() << ", data length " << data.size();
            EXPECT_EQ(out[data.size()], 0xEE) << "wrote past the data";
        }
    }
}

TEST(Scrambler, TwoReversingPairsCancel) {
    // "z0" and "q0" reverse; together they leave the plain chained add of the empty key.
    const Bytes twice = Scramble("z0q0", "abc");
    // The key is part of the block, so for equal input the keyless call must be given the key's
    // characters as data.
    const Bytes none = Scramble("", std::string("z0q0") + "abc");
    EXPECT_EQ(twice, none);
}

TEST(Scrambler, FailuresLeaveTheOutputUntouched) {
    const Bytes block = Scramble("x1y2z0", "secret");
    struct Case {
        const char* what;
        std::string key;
        Bytes block;
    };
    const Case cases[] = {
        {"wrong key of the same length", "x1y2z1", block},
        {"wrong longer key", "x1y2z0AB", block},
        {"block shorter than the key", "x1y2z0", Bytes(block.begin(), block.begin() + 5)},
        {"every byte damaged", "x1y2z0",
         [&] {
             Bytes b = block;
             // The loop changes a copy made inside the lambda; the other cases need block intact.
             for (uint8_t& v : b) {
                 v ^= 0x40;
             }
             return b;
         }()},
    };
    for (const Case& c : cases) {
        Bytes out;
        EXPECT_EQ(Unscramble(c.key, c.block, out), -1) << c.what;
        // The whole buffer still holds the marker, so the key has to be checked before the first
        // byte is written out.
        EXPECT_EQ(out, Bytes(c.block.size() + 1, 0xEE)) << c.what;
    }
}

TEST(Scrambler, BlockAsLongAsTheKeyHoldsNoData) {
    Bytes out;
    // Zero is a success with no data and must stay distinct from the -1 of a failure.
    EXPECT_EQ(Unscramble("Tq7vKr2s", Scramble("Tq7vKr2s", ""), out), 0);
}

TEST(Scrambler, UnknownModeFails) {
    uint8_t out[8] = {};
    EXPECT_EQ(Scrambler().Transform(2, "abc", 3, out, "AB", 2), -1);
}

class ScramblerFile : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = std::tmpfile();
        ASSERT_NE(file_, nullptr);
    }
    void TearDown() override { std::fclose(file_); }
    FILE* file_ = nullptr;
};

TEST_F(ScramblerFile, BlocksRoundTripAndAnEmptyBlockIsNoFailure) {
    const Scrambler s;
    const char key[] = "Lp4wGn8rXc3tHm6yBq9d";
    // Leaves out the terminator, which is not part of the key; 20 bytes remain.
    const uint32_t keyLength = sizeof(key) - 1;
    EXPECT_EQ(s.WriteBlock("owner", 5, key, keyLength, file_), 5 + 20);
    // An empty block still writes the 20 key bytes, so the reader can check the key and stay in
    // step.
    EXPECT_EQ(s.WriteBlock("", 0, key, keyLength, file_), 20);
    EXPECT_EQ(s.WriteBlock("tail", 4, key, keyLength, file_), 4 + 20);
    std::rewind(file_);

    // The zero filling supplies the terminators, since ReadBlock writes just the data bytes.
    char owner[6] = {};
    char empty[1] = {'#'};
    char tail[5] = {};
    EXPECT_EQ(s.ReadBlock(owner, 5, key, keyLength, file_), 5);
    EXPECT_STREQ(owner, "owner");
    EXPECT_EQ(s.ReadBlock(empty, 0, key, keyLength, file_), 0);
    EXPECT_EQ(empty[0], '#');
    EXPECT_EQ(s.ReadBlock(tail, 4, key, keyLength, file_), 4);
    EXPECT_STREQ(tail, "tail");
    // Nothing is left: a short read is a failure, not an empty block.
    EXPECT_EQ(s.ReadBlock(empty, 0, key, keyLength, file_), -1);
}

TEST_F(ScramblerFile, WrongKeyAndShortReadFailWithoutWriting) {
    const Scrambler s;
    ASSERT_EQ(s.WriteBlock("abcd", 4, "AB", 2, file_), 6);
    std::rewind(file_);
    char out[8];
    std::memset(out, '#', sizeof(out));
    // The wrong key has the right length, so all 6 bytes are read and only the key check can fail.
    EXPECT_EQ(s.ReadBlock(out, 4, "AC", 2, file_), -1);
    // The failed read has already moved the file position, so the next attempt must start from the
    // beginning again.
    std::rewind(file_);
    // Asking for 5 data bytes plus the 2 of the key needs 7, but the file holds 6.
    EXPECT_EQ(s.ReadBlock(out, 5, "AB", 2, file_), -1);
    EXPECT_EQ(std::string(out, sizeof(out)), std::string(8, '#'));
}

TEST(ScramblerWrite, ShortWriteFails) {
    // Opened for reading only, so the write itself fails although the FILE pointer is valid.
    FILE* readOnly = std::fopen("/dev/null", "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(Scrambler().WriteBlock("abcd", 4, "AB", 2, readOnly), -1);
    std::fclose(readOnly);
}
