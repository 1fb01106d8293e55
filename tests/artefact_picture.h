#pragma once

// Pictures the tests save for a person to look at: a read-back frame (0xAARRGGBB, top row
// first) written as a PNG below the build folder's artefacts.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// The PNG writer, compiled into each test as the font builder carries it.
#include "tools/font_builder.h"

// Writes the frame as artefacts/<folder>/<name>.png below the build folder (the folder made
// when missing); the file's path, or "" when the write failed.
inline std::string SaveArtefactPicture(const std::string& folder, const std::string& name,
                                       const std::vector<uint32_t>& argb, int width, int height) {
    const std::filesystem::path dir = std::filesystem::path(ZOR_BUILD_DIR) / "artefacts" / folder;
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    std::vector<uint8_t> rgb(argb.size() * 3);
    for (size_t i = 0; i < argb.size(); ++i) {
        rgb[3 * i] = static_cast<uint8_t>(argb[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(argb[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(argb[i]);
    }
    const std::string path = (dir / (name + ".png")).string();
    const bool written = argb.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) &&
                         stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
    return written ? path : std::string();
}
