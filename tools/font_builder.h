#pragma once

// Builds a bitmap font from a TrueType font: every Windows-1252 code 0 to 255 gets a cell in one
// texture (white glyphs on black, the coverage in alpha too) and a record in the matching 1538-byte
// metrics file. Header-only so that the font tool and tests (which make their fixtures with it)
// share it.
//
//     BuiltFont font;
//     std::string error;
//     if (BuildFont({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 32, 512}, &font, &error))
//         WriteBuiltFont(font, "data/fonts/menu.tga", "data/fonts/menu.fnt", &error);
//
// Cells are laid out left to right in rows one line high; a cell is as wide as the glyph's
// advance, and ink that would reach outside its cell is cut off. Control codes, the unassigned
// codes and characters the font lacks get cells of width 0.

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#ifndef STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#endif
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "platform/win/text_1252.h"

struct FontBuildOptions {
    std::string fontFile;
    float pixelHeight = 32.0f;   // the line height
    uint32_t textureSize = 512;  // width and height of the square texture
    // A dark rim of this many texels around each glyph, in alpha only, within the glyph's
    // cell: text drawn with source alpha gets an outline, additive and darkening text none.
    uint32_t halo = 0;
};

struct BuiltGlyph {
    uint16_t x = 0, y = 0, width = 0;
};

struct BuiltFont {
    uint32_t size = 0;          // texture width and height
    std::vector<uint8_t> rgba;  // size x size x 4
    uint16_t lineHeight = 0;
    BuiltGlyph glyphs[256];
};

namespace font_builder_detail {

inline bool ReadAll(const std::string& path, std::vector<uint8_t>* bytes) {
    FileBytes file;
    if (FAILED(ReadWholeFile(path.c_str(), file))) {
        return false;
    }
    bytes->assign(file.data.get(), file.data.get() + file.size);
    return true;
}

// Whether a code gets a glyph: not a control code and assigned in the code page.
inline bool Printable(uint32_t code) {
    const bool control = code < 32 || code == 127;
    const bool unassigned =
        code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
    return !control && !unassigned;
}

// Renders one glyph into its cell, cutting ink that would leave it.
inline void RenderGlyph(const stbtt_fontinfo& info, int glyph, float scale, int baseline,
                        const BuiltGlyph& cell, uint32_t lineHeight, BuiltFont* font) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) {
        return;
    }
    std::vector<uint8_t> bitmap(static_cast<size_t>(w) * h);
    stbtt_MakeGlyphBitmap(&info, bitmap.data(), w, h, w, scale, scale, glyph);
    for (int by = 0; by < h; ++by) {
        for (int bx = 0; bx < w; ++bx) {
            const int cx = x0 + bx, cy = baseline + y0 + by;  // inside the cell
            if (cx < 0 || cx >= cell.width || cy < 0 || cy >= static_cast<int>(lineHeight)) {
                continue;
            }
            const size_t at = (static_cast<size_t>(cell.y + cy) * font->size + cell.x + cx) * 4;
            const uint8_t coverage = bitmap[static_cast<size_t>(by) * w + bx];
            font->rgba[at] = font->rgba[at + 1] = font->rgba[at + 2] = font->rgba[at + 3] =
                coverage;
        }
    }
}

// The glyph's cell given a dark rim: each clear texel within radius texels of ink gets alpha
// from the nearest ink's coverage, fading with the distance; the colour stays black.
inline void AddHalo(const BuiltGlyph& cell, uint32_t lineHeight, uint32_t radius, BuiltFont* font) {
    const int r = static_cast<int>(radius);
    const int w = cell.width, h = static_cast<int>(lineHeight);
    auto alphaAt = [&](int x, int y) -> uint8_t& {
        return font->rgba[(static_cast<size_t>(cell.y + y) * font->size + cell.x + x) * 4 + 3];
    };
    std::vector<uint8_t> rim(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float best = 0;
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || d > radius + 0.5f) {
                        continue;
                    }
                    // Full next to the ink, half at the rim's outer edge, at most 80 %.
                    const float fade =
                        d <= 1.0f ? 1.0f : 1.0f - 0.5f * (d - 1.0f) / static_cast<float>(radius);
                    best = std::max(best, alphaAt(nx, ny) * fade * 0.8f);
                }
            }
            rim[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(best);
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t& a = alphaAt(x, y);
            a = std::max(a, rim[static_cast<size_t>(y) * w + x]);
        }
    }
}

