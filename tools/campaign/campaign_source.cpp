// Reading the campaign's experiment sources and solutions, line by line.
#include "tools/campaign/campaign_source.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

// The lines of the file, CR LF or LF, with their numbers from 1.
bool ReadLines(const std::string& path, std::vector<std::string>* lines, std::string* error) {
    // Binary mode hands over the same bytes on every platform, so the CR is removed by hand below.
    // A last line without a line end still counts.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines->push_back(line);
    }
    return true;
}

std::string Trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return std::string();
    }
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Expects a trimmed line, so that indented comments and lines of blanks are skipped too. A "//"
// after a statement is not taken as a comment.
bool Skipped(const std::string& line) {
    return line.empty() || line.compare(0, 2, "//") == 0;
}

// Accepts 0x20 to 0x7E. The cast matters because char may be signed. A tab between words is
// refused, as trimming removes tabs from the ends only.
bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7f;
    });
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

// Takes a word only when all of it is a number: "12" passes, "12px" stops at "p" and fails. The
// empty word is refused first, because strtof would turn it into 0. On failure the value is left
// alone.
bool ParseFloat(const std::string& text, float* value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    // errno catches numbers out of float range; isfinite catches "inf" and "nan", which strtof
    // accepts.
    if (*end != 0 || errno != 0 || !std::isfinite(v)) {
        return false;
    }
    *value = v;
    return true;
}

// One to four digits without a sign, so the result is 0 to 9999 and atoi cannot overflow.
bool ParseIndex(const std::string& text, int32_t* value) {
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    *value = std::atoi(text.c_str());
    return true;
}

// "E3.Power01" or "P0.Rope01"; parts only where allowed.
bool ParseEnd(const std::string& text, bool partsAllowed, CampaignEnd* end) {
    // Splits at the first dot: in "E12.Power01" it is at 3, so the index is "12" and the tag
    // "Power01". A dot below 2 leaves no room for a digit, and a dot at the end leaves no tag.
    const size_t dot = text.find('.');
    if (dot == std::string::npos || dot < 2 || dot + 1 >= text.size()) {
        return false;
    }
    const char group = text[0];
    if (group != 'E' && !(group == 'P' && partsAllowed)) {
        return false;
    }
    end->part = group == 'P';
    end->tag = text.substr(dot + 1);
    return ParseIndex(text.substr(1, dot - 1), &end->index);
}

// Reports an error as "path:line: what". The call returns false, so a parser can write the message
// and leave in one statement. It keeps a reference to the path and must not outlive it.
class LineError {
public:
    LineError(const std::string& path, std::string* error) : path_(path), error_(error) {}
    bool operator()(size_t line, const std::string& what) const {
        *error_ = path_ + ":" + std::to_string(line) + ": " + what;
        return false;
    }

private:
    const std::string& path_;
    std::string* error_;
};

bool ParseConnection(const std::vector<std::string>& words, bool partsAllowed, int32_t line,
                     CampaignConnection* out) {
    // The line is kept so that later checks, made after the parsing, can still name it.
    out->line = line;
    return words.size() == 3 && ParseEnd(words[1], partsAllowed, &out->from) &&
           ParseEnd(words[2], partsAllowed, &out->to);
}

// The level block from the line "level" on: its lines up to the matching closing brace, counted
// over the braces of every line. The index of the line after it, or 0 when it never closes.
size_t ReadLevelBlock(const std::vector<std::string>& lines, size_t first, std::string* level) {
    int32_t depth = 0;
    // The line "level" has no brace and leaves the depth at 0; without this flag the block would
    // end right there.
    bool opened = false;
    for (size_t i = first; i < lines.size(); ++i) {
        *level += lines[i] + "\r\n";
        for (const char c : lines[i]) {
            depth += c == '{' ? 1 : (c == '}' ? -1 : 0);
            opened = opened || c == '{';
        }
        // For the lines "level", "{", "a {", "}", "}" the depth runs 0, 1, 2, 1, 0 and the result
        // is first + 5. A depth below 0 means a brace too many and counts as failure. Since i + 1
        // is at least 1, 0 is free to mean that.
        if (opened && depth <= 0) {
            return depth == 0 ? i + 1 : 0;
        }
    }
    return 0;
}

}  // namespace

std::vector<std::string> ListExperimentSources(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    std::error_code code;
    // The error code replaces exceptions: a folder that cannot be opened gives an empty list, and
    // an error on the way ends the list early.
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        if (it->path().extension() == ".exp") {
            paths.push_back(it->path().string());
        }
    }
    // Directory order is unspecified; sorting gives the same order on each run.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string SolutionPathOf(const std::string& sourcePath) {
    return std::filesystem::path(sourcePath).replace_extension(".sol").string();
}

std::string ExperimentStem(const std::string& sourcePath) {
    return std::filesystem::path(sourcePath).stem().string();
}

