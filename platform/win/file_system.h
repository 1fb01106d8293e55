#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The file operations the engine needs, all on program paths: Windows-1252 text that
// PlatformResolvePath (platform/win/paths.h) turns into the path on this machine, so that a name
// the file search lists always opens, and a name written always lists the same way.

// fopen on the resolved path; null when it cannot be opened.
FILE* PlatformOpenFile(std::string_view path1252, const char* mode);
// True when something (a file, a folder) exists at the path.
bool PlatformFileExists(std::string_view path1252);

// The pieces of a safe replacing write, on machine paths (the output of the resolver).
//
// A replacing write goes to a temporary file of a unique name made exclusively in the target's
// folder ("<name>.<process id>-<random>.tmp"), which is flushed to the disk and renamed over the
// target, after which the folder is flushed too: a crash leaves the old or the new file whole,
// and two programs saving one file never touch each other's temporary file.
namespace platform_files {

// The file a replacing write of path must replace: a symbolic link is followed to the file it
// points to (which may not exist yet). False, with *error saying why, when the target exists
// and cannot be written (its permission bits refuse it, or it is no plain file).
bool ReplaceTarget(const std::string& nativePath, std::string* target, std::string* error);
// Creates the temporary file beside target, with target's permission bits when it exists.
// Null (and *error set) on failure.
FILE* CreateTemporary(const std::string& target, std::string* temporary, std::string* error);
// False only when the environment's "ZOR_FILE_SYNC" is "0": the test suite and the data build
// write thousands of throw-away files, for which waiting on the disk buys nothing. The writes
// stay replacing (temporary file and rename); only the flushes to the disk are left out.
bool DiskSyncWanted();
// Flushes the stream's data to the disk (unless DiskSyncWanted says no) and closes it; false on
// a failed write, with errno saying why.
bool SyncAndClose(FILE* file);
// For tests of what a player meets on a full disk (no disk is filled for them): the next
// SyncAndClose in this process fails with that errno (ENOSPC), as the flush of a replacing write
// does when the disk has no room left, so the target stays. Once; 0 takes it back.
void FailNextSync(int error);
// Renames temporary over target, then flushes the folder's entry; false when the rename failed.
bool RenameOver(const std::string& temporary, const std::string& target);
// Removes temporary files of target left behind by saves whose process no longer runs.
void RemoveStaleTemporaries(const std::string& target);
void RemoveFile(const std::string& nativePath);

}  // namespace platform_files
