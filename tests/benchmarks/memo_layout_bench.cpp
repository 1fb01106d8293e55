#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/core/random.h"
#include "engine/gui/mirn_memo_field.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "tests/engine/gui/test_font_file.h"

namespace {

// The memo as the game sets it up (line height 20, text scale 0.5) in a task-text box of
// 480 x 300 pixels, with glyphs of 5 to 8 pixels.
class MemoBench {
public:
    MemoBench() {
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("zor_memo_bench_" + std::to_string(getpid()) + ".fnt"))
                                     .string();
        // Glyphs of 10 to 16 texels.
        const bool written = WriteTestFontMetrics(
            file, [](uint32_t code) { return code < 32 ? 0u : 10 + code % 7; });
        ok_ = written && SUCCEEDED(font_.Load(file.c_str(), kGfxFont, &device_));
        std::remove(file.c_str());
        field_.SetFont(&font_);
        field_.SetLineHeight(20);
        field_.SetTextScale(0.5f, 0.5f, 0.0f);
        field_.SetLayoutRect(0, 0, 480, 300);
        field_.SetScreenRect(0, 0, 480, 300);
        field_.OnScale(1.0f, 1.0f);
    }

    bool Ok() const { return ok_; }
    CMirnMemoField& Field() { return field_; }
    const FontMetrics* Metrics() const { return font_.GetFont(); }

private:
    Mirn3D device_;
    GfxEntry font_;
    CMirnMemoField field_;
    bool ok_ = false;
};

// A task text of about length characters: words of 1 to 10 letters, a paragraph every 300 or so.
std::string TaskText(size_t length) {
    MirnSrand(41);
    std::string text;
    while (text.size() < length) {
        const int letters = 1 + MirnRand() % 10;
        for (int i = 0; i < letters; ++i) {
            text += static_cast<char>('a' + MirnRand() % 26);
        }
        text += text.size() % 300 < 10 ? '\n' : ' ';
    }
    text.resize(length);
    return text;
}

// The bare baseline: one measuring pass over the whole text, the least any layout does.
double MeasureSeconds(const MemoBench& bench, const std::string& text) {
    constexpr int kRounds = 200;
    const auto start = std::chrono::steady_clock::now();
    float sum = 0;
    for (int i = 0; i < kRounds; ++i) {
        sum += Mirn3D::GetTextWidth(text.data(), static_cast<uint32_t>(text.size()),
                                    bench.Metrics(), 0.5f, 0.0f);
        benchmark::DoNotOptimize(sum);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           kRounds;
}

// One relayout, as after a key typed into the memo; vs_measure is its time against one bare
// measuring pass over the same text.
void BM_MemoRelayout(benchmark::State& state) {
    MemoBench bench;
    if (!bench.Ok()) {
        state.SkipWithError("no font");
        return;
    }
    const std::string text = TaskText(static_cast<size_t>(state.range(0)));
    bench.Field().SetText(text.c_str());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bench.Field().LayoutLines();
        benchmark::DoNotOptimize(bench.Field().GetLineCount());
    }
    const double total =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perLayout = total / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    const double measure = MeasureSeconds(bench, text);
    state.counters["lines"] = bench.Field().GetLineCount();
    state.counters["layout_ms"] = perLayout * 1e3;
    state.counters["measure_ms"] = measure * 1e3;
    state.counters["vs_measure"] = measure > 0 ? perLayout / measure : 0;
}
BENCHMARK(BM_MemoRelayout)->Arg(2000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The worst text for the wrapping: 50 000 characters without a blank, cut every line.
void BM_MemoRelayoutOneWord(benchmark::State& state) {
    MemoBench bench;
    if (!bench.Ok()) {
        state.SkipWithError("no font");
        return;
    }
    const std::string text(50000, 'x');
    bench.Field().SetText(text.c_str());
    for (auto _ : state) {
        bench.Field().LayoutLines();
        benchmark::DoNotOptimize(bench.Field().GetLineCount());
    }
    state.counters["lines"] = bench.Field().GetLineCount();
}
BENCHMARK(BM_MemoRelayoutOneWord)->Unit(benchmark::kMicrosecond);

}  // namespace
