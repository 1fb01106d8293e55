#pragma once

#include <string>
#include <string_view>

// Program paths are Windows-1252 text written with "\" or "/", in any letter case, and may start
// with a virtual drive ("c:/games", platform/win/drives.h). This turns one into the path of the
// file on this machine (UTF-8, "/" separators):
// - the separators become "/" and a drive prefix becomes the drive's folder;
// - when that path exists it is the answer;
// - otherwise every part is looked up in its folder without regard to letter case (the first
//   match in byte order wins); from the first part that is not found on, the rest is kept as
//   written, so that a file that is about to be created gets a sensible name.
std::string PlatformResolvePath(std::string_view path1252);

// Case folding of Windows-1252 letters (ASCII and the accented Latin-1 letters).
unsigned char Cp1252ToLower(unsigned char c);
bool Cp1252EqualNoCase(std::string_view a, std::string_view b);
