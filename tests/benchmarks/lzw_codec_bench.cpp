/*
 * Measures LZW compression and decompression speed on one generated scene text. The text is built
 * once, on first use, and both benchmarks fetch it before their timed loops, so generating it is
 * never measured. Each pass frees its output buffer inside the loop, so that cost is part of the
 * figures.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/lzw_codec.h"
#include "engine/core/random.h"

namespace {

// About 200 kB in the shape of a saved experiment scene: nested MO blocks with positions,
// rotations and object blocks, numbers varying from element to element.
std::string SceneText() {
    static const char* const kTemplates[] = {"tmo_ball_wood",  "tmo_domino", "tmo_crate",
                                             "tmo_board_long", "tmo_candle", "tmo_rope_hook"};
    // Reseeding here makes the text independent of any numbers drawn earlier.
    MirnSrand(2024);
    std::string text = "//#MIRN_SCRIPT#\r\nlevel_elements {\r\n";
    char line[256];
    // The size is tested before a block is appended, so the text ends slightly above 204800 bytes.
    for (int i = 0; text.size() < 200 * 1024; ++i) {
        const char* name = kTemplates[MirnRand() % 6];
        // name + 4 skips "tmo_": tmo_crate at i = 7 becomes mo_crate_7. A draw of 1500 gives the
        // position 5.000000.
        std::snprintf(line, sizeof line,
                      "\t%s {\r\n\t\tNAME mo_%s_%d\r\n\t\tPOS %.6f %.6f 0.000000\r\n"
                      "\t\tROT xyz 0.000000 0.000000 %.6f\r\n\t\tVALF %.6f\r\n"
                      "\t\t3DO obj_%d {\r\n\t\t\tRENDER_PASS_ID %d\r\n\t\t}\r\n\t}\r\n",
                      name, name + 4, i, (MirnRand() % 2000 - 1000) / 100.0,
                      (MirnRand() % 2000 - 1000) / 100.0, (MirnRand() % 628) / 100.0,
                      (MirnRand() % 100) / 10.0, i, MirnRand() % 10);
        text += line;
    }
    text += "}\r\n";
    return text;
}

const std::string& Text() {
    static const std::string text = SceneText();
    return text;
}

void BM_LzwCompressSceneText(benchmark::State& state) {
    const std::string& text = Text();
    LzwCodec codec;
    uint32_t packed_length = 0;
    for (auto _ : state) {
        uint8_t* packed = nullptr;
        packed_length = codec.Compress(packed, reinterpret_cast<const uint8_t*>(text.data()),
                                       static_cast<uint32_t>(text.size()));
        benchmark::DoNotOptimize(packed);
        std::free(packed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    // Packed size over plain size, so lower is better: 50000 bytes from 200000 would give 0.25.
    state.counters["ratio"] = static_cast<double>(packed_length) / text.size();
}
BENCHMARK(BM_LzwCompressSceneText);

void BM_LzwDecompressSceneText(benchmark::State& state) {
    const std::string& text = Text();
    LzwCodec codec;
    uint8_t* packed = nullptr;
    // Packed once outside the loop; every pass reads this same buffer, so it is freed only after
    // the last one.
    const uint32_t packed_length = codec.Compress(
        packed, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    for (auto _ : state) {
        uint8_t* unpacked = nullptr;
        const uint32_t length =
            codec.Decompress(unpacked, packed, packed_length, static_cast<uint32_t>(text.size()));
        benchmark::DoNotOptimize(length);
        std::free(unpacked);
    }
    std::free(packed);
    // Counts plain bytes, not packed ones, which keeps the throughput comparable with compression.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LzwDecompressSceneText);

}  // namespace
