// The zor program itself, started as a process: on the start-up tree it starts the game, ends on
// SIGINT with status 0 and writes its three configuration files back; in an empty folder it ends
// with status 1 and the failing step's line in its log. (In the sanitizer build this is the
// sanitized program: a finding would change its status.)

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/flow/flow_runner.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = std::string(ZOR_BUILD_DIR) + "/zor";

// Starts the program in the working folder with offscreen video and dummy audio.
pid_t StartProgram() {
    const pid_t child = fork();
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// Waits for the child's end (at most the timeout, then it is killed): its exit status, or -1
// when it did not exit by itself.
int WaitForExit(pid_t child, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool LogHas(const std::string& path, const std::string& text) {
    return ReadBytes(path).find(text) != std::string::npos;
}

class GameProgram : public GameFlowTest {};

TEST_F(GameProgram, StartsOnTheTreeAndEndsOnInterruptWritingItsConfiguration) {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
    ASSERT_TRUE(WriteFlowTree(".", tree));
    const std::vector<std::string> configs = {
        "scripts/config/config.vsc", "scripts/config/labs.vsc", "scripts/config/3dinit.vsc"};
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const std::string& file : configs) {
        fs::last_write_time(file, past);
    }
    const pid_t child = StartProgram();
    ASSERT_GT(child, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!LogHas("Game.log", "Game::Init -------- End") &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(LogHas("Game.log", "Game::Init -------- End"));
    // A few frames, then the interrupt.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGINT);
    EXPECT_EQ(WaitForExit(child, std::chrono::seconds(60)), 0);
    for (const std::string& file : configs) {
        EXPECT_GT(fs::last_write_time(file), past) << file;
    }
    EXPECT_TRUE(LogHas("Game.log", "\tSaving 3D-Init-Script .. "));
}

TEST_F(GameProgram, EndsWithStatusOneInAnEmptyFolder) {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
    fs::remove_all("scripts");
    const pid_t child = StartProgram();
    ASSERT_GT(child, 0);
    EXPECT_EQ(WaitForExit(child, std::chrono::seconds(60)), 1);
    ExpectInOrder(LogTexts(), {"\tLoading System-Init-Script .. ", "\tFAILED"});
}

}  // namespace
