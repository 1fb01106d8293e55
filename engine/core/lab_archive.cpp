/*
 * Keeps a list of named byte records and stores it as one laboratory file, or a single record as
 * an exported file. Every field goes through the Scrambler as a block with the caller's key, and
 * reading repeats the block order of writing. Save and ExportRecord write through a ReplacingFile;
 * Load and ReadExportedRecord gather everything aside before they hand anything over. A byte count
 * of 0 means failure and passes up from block to record to file. m_Records owns the records;
 * m_pCurrentRecord and m_pOverwriteRecord only point into it and are cleared when their record is
 * deleted.
 */
#include "engine/core/lab_archive.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "engine/core/file_io.h"
#include "engine/core/keys.h"
#include "engine/core/proto.h"
#include "platform/win/file_system.h"

namespace {

constexpr uint32_t kCountFieldBytes = 4;
constexpr uint32_t kValueFieldBytes = 4;

// Lowest byte first whatever the machine's own order: 0x0102 becomes 02 01 00 00, which GetU32
// reverses.
void PutU32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t GetU32(const uint8_t* bytes) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Copies text into a fixed field, cut to fit, the rest zeroed so files are reproducible.
void CopyField(char* field, size_t fieldSize, const char* text) {
    std::memset(field, 0, fieldSize);
    if (text != nullptr) {
        // The search stops at fieldSize - 1, so the last byte of the field stays zero and longer
        // text is never read further: a field of 8 takes at most 7 characters.
        const void* end = std::memchr(text, 0, fieldSize - 1);
        const size_t length = end != nullptr
                                  ? static_cast<size_t>(static_cast<const char*>(end) - text)
                                  : fieldSize - 1;
        std::memcpy(field, text, length);
    }
}

// Bytes from the stream position to the end of the file; 0 when that cannot be told.
uint64_t BytesLeft(FILE* file) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        return 0;
    }
    const long end = std::ftell(file);
    if (end < here || std::fseek(file, here, SEEK_SET) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(end - here);
}

// A block that came back whole: ReadBlock and WriteBlock give -1 on failure.
bool Whole(int32_t result, uint32_t expected) {
    return result >= 0 && static_cast<uint32_t>(result) == expected;
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    EngineLog().LogV(kLogError, format, args);
    va_end(args);
}

const char* Shown(const char* text) {
    return text != nullptr ? text : "(null)";
}

// A total above 32 bits turns into 0, the failure value, rather than being cut to a wrong but
// plausible count.
uint32_t ToCount(uint64_t total) {
    return total > UINT32_MAX ? 0 : static_cast<uint32_t>(total);
}

// Writes scrambled blocks one after the other and adds up their sizes on disk; after the first
// failure it writes nothing more and its total is 0.
class BlockWriter {
public:
    BlockWriter(const Scrambler& scrambler, FILE* file, const char* key, uint32_t keyLength)
        : m_Scrambler(scrambler), m_pFile(file), m_pKey(key), m_nKeyLength(keyLength) {}

    // Returning the writer lets callers chain blocks and look at Total once at the end, since a
    // failure in the middle is kept.
    BlockWriter& Block(const void* data, uint32_t length) {
        if (!m_bFailed) {
            const int32_t n = m_Scrambler.WriteBlock(data, length, m_pKey, m_nKeyLength, m_pFile);
            m_bFailed = n < 0;
            m_nTotal += m_bFailed ? 0 : static_cast<uint32_t>(n);
        }
        return *this;
    }

    uint32_t Total() const { return m_bFailed ? 0 : ToCount(m_nTotal); }

private:
    const Scrambler& m_Scrambler;
    FILE* m_pFile;
    const char* m_pKey;
    uint32_t m_nKeyLength;
    uint64_t m_nTotal = 0;
    bool m_bFailed = false;
};

