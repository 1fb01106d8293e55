/*
 * Exercises the laboratory archive on real files: whole archives are saved and loaded, single
 * records exported and imported, and the list of records edited in memory. A fixture fills one
 * archive with known records in a fresh folder, and the tests compare what comes back with that
 * same table. Files are a run of scrambled blocks, each longer than its data by the key's length,
 * so the tests predict exact sizes. A helper writes such blocks by hand to build damaged files
 * under the right key. The rule behind many of the tests is that a failed operation returns 0 and
 * leaves both the archive and the old file untouched.
 */
#include "engine/core/lab_archive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/lzw_codec.h"
#include "engine/core/proto.h"
#include "engine/core/scrambler.h"
#include "platform/win/file_search.h"
#include "tests/engine/core/temp_folder.h"

namespace {

constexpr char kKey[] = "Tk9Qa1Zx";  // 8 characters: every block carries 8 key bytes
// As long as the right key, so a load with it has to fail on the contents and not on the key's
// length.
constexpr char kOtherKey[] = "Wr0ngKey";
// Must stay equal to the length of kKey, because the size sums below multiply it by the number of
// blocks.
constexpr uint32_t kK = 8;
constexpr uint32_t kCallerBlockLength = 64;

using Bytes = std::vector<uint8_t>;

struct RecordSpec {
    std::string name;
    uint8_t type;
    Bytes data;
};

Bytes Pattern(size_t count, uint8_t seed) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) {
        // i * 7 alone repeats every 256 bytes; the added i >> 8 makes neighbouring stretches
        // differ, so shifted or swapped data show. With seed 1, byte 0 is 1 and byte 256 is 2.
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    }
    return bytes;
}

const std::vector<RecordSpec>& Specs() {
    // The table holds the edges of the format: types 0 and 255, a record without data, one of a
    // single byte, and one of 100 KB. Several tests rely on the order and the names, such as
    // "empty one" at index 1 and "single" at index 2.
    static const std::vector<RecordSpec> specs = {
        {"Domino run", 0, Pattern(300, 1)},
        {"empty one", 2, Bytes{}},
        {"single", 255, Bytes{0x42}},
        {"big", 7, Pattern(100 * 1024, 9)},
    };
    return specs;
}

Bytes CallerBlock() {
    return Pattern(kCallerBlockLength, 200);
}

Bytes DataOf(const ExperimentRecord& record) {
    // Works for an empty record too, whose data pointer may be null: the range from null to null
    // plus 0 is empty.
    return Bytes(record.GetData(), record.GetData() + record.GetSize());
}

// An archive in a temporary folder, filled with the records above.
class LabArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp also skips the test's body, so no test runs without its folder.
        ASSERT_TRUE(m_Dir.Ok());
        // The archive gets its folder with a trailing slash; Save and Load then take a bare name,
        // to which ".pwl" is added, as LabPath does.
        m_Archive.SetDirectory((m_Dir.Root() + "/").c_str());
        Fill(m_Archive);
    }

    // Static and given the archive, so that tests can fill further archives with the same records
    // as the fixture's.
    static void Fill(LabArchive& archive) {
        for (const RecordSpec& spec : Specs()) {
            ExperimentRecord* record = archive.NewRecord(spec.name.c_str());
            ASSERT_NE(record, nullptr);
            record->SetType(spec.type);
            // In two parts, the second possibly empty, to exercise growth.
            const uint32_t size = static_cast<uint32_t>(spec.data.size());
            // 300 bytes go in as 150 and 150, one byte as 0 and 1, and the empty record as two
            // appends of nothing, each of which must return 0.
            const uint32_t half = size / 2;
            EXPECT_EQ(record->Append(spec.data.data(), half), half);
            EXPECT_EQ(record->Append(spec.data.data() + half, size - half), size - half);
        }
        archive.SetHeaderText("Prof. Kran's laboratory");
        archive.SetHeaderValueA(123456);
        archive.SetHeaderValueB(0xA1B2C3D4u);
    }

    static void ExpectSpecs(const LabArchive& archive) {
        // An ASSERT, because the loop below uses the records without a null check.
        ASSERT_EQ(archive.GetRecordCount(), Specs().size());
        for (size_t i = 0; i < Specs().size(); ++i) {
            const ExperimentRecord* record = archive.GetRecord(static_cast<int32_t>(i));
            SCOPED_TRACE(Specs()[i].name);
            EXPECT_STREQ(record->GetName(), Specs()[i].name.c_str());
            EXPECT_EQ(record->GetType(), Specs()[i].type);
            EXPECT_EQ(DataOf(*record), Specs()[i].data);
        }
    }

    std::string LabPath(const char* name) const { return m_Dir.Path(std::string(name) + ".pwl"); }

    TempFolder m_Dir;
    LabArchive m_Archive;
};

