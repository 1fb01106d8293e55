/*
 * Runs a whole wildcard search up front and then hands out the results one by one. First splits
 * the pattern, resolves the folder, reads its entries, and keeps and sorts the matches; Next only
 * steps through that stored list. Later changes in the folder therefore stay unseen until First is
 * called again, which also discards the previous results.
 */
#include "platform/win/file_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/win/drives.h"
#include "platform/win/paths.h"
#include "platform/win/text_1252.h"

namespace {

bool SameLetter(char a, char b) {
    return Cp1252ToLower(static_cast<unsigned char>(a)) ==
           Cp1252ToLower(static_cast<unsigned char>(b));
}

void SplitPattern(std::string_view pattern, std::string* folder, std::string* mask) {
    const size_t slash = pattern.find_last_of("/\\");
    if (slash == std::string_view::npos) {
        folder->clear();
        *mask = pattern;
        // "c:*.pwl" searches the drive's root.
        if (pattern.size() >= 2 && pattern[1] == ':') {
            *folder = pattern.substr(0, 2);
            *mask = pattern.substr(2);
        }
        return;
    }
    *folder = pattern.substr(0, slash + 1);
    *mask = pattern.substr(slash + 1);
}

bool IsDriveRoot(const std::string& folder) {
    return PlatformGetDriveType(folder.c_str()) != DRIVE_NO_ROOT_DIR;
}

// False leaves the entry out of the search; *data may be partly filled by then.
bool ReadEntry(const std::string& nativeFolder, const char* nativeName, PlatformFindData* data) {
    bool ok = true;
    data->name = Utf8To1252(nativeName, &ok);
    if (!ok) {
        return false;
    }
    struct stat info;
    const std::string full = nativeFolder + "/" + nativeName;
    // stat follows links, so a link to a folder counts as a folder and a link to a file gives that
    // file's size.
    if (stat(full.c_str(), &info) != 0) {
        return false;  // a dangling link or an entry that just went away
    }
    data->attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    data->size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
    return true;
}

}  // namespace

bool PlatformWildcardMatch(std::string_view mask, std::string_view name) {
    // This lets "*.*" find names without a dot; in other masks a dot must match a dot.
    if (mask == "*.*") {
        mask = "*";
    }
    // Greedy match with one back-tracking point: the last "*" seen.
    size_t m = 0;
    size_t n = 0;
    size_t starMask = std::string_view::npos;
    size_t starName = 0;
    while (n < name.size()) {
        // The star is tested before the letters, because a name may itself hold "*" and would
        // otherwise use up the wildcard as a plain character.
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || SameLetter(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::string_view::npos) {
            // The star takes one more character and matching resumes just after it. For mask "*ab"
            // and name "aab", "b" fails against the second "a"; the star then takes the first "a"
            // and the rest matches.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "ab*" accepts "ab".
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

bool PlatformFileSearch::First(std::string_view pattern, PlatformFindData* data) {
    Close();
    std::string folder;
    std::string mask;
    SplitPattern(pattern, &folder, &mask);
    const bool driveRoot = IsDriveRoot(folder);
    const std::string native = folder.empty() ? std::string(".") : PlatformResolvePath(folder);

    DIR* dir = opendir(native.c_str());
    if (dir == nullptr) {
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        const bool dots = name == "." || name == "..";
        if (dots && (driveRoot || native == "/")) {
            continue;
        }
        PlatformFindData found;
        // The mask meets the converted name, so "?" stands for one character even where UTF-8 uses
        // several bytes.
        if (ReadEntry(native, entry->d_name, &found) && PlatformWildcardMatch(mask, found.name)) {
            m_found.push_back(std::move(found));
        }
    }
    closedir(dir);
    std::sort(m_found.begin(), m_found.end(),
              [](const PlatformFindData& a, const PlatformFindData& b) { return a.name < b.name; });
    return Next(data);
}

bool PlatformFileSearch::Next(PlatformFindData* data) {
    if (m_next >= m_found.size()) {
        return false;
    }
    *data = m_found[m_next++];
    return true;
}

void PlatformFileSearch::Close() {
    m_found.clear();
    m_next = 0;
}
