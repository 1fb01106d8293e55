#pragma once

#include <cstdint>
#include <string>

// A small table of virtual drives, so that the file dialog can offer "c:" and friends. Each
// letter names a folder on this machine. By default C: is the user's home folder ("Home") and
// D: the program's working folder ("Game"); both are fixed disks.

inline constexpr uint32_t DRIVE_UNKNOWN = 0;
inline constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
inline constexpr uint32_t DRIVE_REMOVABLE = 2;
inline constexpr uint32_t DRIVE_FIXED = 3;
inline constexpr uint32_t DRIVE_REMOTE = 4;
inline constexpr uint32_t DRIVE_CDROM = 5;

// Bit 0 for A: up to bit 25 for Z:, set for each drive in the table.
uint32_t PlatformGetLogicalDrives();
// The type of the drive a root such as "c:", "C:/" or "c:\" names; DRIVE_NO_ROOT_DIR if none.
uint32_t PlatformGetDriveType(const char* root);
// The drive's label in Windows-1252; false when there is no such drive.
bool PlatformGetVolumeLabel(const char* root, std::string* label);

// Changes the table (set-up and tests). An empty folder removes the letter.
void PlatformSetDrive(char letter, const std::string& nativeFolder, const std::string& label1252,
                      uint32_t type = DRIVE_FIXED);
// Back to the default table.
void PlatformResetDrives();

// The folder (UTF-8, no trailing "/") behind the drive letter that starts the path ("c:" or
// "c:/..."), and in *rest what follows the "x:"; false when the path names no known drive.
bool PlatformSplitDrivePath(const char* path, std::string* nativeFolder, std::string* rest);
