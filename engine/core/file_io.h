#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/result.h"

// Whole-file reads and replacing writes for the files the program reads and writes back.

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

// Writes a file through a temporary file in the same folder ("<path>.tmp") that replaces the
// target only once every write and the close succeeded; otherwise the old file stays as it was.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();  // abandons an uncommitted file
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Opens the temporary file; the stream it returns is null on failure.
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
    std::unique_ptr<char[]> m_pTarget;
    std::unique_ptr<char[]> m_pTemp;
};

// Replaces the file at path with size bytes of data (through ReplacingFile). S_OK or E_FAIL.
HRESULT WriteFileReplacing(const char* path, const void* data, size_t size);
