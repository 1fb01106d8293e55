// labtool: lists the records of a laboratory (".pwl") or an exported experiment (".pwe") and
// takes a record's data out or puts it in, to make and check laboratories.
//
//   labtool list FILE
//   labtool extract FILE INDEX OUTPUT
//   labtool pack FILE NAME INPUT [TYPE]
//
// pack replaces the data of the record called NAME (appending a new record when there is none;
// a ".pwe" holds exactly one record) and writes FILE back; TYPE sets its type byte.
// The laboratory key is the shared setting (ZOR_LAB_KEY overrides the built-in one). The
// caller block is 64 bytes, the laboratory header the game keeps there; ZOR_LAB_CALLER_BLOCK
// sets another length (0 for none).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "engine/core/keys.h"
#include "engine/core/lab_archive.h"

namespace {

// Turns a command line into one operation on a laboratory or an exported experiment. main picks
// the command by its name and argument count, and the command builds a LabFile, which splits the
// path, reads the environment and prepares the archive before any file is opened. Listing and
// extracting need a successful Read first. Packing changes one record in memory and leaves FILE
// alone until its closing Write. The exit status is 0 for success, 1 for a failed operation and 2
// for a command line that does not parse.
constexpr uint32_t kGameCallerBlock = 64;

int Usage() {
    std::fprintf(stderr,
                 "usage: labtool list FILE\n"
                 "       labtool extract FILE INDEX OUTPUT\n"
                 "       labtool pack FILE NAME INPUT [TYPE]\n"
                 "  key: %s overrides the built-in laboratory key\n"
                 "  caller block: ZOR_LAB_CALLER_BLOCK bytes (default %u)\n",
                 kLabKeyVariable, kGameCallerBlock);
    return 2;
}

// Accepts text only when strtoul stops at its terminator, so "12x" and "" both fail. Overflow,
// like "-1", gives ULONG_MAX, which the limits used here reject. value is overwritten even when
// the result is false, so a caller that wants a default must set it again.
bool ParseNumber(const char* text, unsigned long limit, unsigned long& value) {
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return text[0] != 0 && *end == 0 && value <= limit;
}

// A laboratory or an exported record, read and written through the archive.
class LabFile {
public:
    explicit LabFile(const std::string& path) : m_Path(path) {
        // For "labs/My.Lab.pwl" the directory is "labs/", the stem "My.Lab" and the extension
        // ".pwl"; the slash and the dot stay with their parts.
        const size_t slash = path.find_last_of('/');
        const size_t dot = path.find_last_of('.');
        const size_t stemStart = slash == std::string::npos ? 0 : slash + 1;
        // A dot before the last slash belongs to a folder: in "v1.2/lab" the dot is at 2 and the
        // stem starts at 5, so the stem is "lab" and the extension empty.
        const size_t stemEnd = dot == std::string::npos || dot < stemStart ? path.size() : dot;
        m_Directory = path.substr(0, stemStart);
        m_Stem = path.substr(stemStart, stemEnd - stemStart);
        m_Extension = path.substr(stemEnd);
        // Lowered just for the comparison, so ".PWE" counts as an export while the archive still
        // gets the extension as typed.
        std::string lower = m_Extension;
        for (char& c : lower) {
            // tolower is undefined for negative values, which a plain char can hold, hence the
            // cast to unsigned char.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        m_bExport = lower == ".pwe";
        m_Archive.SetDirectory(m_Directory.c_str());
        m_Archive.SetExtension(m_Extension.c_str());
        const char* length = std::getenv("ZOR_LAB_CALLER_BLOCK");
        unsigned long value = kGameCallerBlock;
        if (length != nullptr && !ParseNumber(length, 1u << 20, value)) {
            std::fprintf(stderr, "labtool: ZOR_LAB_CALLER_BLOCK is no length; using %u\n",
                         kGameCallerBlock);
            // Needed because the refused ParseNumber has already replaced the default in value.
            value = kGameCallerBlock;
        }
        // The block starts as zeros, and those are what Write passes on when Pack creates a file
        // that was never read.
        m_CallerBlock.assign(value, 0);
        const KeySetting key = LabKeySetting();
        if (key.overrideRefused) {
            std::fprintf(stderr, "labtool: %s holds no usable key; using the built-in key\n",
                         key.variable);
        }
        m_pKey = key.text;
    }

    bool Read() {
        uint32_t n = 0;
        // An export is addressed by its full path; a laboratory by its stem alone, relying on the
        // directory and extension given to the archive in the constructor.
        if (m_bExport) {
            // Needed just as the call's out parameter; later code asks the archive for record 0
            // instead.
            ExperimentRecord* record = nullptr;
            n = m_Archive.ImportRecord(m_Path.c_str(), record, CallerBlock(), CallerLength(),
                                       m_pKey, false);
        } else {
            n = m_Archive.Load(m_Stem.c_str(), CallerBlock(), CallerLength(), m_pKey);
        }
        if (n == 0) {
            std::fprintf(stderr, "labtool: cannot read %s (missing, damaged or another key)\n",
                         m_Path.c_str());
        }
        return n > 0;
    }

    bool Write() {
        uint32_t n = 0;
        if (m_bExport) {
            // Record 0 has to exist by now; Pack adds one when the archive holds none.
            n = m_Archive.ExportRecord(m_Path.c_str(), m_Archive.GetRecord(0), CallerBlock(),
                                       CallerLength(), m_pKey);
        } else {
            n = m_Archive.Save(m_Stem.c_str(), CallerBlock(), CallerLength(), m_pKey);
        }
        if (n == 0) {
            std::fprintf(stderr, "labtool: cannot write %s\n", m_Path.c_str());
        }
        return n > 0;
    }

    void List() const {
        if (m_bExport) {
            std::printf("exported experiment %s\n", m_Path.c_str());
        } else {
            std::printf(
                "laboratory %s\nheader text: \"%s\"\nheader value A: %u\n"
                "header value B: %u\n",
                m_Path.c_str(), m_Archive.GetHeaderText(), m_Archive.GetHeaderValueA(),
                m_Archive.GetHeaderValueB());
        }
        ListCallerBlock();
        std::printf("%u record(s)\n", m_Archive.GetRecordCount());
        for (uint32_t i = 0; i < m_Archive.GetRecordCount(); ++i) {
            const ExperimentRecord* record = m_Archive.GetRecord(static_cast<int32_t>(i));
            std::printf("%4u  type %3u  %10u bytes  \"%s\"\n", i, record->GetType(),
                        record->GetSize(), record->GetName());
        }
    }

    LabArchive& Archive() { return m_Archive; }
    bool IsExport() const { return m_bExport; }

private:
    // Hands out null for length 0, since data() of an empty vector may or may not be null.
    uint8_t* CallerBlock() { return m_CallerBlock.empty() ? nullptr : m_CallerBlock.data(); }
    uint32_t CallerLength() const { return static_cast<uint32_t>(m_CallerBlock.size()); }

    // Hex and text side by side, 16 bytes a row.
    void ListCallerBlock() const {
        std::printf("caller block: %u bytes\n", CallerLength());
        // A block of 20 bytes gives two rows, 0000 with 16 bytes and 0010 with 4; the second bound
        // in the inner loop ends the short row.
        for (size_t row = 0; row < m_CallerBlock.size(); row += 16) {
            std::printf("  %04zx ", row);
            std::string text;
            for (size_t i = row; i < row + 16 && i < m_CallerBlock.size(); ++i) {
                const uint8_t byte = m_CallerBlock[i];
                std::printf(" %02x", byte);
                // Bytes outside 0x20 to 0x7e become dots, so 0x41 shows as "A" and a line feed
                // cannot break the row.
                text += byte >= 0x20 && byte < 0x7f ? static_cast<char>(byte) : '.';
            }
            std::printf("  %s\n", text.c_str());
        }
    }

    std::string m_Path;
    std::string m_Directory;
    std::string m_Stem;
    std::string m_Extension;
    bool m_bExport = false;
    std::vector<uint8_t> m_CallerBlock;
    const char* m_pKey = nullptr;
    LabArchive m_Archive;
};

int List(const char* path) {
    LabFile file(path);
    if (!file.Read()) {
        return 1;
    }
    file.List();
    return 0;
}

int Extract(const char* path, const char* indexText, const char* output) {
    LabFile file(path);
    unsigned long index = 0;
    // The limit keeps the later cast to int32_t from changing the index.
    if (!ParseNumber(indexText, INT32_MAX, index)) {
        return Usage();
    }
    if (!file.Read()) {
        return 1;
    }
    const ExperimentRecord* record = file.Archive().GetRecord(static_cast<int32_t>(index));
    // Whether the index exists is known only after reading, so this is a failed operation with
    // status 1 and not a usage error.
    if (record == nullptr) {
        std::fprintf(stderr, "labtool: %s has no record %lu\n", path, index);
        return 1;
    }
    if (FAILED(WriteFileReplacing(output, record->GetData(), record->GetSize()))) {
        std::fprintf(stderr, "labtool: cannot write %s\n", output);
        return 1;
    }
    return 0;
}

int Pack(const char* path, const char* name, const char* input, const char* typeText) {
    unsigned long type = 0;
    // The length must stay below kNameSize, which leaves room for the terminating null.
    if (std::strlen(name) >= ExperimentRecord::kNameSize ||
        (typeText != nullptr && !ParseNumber(typeText, 255, type))) {
        return Usage();
    }
    FileBytes data;
    // The input is read before FILE is touched, so a wrong input path cannot cost any records.
    if (FAILED(ReadWholeFile(input, data))) {
        std::fprintf(stderr, "labtool: cannot read %s\n", input);
        return 1;
    }
    LabFile file(path);
    // An existing file must read, or its records would be lost on writing.
    if (FileExists(path) && !file.Read()) {
        return 1;
    }
    LabArchive& archive = file.Archive();
    // An export's record is taken whatever it is called, and SetName below renames it; a
    // laboratory's record is searched for by name.
    ExperimentRecord* record =
        file.IsExport() ? archive.GetRecord(0) : archive.FindRecordByName(name, nullptr);
    if (record == nullptr) {
        record = archive.NewRecord(name);
    }
    if (record == nullptr) {
        std::fprintf(stderr, "labtool: out of memory\n");
        return 1;
    }
    record->SetName(name);
    // The old data goes first because Append adds to what is there. Empty input then skips Append
    // and leaves a record without data.
    record->Clear();
    if (data.size > 0 && record->Append(data.data.get(), data.size) != data.size) {
        std::fprintf(stderr, "labtool: out of memory\n");
        return 1;
    }
    // Tests the argument and not the number, so an explicit TYPE of 0 is set while a missing TYPE
    // sets nothing.
    if (typeText != nullptr) {
        record->SetType(static_cast<uint8_t>(type));
    }
    return file.Write() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name, so "list FILE" makes 3; a known command with the wrong count
    // falls through to the usage text.
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) {
        return List(argv[2]);
    }
    if (argc == 5 && std::strcmp(argv[1], "extract") == 0) {
        return Extract(argv[2], argv[3], argv[4]);
    }
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "pack") == 0) {
        return Pack(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
    }
    return Usage();
}
