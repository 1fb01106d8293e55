#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// File search with wildcards, as in "data/labs/*.pwl" or "c:/games/*.*". The folder part is
// found as PlatformResolvePath finds it (either separator, any letter case, virtual drives);
// the name part may hold "*" and "?" and is matched without regard to letter case ("*.*" matches
// every name). Names come in Windows-1252, sorted by their bytes so the order is stable; names
// that the code page cannot spell are left out. "." and ".." are listed as the system lists them,
// except at the root of a drive.

inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;

struct PlatformFindData {
    uint32_t attributes = 0;
    uint64_t size = 0;
    std::string name;  // Windows-1252
};

class PlatformFileSearch {
public:
    PlatformFileSearch() = default;
    ~PlatformFileSearch() = default;
    PlatformFileSearch(const PlatformFileSearch&) = delete;
    PlatformFileSearch& operator=(const PlatformFileSearch&) = delete;

    // Starts a search; false when the folder cannot be read or nothing matches.
    bool First(std::string_view pattern1252, PlatformFindData* data);
    // The next match; false when there is none.
    bool Next(PlatformFindData* data);
    void Close();

private:
    std::vector<PlatformFindData> m_found;
    size_t m_next = 0;
};

// Whether a name matches a wildcard mask ("*", "?"), without regard to letter case.
bool PlatformWildcardMatch(std::string_view mask1252, std::string_view name1252);
