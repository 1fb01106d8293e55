/*
 * Builds sounds as float buffers at kSynthRate and saves them as WAV or Ogg Vorbis files. Pluck
 * makes a buffer of its own, the helpers after it mix and shape buffers in place, and both writers
 * refuse non-finite samples before they convert to 16 bits and save. Noise and Filter carry state
 * from sample to sample, so results depend on the order of calls and separate signals need
 * separate Filter objects.
 */
#include "tools/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/file_io.h"
#include "tools/audio/ogg_encoder.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Low byte first, as RIFF wants it, whatever the byte order of the machine.
void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, uint32_t v) {
    PutU16(out, static_cast<uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<uint16_t>(v >> 16));
}

bool WriteBytesTo(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return SUCCEEDED(WriteFileReplacing(path.c_str(), bytes.data(), bytes.size()));
}

}  // namespace

size_t Samples(float seconds) {
    return static_cast<size_t>(seconds * kSynthRate);
}

float TimeOf(size_t i) {
    return static_cast<float>(i) / kSynthRate;
}

float Decay(size_t i, float tau) {
    return std::exp(-TimeOf(i) / tau);
}

// A xorshift step, then the low 24 bits scaled: 0 gives -1 and 16777215 / 8388607.5 - 1 gives 1.
float Noise::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ & 0xFFFFFF) / 8388607.5f - 1.0f;
}

// The cutoff is held to 10 Hz up to 9922.5 Hz (0.45 of the rate), because tan grows without bound
// towards half the rate. s1_ and s2_ are left alone, so the cutoff can move while a sound runs.
void Filter::Set(float cutoffHz, float resonance) {
    // The trapezoidal state-variable form: stable at every cutoff below half the rate.
    const float g = std::tan(kPi * std::clamp(cutoffHz, 10.0f, kSynthRate * 0.45f) / kSynthRate);
    k_ = 2 - 2 * std::clamp(resonance, 0.0f, 0.95f);
    a1_ = 1 / (1 + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
}

// Advances the two integrator states by one sample and sets all three outputs. Asking for two
// outputs of the same input would step the filter twice.
void Filter::Step(float in) {
    const float v3 = in - s2_;
    const float v1 = a1_ * s1_ + a2_ * v3;
    const float v2 = s2_ + a2_ * s1_ + a3_ * v3;
    s1_ = 2 * v1 - s1_;
    s2_ = 2 * v2 - s2_;
    low_ = v2;
    band_ = v1;
    high_ = in - k_ * v1 - v2;
}

float Filter::LowPass(float in) {
    Step(in);
    return low_;
}

float Filter::BandPass(float in) {
    Step(in);
    return band_;
}

float Filter::HighPass(float in) {
    Step(in);
    return high_;
}

std::vector<float> Pluck(float frequency, float seconds, float damping, uint32_t seed) {
    // At 440 Hz the line holds 22050 / 440 = 50 samples, the fraction dropped.
    const size_t period = std::max<size_t>(2, static_cast<size_t>(kSynthRate / frequency));
    std::vector<float> line(period);
    Noise noise(seed);
    for (float& v : line) {
        v = noise.Next();
    }
    std::vector<float> out(Samples(seconds));
    size_t at = 0;
    for (float& v : out) {
        const size_t next = (at + 1) % period;
        v = line[at];
        line[at] = (line[at] + line[next]) * 0.5f * damping;
        at = next;
    }
    return out;
}

void MixInto(std::vector<float>& target, const std::vector<float>& source, size_t at, float gain) {
    if (target.size() < at + source.size()) {
        target.resize(at + source.size(), 0.0f);
    }
    for (size_t i = 0; i < source.size(); ++i) {
        target[at + i] += source[i] * gain;
    }
}

void Normalize(std::vector<float>& s, float peak) {
    float loudest = 0;
    for (float v : s) {
        loudest = std::max(loudest, std::fabs(v));
    }
    // A silent buffer stays as it is instead of being divided by almost nothing.
    if (loudest > 1e-6f) {
        for (float& v : s) {
            v *= peak / loudest;
        }
    }
}

void FadeEnds(std::vector<float>& s, float seconds) {
    // At most half the buffer, so the two fades cannot overlap.
    const size_t n = std::min(Samples(seconds), s.size() / 2);
    for (size_t i = 0; i < n; ++i) {
        const float g = static_cast<float>(i) / n;
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

// Keeps the samples after the first upward crossing up to the one before the last crossing, so the
// wrap repeats a crossing. {1, -1, 1, 2, -1, 1} has first = 1 and last = 4 and becomes {1, 2, -1}.
// With fewer than two crossings the sound is unchanged.
void CutLoop(std::vector<float>& s) {
    auto upward = [&](size_t i) { return s[i] <= 0 && s[i + 1] > 0; };
    size_t first = 0;
    while (first + 1 < s.size() && !upward(first)) {
        ++first;
    }
    size_t last = s.size() >= 2 ? s.size() - 2 : 0;
    while (last > first && !upward(last)) {
        --last;
    }
    if (last > first) {
        s = std::vector<float>(s.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                               s.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    }
}

std::vector<int16_t> ToPcm16(const std::vector<float>& s) {
    std::vector<int16_t> pcm(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Clamping first keeps the result within -32767 to 32767, so the cast cannot wrap.
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(s[i], -1.0f, 1.0f) * 32767.0f));
    }
    return pcm;
}

std::string WavBytes(const std::vector<int16_t>& pcm, uint16_t channels, uint32_t rate) {
    const uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
    std::string out = "RIFF";
    // The size counts what follows it: 36 header bytes and the data, so 100 samples give 236.
    PutU32(out, 36 + data);
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, channels);
    PutU32(out, rate);
    PutU32(out, rate * channels * 2);
    PutU16(out, static_cast<uint16_t>(channels * 2));
    PutU16(out, 16);
    out += "data";
    PutU32(out, data);
    for (int16_t v : pcm) {
        PutU16(out, static_cast<uint16_t>(v));
    }
    return out;
}

bool AllFinite(const std::vector<float>& s) {
    return std::all_of(s.begin(), s.end(), [](float v) { return std::isfinite(v); });
}

bool WriteWav(const std::string& path, const std::vector<float>& mono, uint32_t rate) {
    return AllFinite(mono) && WriteBytesTo(path, WavBytes(ToPcm16(mono), 1, rate));
}

bool WriteOgg(const std::string& path, const std::vector<float>& mono, uint32_t rate,
              float quality) {
    if (!AllFinite(mono)) {
        return false;
    }
    const std::vector<int16_t> pcm = ToPcm16(mono);
    std::vector<uint8_t> ogg;
    if (FAILED(EncodeOggVorbis(pcm.data(), static_cast<uint32_t>(pcm.size()), 1, rate, quality,
                               ogg))) {
        return false;
    }
    return WriteBytesTo(path, std::string(ogg.begin(), ogg.end()));
}
