#pragma once

#include <cstdint>

#include "platform/result.h"

// One glyph's cell in the font texture, in texels.
struct GlyphRecord {
    uint16_t x;
    uint16_t y;
    uint16_t width;
    uint16_t height;
};

// The glyph table of a bitmap font: one cell per character code 0 to 255 (the text's bytes taken
// unsigned). Read from a 1538-byte file (little-endian): u16 line height, then for every code
// u16 x, y and width; every glyph is one line high.
class FontMetrics {
public:
    static constexpr uint32_t kFileSize = 1538;

    FontMetrics() = default;
    virtual ~FontMetrics() = default;

    // S_OK; E_FAIL when the file does not open or is shorter than 1538 bytes (the glyphs are
    // then left as they were).
    HRESULT Read(const char* file);

    const GlyphRecord& Glyph(uint8_t code) const { return m_glyphs[code]; }
    GlyphRecord& Glyph(uint8_t code) { return m_glyphs[code]; }
    // The height of code 0's record, which every record shares.
    uint16_t LineHeight() const { return m_glyphs[0].height; }

private:
    GlyphRecord m_glyphs[256] = {};
};
