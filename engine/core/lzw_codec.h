#pragma once

#include <cstdint>
#include <memory>

// 12-bit LZW with a fixed dictionary of 3839 strings (codes 256..4094), no dictionary reset,
// codes packed most significant bit first and 4095 as the end code. It packs the scene text of
// experiment records, so its byte stream is part of the laboratory file format.
//
// Both directions hand back a buffer allocated with malloc that the caller releases with free().
// A result of 0 always means failure (and the buffer is null): every valid stream holds at
// least one byte, so an empty input is refused rather than given a stream of its own.
class LzwCodec {
public:
    static constexpr int kBitsPerCode = 12;
    static constexpr int kTableSize = 5021;  // a prime, so probing visits every slot
    static constexpr int kHashShift = kBitsPerCode - 8;
    static constexpr uint32_t kMaxCode = 4094;
    static constexpr uint32_t kEndCode = 4095;
    static constexpr uint32_t kFirstCode = 256;
    static constexpr int kStackSize = 4000;

    LzwCodec();
    ~LzwCodec();
    LzwCodec(const LzwCodec&) = delete;
    LzwCodec& operator=(const LzwCodec&) = delete;

    // Packs inputLength bytes; returns the stream length (floor(12 * (codes + 2) / 8)).
    uint32_t Compress(uint8_t*& out, const uint8_t* input, uint32_t inputLength);

    // The largest scene text a laboratory may hold: far beyond any real experiment, and a bound
    // for streams that would unpack to gigabytes (a few kB of stream can ask for 64 MB).
    static constexpr uint32_t kSaneOutputLength = 32u << 20;

    // Unpacks a stream, reading no more than inputLength bytes and writing no more than
    // maxOutputLength (the largest output the caller accepts, such as a record's stored size or
    // kSaneOutputLength). A stream without its end code, with a code that was never defined,
    // that is cut short or that unpacks to more than maxOutputLength is refused (0, logged).
    uint32_t Decompress(uint8_t*& out, const uint8_t* input, uint32_t inputLength,
                        uint32_t maxOutputLength);

    // Releases the dictionary; the next Compress or Decompress allocates it again.
    void FreeTables();

private:
    class Output;

    bool EnsureTables();
    int FindSlot(uint32_t prefix, uint8_t character) const;
    void ResetReservoirs();
    bool WriteCode(Output& output, uint32_t code);
    bool ReadCode(const uint8_t* input, uint32_t inputLength, uint32_t& position, uint32_t& code);
    int UnfoldString(uint32_t code, int depth);

    uint32_t m_nOutputCapacity = 0;
    int32_t m_nInputBitCount = 0;
    uint32_t m_nInputBitBuffer = 0;
    int32_t m_nOutputBitCount = 0;
    uint32_t m_nOutputBitBuffer = 0;

    std::unique_ptr<int32_t[]> m_pCodeValue;
    std::unique_ptr<uint32_t[]> m_pPrefixCode;
    std::unique_ptr<uint8_t[]> m_pAppendCharacter;
    std::unique_ptr<uint8_t[]> m_pDecodeStack;
};
