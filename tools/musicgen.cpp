// musicgen: plays the theme's score through a small sequencer and writes it as Ogg Vorbis.
//
//   musicgen SCORE OUTPUT.ogg
//
// The score (lines starting with "#" are comments):
//
//   tempo BPM
//   drums PATTERN...         eight steps a pattern: k kick, s snare, h hat, . nothing
//   CHORD NOTE NOTE ...      one bar of eight eighth notes: c5, f#4, bb3; "-" holds, "." rests
//
// Four voices: the melody on a marimba-like tone, the chords as soft off-beat strokes over a
// pad, a round bass on the chord's root and fifth, and the drums (bar i plays pattern
// i mod count). Mono, 22050 Hz, encoded at quality 0.4.
//
// Exit status: 0 when the file was written, 1 otherwise, 2 for a wrong command line.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "tools/audio/synth.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTau = 2 * kPi;

struct Bar {
    std::string chord;
    std::vector<std::string> steps;  // eight
};

struct Score {
    float tempo = 112;
    std::vector<std::string> drums;
    std::vector<Bar> bars;
};

// The semitone of a note letter (c = 0), with # or b after it; -1 for none.
int Semitone(const std::string& name, size_t* used) {
    static const int kLetters[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    const char letter = name.empty() ? 0 : static_cast<char>(name[0] | 0x20);
    if (letter < 'a' || letter > 'g') {
        return -1;
    }
    int s = kLetters[letter - 'a'];
    *used = 1;
    if (name.size() > 1 && (name[1] == '#' || name[1] == 'b')) {
        s += name[1] == '#' ? 1 : -1;
        *used = 2;
    }
    return s;
}

float NoteFrequency(const std::string& note) {
    size_t used = 0;
    const int s = Semitone(note, &used);
    if (s < 0 || used >= note.size()) {
        return 0;
    }
    const int octave = note[used] - '0';
    const int midi = 12 * (octave + 1) + s;
    return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f);
}

// The chord's notes as semitones above its root, and the root (C = 0).
void ChordNotes(const std::string& chord, int* root, std::vector<int>* intervals) {
    size_t used = 0;
    *root = Semitone(chord, &used);
    const bool minor = chord.size() > used && chord[used] == 'm';
    *intervals = {0, minor ? 3 : 4, 7};
}

bool ReadScore(const std::string& text, Score* score) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.empty() || w[0][0] == '#') {
            continue;
        }
        if (w[0] == "tempo" && w.size() == 2) {
            score->tempo = static_cast<float>(std::atof(w[1].c_str()));
        } else if (w[0] == "drums") {
            score->drums.assign(w.begin() + 1, w.end());
        } else if (w.size() == 9) {
            score->bars.push_back({w[0], std::vector<std::string>(w.begin() + 1, w.end())});
        } else {
            std::fprintf(stderr, "musicgen: a bar needs a chord and eight steps: %s\n",
                         line.c_str());
            return false;
        }
    }
    return !score->bars.empty() && score->tempo > 20;
}

// A marimba-like struck tone: the fundamental and its fourth harmonic, fast decay.
std::vector<float> Marimba(float f, float seconds) {
    std::vector<float> s(Samples(seconds));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        s[i] = std::sin(kTau * f * t) * std::exp(-t / 0.35f) +
               0.25f * std::sin(kTau * 4 * f * t) * std::exp(-t / 0.06f) +
               0.1f * std::sin(kTau * 10 * f * t) * std::exp(-t / 0.01f);
    }
    return s;
}

std::vector<float> Stroke(const std::vector<float>& fs, float seconds) {
    std::vector<float> s(Samples(seconds));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        float v = 0;
        for (float f : fs) {
            v += std::sin(kTau * f * t) + 0.2f * std::sin(kTau * 2 * f * t);
        }
        s[i] = v * std::exp(-t / 0.12f) * std::min(1.0f, t * 200);
    }
    return s;
}

std::vector<float> Pad(const std::vector<float>& fs, float seconds) {
    std::vector<float> s(Samples(seconds));
    Filter soft;
    soft.Set(900, 0.1f);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        float v = 0;
        for (float f : fs) {
            v += std::fmod(t * f, 1.0f) + std::fmod(t * f * 1.004f, 1.0f) - 1.0f;
        }
        const float envelope = std::min(1.0f, t / 0.3f) * std::min(1.0f, (seconds - t) / 0.3f);
        s[i] = soft.LowPass(v) * envelope;
    }
    return s;
}

