#include "engine/core/file_io.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "engine/core/proto.h"
#include "platform/win/file_system.h"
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
    EXPECT_EQ(FolderNames(dir.Root()), std::vector<std::string>{"out.bin"});
}

TEST(FileIo, ProgramPathsAreWindows1252InAnyCase) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    // "Grün Lab.BIN" on disk (UTF-8) is the program's "gr\xFCn lab.bin" and "GR\xDCN LAB.bin".
    WriteBytes(dir.Path("Gr\xC3\xBCn Lab.BIN"), "on disk");
    FileBytes got;
    ASSERT_EQ(ReadWholeFile(dir.Path("gr\xFCn lab.bin").c_str(), got), S_OK);
    EXPECT_EQ(std::string(got.data.get(), got.size), "on disk");
    EXPECT_TRUE(FileExists(dir.Path("GR\xDCN LAB.bin").c_str()));
    // A write goes to the file of that name that already exists, or makes the UTF-8 name.
    ASSERT_EQ(WriteFileReplacing(dir.Path("GR\xDCN LAB.bin").c_str(), "new", 3), S_OK);
    ASSERT_EQ(WriteFileReplacing(dir.Path("M\xFChle.bin").c_str(), "m", 1), S_OK);
    EXPECT_EQ(FolderNames(dir.Root()),
              (std::vector<std::string>{"Gr\xC3\xBCn Lab.BIN", "M\xC3\xBChle.bin"}));
    EXPECT_EQ(ReadBytes(dir.Path("Gr\xC3\xBCn Lab.BIN")), "new");
}

TEST(FileIo, FailedWritesKeepTheOldFile) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Path("keep.bin");
    WriteBytes(path, "precious");
    const std::vector<std::string> before = FolderNames(dir.Root());

    {
        const WritesFail full;
        EXPECT_EQ(WriteFileReplacing(path.c_str(), "lost", 4), E_FAIL);
    }
    EXPECT_EQ(ReadBytes(path), "precious");
    EXPECT_EQ(FolderNames(dir.Root()), before);

    // A writer that is told its data are incomplete does not replace the target.
    ReplacingFile file;
    ASSERT_NE(file.Open(path.c_str()), nullptr);
    ASSERT_TRUE(file.Write("half", 4));
    file.Fail();
    EXPECT_EQ(file.Commit(), E_FAIL);
    EXPECT_EQ(ReadBytes(path), "precious");
    EXPECT_EQ(FolderNames(dir.Root()), before);

    // Abandoned by going out of scope.
    {
        ReplacingFile abandoned;
        ASSERT_NE(abandoned.Open(path.c_str()), nullptr);
        abandoned.Write("gone", 4);
    }
    EXPECT_EQ(ReadBytes(path), "precious");
    EXPECT_EQ(FolderNames(dir.Root()), before);

    // A target in a folder that does not exist, and a target that is a folder.
    EXPECT_EQ(WriteFileReplacing(dir.Path("no/such/file").c_str(), "x", 1), E_FAIL);
    std::filesystem::create_directory(dir.Path("folder"));
    EXPECT_EQ(WriteFileReplacing(dir.Path("folder").c_str(), "x", 1), E_FAIL);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("folder")));
}