// Runs body on a temporary file that replaces path only when body wrote everything (a nonzero
// byte count) and the close succeeded; the old file stays otherwise.
template <typename Body>
uint32_t WriteThroughTemporary(const char* path, const char* operation, Body body) {
    ReplacingFile out;
    FILE* file = out.Open(path);
    if (file == nullptr) {
        Log("%s - ERROR: cannot create '%s'", operation, path);
        return 0;
    }
    const uint64_t total = body(file);
    // Commit stands last so that it runs only for a usable total; on any earlier failure the
    // destructor of out discards the temporary file.
    if (total == 0 || total > UINT32_MAX || FAILED(out.Commit())) {
        Log("%s - ERROR: writing '%s' failed, the old file stays", operation, path);
        return 0;
    }
    return static_cast<uint32_t>(total);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ExperimentRecord

ExperimentRecord::ExperimentRecord(const Scrambler* scrambler) : m_pScrambler(scrambler) {}

ExperimentRecord::~ExperimentRecord() = default;

// Type and name stay; only the data and the read position go.
void ExperimentRecord::Clear() {
    m_pData.reset();
    m_nCapacity = 0;
    m_nSize = 0;
    m_nCursor = 0;
}

uint32_t ExperimentRecord::Append(const void* source, uint32_t n) {
    if (n == 0 || source == nullptr) {
        return 0;
    }
    // Added in 64 bits, since two 32-bit sizes could wrap to a small sum and pass the capacity
    // test.
    const uint64_t grown = static_cast<uint64_t>(m_nSize) + n;
    if (grown > UINT32_MAX) {
        return 0;
    }
    if (grown > m_nCapacity) {
        // Doubling keeps a stream written in many small pieces linear.
        const uint64_t capacity =
            std::min<uint64_t>(std::max<uint64_t>(grown, 2ull * m_nCapacity), UINT32_MAX);
        // With a capacity of 100 and 90 bytes held, adding 20 asks for 110 and gets 200. A failed
        // allocation returns before any member changes, so the old data stays.
        std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[capacity]);
        if (!data) {
            return 0;
        }
        if (m_nSize > 0) {
            std::memcpy(data.get(), m_pData.get(), m_nSize);
        }
        m_pData = std::move(data);
        m_nCapacity = static_cast<uint32_t>(capacity);
    }
    std::memcpy(m_pData.get() + m_nSize, source, n);
    m_nSize = static_cast<uint32_t>(grown);
    return n;
}

uint32_t ExperimentRecord::ReadBytes(void* destination, uint32_t n) {
    if (n == 0) {
        return 0;
    }
    // The subtraction cannot wrap because the cursor is tested first, whereas cursor plus n could.
    // At cursor 8 of 10 bytes, 2 more are read; asking for 3 copies nothing and leaves the cursor.
    if (destination == nullptr || m_nCursor > m_nSize || n > m_nSize - m_nCursor) {
        EngineLog().Log(kLogError,
                        "ExperimentRecord::ReadBytes - ERROR: %u bytes at %u pass the end (%u) "
                        "of '%s'",
                        n, m_nCursor, m_nSize, m_szName);
        return 0;
    }
    std::memcpy(destination, m_pData.get() + m_nCursor, n);
    m_nCursor += n;
    return n;
}

void ExperimentRecord::SetName(const char* name) {
    CopyField(m_szName, kNameSize, name);
}

uint32_t ExperimentRecord::Write(FILE* file, const char* key, uint32_t keyLength) const {
    if (m_pScrambler == nullptr) {
        return 0;
    }
    uint8_t size[4];
    PutU32(size, m_nSize);
    // Four blocks in the order ReadFields expects; the data block is written even when it is
    // empty.
    return BlockWriter(*m_pScrambler, file, key, keyLength)
        .Block(&m_nType, 1)
        .Block(size, 4)
        .Block(m_szName, kNameSize)
        .Block(m_pData.get(), m_nSize)
        .Total();
}

// A failed read leaves the record without data, though its old type and name remain, since
// ReadFields sets those last.
uint32_t ExperimentRecord::Read(FILE* file, const char* key, uint32_t keyLength) {
    if (m_pScrambler == nullptr || !ReadFields(file, key, keyLength)) {
        Clear();
        return 0;
    }
    return ToCount(static_cast<uint64_t>(kFixedFieldBytes) + m_nSize);
}

