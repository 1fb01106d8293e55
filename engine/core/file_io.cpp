#include "engine/core/file_io.h"

#include <cstring>
#include <filesystem>
#include <new>

namespace {

constexpr char kTempSuffix[] = ".tmp";

std::unique_ptr<char[]> CopyText(const char* text, const char* suffix) {
    const size_t a = std::strlen(text);
    const size_t b = std::strlen(suffix);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[a + b + 1]);
    if (copy) {
        std::memcpy(copy.get(), text, a);
        std::memcpy(copy.get() + a, suffix, b + 1);
    }
    return copy;
}

// Length of an open stream, or -1 when it has none that fits 31 bits.
long StreamLength(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long length = std::ftell(file);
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
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return E_FAIL;
    }
    const long length = StreamLength(file);
    if (length < 0) {
        std::fclose(file);
        return E_FAIL;
    }
    const size_t size = static_cast<size_t>(length);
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
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error);
}

ReplacingFile::~ReplacingFile() {
    Abandon();
}

FILE* ReplacingFile::Open(const char* path) {
    Abandon();
    m_bFailed = false;
    if (path == nullptr) {
        return nullptr;
    }
    m_pTarget = CopyText(path, "");
    m_pTemp = CopyText(path, kTempSuffix);
    if (!m_pTarget || !m_pTemp) {
        return nullptr;
    }
    // A temporary file left behind by an interrupted save is stale.
    std::remove(m_pTemp.get());
    m_pFile = std::fopen(m_pTemp.get(), "wbx");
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
    if (m_pFile == nullptr) {
        return E_FAIL;
    }
    const bool flushed = std::fflush(m_pFile) == 0 && !std::ferror(m_pFile);
    const bool closed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    if (m_bFailed || !flushed || !closed || std::rename(m_pTemp.get(), m_pTarget.get()) != 0) {
        std::remove(m_pTemp.get());
        m_pTemp.reset();
        return E_FAIL;
    }
    m_pTemp.reset();
    return S_OK;
}

void ReplacingFile::Abandon() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (m_pTemp) {
        std::remove(m_pTemp.get());
        m_pTemp.reset();
    }
}

HRESULT WriteFileReplacing(const char* path, const void* data, size_t size) {
    ReplacingFile file;
    if (file.Open(path) == nullptr) {
        return E_FAIL;
    }
    file.Write(data, size);
    return file.Commit();
}
