#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sound/dsound.h"

// The two chunks of a WAV file that a sound buffer needs, found in the file's bytes.
struct WaveChunks {
    WAVEFORMATEX format;
    const uint8_t* data = nullptr;  // points into the bytes given to FindWaveChunks
    uint32_t dataBytes = 0;
    bool dataCut = false;  // the "data" chunk claimed more bytes than the file holds
};

// Walks the RIFF chunks of a WAV file held in memory. True when the file starts with "RIFF",
// its size and "WAVE" and holds a "fmt " chunk of at least 16 bytes and a "data" chunk, both
// inside the chunk area, which ends at 8 + the RIFF size or at the end of the file, whichever
// comes first. A "data" chunk longer than the file is cut to the bytes present, and the sample
// bytes are always cut to whole frames. Nothing past `size` is read.
bool FindWaveChunks(const uint8_t* bytes, size_t size, WaveChunks* out);
