#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Writes a font metrics file (a 16-bit line height of 32, then x, y and width of the 256
// glyphs) whose glyph widths in texels come from widthOf(code); true when it was written.
template <class WidthOf>
bool WriteTestFontMetrics(const std::string& path, WidthOf widthOf) {
    std::string bytes;
    auto put16 = [&bytes](uint32_t value) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>((value >> 8) & 0xFF);
    };
    put16(32);
    for (uint32_t code = 0; code < 256; ++code) {
        put16((code % 16) * 16);
        put16((code / 16) * 32);
        put16(widthOf(code));
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}
