// soundgen: synthesises the game's sound effects and writes its sound script.
//
//   soundgen RECIPES TREE_FOLDER
//
// RECIPES holds one sound a line ("#" starts a comment line):
//
//   NAME RECIPE NUMBER... [loop] [multi COUNT]
//
// Each sound becomes TREE_FOLDER/data/sounds/fx/<name>.wav (16-bit mono PCM at 22050 Hz; the
// name lower-cased, without "SOUND_FX_") and a section of TREE_FOLDER/scripts/sound/soundfx.vsc.
// "loop" sounds are cut at upward zero crossings so that they loop without a click; "multi"
// lets the sound play on several buffers at once (a looping element sound needs that to get a
// slot of its own).
//
// Recipes: ping (metal), thud (heavy or soft), knock (wood), click, rattle, boing, whoosh,
// boom, sweep, twang, pop, snip, zap, crackle, bubble, bell, whistle, buzz.
//
// Exit status: 0 when every sound was written, 1 otherwise, 2 for a wrong command line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "engine/core/file_io.h"
#include "tools/audio/synth.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTau = 2 * kPi;

using Numbers = std::vector<float>;

float At(const Numbers& n, size_t i, float fallback) {
    return i < n.size() ? n[i] : fallback;
}

// Inharmonic partials of a struck metal body.
std::vector<float> Ping(const Numbers& n) {
    const float f = At(n, 0, 2000), length = At(n, 1, 0.4f);
    std::vector<float> s(Samples(length));
    const float ratios[] = {1.0f, 2.76f, 5.40f, 8.93f};
    const float gains[] = {1.0f, 0.5f, 0.25f, 0.12f};
    Noise noise(static_cast<uint32_t>(f));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        float v = 0;
        for (int k = 0; k < 4; ++k) {
            v +=
                std::sin(kTau * f * ratios[k] * t) * gains[k] * std::exp(-t * (6 + 5 * k) / length);
        }
        s[i] = v + noise.Next() * 0.4f * Decay(i, 0.003f);
    }
    return s;
}

// A body hitting something soft or heavy: a sine falling in pitch under a muffled noise burst.
std::vector<float> Thud(const Numbers& n) {
    const float f = At(n, 0, 90), length = At(n, 1, 0.3f), noiseGain = At(n, 2, 0.5f);
    std::vector<float> s(Samples(length));
    Noise noise(static_cast<uint32_t>(f) + 3);
    Filter muffle;
    muffle.Set(f * 6, 0.2f);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        phase += kTau * f * (1 + 0.8f * std::exp(-t / 0.02f)) / kSynthRate;
        s[i] = std::sin(phase) * Decay(i, length / 4) +
               muffle.LowPass(noise.Next()) * noiseGain * Decay(i, length / 10);
    }
    return s;
}

// Wood on wood: a resonant band of noise and a short tone.
std::vector<float> Knock(const Numbers& n) {
    const float f = At(n, 0, 800), length = At(n, 1, 0.15f);
    std::vector<float> s(Samples(length));
    Noise noise(static_cast<uint32_t>(f) + 5);
    Filter body;
    body.Set(f, 0.85f);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = body.BandPass(noise.Next()) * Decay(i, length / 6) +
               std::sin(kTau * f * 0.5f * TimeOf(i)) * 0.5f * Decay(i, length / 5);
    }
    return s;
}

std::vector<float> Click(const Numbers& n) {
    const float f = At(n, 0, 3000), length = At(n, 1, 0.04f);
    std::vector<float> s(Samples(length));
    Noise noise(static_cast<uint32_t>(f) + 7);
    Filter edge;
    edge.Set(f, 0.6f);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = edge.HighPass(noise.Next()) * Decay(i, 0.004f) +
               std::sin(kTau * f * TimeOf(i)) * 0.4f * Decay(i, 0.006f);
    }
    // A second, softer click: the other half of a switch.
    const size_t second = Samples(At(n, 2, 0));
    if (second > 0) {
        std::vector<float> copy = s;
        MixInto(s, copy, second, 0.6f);
    }
    return s;
}

std::vector<float> Rattle(const Numbers& n) {
    const float f = At(n, 0, 1800);
    const int hits = static_cast<int>(At(n, 1, 5));
    std::vector<float> s(Samples(0.4f));
    Noise noise(static_cast<uint32_t>(f) + 11);
    size_t at = 0;
    for (int h = 0; h < hits; ++h) {
        const std::vector<float> hit = Ping({f * (0.9f + 0.2f * noise.Uniform()), 0.12f});
        MixInto(s, hit, at, 1.0f / (1 + h * 0.5f));
        at += Samples(0.03f + 0.05f * noise.Uniform());
    }
    return s;
}

