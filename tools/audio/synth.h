#pragma once

// Sound synthesis for the data tools: deterministic noise, oscillators, filters and envelopes
// over float sample buffers (-1 to 1), and the files they end up in (16-bit PCM WAV).
//
//     Noise noise(7);
//     std::vector<float> s(Samples(0.3f));
//     for (size_t i = 0; i < s.size(); ++i) s[i] = noise.Next() * Decay(i, 0.05f);
//     WriteWav("data/sounds/fx/thud.wav", s, kSynthRate);

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kSynthRate = 22050;

// Samples for a duration in seconds at kSynthRate.
size_t Samples(float seconds);
// Time of sample i in seconds.
float TimeOf(size_t i);
// exp(-t / tau) at sample i.
float Decay(size_t i, float tau);

// White noise from a fixed seed, -1 to 1; the same seed gives the same samples everywhere.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    float Next();
    // 0 to 1.
    float Uniform() { return (Next() + 1) * 0.5f; }

private:
    uint32_t state_;
};

// A resonant two-pole filter (state-variable form) with low-, band- and high-pass outputs.
class Filter {
public:
    void Set(float cutoffHz, float resonance);  // resonance 0 (none) to 0.95
    float LowPass(float in);
    float BandPass(float in);
    float HighPass(float in);

private:
    void Step(float in);
    float k_ = 2, a1_ = 1, a2_ = 0, a3_ = 0;
    float s1_ = 0, s2_ = 0;
    float low_ = 0, band_ = 0, high_ = 0;
};

// A plucked string (Karplus-Strong): a noise burst in a delay line with a damping average.
std::vector<float> Pluck(float frequency, float seconds, float damping, uint32_t seed);

// Adds source into target starting at sample at, scaled.
void MixInto(std::vector<float>& target, const std::vector<float>& source, size_t at, float gain);
// Scales so that the loudest sample reaches peak.
void Normalize(std::vector<float>& s, float peak);
// Short fades at both ends against clicks.
void FadeEnds(std::vector<float>& s, float seconds);
// Cuts a looping sound so that it starts and ends at upward zero crossings.
void CutLoop(std::vector<float>& s);

std::vector<int16_t> ToPcm16(const std::vector<float>& s);
// False when a sample is not finite (a filter that blew up): such a sound is not written.
bool AllFinite(const std::vector<float>& s);
// The bytes of a 16-bit PCM WAV file.
std::string WavBytes(const std::vector<int16_t>& pcm, uint16_t channels, uint32_t rate);
bool WriteWav(const std::string& path, const std::vector<float>& mono, uint32_t rate);
// Encodes mono samples as Ogg Vorbis at the quality and writes the file.
bool WriteOgg(const std::string& path, const std::vector<float>& mono, uint32_t rate,
              float quality);
