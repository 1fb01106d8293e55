/*
 * Checks the archive tool from outside: each command runs through a shell, and its exit status,
 * printed listing and written files are compared with what was packed. The first test also loads
 * the result with LabArchive; the second feeds in junk and bad arguments.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/keys.h"
#include "engine/core/lab_archive.h"
#include "tests/engine/core/temp_folder.h"

namespace {

const std::string kTool = std::string(ZOR_BUILD_DIR) + "/tools/labtool";

// Runs the tool with the given arguments; returns its exit status and what it printed.
int RunTool(const std::string& arguments, std::string* printed = nullptr) {
    // The shell splits the arguments, so a title with a space needs its own quotes; error output
    // joins the captured text.
    const std::string command = kTool + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::string text;
    char buffer[256];
    // Reads to the end before pclose, so the tool can finish printing; long lines arrive in pieces
    // and are joined.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        text += buffer;
    }
    const int status = pclose(pipe);
    if (printed != nullptr) {
        *printed = text;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LabTool, PacksListsAndExtractsRecords) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    // The length is given because the text holds a zero byte: 5 + 1 + 5 = 11 bytes, where a plain
    // literal would stop after 5.
    WriteBytes(dir.Path("scene"), std::string("scene\0bytes", 11));
    WriteBytes(dir.Path("empty"), "");
    const std::string lab = dir.Path("made.pwl");
    ASSERT_EQ(RunTool("pack " + lab + " 'First one' " + dir.Path("scene") + " 3"), 0);
    ASSERT_EQ(RunTool("pack " + lab + " Second " + dir.Path("empty")), 0);
    // No type is given this time, yet the listing below must still show type 3 at index 0:
    // replacing keeps the record's type and place.
    ASSERT_EQ(RunTool("pack " + lab + " 'First one' " + dir.Path("scene")), 0) << "replaces";

    std::string listing;
    ASSERT_EQ(RunTool("list " + lab, &listing), 0);
    EXPECT_NE(listing.find("2 record(s)"), std::string::npos) << listing;
    EXPECT_NE(listing.find("0  type   3          11 bytes  \"First one\""), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("1  type   0           0 bytes  \"Second\""), std::string::npos)
        << listing;

    ASSERT_EQ(RunTool("extract " + lab + " 0 " + dir.Path("out")), 0);
    EXPECT_EQ(ReadBytes(dir.Path("out")), std::string("scene\0bytes", 11));
    EXPECT_NE(RunTool("extract " + lab + " 2 " + dir.Path("out")), 0);

    // The program reads what the tool made, with the same key setting and header length.
    LabArchive archive;
    archive.SetDirectory((dir.Root() + "/").c_str());
    uint8_t header[64];
    ASSERT_GT(archive.Load("made", header, sizeof header, LabKeySetting().text), 0u);
    EXPECT_EQ(archive.GetRecordCount(), 2u);

    const std::string exported = dir.Path("one.pwe");
    ASSERT_EQ(RunTool("pack " + exported + " Solo " + dir.Path("scene") + " 1"), 0);
    ASSERT_EQ(RunTool("list " + exported, &listing), 0);
    EXPECT_NE(listing.find("0  type   1          11 bytes  \"Solo\""), std::string::npos)
        << listing;
}

TEST(LabTool, RefusesDamagedFilesAndBadArguments) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    WriteBytes(dir.Path("junk.pwl"), "junk");
    WriteBytes(dir.Path("data"), "x");
    EXPECT_EQ(RunTool("list " + dir.Path("junk.pwl")), 1);
    EXPECT_EQ(RunTool("pack " + dir.Path("junk.pwl") + " A " + dir.Path("data")), 1);
    EXPECT_EQ(ReadBytes(dir.Path("junk.pwl")), "junk") << "a file that does not read stays";
    // Status 2 marks a command line the tool refuses, here for a type of 300; status 1 above marks
    // a file that does not read.
    EXPECT_EQ(RunTool("pack " + dir.Path("n.pwl") + " A " + dir.Path("data") + " 300"), 2);
    EXPECT_EQ(RunTool("frobnicate"), 2);
}

}  // namespace
