/*
 * Maps a program path to a file on a case-sensitive file system. The path is cut into parts behind
 * a start, which is a drive's folder, the root or nothing, and is first tried exactly as written.
 * Only if that fails is it rebuilt part by part, with a folder scan for each name that does not
 * exist as spelled. Comparison is done in Windows-1252, while names on disk are handled as UTF-8.
 */
#include "platform/win/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/win/drives.h"
#include "platform/win/text_1252.h"

namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Empty parts vanish, so "/a//b/" gives "a" and "b". The leading separator is lost too, which is
// why the caller keeps the root in its start.
std::vector<std::string> SplitParts(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

std::string Join(const std::string& folder, const std::string& name) {
    std::string joined;
    joined.reserve(folder.size() + name.size() + 1);
    joined.append(folder);
    // An empty folder gets no slash, since that would turn a relative path into an absolute one.
    if (!joined.empty() && joined.back() != '/') {
        joined.push_back('/');
    }
    joined.append(name);
    return joined;
}

// The entry of folder whose name equals part without regard to case, or "" when none does.
std::string FindNoCase(const std::string& folder, const std::string& part1252) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::string best;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        bool ok = true;
        const std::string name1252 = Utf8To1252(name, &ok);
        // readdir gives no fixed order, so the smallest name is kept to make the result
        // repeatable: "README" wins over "Readme". Names that do not fit the code page are
        // skipped, as their shortened form could match by mistake.
        if (ok && Cp1252EqualNoCase(name1252, part1252) && (best.empty() || name < best)) {
            best = name;
        }
    }
    closedir(dir);
    return best;
}

}  // namespace

unsigned char Cp1252ToLower(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned char>(c + 32);
    }
    // 0xD7 is the multiplication sign, which sits among the capital letters and has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return static_cast<unsigned char>(c + 32);
    }
    switch (c) {
        case 0x8A:  // S caron
        case 0x8C:  // OE
        case 0x8E:  // Z caron
            return static_cast<unsigned char>(c + 16);
        case 0x9F:  // Y diaeresis
            return 0xFF;
        default:
            return c;
    }
}

bool Cp1252EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Cp1252ToLower(static_cast<unsigned char>(x)) ==
                      Cp1252ToLower(static_cast<unsigned char>(y));
           });
}

std::string PlatformResolvePath(std::string_view path1252) {
    std::string start;
    std::string rest(path1252);
    std::string driveFolder;
    std::string afterDrive;
    const std::string asText(path1252);
    if (PlatformSplitDrivePath(asText.c_str(), &driveFolder, &afterDrive)) {
        start = driveFolder;
        rest = afterDrive;
    } else if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) {
        start.push_back('/');
    }
    const std::vector<std::string> parts = SplitParts(rest);

    std::string exact = start;
    for (const std::string& part : parts) {
        exact = Join(exact, Cp1252ToUtf8(part));
    }
    // Without parts the start alone is the answer, and an empty path becomes the current folder.
    if (parts.empty() || Exists(exact)) {
        return exact.empty() ? std::string(".") : exact;
    }

    std::string resolved = start;
    bool searching = true;
    // Each corrected name becomes the folder of the next search. With only "data/maps" on disk,
    // "Data/Maps/New.txt" becomes "data/maps/New.txt".
    for (const std::string& part : parts) {
        std::string name = Cp1252ToUtf8(part);
        if (searching && part != "." && part != "..") {
            const std::string candidate = Join(resolved, name);
            if (!Exists(candidate)) {
                const std::string found = FindNoCase(resolved, part);
                if (found.empty()) {
                    // Nothing can exist below a missing part, so the remaining names are appended
                    // without further lookups.
                    searching = false;
                } else {
                    name = found;
                }
            }
        }
        resolved = Join(resolved, name);
    }
    return resolved;
}
