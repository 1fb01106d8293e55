// The player's configuration: what a start reads from "scripts/config/config.vsc" and
// "scripts/config/labs.vsc", what the exit writes back, and the range checks between.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/game/flow/flow_runner.h"

namespace {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// The "key = value" lines of a value script, in file order.
KeyValues KeysOf(const std::string& path) {
    // Lines without " = ", such as the header, the section name and blank lines, are skipped.
    // Values stay as they stand in the file, quotes included, so callers compare against
    // "\"USER\"" and not "USER".
    KeyValues out;
    const std::string text = ReadBytes(path);
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find("\r\n", begin);
        if (end == std::string::npos) {
            // A last line without a line end still counts. Then begin becomes size + 2, which ends
            // the loop.
            end = text.size();
        }
        const std::string line = text.substr(begin, end - begin);
        // The first " = " splits the line, so a value may hold the same three characters again.
        // The + 3 below is their length.
        const size_t eq = line.find(" = ");
        if (eq != std::string::npos) {
            out.emplace_back(line.substr(0, eq), line.substr(eq + 3));
        }
        begin = end + 2;
    }
    return out;
}

std::string ValueOf(const KeyValues& keys, const std::string& key) {
    for (const auto& [k, v] : keys) {
        if (k == key) {
            return v;
        }
    }
    // A key that is absent gives a text no test expects, so the comparison fails and shows what
    // was missing.
    return "<missing>";
}

// Gives a whole script with one [Config] section. Keys left out of the lines are left out of the
// file, which lets a test see their defaults.
std::string ConfigWith(const std::vector<std::string>& lines) {
    std::string text = std::string(kValueScriptHeader) + "\r\n\r\n[Config]\r\n";
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

class GameConfig : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        recording = true;  // no picture is needed: the headless platform is quicker
    }
    // A start and the exit on the tree as the test set it.
    void StartAndExit() {
        // Start reads the files and Finish writes them back, so the tests look at the files only
        // after this returns.
        ASSERT_EQ(Start(), S_OK);
        Frame();
        ASSERT_EQ(Finish(), S_OK);
    }
};

TEST_F(GameConfig, FreshStartWritesEveryKeyInOrder) {
    // With both files gone, nothing read from disk can hide a wrong built-in default.
    tree.damage["scripts/config/config.vsc"] = FlowDamage::kMissing;
    tree.damage["scripts/config/labs.vsc"] = FlowDamage::kMissing;
    StartAndExit();
    const KeyValues config = KeysOf("scripts/config/config.vsc");
    std::vector<std::string> keys;
    for (const auto& kv : config) {
        keys.push_back(kv.first);
    }
    // Comparing the whole vector checks the order as well as the set of keys; a new key has to be
    // added here at its place.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "TextureQuality", "TextureFilter", "Shadows", "SoftwareCursor", "SoundFX",
                        "SoundFXVol", "Speech", "SpeechVol", "Music", "MusicGameVol", "MusicCDVol",
                        "MusicCDOrder", "Professor", "ToolTips", "IEPath", "UserName"}));
    EXPECT_EQ(ValueOf(config, "TextureFilter"), "1.000000");
    EXPECT_EQ(ValueOf(config, "IEPath"), "\"c:\"");
    EXPECT_EQ(ValueOf(config, "UserName"), "\"USER\"");
    const KeyValues labs = KeysOf("scripts/config/labs.vsc");
    EXPECT_EQ(labs, (KeyValues{{"LabNameGame", "\"mirn\""}, {"LabNameEditor", "\"Mein Labor\""}}));
    EXPECT_STREQ(game().GetLabNameEditor(), "Mein Labor");
}

// One configuration line, what the game uses and what the exit writes back.
struct ValueCase {
    const char* line;
    GameOption option;
    int32_t inUse;
    const char* written;
};