bool ExperimentRecord::ReadFields(FILE* file, const char* key, uint32_t keyLength) {
    Clear();
    const Scrambler& s = *m_pScrambler;
    uint8_t type = 0;
    uint8_t sizeBytes[4];
    char name[kNameSize];
    if (!Whole(s.ReadBlock(&type, 1, key, keyLength, file), 1) ||
        !Whole(s.ReadBlock(sizeBytes, 4, key, keyLength, file), 4) ||
        !Whole(s.ReadBlock(name, kNameSize, key, keyLength, file), kNameSize)) {
        return false;
    }
    if (std::memchr(name, 0, kNameSize) == nullptr) {
        EngineLog().Log(kLogError, "ExperimentRecord::Read - ERROR: name without end, cut to %u",
                        kNameSize - 1);
    }
    name[kNameSize - 1] = 0;
    // Besides its data, the block must hold keyLength further bytes: 100 bytes of data under an
    // 8-character key need 108 left in the file.
    const uint32_t size = GetU32(sizeBytes);
    // Checked before anything is allocated: a damaged size must not ask for gigabytes.
    if (static_cast<uint64_t>(size) + keyLength > BytesLeft(file)) {
        EngineLog().Log(kLogError,
                        "ExperimentRecord::Read - ERROR: data size %u of '%s' passes the end of "
                        "the file",
                        size, name);
        return false;
    }
    std::unique_ptr<uint8_t[]> data;
    if (size > 0) {
        data.reset(new (std::nothrow) uint8_t[size]);
        if (!data) {
            return false;
        }
    }
    // Runs for size 0 as well, with a null buffer, because Write puts down a block for empty data
    // too.
    if (!Whole(s.ReadBlock(data.get(), size, key, keyLength, file), size)) {
        return false;
    }
    m_nType = type;
    CopyField(m_szName, kNameSize, name);
    m_pData = std::move(data);
    m_nCapacity = size;
    m_nSize = size;
    return true;
}

// ---------------------------------------------------------------------------------------------
// LabArchive

// What a file holds, read aside so that a failed read leaves the archive as it was.
struct LabArchive::Contents {
    RecordList records;
    char headerText[kHeaderTextSize] = {};
    uint32_t headerValueA = 0;
    uint32_t headerValueB = 0;
    std::unique_ptr<uint8_t[]> callerBlock;
};

LabArchive::LabArchive() {
    // MakePath joins the parts as they are, so the directory must bring its own trailing
    // separator: "lab1" becomes data/labs/lab1.pwl.
    SetDirectory("data/labs/");
    SetExtension(".pwl");
}

LabArchive::~LabArchive() = default;

void LabArchive::SetDirectory(const char* directory) {
    // Refused instead of cut, because a shortened directory would name another place. Null passes
    // and sets the empty text.
    if (directory != nullptr && std::strlen(directory) >= kPathPartSize) {
        Log("LabArchive::SetDirectory - ERROR: '%s' is too long, kept the old one", directory);
        return;
    }
    CopyField(m_szDirectory, kPathPartSize, directory);
}

void LabArchive::SetExtension(const char* extension) {
    if (extension != nullptr && std::strlen(extension) >= kPathPartSize) {
        Log("LabArchive::SetExtension - ERROR: '%s' is too long, kept the old one", extension);
        return;
    }
    CopyField(m_szExtension, kPathPartSize, extension);
}

void LabArchive::SetHeaderText(const char* text) {
    CopyField(m_szHeaderText, kHeaderTextSize, text);
}

bool LabArchive::IsSafeLabName(const char* name) {
    // Together with the loop below, this keeps the name a single file name in the directory:
    // "lab1" passes, while "../lab1", ".lab1" and "a..b" do not.
    if (name == nullptr || name[0] == 0 || name[0] == '.' || std::strstr(name, "..") != nullptr) {
        return false;
    }
    for (const char* c = name; *c != 0; ++c) {
        // Where char is signed, a letter above 0x7F would be negative and be taken for a control
        // character; the unsigned byte avoids that.
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == '/' || byte == '\\' || byte == ':') {
            return false;
        }
    }
    return true;
}

