// Start-ups that fail: each ends with its log line, runs no frame, exits with status 1 and leaves
// the data files as they were. The exit's configuration save on a full disk and into a folder
// that cannot be written keeps the old file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/flow/flow_runner.h"

namespace {

// One failing start: what is done to the tree, the line before the failure line, the failure
// line itself with its level, and a line after it (empty when none).
struct FailureCase {
    const char* what;
    std::string file;         // the file that is damaged or replaced
    FlowDamage damage;        // unless replaced
    const char* replacement;  // the file's new text, null to damage it
    const char* before;
    const char* line;  // null: the start ends without a line of its own
    int32_t level;
    const char* after;
};

std::vector<FailureCase> FailureCases() {
    const char* soundWithoutType =
        "# MIRN Software Value Script\r\n\r\n[SOUND_CLICK]\r\nFile = \"data/sounds/click.wav\"\r\n";
    std::vector<FailureCase> cases = {
        // A configuration that does not unscramble ends the start with its result, silently.
        {"config scrambled", "scripts/config/config.vsc", FlowDamage::kScrambled, nullptr,
         "\t\tLoading loading gfx script", nullptr, 0, nullptr},
        {"labs scrambled", "scripts/config/labs.vsc", FlowDamage::kScrambled, nullptr,
         "\t\tLoading loading gfx script", nullptr, 0, nullptr},
        {"loading texture missing", "data/textures/loading_1.tga", FlowDamage::kMissing, nullptr,
         "\t\tLoading loading gfx script", "\t\tFAILED", kLogError, nullptr},
        {"gui texture missing", "data/textures/gui_3.tga", FlowDamage::kMissing, nullptr,
         "\t\tLoading GUI Gfx Script", "\t\tFAILED", kLogError, "\tFAILED"},
        {"shader script missing", "scripts/shaders/shaders.shd", FlowDamage::kMissing, nullptr,
         "\t\tLoading Shader Script", "\t\tFAILED", kLogError, "\tFAILED"},
        {"sound without type", "scripts/sound/soundfx.vsc", FlowDamage::kMissing, soundWithoutType,
         "\t\tInit Sound FX Script", "\t\tFAILED", kLogError, "\tFAILED"},
        {"controller start-up", "scripts/elements/elements.msc", FlowDamage::kMissing, nullptr,
         "Game::Init -------- End",
         "CZORGame::Init: the element templates \"scripts/elements/elements.msc\" could not be "
         "read",
         kLogFatal, nullptr},
        // A counter without its digits ends the controller's start-up.
        {"digit script missing", "scripts/elements/FlipCounterNumber_r.msc", FlowDamage::kMissing,
         nullptr, "Game::Init -------- End",
         "\tFAILED (digit script 'scripts/elements/FlipCounterNumber_r.msc')", kLogError, nullptr},
    };
    const char* layoutLines[] = {
        "\tFAILED (OptionMenu)",    "\tFAILED (Credits)",   "\tFAILED (ChooseLevel)",
        "\tFAILED (LabChoose)",     "\tFAILED (FileOpen)",  "\tFAILED (Memobox)",
        "\tFAILED (LevelProperty)", "\tFAILED (LevelDone)", "\tFAILED (StartLevel)"};
    const std::vector<FlowLayoutFile> layouts = FlowLayouts();
    for (size_t i = 0; i < layouts.size(); ++i) {
        cases.push_back({layoutLines[i], layouts[i].path, FlowDamage::kMissing, nullptr,
                         "\tInit GameGUI", layoutLines[i], kLogError, nullptr});
    }
    return cases;
}

// The paths whose bytes differ between two snapshots (or that only one has).
std::vector<std::string> ChangedFiles(const std::map<std::string, std::string>& a,
                                      const std::map<std::string, std::string>& b) {
    std::vector<std::string> changed;
    for (const auto& [path, bytes] : a) {
        const auto other = b.find(path);
        if (other == b.end() || other->second != bytes) {
            changed.push_back(path);
        }
    }
    for (const auto& [path, bytes] : b) {
        if (a.count(path) == 0) {
            changed.push_back(path);
        }
    }
    return changed;
}

class GameFailures : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        recording = true;
    }
    // One start and exit on the tree as it is, so that its files are as the game writes them:
    // a later exit that rewrites them changes no byte.
    void NormaliseTree() {
        ASSERT_EQ(Run(1), 0);
        ResetGame();
    }
    void Break(const FailureCase& c) {
        if (c.replacement != nullptr) {
            WriteBytes(c.file, c.replacement);
        } else {
            DamageFlowFile(".", c.file, c.damage);
        }
    }
};

