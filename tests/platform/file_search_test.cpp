#include "platform/win/file_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/win/drives.h"
#include "platform/win/paths.h"
#include "tests/engine/core/temp_folder.h"

namespace {

std::vector<std::string> Search(const std::string& pattern) {
    std::vector<std::string> names;
    PlatformFileSearch search;
    PlatformFindData data;
    for (bool more = search.First(pattern, &data); more; more = search.Next(&data)) {
        names.push_back(data.name);
    }
    return names;
}

class FileSearch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.Ok());
        std::filesystem::create_directories(temp.Path("data/labs/sub.pwl"));
        for (const char* name :
             {"X.PWL", "a.b.pwl", "b.pwl", "readme", "pwl", "a.pwl.txt", "caf\xC3\xA9.pwl"}) {
            WriteBytes(temp.Path(std::string("data/labs/") + name), "x");
        }
    }
    void TearDown() override { PlatformResetDrives(); }

    TempFolder temp;
};

TEST_F(FileSearch, ExtensionMatchesWithoutRegardToCaseInAStableOrder) {
    EXPECT_EQ(Search(temp.Path("data/labs/*.pwl")),
              (std::vector<std::string>{"X.PWL", "a.b.pwl", "b.pwl", "caf\xE9.pwl", "sub.pwl"}));
    EXPECT_EQ(Search(temp.Path("Data\\LABS\\*.PwL")), Search(temp.Path("data/labs/*.pwl")));
}

TEST_F(FileSearch, StarDotStarListsEverythingWithTheDotEntriesAndAttributes) {
    PlatformFileSearch search;
    PlatformFindData data;
    std::vector<std::pair<std::string, uint32_t>> found;
    for (bool more = search.First(temp.Path("data/labs/*.*"), &data); more;
         more = search.Next(&data)) {
        found.emplace_back(data.name, data.attributes);
    }
    ASSERT_EQ(found.size(), 10u);
    EXPECT_EQ(found[0], std::make_pair(std::string("."), FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(found[1], std::make_pair(std::string(".."), FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(found[2].first, "X.PWL");
    EXPECT_EQ(found[2].second, FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(FileSearch, WildcardsTable) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.pwl", "x.PWL", true},   {"*.pwl", "a.pwl.txt", false},
        {"*.pwl", "pwl", false},    {"?.pwl", "x.pwl", true},
        {"?.pwl", "xy.pwl", false}, {"*", "", true},
        {"*.*", "readme", true},    {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},   {"*\xC9*", "caf\xE9", true},
        {"", "x", false},           {"*", "*x", true},
        {"a*", "a*b", true},        {"*a", "*b", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformWildcardMatch(c.mask, c.name), c.match) << c.mask << " " << c.name;
    }
}

TEST_F(FileSearch, MissingFolderOrNoMatchFindsNothing) {
    EXPECT_TRUE(Search(temp.Path("nowhere/*.pwl")).empty());
    EXPECT_TRUE(Search(temp.Path("data/labs/*.pwe")).empty());
    PlatformFileSearch search;
    PlatformFindData data;
    EXPECT_FALSE(search.Next(&data));
}

TEST_F(FileSearch, PathsResolveSeparatorsAndLetterCase) {
    const std::string root = temp.Root();
    EXPECT_EQ(PlatformResolvePath(root + "/Data\\Labs\\x.pwl"), root + "/data/labs/X.PWL");
    EXPECT_EQ(PlatformResolvePath(root + "/data/labs/b.pwl"), root + "/data/labs/b.pwl");
    // What does not exist keeps its spelling from the first missing part on.
    EXPECT_EQ(PlatformResolvePath(root + "\\DATA\\New\\One.pwl"), root + "/data/New/One.pwl");
    EXPECT_EQ(PlatformResolvePath(root + "/data/labs/CAF\xC9.pwl"),
              root + "/data/labs/caf\xC3\xA9.pwl");
}

TEST_F(FileSearch, RelativeDataPathResolvesInTheWorkingFolder) {
    WriteBytes(temp.Path("data/labs/x.pwl"), "x");
    std::filesystem::remove(temp.Path("data/labs/X.PWL"));
    const std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(chdir(temp.Root().c_str()), 0);
    const std::string resolved = PlatformResolvePath("Data\\Labs\\x.pwl");
    const std::vector<std::string> names = Search("data/labs/x.*");
    std::filesystem::current_path(before);
    EXPECT_EQ(resolved, "data/labs/x.pwl");
    EXPECT_EQ(names, std::vector<std::string>{"x.pwl"});
}

TEST_F(FileSearch, VirtualDrivesNameFoldersAndHideDotsAtTheirRoot) {
    PlatformSetDrive('e', temp.Path("data"), "Data");
    EXPECT_NE(PlatformGetLogicalDrives() & (1u << 4), 0u);
    EXPECT_NE(PlatformGetLogicalDrives() & (1u << 2), 0u);  // C: by default
    EXPECT_EQ(PlatformGetDriveType("E:"), DRIVE_FIXED);
    EXPECT_EQ(PlatformGetDriveType("e:/"), DRIVE_FIXED);
    EXPECT_EQ(PlatformGetDriveType("e:/labs"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(PlatformGetDriveType("q:"), DRIVE_NO_ROOT_DIR);
    std::string label;
    ASSERT_TRUE(PlatformGetVolumeLabel("e:\\", &label));
    EXPECT_EQ(label, "Data");
    EXPECT_FALSE(PlatformGetVolumeLabel("q:", &label));

    EXPECT_EQ(Search("e:/*.*"), std::vector<std::string>{"labs"});
    const std::vector<std::string> inLabs = Search("e:/labs/*.*");
    ASSERT_GE(inLabs.size(), 2u);
    EXPECT_EQ(inLabs[0], ".");
    EXPECT_EQ(inLabs[1], "..");
    EXPECT_EQ(PlatformResolvePath("E:/Labs/b.pwl"), temp.Path("data/labs/b.pwl"));

    PlatformSetDrive('e', "", "");
    EXPECT_EQ(PlatformGetLogicalDrives() & (1u << 4), 0u);
}

}  // namespace
