/*
 * Finds the format and the sample bytes of a WAV file already in memory, copying the format but
 * only pointing at the samples. FindWaveChunks checks the header, then hops from chunk to chunk
 * until it has one format and one data chunk, in either order. The small readers build
 * little-endian numbers byte by byte, so the input needs no alignment. The output is written on
 * success only, and its data pointer lives no longer than the caller's bytes.
 */
#include "engine/sound/wave_file.h"

#include <algorithm>
#include <cstring>

namespace {

uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool IsId(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

constexpr uint64_t kFmtBytes = 16;

WAVEFORMATEX ReadFormat(const uint8_t* p, uint32_t length) {
    WAVEFORMATEX f;
    f.wFormatTag = Read16(p);
    f.nChannels = Read16(p + 2);
    f.nSamplesPerSec = Read32(p + 4);
    f.nAvgBytesPerSec = Read32(p + 8);
    f.nBlockAlign = Read16(p + 12);
    f.wBitsPerSample = Read16(p + 14);
    // A 16-byte chunk has no such field; the length passed in is already clipped to the chunk
    // area, so this read stays inside it.
    f.cbSize = length >= 18 ? Read16(p + 16) : 0;
    return f;
}

}  // namespace

bool FindWaveChunks(const uint8_t* bytes, size_t size, WaveChunks* out) {
    if (bytes == nullptr || out == nullptr || size < 12 || !IsId(bytes, "RIFF") ||
        !IsId(bytes + 8, "WAVE")) {
        return false;
    }
    const uint32_t riffSize = Read32(bytes + 4);
    if (riffSize <= 4) {
        return false;
    }
    const uint64_t end = std::min<uint64_t>(8ull + riffSize, size);
    bool haveFormat = false;
    bool haveData = false;
    WaveChunks found;
    uint64_t pos = 12;
    while (!(haveFormat && haveData)) {
        if (pos + 8 > end) {
            return false;
        }
        const uint8_t* header = bytes + pos;
        const uint32_t length = Read32(header + 4);
        const uint64_t start = pos + 8;
        if (!haveFormat && IsId(header, "fmt ")) {
            if (length < kFmtBytes || start + kFmtBytes > end) {
                return false;
            }
            found.format = ReadFormat(
                bytes + start, static_cast<uint32_t>(std::min<uint64_t>(length, end - start)));
            haveFormat = true;
        } else if (!haveData && IsId(header, "data")) {
            // Cannot wrap, since the loop's check gives start <= end <= size.
            const uint64_t present = size - start;
            found.data = bytes + start;
            found.dataBytes = static_cast<uint32_t>(std::min<uint64_t>(length, present));
            found.dataCut = length > present;
            haveData = true;
        }
        // Chunks are padded to even lengths: 5 bytes starting at 20 put the next header at 26. The
        // 64-bit position cannot wrap on a huge length; the check above then ends the walk.
        pos = start + length + (length & 1u);
    }
    if (found.format.nBlockAlign > 0) {
        // With 10 bytes and frames of 4, 8 are kept and the data counts as cut.
        const uint32_t whole = found.dataBytes - found.dataBytes % found.format.nBlockAlign;
        found.dataCut = found.dataCut || whole != found.dataBytes;
        found.dataBytes = whole;
    }
    *out = found;
    return true;
}