inline void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

}  // namespace font_builder_detail

inline bool BuildFont(const FontBuildOptions& options, BuiltFont* font, std::string* error) {
    using namespace font_builder_detail;
    std::vector<uint8_t> ttf;
    stbtt_fontinfo info;
    if (!ReadAll(options.fontFile, &ttf) || ttf.empty() ||
        stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)) == 0) {
        *error = "cannot read the font " + options.fontFile;
        return false;
    }
    if (options.pixelHeight < 4 || options.pixelHeight > 256 || options.textureSize < 16 ||
        options.textureSize > 4096 || options.halo > 4) {
        *error = "pixel height, texture size or halo out of range";
        return false;
    }
    const float scale = stbtt_ScaleForPixelHeight(&info, options.pixelHeight);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const uint32_t lineHeight = static_cast<uint32_t>(std::ceil(options.pixelHeight));
    const int baseline = static_cast<int>(std::lround(ascent * scale));
    font->size = options.textureSize;
    font->lineHeight = static_cast<uint16_t>(lineHeight);
    // White glyphs on black with the coverage in alpha as well: text drawn with an additive
    // or darkening blend uses the colour, text drawn with source alpha the alpha.
    font->rgba.assign(static_cast<size_t>(font->size) * font->size * 4, 0);
    uint32_t penX = 0, penY = 0;
    for (uint32_t code = 0; code < 256; ++code) {
        BuiltGlyph& cell = font->glyphs[code];
        const int glyph =
            Printable(code)
                ? stbtt_FindGlyphIndex(
                      &info, static_cast<int>(Cp1252ToCodePoint(static_cast<uint8_t>(code))))
                : 0;
        uint32_t width = 0;
        if (glyph != 0) {
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
            width = static_cast<uint32_t>(std::ceil(advance * scale));
        }
        if (penX + width > font->size) {
            penX = 0;
            penY += lineHeight + 1;  // one clear row between lines keeps filtering apart
        }
        if (penY + lineHeight > font->size) {
            *error = "the glyphs do not fit into the texture";
            return false;
        }
        cell = {static_cast<uint16_t>(penX), static_cast<uint16_t>(penY),
                static_cast<uint16_t>(width)};
        if (glyph != 0) {
            RenderGlyph(info, glyph, scale, baseline, cell, lineHeight, font);
            if (options.halo != 0) {
                AddHalo(cell, lineHeight, options.halo, font);
            }
        }
        penX += width + (width != 0 ? 1 : 0);  // and one clear column between cells
    }
    return true;
}

// The 1538 bytes of the metrics file.
inline std::string BuiltFontMetricsBytes(const BuiltFont& font) {
    using namespace font_builder_detail;
    std::string out;
    PutU16(out, font.lineHeight);
    for (const BuiltGlyph& g : font.glyphs) {
        PutU16(out, g.x);
        PutU16(out, g.y);
        PutU16(out, g.width);
    }
    return out;
}

namespace font_builder_detail {

inline void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

inline bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    if (s.size() < t.size()) {
        return false;
    }
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = s[s.size() - t.size() + i];
        if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != t[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace font_builder_detail

// Writes the texture (".tga" or ".png" by the name) and the metrics file, each replacing its
// target only when complete.
inline bool WriteBuiltFont(const BuiltFont& font, const std::string& texturePath,
                           const std::string& metricsPath, std::string* error) {
    using namespace font_builder_detail;
    std::string image;
    const int side = static_cast<int>(font.size);
    int written = 0;
    if (EndsWith(texturePath, ".png")) {
        written =
            stbi_write_png_to_func(AppendBytes, &image, side, side, 4, font.rgba.data(), side * 4);
    } else if (EndsWith(texturePath, ".tga")) {
        written = stbi_write_tga_to_func(AppendBytes, &image, side, side, 4, font.rgba.data());
    } else {
        *error = "the texture must be a .tga or .png file";
        return false;
    }
    if (written == 0 ||
        FAILED(WriteFileReplacing(texturePath.c_str(), image.data(), image.size()))) {
        *error = "cannot write " + texturePath;
        return false;
    }
    const std::string metrics = BuiltFontMetricsBytes(font);
    if (FAILED(WriteFileReplacing(metricsPath.c_str(), metrics.data(), metrics.size()))) {
        *error = "cannot write " + metricsPath;
        return false;
    }
    return true;
}
