/*
 * Runs the scramble tool as a separate process and checks it against the engine's Scrambler, so
 * both must agree on key and format. The encoded file is unscrambled in memory, then by the tool
 * itself; the last commands must fail with the right status.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "engine/core/keys.h"
#include "engine/core/scrambler.h"
#include "tests/engine/core/temp_folder.h"

namespace {

const std::string kScramble = std::string(ZOR_BUILD_DIR) + "/tools/scramble";

int RunScramble(const std::string& arguments) {
    const int status = std::system((kScramble + " " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ScrambleTool, EncodesWithTheSharedKeysAndDecodesBack) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    const std::string plain = "[Config]\r\nUserName = \"USER\"\r\n\r\n";
    WriteBytes(dir.Path("plain"), plain);

    ASSERT_EQ(RunScramble("encode script " + dir.Path("plain") + " " + dir.Path("enc")), 0);
    const std::string scrambled = ReadBytes(dir.Path("enc"));
    // The scrambled form is 8 bytes longer, here 31 + 8 = 39. A wrong size ends the test before
    // Transform writes into a buffer of only 31 bytes.
    ASSERT_EQ(scrambled.size(), plain.size() + 8);
    std::string back(plain.size(), '\0');
    EXPECT_EQ(Scrambler().Transform(Scrambler::kUnscramble, scrambled.data(),
                                    static_cast<uint32_t>(scrambled.size()), back.data(),
                                    kDefaultScriptKey, 8),
              static_cast<int32_t>(plain.size()));
    EXPECT_EQ(back, plain);

    ASSERT_EQ(RunScramble("decode script " + dir.Path("enc") + " " + dir.Path("dec")), 0);
    EXPECT_EQ(ReadBytes(dir.Path("dec")), plain);

    // The wrong key is refused and nothing is written.
    EXPECT_EQ(RunScramble("decode lab " + dir.Path("enc") + " " + dir.Path("bad")), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("bad")));
    // An unknown key name counts as a bad command line, status 2; a wrong key or a missing input
    // gives 1.
    EXPECT_EQ(RunScramble("decode nosuchkey " + dir.Path("enc") + " " + dir.Path("bad")), 2);
    EXPECT_EQ(RunScramble("decode script " + dir.Path("missing") + " " + dir.Path("bad")), 1);
}
