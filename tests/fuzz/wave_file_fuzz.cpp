#include <cstddef>
#include <cstdint>

#include "engine/sound/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveChunks chunks;
    if (FindWaveChunks(data, size, &chunks)) {
        // Touch every sample byte the reader handed out: all of them must lie in the input.
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < chunks.dataBytes; ++i) {
            sum = static_cast<uint8_t>(sum + chunks.data[i]);
        }
        (void)sum;
    }
    return 0;
}
