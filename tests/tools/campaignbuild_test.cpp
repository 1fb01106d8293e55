// The campaign's sources as the builder reads them: a good experiment and solution, and a table
// of broken ones, each refused with its file and line; the tool itself over a folder with a
// broken experiment (refused, naming it) and over the campaign (a laboratory of the access
// word, format "0.01", the first record unlocked).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "engine/core/lab_archive.h"
#include "game/simulation/zor_game.h"
#include "tests/engine/core/temp_folder.h"
#include "tools/campaign/campaign_source.h"

namespace {

const std::string kTool = std::string(ZOR_BUILD_DIR) + "/tools/campaignbuild";
const std::string kCampaign = std::string(ZOR_TEST_DATA) + "/../../content/campaign";

// Covers what the reader must cope with: CRLF line ends, a comment, a task split over two lines,
// nested braces in the level and a connection after it.
const char kGoodSource[] =
    "// a comment\r\n"
    "NAME A test\r\n"
    "TIME 20\r\n"
    "TASK First half,\r\n"
    "TASK second half.\r\n"
    "level\r\n"
    "{\r\n"
    "\tlevel_elements\r\n"
    "\t{\r\n"
    "\t\tBKS 3\r\n"
    "\t}\r\n"
    "\tlevel_bar\r\n"
    "\t{\r\n"
    "\t}\r\n"
    "}\r\n"
    "CONNECT E0.Power01 E12.Power02\r\n";

// Runs the tool through the shell and returns its exit code, or -1 if it could not be started or
// did not exit normally. Error output is merged into the printed text, which is appended to, so a
// caller who wants one run's text clears the string first.
int RunTool(const std::string& arguments, std::string* printed) {
    FILE* pipe = popen((kTool + " " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[256];
    // Reads to the end before pclose, so the tool is not cut off while printing. Lines longer than
    // the buffer arrive in pieces and are joined again by appending.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        *printed += buffer;
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CampaignSource, ReadsAnExperimentAndItsSolution) {
    TempFolder dir;
    WriteBytes(dir.Path("01_a.exp"), kGoodSource);
    WriteBytes(dir.Path("01_a.sol"),
               "PART tmo_board 0.5 -1.25 TURN -3 FLIP\nPART tmo_ball_tt 1 2\n"
               "CONNECT P1.Rope01 E4.Rope02\n");
    // Neither this file nor the .sol may appear in the list, which goes by the .exp ending.
    WriteBytes(dir.Path("notes.txt"), "not an experiment");
    const std::vector<std::string> found = ListExperimentSources(dir.Path(""));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(ExperimentStem(found[0]), "01_a");
    CampaignSource source;
    std::string error;
    ASSERT_TRUE(ReadExperimentSource(found[0], &source, &error)) << error;
    EXPECT_EQ(source.name, "A test");
    EXPECT_EQ(source.time, 20);
    EXPECT_EQ(source.task, "First half, second half.");
    // The level is kept as raw text, CRLF included, from its keyword to its closing brace; the
    // CONNECT line after it is not part of it.
    EXPECT_EQ(source.level.rfind("level\r\n{", 0), 0u);
    EXPECT_EQ(source.level.substr(source.level.size() - 3), "}\r\n");
    ASSERT_EQ(source.connections.size(), 1u);
    EXPECT_EQ(source.connections[0].to.index, 12);
    EXPECT_EQ(source.connections[0].to.tag, "Power02");
    CampaignSolution solution;
    ASSERT_TRUE(ReadSolution(SolutionPathOf(found[0]), &solution, &error)) << error;
    ASSERT_EQ(solution.parts.size(), 2u);
    EXPECT_EQ(solution.parts[0].turns, -3);
    EXPECT_TRUE(solution.parts[0].flip);
    EXPECT_FLOAT_EQ(solution.parts[0].y, -1.25f);
    ASSERT_EQ(solution.connections.size(), 1u);
    // The letter tells the kind of end: P is a part placed by the solution, E an element of the
    // machine. Parts count from 0, so P1 is the second PART line.
    EXPECT_TRUE(solution.connections[0].from.part);
    EXPECT_EQ(solution.connections[0].from.index, 1);
}

TEST(CampaignSource, RefusesBrokenFilesWithTheirLine) {
    struct Case {
        const char* what;
        std::string text;
        bool solution;
        const char* error;
    };
    const std::string good = kGoodSource;
    const std::vector<Case> cases = {
        {"no name", "TIME 5\nTASK t\nlevel\n{\n}\n", false, ":5: NAME, TIME, TASK"},
        {"long name", "NAME " + std::string(25, 'x') + "\n", false, ":1: NAME needs"},
        {"no time", "NAME n\nTIME 0\n", false, ":2: TIME needs"},
        {"half a second", "NAME n\nTIME 1.5\n", false, ":2: TIME needs"},
        {"huge time", "NAME n\nTIME 1e9\n", false, ":2: TIME needs"},
        {"open level", "NAME n\nlevel\n{\n\tlevel_bar\n\t{\n}\n", false, ":2: the level block"},
        {"3DO", "level\n{\n\t3DO x\n}\n", false, ":1: the level block holds a 3DO"},
        {"two levels", "level\n{\n}\nlevel\n{\n}\n", false, ":4: a second level"},
        {"part end in the machine", "CONNECT P0.Rope01 E1.Rope01\n", false, ":1: CONNECT"},
        {"one end", "CONNECT E0.Rope01\n", false, ":1: CONNECT"},
        {"no tag", "CONNECT E0. E1.Rope01\n", false, ":1: CONNECT"},
        {"unknown", "NAME n\nSPEED 3\n", false, ":2: unknown statement SPEED"},
        {"not ASCII", "NAME B\xe4r\n", false, ":1: only printable ASCII"},
        {"part without y", "PART tmo_board 1\n", true, ":1: PART needs"},
        {"part with a bad word", "PART tmo_board 1 2 SPIN 3\n", true, ":1: PART takes only"},
        {"half a turn", "PART tmo_board 1 2 TURN 0.5\n", true, ":1: PART takes only"},
        {"part not placed", "PART tmo_board 1 2\nCONNECT P1.Rope01 E0.Rope01\n", true,
         ":2: the connection names a part not placed"},
        {"not finite", "PART tmo_board nan 2\n", true, ":1: PART needs"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same two file names are overwritten from row to row; the ending follows the kind of
        // source.
        const std::string path = dir.Path(c.solution ? "x.sol" : "x.exp");
        WriteBytes(path, c.text);
        std::string error;
        CampaignSource source;
        CampaignSolution solution;
        const bool read = c.solution ? ReadSolution(path, &solution, &error)
                                     : ReadExperimentSource(path, &source, &error);
        EXPECT_FALSE(read);
        // The message must begin with the path, so that together with the line number it leads
        // straight to the mistake.
        EXPECT_EQ(error.rfind(path + ":", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string error;
    CampaignSource source;
    // An unreadable file has no line to point at, so just the reason is checked.
    EXPECT_FALSE(ReadExperimentSource(dir.Path("missing.exp"), &source, &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

TEST(CampaignBuild, RefusesABrokenExperimentByNameAndBuildsTheCampaign) {
    TempFolder dir;
    // The reader accepts connections of this shape, as the first test shows. Whether their ends
    // exist is for the tool to find out from the built machine, and this level has no E0.
    const std::string broken = std::string(kGoodSource) + "CONNECT E0.Rope01 E1.Rope01\n";
    WriteBytes(dir.Path("01_broken.exp"), broken);
    std::string printed;
    // The arguments are the build folder, the source folder and the archive to write. Exit code 1
    // means the build was refused.
    EXPECT_EQ(RunTool(std::string(ZOR_BUILD_DIR) + " " + dir.Path("") + " " + dir.Path("x.pwl"),
                      &printed),
              1);
    EXPECT_NE(printed.find("01_broken.exp"), std::string::npos) << printed;
    EXPECT_NE(printed.find("no element E0"), std::string::npos) << printed;
    // This folder was not created, so there are no experiments to build, which is also a refusal.
    // A call without arguments gets a code of its own, 2.
    EXPECT_EQ(RunTool(std::string(ZOR_BUILD_DIR) + " " + dir.Path("empty") + " x.pwl", &printed),
              1);
    EXPECT_EQ(RunTool("", &printed), 2);

    // Drops the text of the refused runs, so that a failure below prints this run's output alone.
    printed.clear();
    ASSERT_EQ(
        RunTool(std::string(ZOR_BUILD_DIR) + " " + kCampaign + " " + dir.Path("c.pwl"), &printed),
        0)
        << printed;
    LabArchive archive;
    // The archive is loaded by folder and bare name: "c" finds the c.pwl just written.
    archive.SetDirectory(dir.Path("").c_str());
    uint8_t header[kLabHeaderSize] = {};
    ASSERT_GT(archive.Load("c", header, kLabHeaderSize, LabKeySetting().text), 0u);
    const LabHeaderFields fields = LabHeaderFields::Of(header);
    EXPECT_STREQ(fields.owner, AccessWordSetting().text);
    EXPECT_STREQ(fields.version, "V1.01");
    EXPECT_STREQ(fields.format, "0.01");
    const std::vector<std::string> sources = ListExperimentSources(kCampaign);
    // Each source in the campaign folder must have become one record, none skipped or doubled.
    ASSERT_EQ(archive.GetRecordCount(), sources.size());
    for (uint32_t i = 0; i < archive.GetRecordCount(); ++i) {
        // The type carries the lock state: 1 for the first record, 0 for those after it.
        EXPECT_EQ(archive.GetRecord(static_cast<int32_t>(i))->GetType(), i == 0 ? 1 : 0);
        EXPECT_GT(archive.GetRecord(static_cast<int32_t>(i))->GetSize(), 16u);
    }
}

}  // namespace
