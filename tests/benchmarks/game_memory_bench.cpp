// Peak resident memory of game runs, each its own process, read from the kernel's high-water mark
// of the child while it runs: the zor program on the runtime data tree from its start to two
// seconds of its start screen, ended by an interrupt as a closed window ends it; and this benchmark
// program running only the laboratory frame benchmark (the game on the tree with a running machine
// of 200 elements, 180 frames drawn). The bare baseline is this program running only the bare
// window's start-up (an SDL window with an OpenGL context that clears once, ten times). "ratio"
// is each figure over the baseline's. docs/game_benchmarks.md has the figures.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/benchmarks/tree_game.h"

namespace {

// The child's high-water mark of resident memory ("VmHWM" of /proc/<pid>/status) in kB, 0 when
// it cannot be read. The kernel's account of a finished child (wait4) would not do: it counts
// the pages the child inherited from this process at the fork.
long HighWaterOf(pid_t child) {
    std::ifstream in("/proc/" + std::to_string(child) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

// Watches the child until it ends, reading its high-water mark every 10 ms; `interrupt` is
// asked each time whether the child should get SIGINT now. The peak in MB, or -1 when the child
// did not end with status 0.
double PeakOf(pid_t child, const std::function<bool()>& interrupt = {}) {
    if (child <= 0) {
        return -1.0;
    }
    long peak = 0;
    bool interrupted = false;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        peak = std::max(peak, HighWaterOf(child));
        if (!interrupted && interrupt && interrupt()) {
            kill(child, SIGINT);
            interrupted = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ended ? static_cast<double>(peak) / 1024.0 : -1.0;
}

// Starts the program with the arguments in the folder, output discarded; the child's id.
pid_t Spawn(const std::string& folder, const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr) {
            _exit(127);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

std::string SelfPath() {
    std::vector<char> path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return n > 0 ? std::string(path.data(), static_cast<size_t>(n)) : std::string();
}

// This program running only the benchmarks the filter names.
double PeakOfSelf(const std::string& filter) {
    const std::string self = SelfPath();
    if (self.empty()) {
        return -1.0;
    }
    return PeakOf(Spawn(".", {self, "--benchmark_filter=" + filter}));
}

bool FileHas(const std::string& path, const std::string& text) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str().find(text) != std::string::npos;
}

// The zor program in a copy of the tree: its start, two seconds of its start screen, then an
// interrupt.
double PeakOfProgram() {
    const std::string program = std::string(ZOR_BUILD_DIR) + "/zor";
    TempFolder folder;
    if (!folder.Ok() || !CopyDataTree(folder.Root()) || access(program.c_str(), X_OK) != 0) {
        return -1.0;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(120);
    Clock::time_point started{};
    const std::string log = folder.Path("ZOR.log");
    return PeakOf(Spawn(folder.Root(), {program}), [&]() {
        if (started == Clock::time_point{} && FileHas(log, "Game::Init -------- End")) {
            started = Clock::now();
        }
        const bool shown =
            started != Clock::time_point{} && Clock::now() - started > std::chrono::seconds(2);
        return shown || Clock::now() > limit;
    });
}

void BM_PeakMemory(benchmark::State& state) {
    UseHeadlessDrivers();
    double bare = 0.0;
    double program = 0.0;
    double lab = 0.0;
    for (auto _ : state) {
        bare = PeakOfSelf("^BM_StartupBareWindow/");
        program = PeakOfProgram();
        lab = PeakOfSelf("^BM_LabFrame200/shadows:1/");
    }
    if (bare <= 0.0 || program <= 0.0 || lab <= 0.0) {
        state.SkipWithError("a child run failed");
        return;
    }
    state.counters["bare_MB"] = bare;
    state.counters["program_MB"] = program;
    state.counters["lab200_MB"] = lab;
    state.counters["program_ratio"] = program / bare;
    state.counters["lab200_ratio"] = lab / bare;
}
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