// Writes hand-made files block by block, for damage the archive itself never writes.
class BlockFile {
public:
    // The file is written through a stdio buffer, so it must be closed, by Close or the
    // destructor, before the archive reads it.
    explicit BlockFile(const std::string& path) : m_pFile(std::fopen(path.c_str(), "wb")) {}
    ~BlockFile() { Close(); }
    void Close() {
        if (m_pFile != nullptr) {
            std::fclose(m_pFile);
            m_pFile = nullptr;
        }
    }
    BlockFile& Block(const void* data, uint32_t length) {
        // Scrambles with the same key and block form that the archive reads, so the blocks
        // themselves are sound and just the fields inside them are damaged. Returning the object
        // lets a file be written as one chain in field order.
        Scrambler().WriteBlock(data, length, kKey, kK, m_pFile);
        return *this;
    }
    BlockFile& U32(uint32_t value) {
        // Low byte first, the order in which the archive reads its numbers.
        const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16),
                                  static_cast<uint8_t>(value >> 24)};
        return Block(bytes, 4);
    }
    BlockFile& Header(uint32_t count) {
        // The rest of the 80 bytes is zero. The header has no caller block, so these files must be
        // loaded with a caller length of 0.
        char text[80] = "hand made";
        return U32(count).Block(text, 80).U32(1).U32(2);
    }

private:
    FILE* m_pFile;
};

TEST_F(LabArchiveTest, SaveThenLoadGivesTheSameArchive) {
    const Bytes caller = CallerBlock();
    const uint32_t saved = m_Archive.Save("lab", caller.data(), kCallerBlockLength, kKey);
    EXPECT_EQ(saved, std::filesystem::file_size(LabPath("lab")));

    // Fields count the contents alone, while the file adds 8 key bytes per block. The header has 4
    // + 80 + 4 + 64 + 4 = 156 bytes in five blocks, thus 196 in the file. Each record adds 85
    // bytes (type 1, size 4, name 80) and its data in four blocks. That gives 103,197 bytes of
    // fields and 103,365 in the file.
    uint64_t expected_fields = 4 + 80 + 4 + kCallerBlockLength + 4;
    uint64_t expected_file = expected_fields + 5 * kK;
    for (const RecordSpec& spec : Specs()) {
        expected_fields += 85 + spec.data.size();
        expected_file += 85 + spec.data.size() + 4 * kK;
    }
    EXPECT_EQ(saved, expected_file);

    LabArchive loaded;
    loaded.SetDirectory(m_Archive.GetDirectory());
    // Filled with 0xEE so that bytes the load does not write would show in the comparison.
    Bytes caller_read(kCallerBlockLength, 0xEE);
    // Load returns the bytes of the fields without key bytes, unlike Save, which returns the size
    // of the file.
    EXPECT_EQ(loaded.Load("lab", caller_read.data(), kCallerBlockLength, kKey), expected_fields);
    ExpectSpecs(loaded);
    EXPECT_EQ(caller_read, caller);
    EXPECT_STREQ(loaded.GetHeaderText(), "Prof. Kran's laboratory");
    EXPECT_EQ(loaded.GetHeaderValueA(), 123456u);
    EXPECT_EQ(loaded.GetHeaderValueB(), 0xA1B2C3D4u);
    EXPECT_EQ(loaded.GetCurrentRecord(), nullptr);
}

TEST_F(LabArchiveTest, CallerBlockLengthZeroWritesNoBlock) {
    const Bytes caller = CallerBlock();
    const uint32_t with = m_Archive.Save("with", caller.data(), kCallerBlockLength, kKey);
    const uint32_t without = m_Archive.Save("without", nullptr, 0, kKey);
    // The block is left out altogether, not written empty: 64 bytes of data and 8 of key, 72 in
    // all, are gone.
    EXPECT_EQ(with - without, kCallerBlockLength + kK);

    LabArchive loaded;
    loaded.SetDirectory(m_Archive.GetDirectory());
    EXPECT_GT(loaded.Load("without", nullptr, 0, kKey), 0u);
    ExpectSpecs(loaded);
    // A file must be read with the caller block length it was written with.
    LabArchive other;
    other.SetDirectory(m_Archive.GetDirectory());
    Bytes caller_read(kCallerBlockLength);
    // The caller's length is not stored in a form that lets a load adapt to it, so a mismatch
    // fails in both directions.
    EXPECT_EQ(other.Load("without", caller_read.data(), kCallerBlockLength, kKey), 0u);
    EXPECT_EQ(other.Load("with", nullptr, 0, kKey), 0u);
}