std::vector<float> BassNote(float f, float seconds) {
    std::vector<float> s(Samples(seconds));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        const float tri = 2 * std::fabs(2 * std::fmod(t * f, 1.0f) - 1) - 1;
        s[i] = (std::sin(kTau * f * t) * 0.7f + tri * 0.3f) * std::exp(-t / 0.5f) *
               std::min(1.0f, t * 300) * std::min(1.0f, (seconds - t) * 60);
    }
    return s;
}

std::vector<float> Drum(char kind, uint32_t seed) {
    Noise noise(seed);
    std::vector<float> s(Samples(kind == 'k' ? 0.3f : kind == 's' ? 0.2f : 0.06f));
    Filter filter;
    filter.Set(kind == 's' ? 1800.0f : 7000.0f, 0.2f);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        if (kind == 'k') {
            phase += kTau * (50 + 90 * std::exp(-t / 0.03f)) / kSynthRate;
            s[i] = std::sin(phase) * std::exp(-t / 0.12f);
        } else if (kind == 's') {
            s[i] = (filter.BandPass(noise.Next()) * 1.5f + std::sin(kTau * 190 * t) * 0.4f) *
                   std::exp(-t / 0.05f);
        } else {
            s[i] = filter.HighPass(noise.Next()) * std::exp(-t / 0.015f) * 0.6f;
        }
    }
    return s;
}

std::vector<float> Render(const Score& score) {
    const float step = 60.0f / score.tempo / 2;  // an eighth note
    const size_t stepSamples = Samples(step);
    std::vector<float> out(stepSamples * 8 * score.bars.size() + Samples(1.0f));
    for (size_t b = 0; b < score.bars.size(); ++b) {
        const Bar& bar = score.bars[b];
        const size_t barStart = b * 8 * stepSamples;
        int root = 0;
        std::vector<int> intervals;
        ChordNotes(bar.chord, &root, &intervals);
        std::vector<float> chord;
        for (int i : intervals) {
            chord.push_back(261.63f * std::pow(2.0f, (root + i) / 12.0f));  // around middle C
        }
        MixInto(out, Pad(chord, step * 8), barStart, 0.05f);
        for (const int beat : {2, 6}) {
            MixInto(out, Stroke(chord, step * 2), barStart + beat * stepSamples, 0.08f);
        }
        const float bassRoot = 65.41f * std::pow(2.0f, root / 12.0f);  // C2 upwards
        const float bassSteps[4][2] = {{0, 1}, {3, 1}, {4, 1.4983f}, {6, 2}};
        for (const auto& [at, ratio] : bassSteps) {
            MixInto(out, BassNote(bassRoot * ratio, step * 1.8f),
                    barStart + static_cast<size_t>(at) * stepSamples, 0.3f);
        }
        if (!score.drums.empty()) {
            const std::string& pattern = score.drums[b % score.drums.size()];
            for (size_t i = 0; i < 8 && i < pattern.size(); ++i) {
                if (pattern[i] != '.') {
                    MixInto(out, Drum(pattern[i], static_cast<uint32_t>(b * 8 + i)),
                            barStart + i * stepSamples, pattern[i] == 'h' ? 0.15f : 0.35f);
                }
            }
        }
        for (size_t i = 0; i < 8; ++i) {
            const std::string& note = bar.steps[i];
            if (note == "-" || note == ".") {
                continue;
            }
            size_t held = 1;
            while (i + held < 8 && bar.steps[i + held] == "-") {
                ++held;
            }
            const float f = NoteFrequency(note);
            if (f > 0) {
                MixInto(out, Marimba(f, step * held + 0.3f), barStart + i * stepSamples, 0.32f);
            }
        }
    }
    // The tail of the last notes rings into the start when the theme loops.
    const size_t length = stepSamples * 8 * score.bars.size();
    for (size_t i = length; i < out.size(); ++i) {
        out[i - length] += out[i];
    }
    out.resize(length);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: musicgen SCORE OUTPUT.ogg\n");
        return 2;
    }
    FileBytes text;
    Score score;
    if (FAILED(ReadWholeFile(argv[1], text)) ||
        !ReadScore(std::string(text.data.get(), text.size), &score)) {
        std::fprintf(stderr, "musicgen: cannot read the score %s\n", argv[1]);
        return 1;
    }
    std::vector<float> music = Render(score);
    Normalize(music, 0.8f);
    if (!WriteOgg(argv[2], music, kSynthRate, 0.4f)) {
        std::fprintf(stderr, "musicgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
