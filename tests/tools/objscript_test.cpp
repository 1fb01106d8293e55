#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/engine/core/temp_folder.h"
#include "tests/game/scene/scene_fixture.h"
#include "tools/model_writer.h"

namespace {

const std::string kTool = std::string(ZOR_BUILD_DIR) + "/tools/objscript";
const std::string kPipes = std::string(ZOR_TEST_DATA) + "/../game/scene/fixtures/pipes.msc";

// The pipe fixture with the model and shader it names, in a folder the tool runs in.
class ObjscriptTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.Ok());
        ASSERT_TRUE(WritePipeResources(dir_));
        WriteBytes(dir_.Path("shaders.shd"), "metal { }\r\n");
        WriteBytes(dir_.Path("pipes.msc"), ReadBytes(kPipes));
    }

    int Run(const std::string& arguments) {
        const std::string command =
            "cd '" + dir_.Root() + "' && '" + kTool + "' " + arguments + " 2>/dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempFolder dir_;
};

TEST_F(ObjscriptTool, ChecksTheNamesAndWritesTheSceneBack) {
    ASSERT_EQ(Run("--gfx gfx.vsc --shaders shaders.shd pipes.msc out.msc"), 0);
    const std::string out = ReadBytes(dir_.Path("out.msc"));
    EXPECT_EQ(out.rfind("//#MIRN_SCRIPT#\r\nTEMPLATES\r\n{\r\n\ttmo_pipe\r\n", 0), 0u) << out;
    // The second pipe was put against the first through the model's snap points.
    EXPECT_NE(out.find("\tpipe_b\r\n\t{\r\n\t\tPOSREL 1, 0, 0\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\t\tVALB 129\r\n"), std::string::npos);

    // What it wrote reads again cleanly.
    EXPECT_EQ(Run("--gfx gfx.vsc --shaders shaders.shd out.msc"), 0);
}

TEST_F(ObjscriptTool, RefusesUnknownNamesBadScriptsAndBadCommandLines) {
    WriteBytes(dir_.Path("shaders.shd"), "other { }\r\n");
    EXPECT_EQ(Run("--gfx gfx.vsc --shaders shaders.shd pipes.msc"), 1);
    WriteBytes(dir_.Path("stray.msc"), "//#MIRN_SCRIPT#\r\nmo { } stray \r\n");
    EXPECT_EQ(Run("stray.msc"), 1);
    EXPECT_EQ(Run("missing.msc"), 1);
    EXPECT_EQ(Run("--gfx none.vsc pipes.msc"), 1);
    EXPECT_EQ(Run(""), 2);
    EXPECT_EQ(Run("--bogus pipes.msc"), 2);
    EXPECT_EQ(Run("a b c"), 2);
    // Without the scripts only the reading is checked.
    EXPECT_EQ(Run("pipes.msc"), 0);
}

}  // namespace
