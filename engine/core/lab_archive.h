#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/scrambler.h"

// One experiment of a laboratory: a named byte stream with a type byte. On disk it is four
// scrambled blocks: type (1 byte), data size (u32 little-endian), name (80 bytes), data.
//
// The data size and the read cursor are kept apart: reading a record back never changes what
// a later save writes.
class ExperimentRecord {
public:
    static constexpr uint32_t kNameSize = 80;
    // Bytes of the fields a record adds to a file, besides its data and the key bytes.
    static constexpr uint32_t kFixedFieldBytes = 1 + 4 + kNameSize;

    explicit ExperimentRecord(const Scrambler* scrambler);
    virtual ~ExperimentRecord();
    ExperimentRecord(const ExperimentRecord&) = delete;
    ExperimentRecord& operator=(const ExperimentRecord&) = delete;

    // Frees the data: size 0, cursor 0.
    void Clear();
    // Adds n bytes after the data; returns n, or 0 when memory runs out (data unchanged).
    uint32_t Append(const void* source, uint32_t n);
    // Copies n bytes from the cursor and advances it; returns n. A read that would pass the
    // end of the data copies nothing, is logged and returns 0.
    uint32_t ReadBytes(void* destination, uint32_t n);
    void SetCursor(uint32_t cursor) { m_nCursor = cursor; }
    uint32_t GetCursor() const { return m_nCursor; }

    uint32_t GetSize() const { return m_nSize; }
    const uint8_t* GetData() const { return m_pData.get(); }
    uint8_t GetType() const { return m_nType; }
    void SetType(uint8_t type) { m_nType = type; }
    const char* GetName() const { return m_szName; }
    // Copies at most kNameSize - 1 characters; null gives the empty name.
    void SetName(const char* name);

    // Writes the four blocks; returns the bytes written (key bytes included), 0 on failure.
    uint32_t Write(FILE* file, const char* key, uint32_t keyLength) const;
    // Replaces this record by the four blocks read from file; returns the field bytes read
    // (kFixedFieldBytes + size), or 0 with the record cleared when a block fails.
    uint32_t Read(FILE* file, const char* key, uint32_t keyLength);

private:
    bool ReadFields(FILE* file, const char* key, uint32_t keyLength);

    uint8_t m_nType = 0;
    char m_szName[kNameSize] = {};
    const Scrambler* m_pScrambler;
    uint32_t m_nSize = 0;
    uint32_t m_nCapacity = 0;
    uint32_t m_nCursor = 0;
    std::unique_ptr<uint8_t[]> m_pData;
};

// A laboratory: the ordered experiments of one archive file (".pwl" in "data/labs/"), a header
// text, two header values and an optional caller block of fixed length. Every field is its own
// block scrambled with the laboratory key. A single record can be exported to a file of its own
// (".pwe": caller block and the record) and imported back.
//
// Results of the file operations are byte counts; 0 is failure. Keys are NUL-terminated texts.
class LabArchive {
public:
    static constexpr uint32_t kHeaderTextSize = 80;
    static constexpr uint32_t kPathPartSize = 128;

    LabArchive();
    virtual ~LabArchive();
    LabArchive(const LabArchive&) = delete;
    LabArchive& operator=(const LabArchive&) = delete;

    // The file name prefix and suffix (at most 127 characters each) that Save and Load join to
    // a laboratory name; "data/labs/" and ".pwl" by default.
    void SetDirectory(const char* directory);
    void SetExtension(const char* extension);
    const char* GetDirectory() const { return m_szDirectory; }
    const char* GetExtension() const { return m_szExtension; }

