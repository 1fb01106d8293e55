/*
 * Checks an LZW codec that writes 12-bit codes, most significant bit first, and closes a stream
 * with an end code. Small helpers run a fresh codec object per call and copy its malloc'd output
 * into a vector, so the decoder has to rebuild the dictionary from the stream alone. The tests
 * compare exact bytes, round trips and stream lengths, then feed in cut, invented and random
 * streams. A refused input shows as length 0 with no bytes.
 */
#include "engine/core/lzw_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/random.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Calls one direction of the codec and takes the malloc'd result into a vector.
template <typename Direction, typename... Limit>
Bytes RunCodec(Direction direction, const Bytes& input, uint32_t* length_out, Limit... limit) {
    LzwCodec codec;
    uint8_t* out = nullptr;
    // The limit pack is empty for Compress and holds one value for Decompress, which lets one call
    // expression fit both signatures.
    const uint32_t length =
        (codec.*direction)(out, input.data(), static_cast<uint32_t>(input.size()), limit...);
    if (length_out != nullptr) {
        *length_out = length;
    }
    // A refused input gives length 0; if out is still null, this makes an empty vector and free
    // accepts the null.
    Bytes result(out, out + length);
    std::free(out);
    return result;
}

Bytes Pack(const Bytes& input) {
    return RunCodec(&LzwCodec::Compress, input, nullptr);
}

Bytes Unpack(const Bytes& input, uint32_t* length = nullptr,
             uint32_t limit = LzwCodec::kSaneOutputLength) {
    return RunCodec(&LzwCodec::Decompress, input, length, limit);
}

// The 12-bit codes of a stream up to and without the end code.
std::vector<uint32_t> CodesOf(const Bytes& stream) {
    std::vector<uint32_t> codes;
    // Steps in bits because every second code starts in the middle of a byte: in 04 1f ff 00, bits
    // 0 to 11 give 0x041 = 65 and bits 12 to 23 give 0xfff, the end code. A tail shorter than 12
    // bits is ignored.
    for (size_t bit = 0; bit + 12 <= stream.size() * 8; bit += 12) {
        uint32_t code = 0;
        for (size_t b = bit; b < bit + 12; ++b) {
            code = (code << 1) | ((stream[b / 8] >> (7 - b % 8)) & 1u);
        }
        if (code == LzwCodec::kEndCode) {
            return codes;
        }
        codes.push_back(code);
    }
    // Marks the test as failed but does not stop it, so the caller still gets the codes read so
    // far.
    ADD_FAILURE() << "no end code";
    return codes;
}

Bytes RandomBytes(size_t count, uint32_t seed) {
    // The generator is shared state; seeding it here keeps the bytes independent of which tests
    // ran before.
    MirnSrand(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(MirnRand() & 0xFF);
    }
    return bytes;
}

struct KnownStream {
    const char* name;
    std::string input;
    std::vector<uint32_t> codes;
    Bytes stream;
};

// In ABABABA the strings AB, BA and ABA become 256, 257 and 258. Code 258 arrives before the
// decoder has completed that entry, so it must be built from the previous string AB plus its own
// first byte A. The run of a needs the same step for 256 and 257, and its codes cover 1 + 2 + 3 +
// 1 = 7 bytes.
TEST(LzwCodec, KnownStreams) {
    const KnownStream cases[] = {
        {"one byte", "A", {65}, {0x04, 0x1f, 0xff, 0x00}},
        {"repeated pair",
         "ABABABA",
         {65, 66, 256, 258},
         {0x04, 0x10, 0x42, 0x10, 0x01, 0x02, 0xff, 0xf0, 0x00}},
        {"run of one byte",
         "aaaaaaa",
         {97, 256, 257, 97},
         {0x06, 0x11, 0x00, 0x10, 0x10, 0x61, 0xff, 0xf0, 0x00}},
    };
    for (const KnownStream& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes packed = Pack(ToBytes(c.input));
        EXPECT_EQ(packed, c.stream);
        EXPECT_EQ(CodesOf(packed), c.codes);
        EXPECT_EQ(Unpack(packed), ToBytes(c.input));
    }
}

TEST(LzwCodec, RoundTripsAndKeepsTheLengthFormula) {
    Bytes full_table;  // every pair of bytes once: far more new strings than the table holds
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 64; ++b) {
            full_table.push_back(static_cast<uint8_t>(a));
            // Gives 64 second bytes for each first byte, for example 1, 5, 9 up to 253 when a is
            // 5. That makes 16384 distinct pairs, while 12 bits can number only 4096 codes.
            full_table.push_back(static_cast<uint8_t>(b * 4 + a % 4));
        }
    }
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "mo_element_" + std::to_string(i % 37) + " { POS 1.0 2.5 0.0 }\r\n";
    }
    const struct {
        const char* name;
        Bytes input;
    } cases[] = {
        {"single zero byte", Bytes{0}},
        {"byte 255", Bytes{255}},
        {"run of 10000 equal bytes", Bytes(10000, 'x')},
        {"full dictionary", full_table},
        {"100 kB random", RandomBytes(100 * 1024, 7)},
        {"repetitive text", ToBytes(text)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes packed = Pack(c.input);
        const size_t k = CodesOf(packed).size();
        // The stream takes the k codes, the end code and one more 12-bit unit, rounded down to
        // whole bytes: one code gives 36 / 8 = 4 bytes, four codes give 72 / 8 = 9.
        EXPECT_EQ(packed.size(), 12 * (k + 2) / 8);
        EXPECT_EQ(Unpack(packed), c.input);
    }
}