// Reads the statements in whatever order they come and checks at the end that the needed ones were
// there. A repeated NAME or TIME replaces the earlier one, while TASK lines add up. Once the file
// is read, out is reset, so after a parse error it holds only part of the source.
bool ReadExperimentSource(const std::string& path, CampaignSource* out, std::string* error) {
    std::vector<std::string> lines;
    if (!ReadLines(path, &lines, error)) {
        return false;
    }
    const LineError fail(path, error);
    *out = CampaignSource();
    out->path = path;
    bool timeSeen = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trimmed(lines[i]);
        const size_t number = i + 1;
        if (Skipped(line)) {
            continue;
        }
        // Lines inside the level block do not pass here, because the loop jumps over them.
        if (!IsAscii(line)) {
            return fail(number, "only printable ASCII is allowed");
        }
        const std::vector<std::string> words = Words(line);
        const std::string& keyword = words[0];
        // Cut from the line and not joined from the words, so runs of spaces inside a name or task
        // survive.
        const std::string rest = Trimmed(line.substr(keyword.size()));
        if (keyword == "NAME") {
            if (rest.empty() || rest.size() > kCampaignNameLength) {
                return fail(number, "NAME needs 1 to 24 characters");
            }
            out->name = rest;
        } else if (keyword == "TIME") {
            float value = 0.0f;
            // The value is parsed as a float and must be whole: "90" and "90.0" give 90, "90.5" is
            // refused.
            if (words.size() != 2 || !ParseFloat(words[1], &value) || value < 1.0f ||
                value > 3600.0f || value != std::floor(value)) {
                return fail(number, "TIME needs whole seconds from 1 to 3600");
            }
            out->time = static_cast<int32_t>(value);
            timeSeen = true;
        } else if (keyword == "TASK") {
            // "TASK Light the" and "TASK lamp" join to "Light the lamp".
            out->task += (out->task.empty() ? "" : " ") + rest;
        } else if (keyword == "level" && words.size() == 1) {
            if (!out->level.empty()) {
                return fail(number, "a second level block");
            }
            // Starts at i itself, so the stored block includes its "level" line.
            const size_t next = ReadLevelBlock(lines, i, &out->level);
            if (next == 0) {
                return fail(number, "the level block does not close");
            }
            // The search covers the whole text of the block, so "3DO" inside a name or comment is
            // refused as well.
            if (out->level.find("3DO") != std::string::npos) {
                return fail(number, "the level block holds a 3DO block");
            }
            // The loop's own increment then lands on the line after the block.
            i = next - 1;
        } else if (keyword == "CONNECT") {
            CampaignConnection connection;
            // Parts are placed by solutions, so a source can connect elements only.
            if (!ParseConnection(words, false, static_cast<int32_t>(number), &connection)) {
                return fail(number, "CONNECT needs two ends E<n>.<tag>");
            }
            out->connections.push_back(connection);
        } else {
            return fail(number, "unknown statement " + keyword);
        }
    }
    // TIME needs a flag of its own, since a number has no empty state to test as the texts do.
    if (out->name.empty() || !timeSeen || out->task.empty() || out->level.empty()) {
        return fail(lines.size(), "NAME, TIME, TASK and the level block are all needed");
    }
    return true;
}

// Reads the placed parts and the connections of a solution. Parts are numbered by their order in
// the file: the first PART is P0.
bool ReadSolution(const std::string& path, CampaignSolution* out, std::string* error) {
    std::vector<std::string> lines;
    if (!ReadLines(path, &lines, error)) {
        return false;
    }
    const LineError fail(path, error);
    *out = CampaignSolution();
    out->path = path;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trimmed(lines[i]);
        const size_t number = i + 1;
        if (Skipped(line)) {
            continue;
        }
        const std::vector<std::string> words = Words(line);
        if (words[0] == "PART") {
            CampaignPart part;
            part.line = static_cast<int32_t>(number);
            if (words.size() < 4 || !ParseFloat(words[2], &part.x) ||
                !ParseFloat(words[3], &part.y)) {
                return fail(number, "PART needs a template, x and y");
            }
            part.templateName = words[1];
            // TURN and FLIP may come in either order, and a later TURN replaces an earlier one.
            // TURN takes whole numbers from -64 to 64; with a bad or absent number it falls
            // through to the error.
            for (size_t w = 4; w < words.size(); ++w) {
                float turns = 0.0f;
                if (words[w] == "TURN" && w + 1 < words.size() &&
                    ParseFloat(words[w + 1], &turns) && turns == std::floor(turns) &&
                    std::fabs(turns) <= 64.0f) {
                    part.turns = static_cast<int32_t>(turns);
                    // Steps over the number that TURN has used.
                    ++w;
                } else if (words[w] == "FLIP") {
                    part.flip = true;
                } else {
                    return fail(number, "PART takes only TURN <n> and FLIP after x and y");
                }
            }
            out->parts.push_back(part);
        } else if (words[0] == "CONNECT") {
            CampaignConnection connection;
            if (!ParseConnection(words, true, static_cast<int32_t>(number), &connection)) {
                return fail(number, "CONNECT needs two ends E<n>.<tag> or P<n>.<tag>");
            }
            out->connections.push_back(connection);
        } else {
            return fail(number, "unknown statement " + words[0]);
        }
    }
    // Checked after the last line, so a connection can stand above the PART it names. With two
    // parts, P0 and P1 pass and P2 is refused. E ends are not checked, as the number of elements
    // is not known from a solution.
    for (const CampaignConnection& c : out->connections) {
        for (const CampaignEnd* end : {&c.from, &c.to}) {
            if (end->part && end->index >= static_cast<int32_t>(out->parts.size())) {
                return fail(static_cast<size_t>(c.line), "the connection names a part not placed");
            }
        }
    }
    return true;
}
