/*
 * Builds sound fixtures in memory and supplies the scaffolding that the sound tests run in. The
 * byte writers nest: Put16 and Put32 feed FmtBody, Chunk wraps a body and Riff wraps the chunks,
 * so a test can damage a single layer and leave the others correct. ManualBackend must outlive the
 * sound objects of its test, so it is declared before them.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/proto.h"
#include "tools/audio/ogg_encoder.h"
#include "platform/sound/sound_backend.h"
#include "tests/engine/core/temp_folder.h"

// Little-endian field writers for building RIFF files byte by byte.
inline void Put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
// The default for claimed stands for the true body size. An odd body then gets a pad byte that the
// length field leaves out: "abc" becomes 12 bytes with a length of 3. A claimed length adds no
// pad, so the bytes end exactly where the body does.
inline std::string Chunk(const char* id, const std::string& body, uint32_t claimed = UINT32_MAX) {
    std::string s(id, 4);
    Put32(s, claimed == UINT32_MAX ? static_cast<uint32_t>(body.size()) : claimed);
    s += body;
    if (body.size() % 2 == 1 && claimed == UINT32_MAX) {
        s.push_back('\0');
    }
    return s;
}
inline std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::string s;
    Put16(s, tag);
    Put16(s, channels);
    Put32(s, rate);
    // Bytes per second, then bytes per frame: 22050 Hz mono at 16 bits gives 44100 and 2.
    Put32(s, rate * channels * bits / 8);
    Put16(s, channels * bits / 8);
    Put16(s, bits);
    return s;
}
inline std::string Riff(const std::string& chunks, uint32_t claimed = UINT32_MAX) {
    std::string s = "RIFF";
    // The RIFF size counts the four bytes of "WAVE" and the chunks, but not the eight bytes before
    // them.
    Put32(s, claimed == UINT32_MAX ? static_cast<uint32_t>(chunks.size() + 4) : claimed);
    return s + "WAVE" + chunks;
}
// 16-bit samples of a sine of the given amplitude, interleaved over the channels.
inline std::string SineData(uint32_t frames, uint16_t channels, uint32_t rate, double hz,
                            double amplitude) {
    std::string s;
    for (uint32_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * M_PI * hz * i / rate);
        for (uint16_t c = 0; c < channels; ++c) {
            Put16(s, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
        }
    }
    return s;
}
inline std::string ConstantData16(uint32_t frames, uint16_t channels, int16_t value) {
    std::string s;
    for (uint32_t i = 0; i < frames * channels; ++i) {
        Put16(s, static_cast<uint16_t>(value));
    }
    return s;
}
inline std::string Wav16(const std::string& data, uint16_t channels = 1, uint32_t rate = 22050) {
    return Riff(Chunk("fmt ", FmtBody(1, channels, rate, 16)) + Chunk("data", data));
}

// A sine clip encoded as Ogg Vorbis into a file of the folder; the path.
inline std::string WriteOggSine(const TempFolder& folder, const std::string& name, uint32_t frames,
                                uint16_t channels = 1, uint32_t rate = 22050, double hz = 441.0,
                                double amplitude = 12000.0) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * M_PI * hz * i / rate);
        for (uint16_t c = 0; c < channels; ++c) {
            pcm[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::lround(v));
        }
    }
    std::vector<uint8_t> ogg;
    // The encoder takes the length in frames, while pcm holds frames times channels samples.
    // EXPECT is used because ASSERT cannot return from a function with a result.
    EXPECT_EQ(EncodeOggVorbis(pcm.data(), frames, channels, rate, 0.4f, ogg), S_OK);
    const std::string path = folder.Path(name);
    WriteBytes(path, std::string(ogg.begin(), ogg.end()));
    return path;
}

// The manual-clock backend for one test, and back to the default afterwards.
struct ManualBackend {
    ManualBackend() {
        SetSoundBackend(SoundBackend::Manual);
        ClearSoundFaults();
    }
    ~ManualBackend() {
        ClearSoundFaults();
        SetSoundBackend(SoundBackend::Sdl);
    }
};

// A log on a file of the test's folder, read back as text.
struct TestLog {
    explicit TestLog(const TempFolder& folder)
        : path(folder.Path("test.log")), log(path.c_str(), nullptr) {}
    std::string Text() const { return ReadBytes(path); }
    bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }
    // Must stay declared before log, whose initializer reads path.
    std::string path;
    CProto log;
};