TEST_F(LabArchiveTest, FailedLoadsLeaveTheArchiveAsItWas) {
    const Bytes caller = CallerBlock();
    ASSERT_GT(m_Archive.Save("lab", caller.data(), kCallerBlockLength, kKey), 0u);
    const std::string whole = ReadBytes(LabPath("lab"));
    // One missing byte at the very end cuts the last record's data.
    WriteBytes(LabPath("cut"), whole.substr(0, whole.size() - 1));
    // The count's block takes 12 bytes and the header text's the next 88, so 50 bytes end inside
    // the text.
    WriteBytes(LabPath("cut_in_header"), whole.substr(0, 50));
    WriteBytes(LabPath("nothing"), "");

    LabArchive target;
    target.SetDirectory(m_Archive.GetDirectory());
    Fill(target);
    // Kept as a pointer: the checks below compare addresses, so a failed load that rebuilt equal
    // records would still be noticed.
    ExperimentRecord* current = target.GetRecord(1);
    target.SetCurrentRecord(current);
    target.SetOverwriteRecord(current);
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"lab", kOtherKey},      {"missing", kKey}, {"cut", kKey},
        {"cut_in_header", kKey}, {"nothing", kKey}, {"../lab", kKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes caller_read(kCallerBlockLength, 0xEE);
        EXPECT_EQ(target.Load(c.name, caller_read.data(), kCallerBlockLength, c.key), 0u);
        // The caller's buffer is cleared on failure, even where the name is refused or the file is
        // missing, so nothing half read is left in it.
        EXPECT_EQ(caller_read, Bytes(kCallerBlockLength, 0));
        ExpectSpecs(target);
        EXPECT_EQ(target.GetCurrentRecord(), current);
        EXPECT_EQ(target.GetOverwriteRecord(), current);
        EXPECT_EQ(target.GetHeaderValueA(), 123456u);
    }
}

TEST_F(LabArchiveTest, EveryTruncationIsRefused) {
    LabArchive small;
    small.SetDirectory(m_Archive.GetDirectory());
    small.NewRecord("a")->Append("xyz", 3);
    // Without data the last block of the file holds key bytes alone, and cutting into those must
    // be refused too.
    small.NewRecord("b");
    ASSERT_GT(small.Save("small", nullptr, 0, kKey), 0u);
    const std::string whole = ReadBytes(LabPath("small"));
    // Four header blocks make 124 bytes, record "a" 120 and record "b" 117, so lengths 0 to 360
    // are tried against a whole file of 361.
    for (size_t length = 0; length < whole.size(); ++length) {
        WriteBytes(LabPath("cut"), whole.substr(0, length));
        EXPECT_EQ(m_Archive.Load("cut", nullptr, 0, kKey), 0u) << length;
    }
    // All those refused loads went into the filled fixture archive, which must still hold its own
    // records.
    ExpectSpecs(m_Archive);
    EXPECT_GT(m_Archive.Load("small", nullptr, 0, kKey), 0u);
    EXPECT_EQ(m_Archive.GetRecordCount(), 2u);
}

TEST_F(LabArchiveTest, DamagedFieldsAreRefusedOrMended) {
    char long_name[80];
    std::memset(long_name, 'n', sizeof long_name);
    const uint8_t type = 1;
    {
        // The scope closes the file and thereby flushes it before the load below.
        BlockFile file(LabPath("huge_size"));
        // A size close to the top of 32 bits: adding the record's 85 other bytes would wrap round
        // to 69 and look small.
        file.Header(1).Block(&type, 1).U32(0xFFFFFFF0u).Block(long_name, 80);
    }
    {
        BlockFile file(LabPath("huge_count"));
        // The header promises 2,147,483,647 records where one follows, so the count cannot be
        // taken as the number to expect.
        file.Header(0x7FFFFFFFu).Block(&type, 1).U32(0).Block(long_name, 80).Block("", 0);
    }
    {
        BlockFile file(LabPath("size_past_end"));
        // The size field says 10 bytes, but the data block and the file end after 5.
        file.Header(1).Block(&type, 1).U32(10).Block(long_name, 80).Block("12345", 5);
    }
    for (const char* name : {"huge_size", "huge_count", "size_past_end"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m_Archive.Load(name, nullptr, 0, kKey), 0u);
        ExpectSpecs(m_Archive);
    }

    {
        BlockFile file(LabPath("no_nul"));
        char text[80];
        // A text field filled to its last byte has no room for a NUL. This is mended, not refused:
        // the 80th byte gives way to the terminator and 79 characters remain.
        std::memset(text, 't', sizeof text);
        file.U32(1).Block(text, 80).U32(1).U32(2);
        // A record of size 0 still has its empty data block, here as in files the archive writes.
        file.Block(&type, 1).U32(0).Block(long_name, 80).Block("", 0);
    }
    ASSERT_EQ(m_Archive.Load("no_nul", nullptr, 0, kKey), 4 + 80 + 4 + 4 + 85u);
    EXPECT_EQ(std::string(m_Archive.GetRecord(0)->GetName()), std::string(79, 'n'));
    EXPECT_EQ(std::string(m_Archive.GetHeaderText()), std::string(79, 't'));
    EXPECT_EQ(m_Archive.GetRecord(0)->GetSize(), 0u);
}

