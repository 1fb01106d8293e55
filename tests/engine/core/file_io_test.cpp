#include "engine/core/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine/core/temp_folder.h"

TEST(FileIo, ReadsWholeFilesWithATrailingNul) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    const std::string cases[] = {"", "a", std::string("x\0y\r\n", 5)};
    for (const std::string& bytes : cases) {
        WriteBytes(dir.Path("f"), bytes);
        FileBytes got;
        ASSERT_EQ(ReadWholeFile(dir.Path("f").c_str(), got), S_OK);
        EXPECT_EQ(std::string(got.data.get(), got.size), bytes);
        EXPECT_EQ(got.data[got.size], '\0');
    }
}

TEST(FileIo, UnreadablePathsFail) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    FileBytes got;
    EXPECT_EQ(ReadWholeFile(dir.Path("missing").c_str(), got), E_FAIL);
    EXPECT_EQ(ReadWholeFile(dir.Root().c_str(), got), E_FAIL);
    EXPECT_EQ(ReadWholeFile(nullptr, got), E_FAIL);
    EXPECT_FALSE(got.data);
    EXPECT_FALSE(FileExists(dir.Path("missing").c_str()));
    EXPECT_TRUE(FileExists(dir.Root().c_str()));
}

TEST(FileIo, ReplacingWriteSwapsTheFileAndLeavesNoTemporary) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Path("out.bin");
    WriteBytes(path, "old contents");
    ASSERT_EQ(WriteFileReplacing(path.c_str(), "new", 3), S_OK);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(FileIo, FailedWritesKeepTheOldFile) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Path("keep.bin");
    WriteBytes(path, "precious");

    // The temporary name is taken by a folder that cannot be removed.
    std::filesystem::create_directory(path + ".tmp");
    WriteBytes(path + ".tmp/inside", "x");
    EXPECT_EQ(WriteFileReplacing(path.c_str(), "lost", 4), E_FAIL);
    EXPECT_EQ(ReadBytes(path), "precious");
    std::filesystem::remove_all(path + ".tmp");

    // A writer that is told its data are incomplete does not replace the target.
    ReplacingFile file;
    ASSERT_NE(file.Open(path.c_str()), nullptr);
    ASSERT_TRUE(file.Write("half", 4));
    file.Fail();
    EXPECT_EQ(file.Commit(), E_FAIL);
    EXPECT_EQ(ReadBytes(path), "precious");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // Abandoned by going out of scope.
    {
        ReplacingFile abandoned;
        ASSERT_NE(abandoned.Open(path.c_str()), nullptr);
        abandoned.Write("gone", 4);
    }
    EXPECT_EQ(ReadBytes(path), "precious");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A target in a folder that does not exist.
    EXPECT_EQ(WriteFileReplacing(dir.Path("no/such/file").c_str(), "x", 1), E_FAIL);
}

TEST(FileIo, ReadOnlyFolderRefusesTheWrite) {
    if (RunningAsSuperuser()) {
        GTEST_SKIP() << "permission bits do not bind the superuser";
    }
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Path("ro.bin");
    WriteBytes(path, "precious");
    std::filesystem::permissions(
        dir.Root(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(WriteFileReplacing(path.c_str(), "lost", 4), E_FAIL);
    EXPECT_EQ(ReadBytes(path), "precious");
}