bool LabArchive::MakePath(const char* name, char* path, size_t pathSize) const {
    if (!IsSafeLabName(name)) {
        Log("LabArchive - ERROR: refused laboratory name '%s'", Shown(name));
        return false;
    }
    const int n = std::snprintf(path, pathSize, "%s%s%s", m_szDirectory, name, m_szExtension);
    // snprintf returns the length the whole path needs, so a result of pathSize or more means it
    // was cut, and a cut path could name another file.
    if (n < 0 || static_cast<size_t>(n) >= pathSize) {
        Log("LabArchive - ERROR: laboratory name '%s' is too long", name);
        return false;
    }
    return true;
}

bool LabArchive::CheckKey(const char* key, const char* operation) const {
    // Refuses null as well, so callers may measure the key once this returned true. The key itself
    // stays out of the log.
    if (!IsUsableLabKey(key)) {
        Log("%s - ERROR: unusable laboratory key", operation);
        return false;
    }
    return true;
}

std::unique_ptr<ExperimentRecord> LabArchive::MakeRecord() const {
    // The record keeps a pointer to this archive's scrambler, so its Read and Write must not be
    // called after the archive is gone. Null when memory runs out.
    return std::unique_ptr<ExperimentRecord>(new (std::nothrow) ExperimentRecord(&m_Scrambler));
}

uint32_t LabArchive::WriteHeader(FILE* file, const void* callerBlock, uint32_t callerBlockLength,
                                 const char* key, uint32_t keyLength) const {
    uint8_t count[4];
    uint8_t valueA[4];
    uint8_t valueB[4];
    PutU32(count, GetRecordCount());
    PutU32(valueA, m_nHeaderValueA);
    PutU32(valueB, m_nHeaderValueB);
    BlockWriter writer(m_Scrambler, file, key, keyLength);
    writer.Block(count, 4).Block(m_szHeaderText, kHeaderTextSize).Block(valueA, 4);
    // The caller block sits between the two values and leaves no trace when its length is 0, so
    // Load must be given the same length that Save was.
    if (callerBlockLength > 0) {
        writer.Block(callerBlock, callerBlockLength);
    }
    return writer.Block(valueB, 4).Total();
}

uint32_t LabArchive::Save(const char* name, const void* callerBlock, uint32_t callerBlockLength,
                          const char* key) {
    char path[2 * kPathPartSize + 256];
    if (!CheckKey(key, "LabArchive::Save") || !MakePath(name, path, sizeof path) ||
        (callerBlock == nullptr && callerBlockLength > 0)) {
        return 0;
    }
    const uint32_t keyLength = static_cast<uint32_t>(std::strlen(key));
    return WriteThroughTemporary(path, "LabArchive::Save", [&](FILE* file) -> uint64_t {
        uint64_t total = WriteHeader(file, callerBlock, callerBlockLength, key, keyLength);
        // A header or record that reports 0 ends the loop with a total of 0, and
        // WriteThroughTemporary then leaves the old file in place. The 64-bit total lets it catch
        // a sum too large for the return value.
        for (size_t i = 0; total > 0 && i < m_Records.size(); ++i) {
            const uint32_t n = m_Records[i]->Write(file, key, keyLength);
            total = n > 0 ? total + n : 0;
        }
        return total;
    });
}