TEST_F(LabArchiveTest, RefusesNamesThatLeaveTheFolder) {
    // Besides separators, the colon and control characters, a leading dot is refused, and so are
    // two dots in a row, even inside a name. A single dot within the name is allowed, as "a.b"
    // shows below.
    const char* const refused[] = {"",        "../up", "a/b",    "a\\b", "c:x",
                                   ".hidden", "a..b",  "tab\tx", "..",   "\x1f"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m_Archive.Save(name, nullptr, 0, kKey), 0u);
        EXPECT_EQ(m_Archive.Load(name, nullptr, 0, kKey), 0u);
    }
    EXPECT_EQ(m_Archive.Save(nullptr, nullptr, 0, kKey), 0u);
    // An empty folder proves that no refused save got as far as making a file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Dir.Root()),
                            std::filesystem::directory_iterator()),
              0);
    for (const char* name : {"my lab", "a.b", "Labor \xe4\xf6\xfc"}) {
        SCOPED_TRACE(name);
        EXPECT_GT(m_Archive.Save(name, nullptr, 0, kKey), 0u);
        EXPECT_GT(m_Archive.Load(name, nullptr, 0, kKey), 0u);
    }
}

TEST_F(LabArchiveTest, SaveThatCannotWriteKeepsTheOldFile) {
    ASSERT_GT(m_Archive.Save("lab", nullptr, 0, kKey), 0u);
    const std::string before = ReadBytes(LabPath("lab"));
    // One more record makes the new contents differ from the saved ones, so a whole or partial
    // overwrite would show in the comparison.
    m_Archive.NewRecord("one more")->Append("abc", 3);
    {
        const WritesFail full;
        EXPECT_EQ(m_Archive.Save("lab", nullptr, 0, kKey), 0u);
    }
    EXPECT_EQ(ReadBytes(LabPath("lab")), before);
    EXPECT_EQ(FolderNames(m_Dir.Root()), std::vector<std::string>{"lab.pwl"});
}

TEST_F(LabArchiveTest, Windows1252NamesAreSavedListedLoadedExportedAndImported) {
    // The program's names are Windows-1252; the files on disk carry the same names in UTF-8.
    const std::string name = "M\xFChle Gro\xDF \xC0\xFF";
    ASSERT_GT(m_Archive.Save(name.c_str(), nullptr, 0, kKey), 0u);
    EXPECT_EQ(FolderNames(m_Dir.Root()),
              std::vector<std::string>{"M\xC3\xBChle Gro\xC3\x9F \xC3\x80\xC3\xBF.pwl"});

    PlatformFileSearch search;
    PlatformFindData found;
    // The pattern is in capitals and the file's ending is not, so the search has to ignore letter
    // case; the name comes back in Windows-1252.
    ASSERT_TRUE(search.First(m_Dir.Root() + "/*.PWL", &found));
    EXPECT_EQ(found.name, name + ".pwl");
    EXPECT_FALSE(search.Next(&found));

    LabArchive loaded;
    loaded.SetDirectory((m_Dir.Root() + "/").c_str());
    // Loads the name as saved, before the next load asks for it in the other case. There \xFF
    // pairs with \x9F and \xDF stays as it is, so folding by a fixed distance of 0x20 would not
    // find the file.
    ASSERT_GT(loaded.Load(name.c_str(), nullptr, 0, kKey), 0u);
    ExpectSpecs(loaded);
    // Any letter case of the name finds the file too.
    ASSERT_GT(loaded.Load("m\xDCHLE GRO\xDF \xE0\x9F", nullptr, 0, kKey), 0u);

    // Export takes a full path with its ending, not a bare name, and the ending is kept as given.
    // The import below asks for ".pwe" and swapped letter cases and must still reach this file.
    const std::string exported = m_Dir.Root() + "/\xC4rger \xE9t\xE9.PWE";
    ASSERT_GT(loaded.ExportRecord(exported.c_str(), loaded.GetRecord(0), nullptr, 0, kKey), 0u);
    EXPECT_TRUE(std::filesystem::exists(m_Dir.Path("\xC3\x84rger \xC3\xA9t\xC3\xA9.PWE")));
    ExperimentRecord* imported = nullptr;
    ASSERT_GT(loaded.ImportRecord((m_Dir.Root() + "/\xE4RGER \xC9T\xC9.pwe").c_str(), imported,
                                  nullptr, 0, kKey, false),
              0u);
    EXPECT_EQ(DataOf(*imported), Specs()[0].data);

    // A file that came from elsewhere under its UTF-8 name is listed and loads by that name.
    std::filesystem::rename(m_Dir.Path("M\xC3\xBChle Gro\xC3\x9F \xC3\x80\xC3\xBF.pwl"),
                            m_Dir.Path("Gr\xC3\xBCn.pwl"));
    // The same search object is used again; First starts over with the new pattern.
    ASSERT_TRUE(search.First(m_Dir.Root() + "/*.pwl", &found));
    EXPECT_EQ(found.name, "Gr\xFCn.pwl");
    EXPECT_GT(loaded.Load("Gr\xFCn", nullptr, 0, kKey), 0u);
}

