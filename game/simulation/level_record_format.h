#pragma once

// The byte layout of an experiment record's data (see CZORLevel::Save): little-endian numbers
// appended to and read from byte buffers, and the split of a data block into its four parts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace level_record {

// Frees what the LZW codec and the object-script writer hand back (malloc'ed).
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Bytes of one link record: four i32 and one f32.
inline constexpr uint32_t kLinkRecordSize = 20;

inline void AppendU32(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out->push_back(static_cast<uint8_t>(value >> shift));
    }
}
inline void AppendI32(std::vector<uint8_t>* out, int32_t value) {
    AppendU32(out, static_cast<uint32_t>(value));
}
inline void AppendF32(std::vector<uint8_t>* out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    AppendU32(out, bits);
}

// The four bytes at p; the caller has checked that they lie inside the buffer.
inline uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(ReadU32(p));
}
inline float ReadF32(const uint8_t* p) {
    const uint32_t bits = ReadU32(p);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The parts of a record's data, pointing into it.
struct RecordParts {
    const uint8_t* packed = nullptr;  // the LZW stream of the scene text
    uint32_t packedLength = 0;        // S
    const uint8_t* links = nullptr;   // the link records
    uint32_t linkLength = 0;          // K
    const uint8_t* task = nullptr;    // the task text, T bytes with its zero
    uint32_t taskLength = 0;          // T
    int32_t timeValue = 0;            // as stored (may be negative)
};

// Splits size bytes of data into its parts: every length inside the data, S at least 1, K a
// multiple of 20, T at least 1, and 16 + S + K + T bytes in all (trailing bytes are refused
// too: a writer never leaves them). False with why set to the first broken rule.
inline bool SplitRecord(const uint8_t* data, uint32_t size, RecordParts* parts, const char** why) {
    uint64_t at = 0;
    // Each length is followed by its bytes; false when the length word or the bytes run past.
    const auto take = [&](const uint8_t** bytes, uint32_t* length) {
        if (at + 4 > size) {
            return false;
        }
        *length = ReadU32(data + at);
        at += 4;
        if (at + *length > size) {
            return false;
        }
        *bytes = data + at;
        at += *length;
        return true;
    };
    *why = nullptr;
    if (data == nullptr || !take(&parts->packed, &parts->packedLength)) {
        *why = "scene length beyond the data";
    } else if (parts->packedLength == 0) {
        *why = "empty scene";
    } else if (!take(&parts->links, &parts->linkLength)) {
        *why = "link block length beyond the data";
    } else if (parts->linkLength % kLinkRecordSize != 0) {
        *why = "link block length not a multiple of 20";
    } else if (!take(&parts->task, &parts->taskLength)) {
        *why = "task text length beyond the data";
    } else if (parts->taskLength == 0) {
        *why = "task text without its zero";
    } else if (at + 4 != size) {
        *why = at + 4 > size ? "time value missing" : "bytes after the time value";
    } else {
        parts->timeValue = ReadI32(data + at);
    }
    return *why == nullptr;
}

}  // namespace level_record