    // Writes directory + name + extension through a temporary file; returns the bytes written,
    // 0 on failure (the old file then stays as it was).
    uint32_t Save(const char* name, const void* callerBlock, uint32_t callerBlockLength,
                  const char* key);
    // Reads directory + name + extension; returns the field bytes read, 0 on failure. The
    // archive changes only on success; callerBlock (callerBlockLength bytes) is zeroed first.
    uint32_t Load(const char* name, void* callerBlock, uint32_t callerBlockLength, const char* key);
    // Writes the caller block and one record to path (the path the player chose).
    uint32_t ExportRecord(const char* path, const ExperimentRecord* record, const void* callerBlock,
                          uint32_t callerBlockLength, const char* key) const;
    // Reads an exported record from path into out, a record of this archive's kind that is not
    // in it (the archive stays as it is); callerBlock is zeroed first and filled on success.
    // The bytes read, or 0 with out null.
    uint32_t ReadExportedRecord(const char* path, std::unique_ptr<ExperimentRecord>& out,
                                void* callerBlock, uint32_t callerBlockLength,
                                const char* key) const;
    // Appends a record read by ReadExportedRecord; it becomes the current record. The record
    // as it now lies in the archive (null for a null record).
    ExperimentRecord* AdoptRecord(std::unique_ptr<ExperimentRecord> record);
    // Reads an exported record from path and appends it (it becomes the current record); with
    // replaceSameName it takes the place of an earlier record of its name, which is deleted.
    // out is the new record, null on failure; the archive changes only on success.
    uint32_t ImportRecord(const char* path, ExperimentRecord*& out, void* callerBlock,
                          uint32_t callerBlockLength, const char* key, bool replaceSameName);

    // A new record with that name (at most 79 characters), appended; it becomes the current
    // record. Null when memory runs out.
    ExperimentRecord* NewRecord(const char* name);
    uint32_t GetRecordCount() const { return static_cast<uint32_t>(m_Records.size()); }
    ExperimentRecord* GetRecord(int32_t index) const;
    int32_t IndexOf(const ExperimentRecord* record) const;
    ExperimentRecord* FindRecordByName(const char* name, const ExperimentRecord* except) const;
    // One place towards the front (down false) or the back; false when it cannot move.
    bool MoveRecord(const ExperimentRecord* record, bool down);
    // Puts newRecord (taken out of its place) where oldRecord was and deletes oldRecord.
    // False, with nothing changed, unless both are distinct records of this archive.
    bool ReplaceRecord(const ExperimentRecord* oldRecord, const ExperimentRecord* newRecord);
    // False when the record is not in the archive.
    bool DeleteRecord(const ExperimentRecord* record);
    void DeleteAll();
    // DeleteAll, empty header text, header value A 0.
    void Reset();
    void SetTypeOfAll(uint8_t type);

    ExperimentRecord* GetCurrentRecord() const { return m_pCurrentRecord; }
    void SetCurrentRecord(ExperimentRecord* record) { m_pCurrentRecord = record; }
    // The record the player agreed to overwrite, between the question and its answer.
    void SetOverwriteRecord(ExperimentRecord* record) { m_pOverwriteRecord = record; }
    ExperimentRecord* GetOverwriteRecord() const { return m_pOverwriteRecord; }

    const char* GetHeaderText() const { return m_szHeaderText; }
    void SetHeaderText(const char* text);
    uint32_t GetHeaderValueA() const { return m_nHeaderValueA; }
    void SetHeaderValueA(uint32_t value) { m_nHeaderValueA = value; }
    uint32_t GetHeaderValueB() const { return m_nHeaderValueB; }
    void SetHeaderValueB(uint32_t value) { m_nHeaderValueB = value; }

    // True when name names a file inside the directory: not empty, no "/", "\", ":", no
    // leading ".", no "..", no control bytes.
    static bool IsSafeLabName(const char* name);

private:
    using RecordList = std::vector<std::unique_ptr<ExperimentRecord>>;
    struct Contents;

    bool MakePath(const char* name, char* path, size_t pathSize) const;
    bool CheckKey(const char* key, const char* operation) const;
    std::unique_ptr<ExperimentRecord> MakeRecord() const;
    uint32_t WriteHeader(FILE* file, const void* callerBlock, uint32_t callerBlockLength,
                         const char* key, uint32_t keyLength) const;
    uint32_t ReadContents(FILE* file, Contents& contents, uint32_t callerBlockLength,
                          const char* key, uint32_t keyLength) const;
    void Forget(const ExperimentRecord* record);

    RecordList m_Records;
    ExperimentRecord* m_pCurrentRecord = nullptr;
    ExperimentRecord* m_pOverwriteRecord = nullptr;
    Scrambler m_Scrambler;
    uint32_t m_nHeaderValueB = 0;
    char m_szHeaderText[kHeaderTextSize] = {};
    char m_szDirectory[kPathPartSize] = {};
    char m_szExtension[kPathPartSize] = {};
    uint32_t m_nHeaderValueA = 0;
};