TEST_F(LabArchiveTest, TwoProcessesSavingOneFileAlwaysLeaveOneThatLoads) {
    constexpr int kSaves = 20;
    ASSERT_GT(m_Archive.Save("shared", nullptr, 0, kKey), 0u);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        // Each child gets its own copy of the filled archive, so the two share the file on disk
        // but no memory.
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            // Each saves its own content, and checks between its saves that the file loads.
            m_Archive.NewRecord(c == 0 ? "first" : "second")->Append("xyz", 3);
            int failures = 0;
            for (int i = 0; i < kSaves; ++i) {
                // A failure adds 1, so the total is at most 40 and fits the 8 bits of an exit
                // status.
                failures += m_Archive.Save("shared", nullptr, 0, kKey) == 0;
                LabArchive reader;
                reader.SetDirectory((m_Dir.Root() + "/").c_str());
                // The file read here may be the other child's. It only has to load as a whole,
                // whichever of them wrote it.
                failures += reader.Load("shared", nullptr, 0, kKey) == 0;
            }
            // Ends the child without the exit handlers it copied from the parent; returning
            // instead would let it run on through the remaining tests.
            _exit(failures);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves or loads that failed";
    }
    LabArchive reader;
    reader.SetDirectory((m_Dir.Root() + "/").c_str());
    ASSERT_GT(reader.Load("shared", nullptr, 0, kKey), 0u);
    // Each child added one record to the same four, so whoever saved last leaves five; any other
    // number would mean mixed contents.
    EXPECT_EQ(reader.GetRecordCount(), Specs().size() + 1);
    EXPECT_EQ(FolderNames(m_Dir.Root()), std::vector<std::string>{"shared.pwl"});
}

TEST_F(LabArchiveTest, SaveIntoAReadOnlyFolderKeepsTheOldFile) {
    if (RunningAsSuperuser()) {
        GTEST_SKIP() << "permission bits do not bind the superuser";
    }
    ASSERT_GT(m_Archive.Save("lab", nullptr, 0, kKey), 0u);
    const std::string before = ReadBytes(LabPath("lab"));
    m_Archive.NewRecord("one more")->Append("abc", 3);
    // Read and search stay allowed, but no entry can be made or renamed. The checks up to the
    // second chmod are EXPECTs, so that a failing one does not leave the folder locked.
    ASSERT_EQ(chmod(m_Dir.Root().c_str(), 0500), 0);
    EXPECT_EQ(m_Archive.Save("lab", nullptr, 0, kKey), 0u);
    ExperimentRecord* record = m_Archive.GetRecord(0);
    EXPECT_EQ(m_Archive.ExportRecord(m_Dir.Path("x.pwe").c_str(), record, nullptr, 0, kKey), 0u);
    ASSERT_EQ(chmod(m_Dir.Root().c_str(), 0700), 0);
    EXPECT_EQ(ReadBytes(LabPath("lab")), before);
    EXPECT_FALSE(std::filesystem::exists(m_Dir.Path("x.pwe")));
}

