/*
 * Measures how long the chooser takes to list a large folder and sets that against a plain search
 * of the same folder. GeneratedFolder fills a temporary folder and maps it to F:, so both sides
 * read the same entries through "f:/many". The mapping lasts only as long as that object, so it
 * has to outlive the listings and the baseline search that follows them.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/gui/mirn_list_box.h"
#include "game/ui/dlg_file_open.h"
#include "platform/win/drives.h"
#include "platform/win/file_search.h"

namespace {

// A folder of count files, mostly experiments ("*.pwe") with a few others and subfolders, on the
// drive F: of the table; removed again at the end.
class GeneratedFolder {
public:
    explicit GeneratedFolder(int64_t count) {
        // The process id and the count keep runs in different processes, or of different sizes,
        // out of each other's folders.
        root_ = std::filesystem::temp_directory_path() /
                ("zor_file_open_bench_" + std::to_string(getpid()) + "_" + std::to_string(count));
        std::error_code error;
        std::filesystem::create_directories(root_ / "many", error);
        ok_ = !error;
        for (int64_t i = 0; i < count && ok_; ++i) {
            // 7919 is prime and divides neither 2000 nor 20000, so the numbers are distinct but
            // out of order: with 2000, i = 1 gives 1919 and i = 2 gives 1838. This leaves the
            // listing something to sort.
            const std::string name = "Experiment " + std::to_string((i * 7919) % count) +
                                     (i % 10 == 9 ? ".txt" : ".pwe");
            // Takes the place of a .pwe file; a count of 2000 gives 20 subfolders, 200 .txt and
            // 1780 .pwe files.
            if (i % 100 == 50) {
                std::filesystem::create_directory(root_ / "many" / ("Folder " + std::to_string(i)),
                                                  error);
            } else {
                ok_ = static_cast<bool>(std::ofstream(root_ / "many" / name) << "x");
            }
        }
        PlatformSetDrive('F', root_.string(), "Bench");
    }
    ~GeneratedFolder() {
        PlatformSetDrive('F', "", "");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // A copy's destructor would unmap F: and delete the folder while the original still needs
    // them.
    GeneratedFolder(const GeneratedFolder&) = delete;
    GeneratedFolder& operator=(const GeneratedFolder&) = delete;

    bool Ok() const { return ok_; }

private:
    std::filesystem::path root_;
    bool ok_ = false;
};

// The bare baseline: the platform's search of the same folder, entry by entry.
double SearchSeconds() {
    constexpr int kRounds = 5;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        PlatformFileSearch search;
        PlatformFindData data;
        int64_t entries = 0;
        for (bool more = search.First("f:/many/*.*", &data); more; more = search.Next(&data)) {
            ++entries;
        }
        search.Close();
        benchmark::DoNotOptimize(entries);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           kRounds;
}

// One listing of the folder in the chooser (search, filter, sort, fill the list); vs_search is
// its time against the bare search.
void BM_FileOpenListFolder(benchmark::State& state) {
    GeneratedFolder folder(state.range(0));
    if (!folder.Ok()) {
        state.SkipWithError("cannot make the folder");
        return;
    }
    CDlgFileOpen dialog;
    CMirnListBox list;
    dialog.AddChild(&list, CDlgFileOpen::kList);
    dialog.SetExtension("pwe");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        dialog.ListFiles("f:/many");
        benchmark::DoNotOptimize(list.GetItemCount());
    }
    const double total =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perListing = total / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    // Runs after the state loop, so the baseline's five rounds stay out of the benchmark's own
    // timing and out of total.
    const double search = SearchSeconds();
    state.counters["items"] = list.GetItemCount();
    state.counters["list_ms"] = perListing * 1e3;
    state.counters["search_ms"] = search * 1e3;
    // A listing of 12 ms against a search of 4 ms gives 3; 0 means the search time was not
    // measurable.
    state.counters["vs_search"] = search > 0 ? perListing / search : 0;
}
BENCHMARK(BM_FileOpenListFolder)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