uint32_t LabArchive::ReadContents(FILE* file, Contents& contents, uint32_t callerBlockLength,
                                  const char* key, uint32_t keyLength) const {
    const Scrambler& s = m_Scrambler;
    uint8_t count[4];
    uint8_t valueA[4];
    uint8_t valueB[4];
    // The same order as WriteHeader. The results go to locals and contents, so the archive is
    // untouched if a block fails.
    if (!Whole(s.ReadBlock(count, 4, key, keyLength, file), 4) ||
        !Whole(s.ReadBlock(contents.headerText, kHeaderTextSize, key, keyLength, file),
               kHeaderTextSize) ||
        !Whole(s.ReadBlock(valueA, 4, key, keyLength, file), 4)) {
        return 0;
    }
    if (callerBlockLength > 0) {
        if (static_cast<uint64_t>(callerBlockLength) + keyLength > BytesLeft(file)) {
            return 0;
        }
        contents.callerBlock.reset(new (std::nothrow) uint8_t[callerBlockLength]);
        if (!contents.callerBlock ||
            !Whole(s.ReadBlock(contents.callerBlock.get(), callerBlockLength, key, keyLength, file),
                   callerBlockLength)) {
            return 0;
        }
    }
    if (!Whole(s.ReadBlock(valueB, 4, key, keyLength, file), 4)) {
        return 0;
    }
    // The file may hold a text without an end; the last byte is set so that it can be used as a C
    // string.
    contents.headerText[kHeaderTextSize - 1] = 0;
    contents.headerValueA = GetU32(valueA);
    contents.headerValueB = GetU32(valueB);
    const uint32_t recordCount = GetU32(count);
    // Each record takes at least its four blocks' key bytes and fixed fields.
    const uint64_t smallestRecord = 4ull * keyLength + ExperimentRecord::kFixedFieldBytes;
    // Bounds the reserve below: a key of 8 characters alone accounts for 32 bytes per record, so
    // 3200 bytes hold fewer than 100 records, and a larger count from a damaged file is refused.
    if (recordCount > BytesLeft(file) / smallestRecord) {
        Log("LabArchive::Load - ERROR: %s", "record count larger than the file can hold");
        return 0;
    }
    // Counts the fields' own bytes, without the key bytes that each block takes up in the file
    // besides.
    uint64_t total = static_cast<uint64_t>(kCountFieldBytes) + kHeaderTextSize +
                     2 * kValueFieldBytes + callerBlockLength;
    contents.records.reserve(recordCount);
    for (uint32_t i = 0; i < recordCount; ++i) {
        std::unique_ptr<ExperimentRecord> record = MakeRecord();
        if (!record) {
            return 0;
        }
        const uint32_t n = record->Read(file, key, keyLength);
        if (n == 0) {
            return 0;
        }
        total += n;
        contents.records.push_back(std::move(record));
    }
    return ToCount(total);
}

uint32_t LabArchive::Load(const char* name, void* callerBlock, uint32_t callerBlockLength,
                          const char* key) {
    // Cleared before any test, so the caller finds zeros after every failure and never half a
    // block.
    if (callerBlock != nullptr && callerBlockLength > 0) {
        std::memset(callerBlock, 0, callerBlockLength);
    }
    char path[2 * kPathPartSize + 256];
    if (!CheckKey(key, "LabArchive::Load") || !MakePath(name, path, sizeof path) ||
        (callerBlock == nullptr && callerBlockLength > 0)) {
        return 0;
    }
    FILE* file = PlatformOpenFile(path, "rb");
    if (file == nullptr) {
        Log("LabArchive::Load - ERROR: cannot open '%s'", path);
        return 0;
    }
    Contents contents;
    const uint32_t total = ReadContents(file, contents, callerBlockLength, key,
                                        static_cast<uint32_t>(std::strlen(key)));
    std::fclose(file);
    if (total == 0) {
        Log("LabArchive::Load - ERROR: '%s' is damaged or has another key", path);
        return 0;
    }
    // This deletes the old records, so the two pointers into them must go as well, and record
    // pointers that callers still hold are no longer valid.
    m_Records = std::move(contents.records);
    m_pCurrentRecord = nullptr;
    m_pOverwriteRecord = nullptr;
    std::memcpy(m_szHeaderText, contents.headerText, kHeaderTextSize);
    m_nHeaderValueA = contents.headerValueA;
    m_nHeaderValueB = contents.headerValueB;
    if (callerBlockLength > 0) {
        std::memcpy(callerBlock, contents.callerBlock.get(), callerBlockLength);
    }
    return total;
}