std::vector<float> Boing(const Numbers& n) {
    const float f = At(n, 0, 220), length = At(n, 1, 0.6f);
    std::vector<float> s(Samples(length));
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        phase +=
            kTau * f * (1 + 0.35f * std::sin(kTau * 11 * t) * std::exp(-t / 0.25f)) / kSynthRate;
        s[i] = (std::sin(phase) + 0.3f * std::sin(2 * phase)) * Decay(i, length / 3);
    }
    return s;
}

// Air: noise through a band that falls from f to a third of it.
std::vector<float> Whoosh(const Numbers& n) {
    const float f = At(n, 0, 1200), length = At(n, 1, 0.5f);
    std::vector<float> s(Samples(length));
    Noise noise(static_cast<uint32_t>(f) + 13);
    Filter band;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i) / length;
        band.Set(f * (1 - 0.66f * t), 0.5f);
        s[i] = band.BandPass(noise.Next()) * std::sin(kPi * t);
    }
    return s;
}

std::vector<float> Boom(const Numbers& n) {
    const float length = At(n, 0, 1.2f), crack = At(n, 1, 0.6f);
    std::vector<float> s(Samples(length));
    Noise noise(17);
    Filter low, mid;
    low.Set(260, 0.3f);
    mid.Set(1800, 0.1f);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        phase += kTau * (45 + 60 * std::exp(-t / 0.08f)) / kSynthRate;
        const float w = noise.Next();
        s[i] = low.LowPass(w) * 2.2f * Decay(i, length / 4) +
               std::sin(phase) * Decay(i, length / 5) + mid.LowPass(w) * crack * Decay(i, 0.03f);
    }
    return s;
}

// A rising rush (rocket): noise through a band sweeping from f0 to f1.
std::vector<float> Sweep(const Numbers& n) {
    const float f0 = At(n, 0, 300), f1 = At(n, 1, 2500), length = At(n, 2, 1.0f);
    std::vector<float> s(Samples(length));
    Noise noise(19);
    Filter band;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i) / length;
        band.Set(f0 + (f1 - f0) * t, 0.4f);
        s[i] = band.BandPass(noise.Next()) * std::min(1.0f, t * 8) * (1 - t * t);
    }
    return s;
}

std::vector<float> Twang(const Numbers& n) {
    std::vector<float> s = Pluck(At(n, 0, 110), At(n, 1, 0.7f), 0.996f, 23);
    const std::vector<float> thwack = Knock({600, 0.08f});
    MixInto(s, thwack, 0, 0.8f);
    return s;
}

std::vector<float> Pop(const Numbers& n) {
    const float length = At(n, 0, 0.12f);
    std::vector<float> s(Samples(length));
    Noise noise(29);
    Filter high;
    high.Set(900, 0.2f);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = high.HighPass(noise.Next()) * Decay(i, 0.012f) * 1.5f;
    }
    return s;
}

std::vector<float> Snip(const Numbers& /*n*/) {
    std::vector<float> s(Samples(0.2f));
    MixInto(s, Ping({4200, 0.06f}), 0, 0.6f);
    MixInto(s, Click({5000, 0.03f}), Samples(0.07f), 1.0f);
    return s;
}

std::vector<float> Zap(const Numbers& n) {
    const float length = At(n, 0, 0.6f);
    std::vector<float> s(Samples(length));
    Noise noise(31);
    Filter band;
    band.Set(2400, 0.5f);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        const float saw = std::fmod(t * 95, 1.0f) * 2 - 1;
        const float burst = noise.Uniform() > 0.93f ? 1.0f : 0.25f;
        s[i] = (saw * 0.5f + band.BandPass(noise.Next()) * burst * 2) * Decay(i, length / 2.5f);
    }
    return s;
}

// Loops: two seconds of each, cut at zero crossings.
std::vector<float> Crackle(const Numbers& /*n*/) {
    std::vector<float> s(Samples(2.0f));
    Noise noise(37);
    Filter hiss;
    hiss.Set(5000, 0.1f);
    for (float& v : s) {
        v = hiss.HighPass(noise.Next()) * 0.25f;
    }
    for (int k = 0; k < 60; ++k) {
        MixInto(s, Click({2500 + 2500 * noise.Uniform(), 0.02f}), Samples(1.9f * noise.Uniform()),
                0.4f + 0.6f * noise.Uniform());
    }
    return s;
}

std::vector<float> Bubble(const Numbers& /*n*/) {
    std::vector<float> s(Samples(2.0f));
    Noise noise(41);
    for (int k = 0; k < 26; ++k) {
        const float f = 300 + 500 * noise.Uniform();
        std::vector<float> b(Samples(0.06f));
        float phase = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            phase += kTau * f * (1 + TimeOf(i) * 12) / kSynthRate;
            b[i] = std::sin(phase) * std::sin(kPi * static_cast<float>(i) / b.size());
        }
        MixInto(s, b, Samples(1.9f * noise.Uniform()), 0.5f + 0.5f * noise.Uniform());
    }
    return s;
}