TEST(LzwCodec, FullDictionaryStopsAddingStrings) {
    // Random bytes fill the dictionary; a run after them would take about 45 codes if strings
    // were still added, but with the table full it is spelled from short existing strings.
    Bytes input = RandomBytes(20000, 3);
    // Packed without the run first, so that the difference in code counts below is the cost of the
    // run.
    const size_t codes_before_run = CodesOf(Pack(input)).size();
    input.insert(input.end(), 1000, 'x');
    const Bytes packed = Pack(input);
    const std::vector<uint32_t> codes = CodesOf(packed);
    uint32_t highest = 0;
    for (uint32_t code : codes) {
        highest = std::max(highest, code);
    }
    EXPECT_LE(highest, LzwCodec::kMaxCode);
    EXPECT_GT(highest, LzwCodec::kMaxCode - 50);
    // More than 250 codes for 1000 bytes means under 4 bytes per code. A growing table would use
    // strings of 1, 2, 3 and more bytes, and 44 of those already cover 990.
    EXPECT_GT(codes.size() - codes_before_run, 250u);
    EXPECT_EQ(Unpack(packed), input);
}

TEST(LzwCodec, OneCodecServesManyCallsAndSurvivesFreeTables) {
    LzwCodec codec;
    const Bytes first = ToBytes("first text, first text");
    const Bytes second = RandomBytes(5000, 11);
    // The first text comes again after the random one, so strings left over from another input
    // would show up as a wrong result.
    for (const Bytes* input : {&first, &second, &first}) {
        uint8_t* packed = nullptr;
        const uint32_t packed_length =
            codec.Compress(packed, input->data(), static_cast<uint32_t>(input->size()));
        ASSERT_GT(packed_length, 0u);
        // Freed between the two directions: the packed buffer must outlive the tables, and
        // Decompress must manage without those that Compress built.
        codec.FreeTables();
        uint8_t* unpacked = nullptr;
        const uint32_t length =
            codec.Decompress(unpacked, packed, packed_length, LzwCodec::kSaneOutputLength);
        EXPECT_EQ(Bytes(unpacked, unpacked + length), *input);
        std::free(packed);
        std::free(unpacked);
    }
}

// The appended bytes would decode to further codes if reading went on, so an unchanged result
// shows that the end code wins over the stream length.
TEST(LzwCodec, DecodingStopsAtTheEndCode) {
    Bytes stream = Pack(ToBytes("ABABABA"));
    stream.insert(stream.end(), {0x12, 0x34, 0x56});
    EXPECT_EQ(Unpack(stream), ToBytes("ABABABA"));
}

TEST(LzwCodec, EmptyInputIsRefused) {
    uint32_t length = 99;
    EXPECT_TRUE(RunCodec(&LzwCodec::Compress, Bytes{}, &length).empty());
    EXPECT_EQ(length, 0u);
}

// The zero bytes form 200 valid codes for byte 0 and fail only for want of an end code, so output
// already decoded must be dropped as well.
TEST(LzwCodec, DamagedStreamsFail) {
    const Bytes good = Pack(ToBytes("ABABABA"));  // codes 65 66 256 258, end
    Bytes no_end = good;
    no_end.resize(6);  // four whole codes, no end code
    const struct {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"empty", Bytes{}},
        {"one byte", Bytes{0x04}},
        {"no end code", no_end},
        {"cut inside the end code", Bytes(good.begin(), good.begin() + 7)},
        {"all zero bytes", Bytes(300, 0)},
        // 65 then 300: the next free code is 256, so 300 is undefined.
        {"undefined code", {0x04, 0x11, 0x2c, 0xff, 0xf0, 0x00}},
        // 65 then 257 while 256 is the next free code.
        {"code one past the next", {0x04, 0x11, 0x01, 0xff, 0xf0, 0x00}},
        {"first code not a byte", {0x10, 0x0f, 0xff, 0x00}},
        {"end code first", {0xff, 0xf0, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t length = 99;
        EXPECT_TRUE(Unpack(c.stream, &length).empty());
        EXPECT_EQ(length, 0u);
    }
}

TEST(LzwCodec, RandomStreamsNeverReadPastTheirEnd) {
    // The sanitizer build turns any stray read or write into a failure here.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        // Lengths run from 1 to 97 bytes. Noise may decode or be refused, and both outcomes pass.
        const Bytes noise = RandomBytes(1 + seed % 97, seed);
        uint32_t length = 0;
        const Bytes out = Unpack(noise, &length);
        EXPECT_EQ(out.size(), length);
    }
}

}  // namespace

TEST(LzwCodec, OutputPastTheCallersLimitIsRefused) {
    // A few kB of stream that unpack to 4 MB: the longest strings, over and over.
    const Bytes input(4u << 20, 'a');
    const Bytes stream = Pack(input);
    ASSERT_LT(stream.size(), 16u * 1024);
    uint32_t length = 0;
    EXPECT_EQ(Unpack(stream, &length, static_cast<uint32_t>(input.size())), input);
    // The limit is inclusive: the exact size passes above and one byte less is refused. Zero is a
    // real limit too, not a way to switch the check off.
    const uint32_t limits[] = {static_cast<uint32_t>(input.size()) - 1, 1000, 1, 0};
    for (const uint32_t limit : limits) {
        SCOPED_TRACE(limit);
        EXPECT_TRUE(Unpack(stream, &length, limit).empty());
        EXPECT_EQ(length, 0u);
    }
    EXPECT_EQ(Unpack(Pack(ToBytes("x")), &length, 1), ToBytes("x"));
}
