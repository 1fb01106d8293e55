// The player's laboratory with 100 experiments of 20 elements each (the game's own templates,
// saved by the level as the editor saves them): loading it (CZORGame::LoadEditorLab, every
// field read and unscrambled) against reading the same file's bytes; and restoring one of its
// experiments into the level (CZORGame::LoadExperiment) against building the same 20 elements
// by cloning their templates into the emptied level. "ratio" is the game's time over the
// baseline's, both measured in the same iterations. docs/game_benchmarks.md has the figures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "engine/core/lab_archive.h"
#include "tests/benchmarks/tree_game.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExperiments = 100;
constexpr int kElementsEach = 20;

const char* const kKinds[] = {"tmo_ball_tennis", "tmo_crate",   "tmo_domino",
                              "tmo_board",       "tmo_candle",  "tmo_power_battery",
                              "tmo_power_lamp",  "tmo_windmill"};

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// The elements of experiment i, by template name.
std::vector<std::string> ElementsOf(int i) {
    std::vector<std::string> names;
    for (int k = 0; k < kElementsEach; ++k) {
        names.push_back(kKinds[(i + k) % 8]);
    }
    return names;
}

// Places the names in the emptied level, a row at a time.
void Build(TreeGame& tree, const std::vector<std::string>& names) {
    for (size_t k = 0; k < names.size(); ++k) {
        tree.Place(names[k].c_str(), -3.5f + 0.7f * static_cast<float>(k % 10),
                   -1.5f + 0.8f * static_cast<float>(k / 10));
    }
}

// Writes the player's laboratory; its file's path, empty on failure.
std::string WriteLab(TreeGame& tree, Game* game) {
    CZORGame* zor = game->GetZorGame();
    CZORLevel* level = zor->m_pLevel.get();
    LabArchive archive;
    for (int i = 0; i < kExperiments; ++i) {
        level->Clear();
        Build(tree, ElementsOf(i));
        level->m_strTask = CMirnString("Bring the ball to the basket");
        level->m_nTimeValue = 100;
        ExperimentRecord* record = archive.NewRecord(("Experiment " + std::to_string(i)).c_str());
        if (record == nullptr || level->Save(record) == 0) {
            return std::string();
        }
    }
    level->Clear();
    uint8_t header[kLabHeaderSize] = {};
    std::strncpy(reinterpret_cast<char*>(header), "Bench", PlayerLabHeader::kUserNameSize - 1);
    std::strncpy(reinterpret_cast<char*>(header) + offsetof(PlayerLabHeader, m_szVersion), "V1.01",
                 PlayerLabHeader::kVersionSize - 1);
    std::strncpy(reinterpret_cast<char*>(header) + offsetof(PlayerLabHeader, m_szLabFormat), "0.01",
                 PlayerLabHeader::kLabFormatSize - 1);
    const char* name = game->GetLabNameEditor();
    if (archive.Save(name, header, kLabHeaderSize, LabKeySetting().text) == 0) {
        return std::string();
    }
    return std::string("data/labs/") + name + ".pwl";
}

// The game with the laboratory written, once per process; null when that failed.
Game* LabGame(std::string* path) {
    static std::string written;  // the file stays in the tree's folder for later games
    static Game* entered = nullptr;
    TreeGame& tree = SharedTreeGame();
    Game* game = tree.Start();
    if (game != nullptr && game != entered) {
        game->GetZorGame()->EnterEditorLab();
        entered = game;
    }
    if (game != nullptr && written.empty()) {
        written = WriteLab(tree, game);
    }
    *path = written;
    return written.empty() ? nullptr : game;
}

// The file's bytes, as a bare read.
size_t ReadFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return 0;
    }
    std::vector<char> bytes(1 << 16);
    size_t total = 0;
    size_t got = 0;
    while ((got = std::fread(bytes.data(), 1, bytes.size(), file)) > 0) {
        total += got;
    }
    std::fclose(file);
    return total;
}

void LoadLab(benchmark::State& state);
void RestoreExperiment(benchmark::State& state);

// Each benchmark ends its game: the process's statics must not outlive it.
void BM_LoadLab100(benchmark::State& state) {
    LoadLab(state);
    SharedTreeGame().Stop();
}
void BM_RestoreExperiment(benchmark::State& state) {
    RestoreExperiment(state);
    SharedTreeGame().Stop();
}

void LoadLab(benchmark::State& state) {
    std::string path;
    Game* game = LabGame(&path);
    if (game == nullptr) {
        state.SkipWithError("the laboratory was not written");
        return;
    }
    CZORGame* zor = game->GetZorGame();
    double load = 0.0;
    double bare = 0.0;
    size_t bytes = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        const uint8_t loaded = zor->LoadEditorLab();
        load += Since(t);
        state.PauseTiming();
        t = Clock::now();
        bytes = ReadFile(path);
        bare += Since(t);
        state.ResumeTiming();
        if (loaded == 0 || zor->m_pLab->GetRecordCount() != kExperiments) {
            state.SkipWithError("the laboratory did not load");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = load / n * 1e3;
    state.counters["bare_ms"] = bare / n * 1e3;
    state.counters["ratio"] = load / bare;
    state.counters["file_kB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_LoadLab100)->Unit(benchmark::kMillisecond)->Iterations(20);

void RestoreExperiment(benchmark::State& state) {
    std::string path;
    Game* game = LabGame(&path);
    CZORGame* zor = game != nullptr ? game->GetZorGame() : nullptr;
    if (zor == nullptr || zor->LoadEditorLab() == 0) {
        state.SkipWithError("the laboratory did not load");
        return;
    }
    constexpr int kChosen = kExperiments / 2;
    ExperimentRecord* record = zor->m_pLab->GetRecord(kChosen);
    TreeGame& tree = SharedTreeGame();
    double restore = 0.0;
    double bare = 0.0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        zor->LoadExperiment(record);
        restore += Since(t);
        state.PauseTiming();
        const int restored = tree.Count();
        t = Clock::now();
        zor->m_pLevel->Clear();
        Build(tree, ElementsOf(kChosen));
        bare += Since(t);
        state.ResumeTiming();
        if (restored != kElementsEach) {
            state.SkipWithError("the experiment did not restore its elements");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = restore / n * 1e3;
    state.counters["bare_ms"] = bare / n * 1e3;
    state.counters["ratio"] = restore / bare;
}
BENCHMARK(BM_RestoreExperiment)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