std::vector<float> Bell(const Numbers& n) {
    const float f = At(n, 0, 1400);
    std::vector<float> s(Samples(2.0f));
    // The striker hits 18 times a second; each hit rings the bell's partials.
    const std::vector<float> ring = Ping({f, 0.25f});
    const size_t length = s.size();
    for (size_t at = 0; at < length; at += kSynthRate / 18) {
        MixInto(s, ring, at, 0.5f);
    }
    s.resize(Samples(2.0f));
    return s;
}

std::vector<float> Whistle(const Numbers& n) {
    const float f = At(n, 0, 880);
    std::vector<float> s(Samples(2.0f));
    Noise noise(43);
    Filter breath;
    breath.Set(f, 0.8f);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        const float wobble = 1 + 0.004f * std::sin(kTau * 5 * t);
        s[i] = std::sin(kTau * f * wobble * t) * 0.6f +
               std::sin(kTau * 2 * f * wobble * t) * 0.15f + breath.BandPass(noise.Next()) * 0.5f;
    }
    return s;
}

// A motor's hum: a filtered sawtooth with a rough edge. The game plays it faster the faster the
// motor turns, 30 kHz and more at full speed, so its own pitch is low.
std::vector<float> Buzz(const Numbers& n) {
    const float f = At(n, 0, 70);
    std::vector<float> s(Samples(2.0f));
    Filter tone;
    tone.Set(f * 12, 0.4f);
    Noise noise(47);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        const float saw = std::fmod(t * f, 1.0f) * 2 - 1;
        const float brush = std::fmod(t * f * 6, 1.0f) < 0.1f ? noise.Next() * 0.3f : 0.0f;
        s[i] = tone.LowPass(saw + brush);
    }
    return s;
}

const std::map<std::string, std::function<std::vector<float>(const Numbers&)>>& Recipes() {
    static const std::map<std::string, std::function<std::vector<float>(const Numbers&)>> k = {
        {"ping", Ping},       {"thud", Thud},       {"knock", Knock},   {"click", Click},
        {"rattle", Rattle},   {"boing", Boing},     {"whoosh", Whoosh}, {"boom", Boom},
        {"sweep", Sweep},     {"twang", Twang},     {"pop", Pop},       {"snip", Snip},
        {"zap", Zap},         {"crackle", Crackle}, {"bubble", Bubble}, {"bell", Bell},
        {"whistle", Whistle}, {"buzz", Buzz},
    };
    return k;
}

std::string FileName(const std::string& name) {
    std::string base = name.rfind("SOUND_FX_", 0) == 0 ? name.substr(9) : name;
    for (char& c : base) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return "data/sounds/fx/" + base + ".wav";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: soundgen RECIPES TREE_FOLDER\n");
        return 2;
    }
    FileBytes recipes;
    if (FAILED(ReadWholeFile(argv[1], recipes))) {
        std::fprintf(stderr, "soundgen: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string tree = argv[2];
    std::string script = "# MIRN Software Value Script\r\n\r\n";
    std::istringstream in(std::string(recipes.data.get(), recipes.size));
    bool ok = true;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.empty() || w[0][0] == '#') {
            continue;
        }
        const auto recipe = w.size() >= 2 ? Recipes().find(w[1]) : Recipes().end();
        if (recipe == Recipes().end()) {
            std::fprintf(stderr, "soundgen: %s:%d: needs NAME RECIPE with a known recipe\n",
                         argv[1], number);
            ok = false;
            continue;
        }
        Numbers numbers;
        bool loop = false;
        int multi = 0;
        for (size_t i = 2; i < w.size(); ++i) {
            if (w[i] == "loop") {
                loop = true;
            } else if (w[i] == "multi" && i + 1 < w.size()) {
                multi = std::atoi(w[++i].c_str());
            } else {
                numbers.push_back(static_cast<float>(std::atof(w[i].c_str())));
            }
        }
        std::vector<float> sound = recipe->second(numbers);
        Normalize(sound, 0.85f);
        if (loop) {
            CutLoop(sound);
        } else {
            FadeEnds(sound, 0.002f);
        }
        const std::string file = FileName(w[0]);
        if (!WriteWav(tree + "/" + file, sound, kSynthRate)) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", file.c_str());
            ok = false;
        }
        script += "[" + w[0] + "]\r\nType = \"MIRNSOUND_SOUND_2D\"\r\nFile = \"" + file +
                  "\"\r\nLoop = " + (loop ? "1" : "0") +
                  "\r\nMultiStatic = " + (multi > 0 ? "1" : "0") +
                  "\r\nMultiStaticCount = " + std::to_string(multi > 0 ? multi : 1) + "\r\n\r\n";
    }
    const std::string path = tree + "/scripts/sound/soundfx.vsc";
    std::error_code ec;
    std::filesystem::create_directories(tree + "/scripts/sound", ec);
    if (FAILED(WriteFileReplacing(path.c_str(), script.data(), script.size()))) {
        std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