TEST_F(LabArchiveTest, UnusableKeysAreRefused) {
    // The cast gives the list one element type; "odd" has three characters, and a key must have an
    // even number.
    for (const char* key : {static_cast<const char*>(nullptr), "", "odd"}) {
        EXPECT_EQ(m_Archive.Save("lab", nullptr, 0, key), 0u);
        EXPECT_EQ(m_Archive.Load("lab", nullptr, 0, key), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(LabPath("lab")));
}

TEST_F(LabArchiveTest, ExportThenImportGivesTheSameRecord) {
    const std::string path = m_Dir.Path("exported.pwe");
    const Bytes caller = CallerBlock();
    for (int i = 0; i < 4; ++i) {
        const ExperimentRecord* record = m_Archive.GetRecord(i);
        SCOPED_TRACE(record->GetName());
        const uint32_t written =
            m_Archive.ExportRecord(path.c_str(), record, caller.data(), kCallerBlockLength, kKey);
        EXPECT_EQ(written, std::filesystem::file_size(path));
        // An exported file has no count or header text, just the caller's block and the record's
        // four, thus five times the key bytes. "Domino run" gives 64 + 85 + 300 + 40 = 489 bytes
        // written, of which the import reports 449.
        EXPECT_EQ(written, kCallerBlockLength + 85 + record->GetSize() + 5 * kK);

        LabArchive other;
        ExperimentRecord* imported = nullptr;
        Bytes caller_read(kCallerBlockLength);
        EXPECT_EQ(other.ImportRecord(path.c_str(), imported, caller_read.data(), kCallerBlockLength,
                                     kKey, false),
                  kCallerBlockLength + 85 + record->GetSize());
        ASSERT_NE(imported, nullptr);
        // Importing also makes the new record the current one.
        EXPECT_EQ(other.GetCurrentRecord(), imported);
        EXPECT_EQ(caller_read, caller);
        EXPECT_STREQ(imported->GetName(), record->GetName());
        EXPECT_EQ(imported->GetType(), record->GetType());
        EXPECT_EQ(DataOf(*imported), DataOf(*record));
    }
    EXPECT_EQ(m_Archive.ExportRecord(path.c_str(), nullptr, nullptr, 0, kKey), 0u);
}

TEST_F(LabArchiveTest, ImportReplacesInPlaceOnlyWhenTheWholeRecordWasRead) {
    const std::string path = m_Dir.Path("e.pwe");
    LabArchive source;
    // Carries the name of the record it will replace, so type and data alone tell the two apart
    // afterwards.
    ExperimentRecord* replacement = source.NewRecord("empty one");
    replacement->SetType(9);
    replacement->Append("new data", 8);
    ASSERT_GT(source.ExportRecord(path.c_str(), replacement, nullptr, 0, kKey), 0u);

    ExperimentRecord* out = nullptr;
    ExperimentRecord* old = m_Archive.GetRecord(1);
    // With the last argument true, an import replaces the record set here; with false it appends.
    m_Archive.SetOverwriteRecord(old);
    EXPECT_EQ(m_Archive.ImportRecord(path.c_str(), out, nullptr, 0, kOtherKey, true), 0u);
    EXPECT_EQ(out, nullptr);
    // The whole file has 85 + 8 + 32 = 125 bytes. The type and size blocks end at 21 and the
    // name's at 109, so the cut at 100 falls inside the name.
    WriteBytes(m_Dir.Path("cut.pwe"), ReadBytes(path).substr(0, 100));
    EXPECT_EQ(m_Archive.ImportRecord(m_Dir.Path("cut.pwe").c_str(), out, nullptr, 0, kKey, true),
              0u);
    ExpectSpecs(m_Archive);
    EXPECT_EQ(m_Archive.GetOverwriteRecord(), old);

    ASSERT_GT(m_Archive.ImportRecord(path.c_str(), out, nullptr, 0, kKey, true), 0u);
    EXPECT_EQ(m_Archive.GetRecordCount(), 4u);
    // The new record takes index 1 and the count stays at 4. The overwrite mark is used up, so a
    // later import cannot replace through it again.
    EXPECT_EQ(m_Archive.IndexOf(out), 1);
    EXPECT_EQ(m_Archive.GetRecord(1)->GetType(), 9);
    EXPECT_EQ(m_Archive.GetOverwriteRecord(), nullptr);
    // The second argument is a record to pass over, so this asks whether another one has the same
    // name.
    EXPECT_EQ(m_Archive.FindRecordByName("empty one", out), nullptr);

    // Appending does not prevent duplicate names: records 1 and 4 now share one, and the search
    // that passes over the new record finds the older.
    ASSERT_GT(m_Archive.ImportRecord(path.c_str(), out, nullptr, 0, kKey, false), 0u);
    EXPECT_EQ(m_Archive.IndexOf(out), 4);
    EXPECT_EQ(m_Archive.FindRecordByName("empty one", out), m_Archive.GetRecord(1));
}

// The detached read leaves the archive as it is, whatever the file; adopting appends.
TEST_F(LabArchiveTest, ReadExportedRecordLeavesTheArchive) {
    const std::string path = m_Dir.Path("d.pwe");
    LabArchive source;
    ExperimentRecord* record = source.NewRecord("detached");
    record->Append("data", 4);
    const char caller[4] = {'h', 'e', 'a', 'd'};
    ASSERT_GT(source.ExportRecord(path.c_str(), record, caller, 4, kKey), 0u);
    ExperimentRecord* current = m_Archive.GetRecord(2);
    m_Archive.SetCurrentRecord(current);
    // The record is held outside the list until it is adopted, so the caller can look at it first
    // or drop it without touching the archive.
    std::unique_ptr<ExperimentRecord> read;
    char head[4] = {1, 1, 1, 1};
    EXPECT_EQ(m_Archive.ReadExportedRecord(path.c_str(), read, head, 4, kOtherKey), 0u);
    EXPECT_EQ(read, nullptr);
    // A failed detached read clears the caller's bytes just as a failed Load does.
    EXPECT_EQ(std::string(head, 4), std::string(4, '\0'));
    ASSERT_GT(m_Archive.ReadExportedRecord(path.c_str(), read, head, 4, kKey), 0u);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(head, 4), "head");
    EXPECT_STREQ(read->GetName(), "detached");
    ExpectSpecs(m_Archive);
    EXPECT_EQ(m_Archive.GetCurrentRecord(), current);
    // Ownership moves into the archive, which appends the record and makes it current.
    ExperimentRecord* adopted = m_Archive.AdoptRecord(std::move(read));
    EXPECT_EQ(m_Archive.IndexOf(adopted), 4);
    EXPECT_EQ(m_Archive.GetCurrentRecord(), adopted);
    EXPECT_EQ(m_Archive.AdoptRecord(nullptr), nullptr);
}