TEST_F(GameFailures, EachFailingStepEndsTheStartWithItsLine) {
    NormaliseTree();
    const std::map<std::string, std::string> clean = FlowDataFiles(".");
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.what);
        Break(c);
        const std::map<std::string, std::string> before = FlowDataFiles(".");
        EXPECT_EQ(Run(3), 1);
        EXPECT_EQ(game().frames, 0);
        const std::vector<std::string> log = LogTexts();
        EXPECT_EQ(std::find(log.begin(), log.end(), "Game::Init -------- End") != log.end(),
                  c.line != nullptr && std::string(c.before) == "Game::Init -------- End");
        if (c.line != nullptr) {
            std::vector<std::string> expected = {c.before, c.line};
            if (c.after != nullptr) {
                expected.push_back(c.after);
            }
            ExpectInOrder(log, expected);
        } else {
            ExpectInOrder(log, {c.before});
            for (const std::string& line : log) {
                EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
            }
        }
        // A missing value script is made by the value-script layer as it reads (a header line
        // only); everything else stays as it was, the configuration above all.
        std::vector<std::string> changed = ChangedFiles(FlowDataFiles("."), before);
        if (c.damage == FlowDamage::kMissing && c.replacement == nullptr) {
            changed.erase(std::remove(changed.begin(), changed.end(), c.file), changed.end());
        }
        EXPECT_EQ(changed, std::vector<std::string>{});
        ResetGame();
        if (c.line != nullptr) {
            // Once more with only the lines of its level and above.
            game().logThreshold = c.level;
            EXPECT_EQ(Run(3), 1);
            ExpectInOrder(LogTexts(), {c.line});
            ResetGame();
        }
        // The tree as it was for the next case.
        for (const auto& [path, bytes] : clean) {
            WriteBytes(path, bytes);
        }
    }
}

// The exit's save fails in a child whose largest file size is below the configuration's: the
// old file stays byte for byte and the exit status is 1.
TEST_F(GameFailures, FullDiskAtExitKeepsTheOldConfiguration) {
    // A value the exit would write differently, so that a save that went through would show.
    tree.files["scripts/config/config.vsc"] =
        std::string(kValueScriptHeader) + "\r\n\r\n[Config]\r\nTextureQuality = 1.9\r\n";
    Prepare();
    const std::string config = ReadBytes("scripts/config/config.vsc");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 64;  // below every configuration file the save writes
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(Run(2));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadBytes("scripts/config/config.vsc"), config);
}

TEST_F(GameFailures, ReadOnlyConfigFolderKeepsTheOldConfiguration) {
    if (RunningAsSuperuser()) {
        GTEST_SKIP() << "permission bits do not bind the superuser";
    }
    tree.files["scripts/config/config.vsc"] =
        std::string(kValueScriptHeader) + "\r\n\r\n[Config]\r\nTextureQuality = 1.9\r\n";
    Prepare();
    const std::string config = ReadBytes("scripts/config/config.vsc");
    std::filesystem::permissions(
        "scripts/config", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const int status = Run(2);
    std::filesystem::permissions("scripts/config", std::filesystem::perms::owner_all);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadBytes("scripts/config/config.vsc"), config);
}

}  // namespace

namespace {

// Without a device the game's start-up never begins: no frame, status 1.
TEST_F(GameFailures, FailedDeviceStartRunsNoGameStart) {
    setup->Inject("D3D.CreateDevice", {D3DERR_NOTAVAILABLE, D3DERR_NOTAVAILABLE,
                                       D3DERR_NOTAVAILABLE, D3DERR_NOTAVAILABLE});
    EXPECT_EQ(Run(3), 1);
    EXPECT_EQ(game().frames, 0);
    const std::vector<std::string> log = LogTexts();
    ExpectInOrder(log, {"CMirn3DGame::Init - Start"});
    EXPECT_EQ(std::find(log.begin(), log.end(), "Game::Init -------- Start"), log.end());
}

}  // namespace
