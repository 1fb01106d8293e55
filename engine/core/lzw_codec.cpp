#include "engine/core/lzw_codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/proto.h"

// A malloc'd byte buffer that grows as bytes are emitted and is handed to the caller at the end.
class LzwCodec::Output {
public:
    Output(uint32_t& capacity, uint32_t limit) : m_nCapacity(capacity), m_nLimit(limit) {}
    ~Output() { std::free(m_pData); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool Reserve(uint64_t wanted) {
        if (wanted > UINT32_MAX) {
            return false;
        }
        wanted = std::min<uint64_t>(wanted, m_nLimit);
        if (wanted <= m_nCapacity) {
            return true;
        }
        void* grown = std::realloc(m_pData, static_cast<size_t>(wanted));
        if (grown == nullptr) {
            return false;
        }
        m_pData = static_cast<uint8_t*>(grown);
        m_nCapacity = static_cast<uint32_t>(wanted);
        return true;
    }

    bool Full() const { return m_nLength == m_nLimit; }

    bool Emit(uint8_t byte) {
        // Doubling keeps long outputs linear; the stream itself does not depend on it.
        if (Full() ||
            (m_nLength == m_nCapacity && !Reserve(static_cast<uint64_t>(m_nCapacity) * 2 + 100))) {
            return false;
        }
        m_pData[m_nLength++] = byte;
        return true;
    }

    uint32_t HandOver(uint8_t*& out) {
        out = m_pData;
        m_pData = nullptr;
        return m_nLength;
    }

private:
    uint32_t& m_nCapacity;
    const uint32_t m_nLimit;
    uint8_t* m_pData = nullptr;
    uint32_t m_nLength = 0;
};

LzwCodec::LzwCodec() {
    EnsureTables();
}

LzwCodec::~LzwCodec() {
    FreeTables();
}

void LzwCodec::FreeTables() {
    m_pCodeValue.reset();
    m_pPrefixCode.reset();
    m_pAppendCharacter.reset();
    m_pDecodeStack.reset();
}

bool LzwCodec::EnsureTables() {
    if (!m_pCodeValue) {
        m_pCodeValue.reset(new (std::nothrow) int32_t[kTableSize]);
    }
    if (!m_pPrefixCode) {
        m_pPrefixCode.reset(new (std::nothrow) uint32_t[kTableSize]);
    }
    if (!m_pAppendCharacter) {
        m_pAppendCharacter.reset(new (std::nothrow) uint8_t[kTableSize]);
    }
    if (!m_pDecodeStack) {
        m_pDecodeStack.reset(new (std::nothrow) uint8_t[kStackSize]);
    }
    return m_pCodeValue && m_pPrefixCode && m_pAppendCharacter && m_pDecodeStack;
}

void LzwCodec::ResetReservoirs() {
    m_nInputBitCount = 0;
    m_nInputBitBuffer = 0;
    m_nOutputBitCount = 0;
    m_nOutputBitBuffer = 0;
}

// Open addressing with a secondary step; the result is the slot holding (prefix, character)
// or the first free slot on its probe path.
int LzwCodec::FindSlot(uint32_t prefix, uint8_t character) const {
    int index = static_cast<int>((static_cast<uint32_t>(character) << kHashShift) ^ prefix);
    const int step = index == 0 ? 1 : kTableSize - index;
    while (m_pCodeValue[index] != -1) {
        if (m_pPrefixCode[index] == prefix && m_pAppendCharacter[index] == character) {
            return index;
        }
        index -= step;
        if (index < 0) {
            index += kTableSize;
        }
    }
    return index;
}

bool LzwCodec::WriteCode(Output& output, uint32_t code) {
    m_nOutputBitBuffer |= code << (32 - kBitsPerCode - m_nOutputBitCount);
    m_nOutputBitCount += kBitsPerCode;
    while (m_nOutputBitCount >= 8) {
        if (!output.Emit(static_cast<uint8_t>(m_nOutputBitBuffer >> 24))) {
            return false;
        }
        m_nOutputBitBuffer <<= 8;
        m_nOutputBitCount -= 8;
    }
    return true;
}

// Only bytes inside the input fill the reservoir, so a code that is not wholly present is a
// truncated stream rather than a read past the buffer.
bool LzwCodec::ReadCode(const uint8_t* input, uint32_t inputLength, uint32_t& position,
                        uint32_t& code) {
    while (m_nInputBitCount <= 24 && position < inputLength) {
        m_nInputBitBuffer |= static_cast<uint32_t>(input[position++]) << (24 - m_nInputBitCount);
        m_nInputBitCount += 8;
    }
    if (m_nInputBitCount < kBitsPerCode) {
        return false;
    }
    code = m_nInputBitBuffer >> (32 - kBitsPerCode);
    m_nInputBitBuffer <<= kBitsPerCode;
    m_nInputBitCount -= kBitsPerCode;
    return true;
}

uint32_t LzwCodec::Compress(uint8_t*& out, const uint8_t* input, uint32_t inputLength) {
    out = nullptr;
    if (input == nullptr || inputLength == 0 || !EnsureTables()) {
        return 0;
    }
    ResetReservoirs();
    m_nOutputCapacity = 0;
    Output output(m_nOutputCapacity, UINT32_MAX);
    // At most one code per input byte plus the end code and its trailing 0.
    if (!output.Reserve((static_cast<uint64_t>(inputLength) + 2) * kBitsPerCode / 8)) {
        return 0;
    }
    for (int i = 0; i < kTableSize; ++i) {
        m_pCodeValue[i] = -1;
    }
    uint32_t nextCode = kFirstCode;
    uint32_t string = input[0];
    for (uint32_t i = 1; i < inputLength; ++i) {
        const uint8_t character = input[i];
        const int slot = FindSlot(string, character);
        if (m_pCodeValue[slot] != -1) {
            string = static_cast<uint32_t>(m_pCodeValue[slot]);
            continue;
        }
        if (nextCode <= kMaxCode) {
            m_pCodeValue[slot] = static_cast<int32_t>(nextCode++);
            m_pPrefixCode[slot] = string;
            m_pAppendCharacter[slot] = character;
        }
        if (!WriteCode(output, string)) {
            return 0;
        }
        string = character;
    }
    if (!WriteCode(output, string) || !WriteCode(output, kEndCode) || !WriteCode(output, 0)) {
        return 0;
    }
    return output.HandOver(out);
}

// Pushes the string of code onto the decode stack from its last byte back to its first,
// starting at depth; returns the new depth, or -1 when the stack would overflow.
int LzwCodec::UnfoldString(uint32_t code, int depth) {
    while (code >= kFirstCode) {
        if (depth >= kStackSize) {
            return -1;
        }
        m_pDecodeStack[depth++] = m_pAppendCharacter[code];
        code = m_pPrefixCode[code];
    }
    if (depth >= kStackSize) {
        return -1;
    }
    m_pDecodeStack[depth++] = static_cast<uint8_t>(code);
    return depth;
}

uint32_t LzwCodec::Decompress(uint8_t*& out, const uint8_t* input, uint32_t inputLength,
                              uint32_t maxOutputLength) {
    out = nullptr;
    if (input == nullptr || maxOutputLength == 0 || !EnsureTables()) {
        return 0;
    }
    ResetReservoirs();
    m_nOutputCapacity = 0;
    Output output(m_nOutputCapacity, maxOutputLength);
    // LZW rarely shrinks text below a third; a good first guess saves most regrowth.
    if (!output.Reserve(static_cast<uint64_t>(inputLength) * 3 + 100)) {
        return 0;
    }
    uint32_t position = 0;
    uint32_t oldCode = 0;
    if (!ReadCode(input, inputLength, position, oldCode) || oldCode >= kFirstCode) {
        // The first code is always a single byte.
        EngineLog().Log(kLogError, "LzwCodec::Decompress - ERROR: no stream at the start");
        return 0;
    }
    uint8_t character = static_cast<uint8_t>(oldCode);
    if (!output.Emit(character)) {
        return 0;
    }
    uint32_t nextCode = kFirstCode;
    for (;;) {
        uint32_t newCode = 0;
        if (!ReadCode(input, inputLength, position, newCode)) {
            EngineLog().Log(kLogError,
                            "LzwCodec::Decompress - ERROR: stream ends without end code");
            return 0;
        }
        if (newCode == kEndCode) {
            break;
        }
        if (newCode > nextCode) {
            EngineLog().Log(kLogError, "LzwCodec::Decompress - ERROR: undefined code %u", newCode);
            return 0;
        }
        int depth = 0;
        if (newCode == nextCode) {
            // The string being defined: the old string followed by its own first byte.
            m_pDecodeStack[depth++] = character;
            depth = UnfoldString(oldCode, depth);
        } else {
            depth = UnfoldString(newCode, depth);
        }
        if (depth < 0) {
            EngineLog().Log(kLogError, "LzwCodec::Decompress - ERROR: string too long");
            return 0;
        }
        character = m_pDecodeStack[depth - 1];
        while (depth > 0) {
            if (output.Full()) {
                EngineLog().Log(kLogError,
                                "LzwCodec::Decompress - ERROR: unpacks to more than %u bytes",
                                maxOutputLength);
                return 0;
            }
            if (!output.Emit(m_pDecodeStack[--depth])) {
                return 0;
            }
        }
        if (nextCode <= kMaxCode) {
            m_pPrefixCode[nextCode] = oldCode;
            m_pAppendCharacter[nextCode] = character;
            ++nextCode;
        }
        oldCode = newCode;
    }
    return output.HandOver(out);
}
