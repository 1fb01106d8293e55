/*
 * Maps drive letters to native folders through a table of 26 slots, where an empty folder means
 * the letter has no drive. Table() fills C from HOME and D from the working folder on first use,
 * and DriveOf finds the slot for a path in either letter case. Nothing locks the table, so calls
 * from several threads need outside ordering, even the first query, which fills it.
 */
#include "platform/win/drives.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

struct Drive {
    std::string folder;  // empty: no drive
    std::string label;
    uint32_t type = DRIVE_FIXED;
};

struct DriveTable {
    bool filled = false;
    Drive drives[26];
};

DriveTable g_table;

std::string WorkingFolder() {
    char buffer[4096];
    if (getcwd(buffer, sizeof(buffer)) == nullptr) {
        return ".";
    }
    return buffer;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return "/";
    }
    return home;
}

std::string WithoutTrailingSlash(std::string folder) {
    // Stops at one character so that the root folder "/" does not become empty, which would read
    // as no drive.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

DriveTable& Table() {
    if (!g_table.filled) {
        g_table.filled = true;
        g_table.drives['C' - 'A'] = Drive{WithoutTrailingSlash(HomeFolder()), "Home", DRIVE_FIXED};
        g_table.drives['D' - 'A'] =
            Drive{WithoutTrailingSlash(WorkingFolder()), "Game", DRIVE_FIXED};
    }
    return g_table;
}

// The drive a path starts with ("x:" followed by nothing, "/" or "\"), or null.
const Drive* DriveOf(const char* path, size_t* prefix) {
    if (path == nullptr || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') {
        return nullptr;
    }
    const Drive& drive = Table().drives[std::toupper(static_cast<unsigned char>(path[0])) - 'A'];
    if (drive.folder.empty()) {
        return nullptr;
    }
    *prefix = 2;
    return &drive;
}

}  // namespace

uint32_t PlatformGetLogicalDrives() {
    uint32_t mask = 0;
    for (int i = 0; i < 26; ++i) {
        if (!Table().drives[i].folder.empty()) {
            // Bit 0 stands for A, so the default C and D give 4 + 8 = 12.
            mask |= 1u << i;
        }
    }
    return mask;
}

uint32_t PlatformGetDriveType(const char* root) {
    size_t prefix = 0;
    const Drive* drive = DriveOf(root, &prefix);
    if (drive == nullptr) {
        return DRIVE_NO_ROOT_DIR;
    }
    const char* rest = root + prefix;
    if (rest[0] != '\0' && !((rest[0] == '/' || rest[0] == '\\') && rest[1] == '\0')) {
        return DRIVE_NO_ROOT_DIR;  // a folder below the root is no drive root
    }
    return drive->type;
}

bool PlatformGetVolumeLabel(const char* root, std::string* label) {
    size_t prefix = 0;
    const Drive* drive = DriveOf(root, &prefix);
    if (drive == nullptr) {
        return false;
    }
    *label = drive->label;
    return true;
}

void PlatformSetDrive(char letter, const std::string& nativeFolder, const std::string& label1252,
                      uint32_t type) {
    if (!std::isalpha(static_cast<unsigned char>(letter))) {
        return;
    }
    // Going through Table() puts the defaults in first, so a later first use cannot overwrite this
    // entry. An empty nativeFolder removes the drive.
    Drive& drive = Table().drives[std::toupper(static_cast<unsigned char>(letter)) - 'A'];
    drive = Drive{WithoutTrailingSlash(nativeFolder), label1252, type};
}

void PlatformResetDrives() {
    // Clears the filled flag too, so the next use reads HOME and the working folder again.
    g_table = DriveTable{};
}

// The separator stays in rest: "D:\maps" gives D's folder and "\maps". On false neither output is
// written.
bool PlatformSplitDrivePath(const char* path, std::string* nativeFolder, std::string* rest) {
    size_t prefix = 0;
    const Drive* drive = DriveOf(path, &prefix);
    if (drive == nullptr) {
        return false;
    }
    *nativeFolder = drive->folder;
    *rest = path + prefix;
    return true;
}
