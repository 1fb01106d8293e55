#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "engine/core/value_script.h"

namespace {

// About 1 MB of value script whose 80,000 "[" stand on one line, closed at its end, then
// ordinary sections: the shape that made the section scan quadratic.
const std::string& BracketText() {
    static const std::string text = [] {
        std::string t = "# MIRN Software Value Script\r\n\r\n" + std::string(80000, '[') + "]\r\n";
        for (int i = 0; t.size() < 1024 * 1024; ++i) {
            t += "[Section" + std::to_string(i) + "]\r\nWidth = 800\r\nName = \"Red Lab\"\r\n\r\n";
        }
        return t;
    }();
    return text;
}

void DeleteAll(PtrList& list) {
    while (!list.IsEmpty()) {
        delete static_cast<ValueScript*>(list.RemoveTail());
    }
}

// Parses every section; "vs_copy" is the time of one bare copy of the same bytes.
void BM_ValueScriptParseAllBrackets(benchmark::State& state) {
    const std::string& text = BracketText();
    std::string copy(text.size(), '\0');
    const auto copyStart = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::DoNotOptimize(copy.data());
    const double copySeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - copyStart).count();
    double seconds = 0;
    for (auto _ : state) {
        PtrList all(64);
        const auto start = std::chrono::steady_clock::now();
        ValueScript::ParseAll(text.data(), static_cast<uint32_t>(text.size()), all);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        DeleteAll(all);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["vs_copy"] = seconds / static_cast<double>(state.iterations()) / copySeconds;
}
BENCHMARK(BM_ValueScriptParseAllBrackets)->Unit(benchmark::kMillisecond);

// Loads one section of the same text, as the program reads its settings.
void BM_ValueScriptParseOneSection(benchmark::State& state) {
    const std::string& text = BracketText();
    for (auto _ : state) {
        ValueScript vs;
        vs.SetName("Section999");
        vs.Parse(text.data(), static_cast<uint32_t>(text.size()));
        benchmark::DoNotOptimize(vs.GetEntries().GetCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ValueScriptParseOneSection)->Unit(benchmark::kMillisecond);

}  // namespace
