// The demo program as a person starts it: in a fresh working folder, on the offscreen video
// driver, ended by an interrupt (which reaches it as the window's close).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/engine/core/temp_folder.h"

namespace {

const std::string kDemo = std::string(ZOR_BUILD_DIR) + "/tools/zor_demo";

bool LogHas(const std::string& path, const std::string& text) {
    return ReadBytes(path).find(text) != std::string::npos;
}

TEST(ZorDemo, StartsLogsAndEndsCleanlyWhenClosed) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.Root().c_str()) != 0) {
            _exit(100);
        }
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The software GL driver's own exit-time allocations are no finding of this test; the
        // frame's leaks are checked in process by the engine's end-to-end test.
        setenv("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0", 1);
        execl(kDemo.c_str(), kDemo.c_str(), static_cast<char*>(nullptr));
        _exit(101);
    }
    // Frames run once the device is up; then close it.
    const std::string log = dir.Path("Game.log");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!LogHas(log, "CMirn3DGame::Init - End") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(LogHas(log, "CMirnGame::Init - Start"));
    EXPECT_TRUE(LogHas(log, "\tSaving 3D-Init-Script .. "));
    EXPECT_EQ(ReadBytes(dir.Path("scripts/config/sysinit.vsc")),
              "# MIRN Software Value Script\r\n\r\n");
    EXPECT_TRUE(LogHas(dir.Path("scripts/config/3dinit.vsc"), "[3DInit]"));
}

}  // namespace
