#pragma once

// Speech clips made in the test: a quiet square tone of the given length, mono at 22050 Hz, as
// Ogg Vorbis bytes (empty when the encoder fails), for the dummy audio driver's tests.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/audio/ogg_encoder.h"

inline std::string ClipBytes(double seconds) {
    const uint32_t rate = 22050;
    std::vector<int16_t> samples(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>((i % 40 < 20) ? 1500 : -1500);
    }
    std::vector<uint8_t> ogg;
    if (FAILED(EncodeOggVorbis(samples.data(), static_cast<uint32_t>(samples.size()), 1, rate, 0.1f,
                               ogg))) {
        return "";
    }
    return std::string(ogg.begin(), ogg.end());
}
