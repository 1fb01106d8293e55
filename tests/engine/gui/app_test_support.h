#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/proto.h"
#include "engine/gui/mirn_game.h"
#include "platform/input/direct_input.h"
#include "platform/sound/sound_backend.h"
#include "platform/win/backend.h"
#include "platform/win/cursor.h"
#include "platform/win/event_tape.h"
#include "platform/win/messages.h"
#include "platform/win/performance_counter.h"
#include "tests/engine/core/temp_folder.h"

// Each expected line appears in the log after the one before it.
inline void ExpectInOrder(const std::vector<std::string>& log,
                          const std::vector<std::string>& expected) {
    auto at = log.begin();
    for (const std::string& line : expected) {
        auto found = std::find(at, log.end(), line);
        ASSERT_NE(found, log.end()) << "missing or out of order: \"" << line << "\"";
        at = found + 1;
    }
}

// The application's world without SDL: headless windows and input, a fake counter at 1 MHz, no
// sound device, a clean queue and clock, and a fresh working folder the application's relative
// paths ("scripts/config/...", "Game.log") land in.
class AppHarness : public ::testing::Test {
protected:
    static constexpr int64_t kFrequency = 1000000;

    void SetUp() override {
        if (headless) {
            PlatformSetBackend(PlatformBackend::Headless);
            PlatformUseFakeCounter(kFrequency, 0);
            SetSoundBackend(SoundBackend::NoDevice);
        }
        PlatformSetEventTape(&tape);
        PlatformResetMessageQueue();
        PlatformResetCursor();
        InputSetHeadlessDevices(true, true, true);
        InputResetState();
        CMirnGame::Clock().Reset();
        ASSERT_TRUE(temp.Ok());
        char cwd[4096] = {};
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        oldDir = cwd;
        ASSERT_EQ(chdir(temp.Root().c_str()), 0);
        // The runtime tree's folder; its files are made by the application.
        std::filesystem::create_directories("scripts/config");
    }

    void TearDown() override {
        EngineLog().Close();
        if (!oldDir.empty()) {
            EXPECT_EQ(chdir(oldDir.c_str()), 0);
        }
        PlatformSetEventTape(nullptr);
        PlatformResetMessageQueue();
        PlatformUseRealCounter();
        SetSoundBackend(SoundBackend::Sdl);
        PlatformSetBackend(PlatformBackend::Sdl);
    }

    static void WriteConfig(const std::string& name, const std::string& body) {
        std::filesystem::create_directories("scripts/config");
        WriteBytes("scripts/config/" + name, body);
    }

    // The texts of the log's lines, without their time stamps, from the first line that has one.
    static std::vector<std::string> LogTexts(const std::string& path = "Game.log") {
        const std::string bytes = ReadBytes(path);
        std::vector<std::string> lines;
        size_t begin = 0;
        while (begin < bytes.size()) {
            size_t end = bytes.find('\n', begin);
            if (end == std::string::npos) {
                end = bytes.size();
            }
            std::string line = bytes.substr(begin, end - begin);
            const size_t stamp = line.find(" : ");
            if (stamp == 8) {
                lines.push_back(line.substr(stamp + 3));
            }
            begin = end + 1;
        }
        return lines;
    }

    // False: SDL with the offscreen video driver, the real counter and SDL's sound.
    bool headless = true;
    PlatformEventTape tape;
    TempFolder temp;
    std::string oldDir;
};
