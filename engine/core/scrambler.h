#pragma once

#include <cstdint>
#include <cstdio>

// Keyed byte scrambler of the data files. A scrambled block carries the key in front of the data
// and is key length + data length bytes long; unscrambling checks that embedded key, so a wrong
// key is detected. It keeps casual editors out of the data files, nothing more.
class Scrambler {
public:
    enum Mode : int { kUnscramble = 0, kScramble = 1 };

    Scrambler() = default;
    virtual ~Scrambler() = default;

    // kScramble: turns inputLength data bytes into keyLength + inputLength output bytes and
    // returns that count. kUnscramble: turns a scrambled block of inputLength bytes back into
    // inputLength - keyLength output bytes and returns that count. Returns -1, with the output
    // untouched, when the embedded key does not match (a block shorter than the key included),
    // when the mode is unknown, the sizes do not fit or working memory runs out.
    int32_t Transform(int mode, const void* input, uint32_t inputLength, void* output,
                      const char* key, uint32_t keyLength) const;

    // Reads dataLength + keyLength bytes from file and unscrambles them into destination.
    // Returns dataLength (0 is a good empty block), or -1 when the read came up short or the key
    // does not match; destination is then untouched.
    int32_t ReadBlock(void* destination, uint32_t dataLength, const char* key, uint32_t keyLength,
                      FILE* file) const;

    // Scrambles dataLength bytes of source and writes the dataLength + keyLength bytes to file.
    // Returns that count, or -1 when the write came up short.
    int32_t WriteBlock(const void* source, uint32_t dataLength, const char* key, uint32_t keyLength,
                       FILE* file) const;
};
