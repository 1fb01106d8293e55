// datatext: writes the text files of the runtime data tree from their sources in content/.
//
//   datatext SOURCE_FOLDER OUTPUT_FOLDER
//
// Every file below SOURCE_FOLDER/scripts is written to the same place below OUTPUT_FOLDER, as
// the program's tokenizers need it: Windows-1252 instead of the sources' UTF-8, CR LF line ends
// and a final CR LF. Sources ending in ".strings" become the string table of the same name with
// ".txt": a source holds entries "[key]" followed by the text lines, and the table is written
// sorted by descending key length (ties by key), since a lookup takes the first entry whose key
// occurs within the asked key. Files are written only when their bytes change, so that a rerun
// leaves the tree's time stamps alone.
//
// Exit status: 0 when every file was written, 1 otherwise, 2 for a wrong command line.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "platform/win/text_1252.h"

namespace fs = std::filesystem;

namespace {

struct StringEntry {
    std::string key;
    std::string text;  // lines joined with CR LF
};

bool ReadText(const fs::path& path, std::string* text) {
    FileBytes bytes;
    if (FAILED(ReadWholeFile(path.string().c_str(), bytes))) {
        std::fprintf(stderr, "datatext: cannot read %s\n", path.string().c_str());
        return false;
    }
    text->assign(bytes.data.get(), bytes.size);
    return true;
}

// The lines of a text, without their ends (CR LF, LF or CR).
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// The source entries in file order; an error names the line of a text before any key.
bool ParseStrings(const std::vector<std::string>& lines, std::vector<StringEntry>* entries,
                  std::string* error) {
    std::vector<std::string> text;
    auto finish = [&]() {
        while (!text.empty() && text.back().empty()) {
            text.pop_back();
        }
        if (!entries->empty()) {
            std::string joined = JoinCrLf(text);
            if (joined.size() >= 2) {
                joined.resize(joined.size() - 2);
            }
            entries->back().text = joined;
        }
        text.clear();
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            finish();
            entries->push_back({line.substr(1, line.size() - 2), ""});
        } else if (entries->empty()) {
            if (!line.empty()) {
                *error = "text before the first key at line " + std::to_string(i + 1);
                return false;
            }
        } else if (!text.empty() || !line.empty()) {
            text.push_back(line);
        }
    }
    finish();
    return true;
}

bool BuildStringTable(const std::string& source, std::string* out, std::string* error) {
    std::vector<StringEntry> entries;
    if (!ParseStrings(SplitLines(source), &entries, error)) {
        return false;
    }
    std::vector<std::string> keys;
    for (const StringEntry& e : entries) {
        if (e.text.empty()) {
            *error = "the key " + e.key + " has no text";
            return false;
        }
        if (std::find(keys.begin(), keys.end(), e.key) != keys.end()) {
            *error = "the key " + e.key + " is given twice";
            return false;
        }
        keys.push_back(e.key);
    }
    std::sort(entries.begin(), entries.end(), [](const StringEntry& a, const StringEntry& b) {
        return a.key.size() != b.key.size() ? a.key.size() > b.key.size() : a.key < b.key;
    });
    out->clear();
    for (const StringEntry& e : entries) {
        *out += e.key + "\r\n{\r\n" + e.text + "\r\n}\r\n";
    }
    return true;
}

bool WriteIfChanged(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    FileBytes old;
    if (SUCCEEDED(ReadWholeFile(path.string().c_str(), old)) &&
        std::string(old.data.get(), old.size) == bytes) {
        return true;
    }
    if (FAILED(WriteFileReplacing(path.string().c_str(), bytes.data(), bytes.size()))) {
        std::fprintf(stderr, "datatext: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

bool Convert(const fs::path& source, const fs::path& target) {
    std::string text;
    if (!ReadText(source, &text)) {
        return false;
    }
    bool ok = true;
    const std::string text1252 = Utf8To1252(text, &ok);
    if (!ok) {
        std::fprintf(stderr, "datatext: %s holds characters outside Windows-1252\n",
                     source.string().c_str());
        return false;
    }
    if (source.extension() == ".strings") {
        std::string table, error;
        if (!BuildStringTable(text1252, &table, &error)) {
            std::fprintf(stderr, "datatext: %s: %s\n", source.string().c_str(), error.c_str());
            return false;
        }
        fs::path out = target;
        return WriteIfChanged(out.replace_extension(".txt"), table);
    }
    return WriteIfChanged(target, JoinCrLf(SplitLines(text1252)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: datatext SOURCE_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path root = fs::path(argv[1]) / "scripts";
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file()) {
            files.push_back(it->path());
        }
    }
    if (ec || files.empty()) {
        std::fprintf(stderr, "datatext: no sources below %s\n", root.string().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    bool ok = true;
    for (const fs::path& file : files) {
        ok = Convert(file, fs::path(argv[2]) / "scripts" / fs::relative(file, root)) && ok;
    }
    return ok ? 0 : 1;
}