TEST_F(LabArchiveTest, MoveRecord) {
    ExperimentRecord* first = m_Archive.GetRecord(0);
    ExperimentRecord* last = m_Archive.GetRecord(3);
    LabArchive other;
    ExperimentRecord* stranger = other.NewRecord("stranger");
    const struct {
        const char* name;
        const ExperimentRecord* record;
        bool down;
        bool moved;
        std::vector<int> order;  // indexes into Specs() after the move
    } cases[] = {
        {"first towards the front", first, false, false, {0, 1, 2, 3}},
        {"last towards the back", last, true, false, {0, 1, 2, 3}},
        {"not in the list", stranger, false, false, {0, 1, 2, 3}},
        {"null", nullptr, true, false, {0, 1, 2, 3}},
        {"first towards the back", first, true, true, {1, 0, 2, 3}},
        {"last towards the front", last, false, true, {0, 1, 3, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LabArchive archive;
        Fill(archive);
        // Each case works on a fresh archive with records of its own, so the fixture's first and
        // last serve as markers and are translated to the matching record here. The stranger and
        // null are passed through as they are.
        const ExperimentRecord* record = c.record == first
                                             ? archive.GetRecord(0)
                                             : (c.record == last ? archive.GetRecord(3) : c.record);
        // A move swaps the record with one neighbour: down on the first gives the order 1, 0, 2,
        // 3. At either end there is no neighbour, so nothing moves and the result is false.
        EXPECT_EQ(archive.MoveRecord(record, c.down), c.moved);
        for (int i = 0; i < 4; ++i) {
            EXPECT_STREQ(
                archive.GetRecord(i)->GetName(),
                Specs()[static_cast<size_t>(c.order[static_cast<size_t>(i)])].name.c_str());
        }
    }
}

TEST_F(LabArchiveTest, ReplaceRecordPutsTheNewOneInTheOldPlace) {
    ExperimentRecord* old = m_Archive.GetRecord(1);
    // The replacement is already in the list, at index 4. Replacing takes it from there to the old
    // record's place and removes the old one, so five records become four.
    ExperimentRecord* fresh = m_Archive.NewRecord("fresh");
    m_Archive.SetOverwriteRecord(old);
    // Replacing a record by itself is refused; otherwise the one record would have to be both
    // removed and kept.
    EXPECT_FALSE(m_Archive.ReplaceRecord(fresh, fresh));
    EXPECT_FALSE(m_Archive.ReplaceRecord(nullptr, fresh));
    EXPECT_TRUE(m_Archive.ReplaceRecord(old, fresh));
    EXPECT_EQ(m_Archive.GetRecordCount(), 4u);
    EXPECT_EQ(m_Archive.IndexOf(fresh), 1);
    EXPECT_EQ(m_Archive.GetCurrentRecord(), fresh);
    EXPECT_EQ(m_Archive.GetOverwriteRecord(), nullptr);
    EXPECT_EQ(m_Archive.FindRecordByName("empty one", nullptr), nullptr);

    // Towards the back as well: the old first record is replaced by the third.
    ExperimentRecord* third = m_Archive.GetRecord(2);
    // The list is "Domino run", "fresh", "single", "big". "single" moves to the front in place of
    // the first, which leaves "single", "fresh", "big".
    EXPECT_TRUE(m_Archive.ReplaceRecord(m_Archive.GetRecord(0), third));
    EXPECT_EQ(m_Archive.IndexOf(third), 0);
    EXPECT_EQ(m_Archive.GetRecordCount(), 3u);
    EXPECT_STREQ(m_Archive.GetRecord(2)->GetName(), "big");
}

TEST_F(LabArchiveTest, ListOperationsKeepCurrentAndOverwriteValid) {
    ExperimentRecord* single = m_Archive.GetRecord(2);
    EXPECT_EQ(m_Archive.FindRecordByName("single", nullptr), single);
    EXPECT_EQ(m_Archive.FindRecordByName("single", single), nullptr);
    // Names must match in full; a leading part is not enough.
    EXPECT_EQ(m_Archive.FindRecordByName("singl", nullptr), nullptr);
    EXPECT_EQ(m_Archive.GetRecord(-1), nullptr);
    EXPECT_EQ(m_Archive.GetRecord(4), nullptr);
    EXPECT_EQ(m_Archive.IndexOf(nullptr), -1);

    m_Archive.SetCurrentRecord(single);
    m_Archive.SetOverwriteRecord(single);
    EXPECT_TRUE(m_Archive.DeleteRecord(single));
    // The pointer is no longer in the list, so the second call must answer false.
    EXPECT_FALSE(m_Archive.DeleteRecord(single));
    // Both marks pointed at the deleted record and must be null now, or they would refer to a
    // record the archive does not have.
    EXPECT_EQ(m_Archive.GetCurrentRecord(), nullptr);
    EXPECT_EQ(m_Archive.GetOverwriteRecord(), nullptr);
    EXPECT_EQ(m_Archive.GetRecordCount(), 3u);

    m_Archive.SetTypeOfAll(5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_Archive.GetRecord(i)->GetType(), 5);
    }
    m_Archive.SetOverwriteRecord(m_Archive.GetRecord(0));
    m_Archive.Reset();
    EXPECT_EQ(m_Archive.GetRecordCount(), 0u);
    EXPECT_EQ(m_Archive.GetOverwriteRecord(), nullptr);
    EXPECT_STREQ(m_Archive.GetHeaderText(), "");
    EXPECT_EQ(m_Archive.GetHeaderValueA(), 0u);
    // Reset clears the records, the header text and value A, but leaves value B as it was; code
    // that needs a fresh value has to set it.
    EXPECT_EQ(m_Archive.GetHeaderValueB(), 0xA1B2C3D4u);

    const std::string long_name(100, 'q');
    // Names are cut to 79 characters, which leaves the last of the field's 80 bytes for the NUL.
    EXPECT_EQ(std::string(m_Archive.NewRecord(long_name.c_str())->GetName()), std::string(79, 'q'));
}

TEST_F(LabArchiveTest, RefusalsAreLogged) {
    const std::string log_path = m_Dir.Path("test.log");
    ASSERT_EQ(EngineLog().Open(log_path.c_str(), nullptr), 1);
    WriteBytes(LabPath("junk"), "not a laboratory at all");
    EXPECT_EQ(m_Archive.Load("junk", nullptr, 0, kKey), 0u);
    EXPECT_EQ(m_Archive.Save("../escape", nullptr, 0, kKey), 0u);
    uint8_t* out = nullptr;
    const uint8_t no_end[] = {0x04, 0x10};
    EXPECT_EQ(LzwCodec().Decompress(out, no_end, sizeof no_end, 100), 0u);
    uint8_t* packed = nullptr;
    const uint32_t packedLength =
        LzwCodec().Compress(packed, reinterpret_cast<const uint8_t*>("aaaaaaaa"), 8);
    // The stream itself is whole, but its eight bytes pass the limit of 7 by one, so unpacking
    // gives 0 and no shortened result.
    EXPECT_EQ(LzwCodec().Decompress(out, packed, packedLength, 7), 0u);
    std::free(packed);
    char byte = 0;
    m_Archive.GetRecord(0)->SetCursor(0);
    EXPECT_EQ(m_Archive.GetRecord(0)->ReadBytes(&byte, 1000), 0u);
    // Closed before the file is read back, so that the lines looked for are on disk.
    EngineLog().Close();
    const std::string logged = ReadBytes(log_path);
    for (const char* line :
         {"LabArchive::Load - ERROR: '", "LabArchive - ERROR: refused laboratory name '../escape'",
          "LzwCodec::Decompress - ERROR: stream ends without end code",
          "LzwCodec::Decompress - ERROR: unpacks to more than 7 bytes",
          "ExperimentRecord::ReadBytes - ERROR: 1000 bytes at 0 pass the end (300) of 'Domino "
          "run'"}) {
        EXPECT_NE(logged.find(line), std::string::npos) << line;
    }
}

TEST(ExperimentRecord, ReadingKeepsTheSizeAndStopsAtTheEnd) {
    // Declared before the record, which is given its address, so that it is destroyed after it.
    Scrambler scrambler;
    ExperimentRecord record(&scrambler);
    EXPECT_EQ(record.Append("abcdef", 6), 6u);
    EXPECT_EQ(record.Append("", 0), 0u);
    record.SetCursor(0);
    // Zeroed, so the four bytes read below are already a terminated string.
    char out[8] = {};
    EXPECT_EQ(record.ReadBytes(out, 4), 4u);
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(record.GetCursor(), 4u);
    // Reads are all or nothing: at cursor 4 of 6 bytes a request for 3 gives 0, not the 2 that are
    // left, and neither the buffer nor the cursor changes.
    EXPECT_EQ(record.ReadBytes(out, 3), 0u) << "past the end";
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(record.GetCursor(), 4u);
    EXPECT_EQ(record.GetSize(), 6u);
    // The cursor may be set past the end; it is the read that is refused.
    record.SetCursor(100);
    EXPECT_EQ(record.ReadBytes(out, 1), 0u);

    // A record read back partly is still saved whole.
    record.SetCursor(2);
    LabArchive archive;
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Path("r.pwe");
    ASSERT_GT(archive.ExportRecord(path.c_str(), &record, nullptr, 0, kKey), 0u);
    ExperimentRecord* imported = nullptr;
    ASSERT_GT(archive.ImportRecord(path.c_str(), imported, nullptr, 0, kKey, false), 0u);
    EXPECT_EQ(DataOf(*imported), (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
    // After Clear there is no data block at all, and the appends below start again from nothing.
    record.Clear();
    EXPECT_EQ(record.GetSize(), 0u);
    EXPECT_EQ(record.GetData(), nullptr);

    // Many small appends, as the level writes its stream, read back in the same order.
    for (uint32_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(record.Append(&i, sizeof i), sizeof i);
    }
    record.SetCursor(0);
    for (uint32_t i = 0; i < 1000; ++i) {
        uint32_t value = 0;
        ASSERT_EQ(record.ReadBytes(&value, sizeof value), sizeof value);
        EXPECT_EQ(value, i);
    }
    // 1000 values of 4 bytes each; reading them all back has not changed the size.
    EXPECT_EQ(record.GetSize(), 4000u);
}

}  // namespace