uint32_t LabArchive::ExportRecord(const char* path, const ExperimentRecord* record,
                                  const void* callerBlock, uint32_t callerBlockLength,
                                  const char* key) const {
    // The path is used as given, without the archive's directory, extension or name test.
    if (record == nullptr || path == nullptr || !CheckKey(key, "LabArchive::ExportRecord") ||
        (callerBlock == nullptr && callerBlockLength > 0)) {
        return 0;
    }
    const uint32_t keyLength = static_cast<uint32_t>(std::strlen(key));
    return WriteThroughTemporary(path, "LabArchive::ExportRecord", [&](FILE* file) -> uint64_t {
        // The caller block comes before the record with no count or header, so such a file is for
        // ReadExportedRecord and not for Load.
        uint32_t head = 0;
        if (callerBlockLength > 0) {
            head = BlockWriter(m_Scrambler, file, key, keyLength)
                       .Block(callerBlock, callerBlockLength)
                       .Total();
            if (head == 0) {
                return 0;
            }
        }
        const uint32_t body = record->Write(file, key, keyLength);
        // head is 0 when there is no caller block and nonzero after a written one, so a failed
        // record shows in body alone; adding it to head would hide the failure.
        return body == 0 ? 0 : static_cast<uint64_t>(head) + body;
    });
}

uint32_t LabArchive::ReadExportedRecord(const char* path, std::unique_ptr<ExperimentRecord>& out,
                                        void* callerBlock, uint32_t callerBlockLength,
                                        const char* key) const {
    out.reset();
    if (callerBlock != nullptr && callerBlockLength > 0) {
        std::memset(callerBlock, 0, callerBlockLength);
    }
    if (path == nullptr || !CheckKey(key, "LabArchive::ImportRecord") ||
        (callerBlock == nullptr && callerBlockLength > 0)) {
        return 0;
    }
    const uint32_t keyLength = static_cast<uint32_t>(std::strlen(key));
    FILE* file = PlatformOpenFile(path, "rb");
    if (file == nullptr) {
        Log("LabArchive::ImportRecord - ERROR: cannot open '%s'", path);
        return 0;
    }
    std::unique_ptr<uint8_t[]> head;
    std::unique_ptr<ExperimentRecord> record = MakeRecord();
    bool ok = record != nullptr;
    if (ok && callerBlockLength > 0) {
        ok = static_cast<uint64_t>(callerBlockLength) + keyLength <= BytesLeft(file);
        if (ok) {
            head.reset(new (std::nothrow) uint8_t[callerBlockLength]);
        }
        // A null head stands for both a length the file cannot satisfy and a failed allocation.
        ok = head &&
             Whole(m_Scrambler.ReadBlock(head.get(), callerBlockLength, key, keyLength, file),
                   callerBlockLength);
    }
    const uint32_t body = ok ? record->Read(file, key, keyLength) : 0;
    std::fclose(file);
    if (body == 0) {
        Log("LabArchive::ImportRecord - ERROR: '%s' is damaged or has another key", path);
        return 0;
    }
    if (callerBlockLength > 0) {
        std::memcpy(callerBlock, head.get(), callerBlockLength);
    }
    out = std::move(record);
    return ToCount(static_cast<uint64_t>(callerBlockLength) + body);
}

ExperimentRecord* LabArchive::AdoptRecord(std::unique_ptr<ExperimentRecord> record) {
    if (record == nullptr) {
        return nullptr;
    }
    // The raw pointer is taken before the move empties record. It stays valid as the list grows,
    // because only the owning pointers move, not the records.
    m_pCurrentRecord = record.get();
    m_Records.push_back(std::move(record));
    return m_pCurrentRecord;
}

uint32_t LabArchive::ImportRecord(const char* path, ExperimentRecord*& out, void* callerBlock,
                                  uint32_t callerBlockLength, const char* key,
                                  bool replaceSameName) {
    out = nullptr;
    std::unique_ptr<ExperimentRecord> record;
    const uint32_t total = ReadExportedRecord(path, record, callerBlock, callerBlockLength, key);
    if (total == 0) {
        return 0;
    }
    // Looked up before the new record joins the list, so the search cannot find the import itself.
    // Only the first match is replaced: with A, B, C in the list, importing B gives A, B, C, B and
    // then A, new B, C.
    ExperimentRecord* const same =
        replaceSameName ? FindRecordByName(record->GetName(), nullptr) : nullptr;
    ExperimentRecord* const imported = AdoptRecord(std::move(record));
    if (same != nullptr) {
        ReplaceRecord(same, imported);
    }
    m_pCurrentRecord = imported;
    out = imported;
    return total;
}