// The platform's stand-in for a full disk fails one flush: the old file stays, no temporary file
// is left, the log names the file and the system's cause, and the next save goes through.
TEST(FileIo, FullDiskAtTheFlushKeepsTheOldFileAndSaysWhy) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Path("keep.bin");
    WriteBytes(path, "precious");
    ASSERT_EQ(EngineLog().Open(dir.Path("test.log").c_str(), nullptr), 1);
    const std::vector<std::string> before = FolderNames(dir.Root());

    platform_files::FailNextSync(ENOSPC);
    EXPECT_EQ(WriteFileReplacing(path.c_str(), "lost", 4), E_FAIL);
    EXPECT_EQ(ReadBytes(path), "precious");
    EXPECT_EQ(FolderNames(dir.Root()), before);
    EXPECT_EQ(WriteFileReplacing(path.c_str(), "new", 3), S_OK);
    EXPECT_EQ(ReadBytes(path), "new");
    // Taken back before any write: nothing fails.
    platform_files::FailNextSync(ENOSPC);
    platform_files::FailNextSync(0);
    EXPECT_EQ(WriteFileReplacing(path.c_str(), "newer", 5), S_OK);
    EngineLog().Close();

    const std::string logged = ReadBytes(dir.Path("test.log"));
    const std::string line =
        "ReplacingFile - ERROR: writing \"" + path + "\" failed: " + std::strerror(ENOSPC);
    EXPECT_NE(logged.find(line), std::string::npos) << logged;
    EXPECT_EQ(logged.find("ERROR", logged.find(line) + line.size()), std::string::npos) << logged;
}

TEST(FileIo, ReplacingWriteFollowsLinks) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    std::filesystem::create_directory(dir.Path("real"));
    WriteBytes(dir.Path("real/file.bin"), "old");
    std::filesystem::create_symlink("real/file.bin", dir.Path("link.bin"));
    std::filesystem::create_symlink("link.bin", dir.Path("link2.bin"));
    ASSERT_EQ(WriteFileReplacing(dir.Path("link2.bin").c_str(), "new", 3), S_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.bin")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link2.bin")));
    EXPECT_EQ(ReadBytes(dir.Path("real/file.bin")), "new");
    EXPECT_EQ(FolderNames(dir.Path("real")), std::vector<std::string>{"file.bin"});
    // A link to a file yet to be made makes it; a loop of links is refused.
    std::filesystem::create_symlink("real/later.bin", dir.Path("later.bin"));
    ASSERT_EQ(WriteFileReplacing(dir.Path("later.bin").c_str(), "x", 1), S_OK);
    EXPECT_EQ(ReadBytes(dir.Path("real/later.bin")), "x");
    std::filesystem::create_symlink("loop.bin", dir.Path("loop.bin"));
    EXPECT_EQ(WriteFileReplacing(dir.Path("loop.bin").c_str(), "x", 1), E_FAIL);
}

TEST(FileIo, ReadOnlyTargetFileIsKept) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Path("ro.bin");
    WriteBytes(path, "precious");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    if (RunningAsSuperuser()) {
        // The superuser may write it, as a plain write would; its permission bits stay.
        EXPECT_EQ(WriteFileReplacing(path.c_str(), "new", 3), S_OK);
        EXPECT_EQ(ReadBytes(path), "new");
    } else {
        EXPECT_EQ(WriteFileReplacing(path.c_str(), "lost", 4), E_FAIL);
        EXPECT_EQ(ReadBytes(path), "precious");
    }
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_EQ(FolderNames(dir.Root()), std::vector<std::string>{"ro.bin"});
}

TEST(FileIo, KilledSaveLeavesTheOldFileAndItsLitterGoesWithTheNextSave) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Path("lab.pwl");
    WriteBytes(path, "old whole");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplacingFile file;
        file.Open(path.c_str());
        file.Write("new but half", 12);
        std::fflush(file.File());
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(path), "old whole");
    EXPECT_EQ(FolderNames(dir.Root()).size(), 2u);  // the target and the dead save's file

    // A live save's temporary file is not touched by another save.
    ReplacingFile live;
    ASSERT_NE(live.Open(path.c_str()), nullptr);
    ASSERT_EQ(WriteFileReplacing(path.c_str(), "new whole", 9), S_OK);
    EXPECT_EQ(FolderNames(dir.Root()).size(), 2u);  // the target and the live one
    ASSERT_TRUE(live.Write("later", 5));
    EXPECT_EQ(live.Commit(), S_OK);
    EXPECT_EQ(ReadBytes(path), "later");
    EXPECT_EQ(FolderNames(dir.Root()), std::vector<std::string>{"lab.pwl"});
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