TEST_F(GameConfig, ValuesAreTruncatedAndKeptInRange) {
    // Values out of range end in two ways: a volume is pulled to the nearer end, -20000 to -10000
    // and 300 to 0, while a choice such as Music = 7 falls back to its default 1.
    const ValueCase cases[] = {
        {"TextureQuality = 1.9", GameOption::TextureQuality, 1, "1.000000"},  // toward zero
        {"TextureQuality = -3", GameOption::TextureQuality, 0, "0.000000"},   // unsigned: default
        {"TextureFilter = -1", GameOption::TextureFilter, 1, "1.000000"},     // unsigned: default
        {"Music = -1", GameOption::Music, 1, "1.000000"},                     // no such source
        {"Music = 7", GameOption::Music, 1, "1.000000"},
        {"Music = 2", GameOption::Music, 2, "2.000000"},
        {"MusicCDVol = -20000", GameOption::MusicCDVol, -10000, "-10000.000000"},  // a volume
        {"SoundFXVol = 300", GameOption::SoundFXVol, 0, "0.000000"},
        {"SpeechVol = -2500.7", GameOption::SpeechVol, -2500, "-2500.000000"},
        {"Shadows = 1e30", GameOption::Shadows, INT32_MAX, "2147483648.000000"},  // no overflow
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.line);
        tree.files["scripts/config/config.vsc"] = ConfigWith({c.line});
        Prepare();
        // Written straight to the file as well, since Prepare writes the tree only once and later
        // rows would otherwise start with the first row's line.
        WriteConfig("config.vsc", tree.files["scripts/config/config.vsc"]);
        ASSERT_EQ(Start(), S_OK);
        EXPECT_EQ(game().GetOptionValue(c.option), c.inUse);
        ASSERT_EQ(Finish(), S_OK);
        // The Shadows row shows the way through a float: INT32_MAX is 2147483647, which a float
        // cannot hold, so it is written as the nearest one, 2147483648.
        EXPECT_EQ(ValueOf(KeysOf("scripts/config/config.vsc"), GameOptionRow(c.option).key),
                  c.written);
        // The next row needs a new game, or it would start with the options this one has read.
        ResetGame();
    }
}

TEST_F(GameConfig, MissingKeysGetTheirDefaultsAndLongStringsAreCut) {
    const std::string longName(100, 'n');
    // The name has no quotes here and is expected back without them, unlike the quoted defaults.
    tree.files["scripts/config/config.vsc"] = ConfigWith({"Speech = 0", "UserName = " + longName});
    tree.files["scripts/config/labs.vsc"] =
        std::string(kValueScriptHeader) +
        "\r\n\r\n[Labs]\r\nLabNameGame = " + std::string(200, 'g') + "\r\n";
    StartAndExit();
    // The limits are 63 and 127 characters, so 100 and 200 are both cut. The texts can still be
    // read after the exit.
    EXPECT_EQ(std::string(game().GetUserName()), std::string(63, 'n'));
    EXPECT_EQ(std::string(game().GetLabNameGame()), std::string(127, 'g'));
    const KeyValues config = KeysOf("scripts/config/config.vsc");
    // Two keys were given; the exit adds the other 14 with their defaults.
    EXPECT_EQ(config.size(), 16u);
    EXPECT_EQ(ValueOf(config, "Speech"), "0.000000");
    EXPECT_EQ(ValueOf(config, "ToolTips"), "1.000000");
    EXPECT_EQ(ValueOf(config, "UserName"), std::string(63, 'n'));
    EXPECT_EQ(ValueOf(KeysOf("scripts/config/labs.vsc"), "LabNameEditor"), "\"Mein Labor\"");
    ExpectInOrder(LogTexts(), {"\t\"UserName\" is longer than 63 characters: cut",
                               "\t\"LabNameGame\" is longer than 127 characters: cut"});
}

TEST_F(GameConfig, SecondSaveWritesTheSameBytes) {
    ASSERT_EQ(Start(), S_OK);
    // OnExit is called directly, so that the game object is still there for a second save.
    game().OnExit();
    const std::string config = ReadBytes("scripts/config/config.vsc");
    const std::string labs = ReadBytes("scripts/config/labs.vsc");
    // By now the exit has released the graphics and the menu font, so saving must depend on
    // neither.
    ASSERT_EQ(game().SaveConfig(), S_OK);
    EXPECT_EQ(ReadBytes("scripts/config/config.vsc"), config);
    EXPECT_EQ(ReadBytes("scripts/config/labs.vsc"), labs);
    EXPECT_EQ(game().GetGuiGfxHandler()->GetCount(), 0u);
    EXPECT_EQ(game().GetGfxHandler()->GetCount(), 0u);
    EXPECT_EQ(game().GetMenuFont(), nullptr);
}

}  // namespace