ExperimentRecord* LabArchive::NewRecord(const char* name) {
    std::unique_ptr<ExperimentRecord> record = MakeRecord();
    if (!record) {
        return nullptr;
    }
    record->SetName(name);
    m_pCurrentRecord = record.get();
    m_Records.push_back(std::move(record));
    return m_pCurrentRecord;
}

ExperimentRecord* LabArchive::GetRecord(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_Records.size()) {
        return nullptr;
    }
    return m_Records[static_cast<size_t>(index)].get();
}

// Compares addresses, not names, so two records of the same name stay distinct.
int32_t LabArchive::IndexOf(const ExperimentRecord* record) const {
    if (record == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < m_Records.size(); ++i) {
        if (m_Records[i].get() == record) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

ExperimentRecord* LabArchive::FindRecordByName(const char* name,
                                               const ExperimentRecord* except) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (const std::unique_ptr<ExperimentRecord>& record : m_Records) {
        // The exception lets a caller ask whether another record than its own carries the name;
        // upper and lower case differ.
        if (record.get() != except && std::strcmp(record->GetName(), name) == 0) {
            return record.get();
        }
    }
    return nullptr;
}

bool LabArchive::MoveRecord(const ExperimentRecord* record, bool down) {
    const int32_t index = IndexOf(record);
    if (index < 0) {
        return false;
    }
    const int32_t target = down ? index + 1 : index - 1;
    // The first record cannot go up (0 gives -1) nor the last one down (2 of 3 gives 3); the order
    // does not wrap around.
    if (target < 0 || static_cast<size_t>(target) >= m_Records.size()) {
        return false;
    }
    std::swap(m_Records[static_cast<size_t>(index)], m_Records[static_cast<size_t>(target)]);
    return true;
}

bool LabArchive::ReplaceRecord(const ExperimentRecord* oldRecord,
                               const ExperimentRecord* newRecord) {
    int32_t oldIndex = IndexOf(oldRecord);
    const int32_t newIndex = IndexOf(newRecord);
    if (oldIndex < 0 || newIndex < 0 || oldIndex == newIndex) {
        return false;
    }
    // Taken out of its slot before the erase, which would otherwise delete the new record.
    std::unique_ptr<ExperimentRecord> moved = std::move(m_Records[static_cast<size_t>(newIndex)]);
    m_Records.erase(m_Records.begin() + newIndex);
    // Erasing an earlier slot moves the old record down by one: in A, B, C, D, putting A in place
    // of C erases slot 0, C goes from 2 to 1, and the list ends as B, A, D.
    if (newIndex < oldIndex) {
        --oldIndex;
    }
    // The assignment below deletes the old record, so the pointers to it are dropped first.
    Forget(oldRecord);
    m_Records[static_cast<size_t>(oldIndex)] = std::move(moved);
    return true;
}

// A record about to be deleted must not stay behind as the current or the overwrite record.
void LabArchive::Forget(const ExperimentRecord* record) {
    if (m_pCurrentRecord == record) {
        m_pCurrentRecord = nullptr;
    }
    if (m_pOverwriteRecord == record) {
        m_pOverwriteRecord = nullptr;
    }
}

bool LabArchive::DeleteRecord(const ExperimentRecord* record) {
    const int32_t index = IndexOf(record);
    if (index < 0) {
        return false;
    }
    Forget(record);
    m_Records.erase(m_Records.begin() + index);
    return true;
}

void LabArchive::DeleteAll() {
    m_Records.clear();
    m_pCurrentRecord = nullptr;
    m_pOverwriteRecord = nullptr;
}

void LabArchive::Reset() {
    DeleteAll();
    SetHeaderText("");
    m_nHeaderValueA = 0;
}

void LabArchive::SetTypeOfAll(uint8_t type) {
    // Changes the records in memory only; a file shows the new type after the next Save.
    for (const std::unique_ptr<ExperimentRecord>& record : m_Records) {
        record->SetType(type);
    }
}
