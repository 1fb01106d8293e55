/*
 * Reads a whole file into memory in one go, and writes files by filling a temporary beside the
 * target and renaming it over. A save runs Open, Write, Commit; a short write is remembered in
 * m_bFailed, so Commit alone tells whether the save worked. Every ending but a successful Commit
 * comes to Abandon, through Commit itself, the next Open or the destructor, and a non-empty
 * m_temporary tells it that there is a file to remove.
 */
#include "engine/core/file_io.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "engine/core/proto.h"
#include "platform/win/file_system.h"
#include "platform/win/paths.h"

namespace {

// Length of an open stream, or -1 when it has none that fits 31 bits.
long StreamLength(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long length = std::ftell(file);
    // The seek back to the start is part of the test because the caller reads from there.
    if (length < 0 || length > INT32_MAX || std::fseek(file, 0, SEEK_SET) != 0) {
        return -1;
    }
    return length;
}

}  // namespace

HRESULT ReadWholeFile(const char* path, FileBytes& bytes) {
    if (path == nullptr) {
        return E_FAIL;
    }
    FILE* file = PlatformOpenFile(path, "rb");
    if (file == nullptr) {
        return E_FAIL;
    }
    const long length = StreamLength(file);
    if (length < 0) {
        std::fclose(file);
        return E_FAIL;
    }
    const size_t size = static_cast<size_t>(length);
    // The extra byte holds the NUL, so an empty file still gets a buffer of one byte.
    std::unique_ptr<char[]> data(new (std::nothrow) char[size + 1]);
    if (!data) {
        std::fclose(file);
        return E_OUTOFMEMORY;
    }
    const size_t got = size > 0 ? std::fread(data.get(), 1, size, file) : 0;
    // A directory opens but cannot be read; a stream that still has bytes changed underneath.
    const bool complete = got == size && std::fgetc(file) == EOF && !std::ferror(file);
    std::fclose(file);
    if (!complete) {
        return E_FAIL;
    }
    data[size] = '\0';
    bytes.data = std::move(data);
    bytes.size = static_cast<uint32_t>(size);
    return S_OK;
}

bool FileExists(const char* path) {
    return path != nullptr && PlatformFileExists(path);
}

ReplacingFile::~ReplacingFile() {
    Abandon();
}

FILE* ReplacingFile::Open(const char* path) {
    // Reopening first drops the temporary file of an uncommitted save.
    Abandon();
    m_bFailed = false;
    if (path == nullptr) {
        return nullptr;
    }
    m_path = path;
    std::string error;
    if (!platform_files::ReplaceTarget(PlatformResolvePath(path), &m_target, &error)) {
        EngineLog().Log(kLogError, "ReplacingFile - ERROR: cannot write \"%s\": %s", path,
                        error.c_str());
        return nullptr;
    }
    m_pFile = platform_files::CreateTemporary(m_target, &m_temporary, &error);
    if (m_pFile == nullptr) {
        EngineLog().Log(kLogError, "ReplacingFile - ERROR: cannot create a file beside \"%s\": %s",
                        path, error.c_str());
    }
    return m_pFile;
}

bool ReplacingFile::Write(const void* data, size_t size) {
    if (m_pFile == nullptr || (size > 0 && std::fwrite(data, 1, size, m_pFile) != size)) {
        m_bFailed = true;
        return false;
    }
    return true;
}

HRESULT ReplacingFile::Commit() {
    // Covers a failed Open as well as a second Commit.
    if (m_pFile == nullptr) {
        return E_FAIL;
    }
    const bool written = platform_files::SyncAndClose(m_pFile);
    m_pFile = nullptr;
    // Short-circuiting keeps RenameOver from running at all after a failed write or close.
    const bool renamed = !m_bFailed && written && platform_files::RenameOver(m_temporary, m_target);
    if (!renamed) {
        // The cause (a full disk, say) is the system's: the caller's line names only the file.
        if (!m_bFailed) {
            EngineLog().Log(kLogError, "ReplacingFile - ERROR: writing \"%s\" failed: %s",
                            m_path.c_str(), std::strerror(errno));
        }
        Abandon();
        return E_FAIL;
    }
    // The name no longer exists after the rename; clearing it keeps Abandon from removing anything
    // later.
    m_temporary.clear();
    platform_files::RemoveStaleTemporaries(m_target);
    return S_OK;
}

void ReplacingFile::Abandon() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_temporary.empty()) {
        platform_files::RemoveFile(m_temporary);
        m_temporary.clear();
    }
}

HRESULT WriteFileReplacing(const char* path, const void* data, size_t size) {
    ReplacingFile file;
    if (file.Open(path) == nullptr) {
        return E_FAIL;
    }
    // The result can be ignored: a short write sets m_bFailed, which makes Commit fail.
    file.Write(data, size);
    return file.Commit();
}
