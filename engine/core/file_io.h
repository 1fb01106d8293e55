#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/result.h"

// Whole-file reads and replacing writes for the files the program reads and writes back. Every
// path is a program path (Windows-1252, either separator, any letter case), found on this
// machine as the file search finds it (platform/win/file_system.h).

// The bytes of a file with one NUL byte behind them, so text parsers may stop at it.
struct FileBytes {
    std::unique_ptr<char[]> data;
    uint32_t size = 0;
};

// Reads the whole file at path. S_OK; E_FAIL when it cannot be opened or read or is larger than
// 2 GiB; E_OUTOFMEMORY. bytes is only changed on success.
HRESULT ReadWholeFile(const char* path, FileBytes& bytes);

// True when something (a file, a folder) exists at path.
bool FileExists(const char* path);

// Writes a file through a temporary file of a unique name in the same folder that replaces the
// target only once every write, the flush to the disk and the close succeeded; otherwise the old
// file stays as it was. A link is followed: the file it points to is replaced. A target that
// cannot be written (write-protected, or no plain file) is refused at Open with a log line, as a
// plain write into it would be. Temporary files that killed saves of the same target left behind
// are removed when a save of it succeeds.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();  // abandons an uncommitted file
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Opens the temporary file; the stream it returns is null on failure (logged).
    FILE* Open(const char* path);
    FILE* File() const { return m_pFile; }
    // Marks the data as incomplete: Commit will fail and the target stays.
    void Fail() { m_bFailed = true; }
    // Writes size bytes; false (and the file marked failed) when the write came up short.
    bool Write(const void* data, size_t size);
    // Closes the temporary file and renames it over the target. S_OK or E_FAIL; on failure the
    // temporary file is removed and the target is untouched.
    HRESULT Commit();
    // Closes and removes the temporary file.
    void Abandon();

private:
    FILE* m_pFile = nullptr;
    bool m_bFailed = false;
    std::string m_path;       // the program path Open was given, for the log
    std::string m_target;     // the machine path that the commit replaces
    std::string m_temporary;  // empty when there is none
};

// Replaces the file at path with size bytes of data (through ReplacingFile). S_OK or E_FAIL.
HRESULT WriteFileReplacing(const char* path, const void* data, size_t size);
