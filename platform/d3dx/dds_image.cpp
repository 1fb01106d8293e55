/*
 * Decodes DDS files held in memory into RGBA8 mip levels, and makes smaller levels from existing
 * ones. DecodeDdsImage checks the header, has FormatOf sort the pixel format into a Kind, then
 * walks the stored levels from largest to smallest with one cursor over the data. For each level
 * it first proves that enough bytes are left, then allocates, then decodes; the decoders
 * themselves do no bounds checks and depend on that order. Block-compressed levels are expanded
 * 4x4 texels at a time, the others texel by texel through channel masks. Results go only to the
 * caller's objects, with no state kept between calls.
 */
#include <cstring>
#include <new>

#include "platform/d3dx/decoded_image.h"

namespace {

// This bit is tested in the header's flags at offset 8, the kPixel bits below in the pixel
// format's flags at offset 80.
constexpr uint32_t kFlagMipMapCount = 0x20000;
constexpr uint32_t kPixelAlpha = 0x1;
constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kPixelLuminance = 0x20000;
// The 4 magic bytes plus the 124-byte header; the texels of level 0 start right behind.
constexpr size_t kHeaderSize = 128;

// Little-endian, put together byte by byte, so p needs no alignment and the host's byte order does
// not matter. Four bytes must be readable.
uint32_t U32At(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads the text the same way as the file's field, so the two compare equal on any host. The text
// needs at least four characters.
uint32_t FourCC(const char* text) {
    return U32At(reinterpret_cast<const uint8_t*>(text));
}

// DecodeDdsImage fills this by position, so the order of the fields must match its initialiser.
struct PixelFormat {
    uint32_t flags, fourCC, bits, masks[4];  // R, G, B, A
};

enum class Kind { kDxt1, kDxt3, kDxt5, kMasked };

// ---- block-compressed texels ----

void Rgb565(uint16_t c, uint8_t out[4]) {
    // Widens 5 and 6 bits to 8 with rounding, so that 0 stays 0 and the largest value becomes 255.
    // A red of 16 gives (16 * 255 + 15) / 31 = 132.
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = static_cast<uint8_t>((r * 255 + 15) / 31);
    out[1] = static_cast<uint8_t>((g * 255 + 31) / 63);
    out[2] = static_cast<uint8_t>((b * 255 + 15) / 31);
    out[3] = 255;
}

// The four colours of a colour block; DXT1 with c0 <= c1 has three and transparent black.
void BlockPalette(const uint8_t* block, bool dxt1, uint8_t palette[4][4]) {
    const uint16_t c0 = static_cast<uint16_t>(block[0] | block[1] << 8);
    const uint16_t c1 = static_cast<uint16_t>(block[2] | block[3] << 8);
    Rgb565(c0, palette[0]);
    Rgb565(c1, palette[1]);
    for (int ch = 0; ch < 3; ++ch) {
        const int a = palette[0][ch], b = palette[1][ch];
        // The raw 16-bit values choose the mode, so they are compared before widening. With end
        // values 255 and 0 the four-colour mode adds 170 and 85, the three-colour mode 127 and 0.
        // DXT3 and DXT5 use four colours whatever the order.
        if (!dxt1 || c0 > c1) {
            palette[2][ch] = static_cast<uint8_t>((2 * a + b) / 3);
            palette[3][ch] = static_cast<uint8_t>((a + 2 * b) / 3);
        } else {
            palette[2][ch] = static_cast<uint8_t>((a + b) / 2);
            palette[3][ch] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = (dxt1 && c0 <= c1) ? 0 : 255;
}

void ExplicitAlpha(const uint8_t* block, uint8_t alpha[16]) {
    for (int i = 0; i < 16; ++i) {
        // Two texels share a byte, the low nibble first. Multiplying by 17 repeats the nibble in
        // both halves, so 15 becomes 255 and 8 becomes 136.
        const uint8_t nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
        alpha[i] = static_cast<uint8_t>(nibble * 17);
    }
}

void InterpolatedAlpha(const uint8_t* block, uint8_t alpha[16]) {
    const int a0 = block[0], a1 = block[1];
    int values[8] = {a0, a1};
    // The order of the two end values selects the table. For 210 and 0 the six steps between are
    // 180, 150, 120, 90, 60 and 30. For 0 and 100 there are only four, 20, 40, 60 and 80, and the
    // last two entries are fixed at 0 and 255.
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i) {
            values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
    } else {
        for (int i = 1; i <= 4; ++i) {
            values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        }
        values[6] = 0;
        values[7] = 255;
    }
    // The 16 indices of 3 bits fill 48 bits and cross byte borders (texel 2 uses bits 6 to 8), so
    // the six bytes are joined into one integer first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    }
    for (int i = 0; i < 16; ++i) {
        alpha[i] = static_cast<uint8_t>(values[(bits >> (3 * i)) & 7]);
    }
}

// Expands one block to 16 texels, row by row. A DXT1 block is 8 bytes of colour; DXT3 and DXT5
// blocks are 16 bytes, with the alpha half in front of the colour half.
void DecodeBlock(Kind kind, const uint8_t* block, uint8_t texels[16][4]) {
    uint8_t alpha[16] = {};  // DXT1 blocks leave it unused; -O3 cannot see that
    const uint8_t* colour = block;
    if (kind == Kind::kDxt3) {
        ExplicitAlpha(block, alpha);
        colour = block + 8;
    } else if (kind == Kind::kDxt5) {
        InterpolatedAlpha(block, alpha);
        colour = block + 8;
    }
    uint8_t palette[4][4];
    BlockPalette(colour, kind == Kind::kDxt1, palette);
    const uint32_t indices = U32At(colour + 4);
    for (int i = 0; i < 16; ++i) {
        std::memcpy(texels[i], palette[(indices >> (2 * i)) & 3], 4);
        // The palette's own alpha counts only for DXT1, where it marks the transparent entry; for
        // the other kinds the alpha half replaces it.
        if (kind != Kind::kDxt1) {
            texels[i][3] = alpha[i];
        }
    }
}

// Partial blocks are stored whole, so sides round up: 5x5 texels take 2x2 blocks, 32 bytes as DXT1
// or 64 otherwise, and a 1x1 level still takes one block.
uint64_t CompressedSize(Kind kind, uint32_t w, uint32_t h) {
    const uint64_t blocks = static_cast<uint64_t>((w + 3) / 4) * ((h + 3) / 4);
    return blocks * (kind == Kind::kDxt1 ? 8 : 16);
}

// Reads exactly CompressedSize bytes from src, which the caller has checked to be there. The level
// must already be allocated at its final size.
void DecodeCompressed(Kind kind, const uint8_t* src, DecodedImageLevel* level) {
    const uint32_t w = level->width, h = level->height;
    for (uint32_t by = 0; by < (h + 3) / 4; ++by) {
        for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx) {
            uint8_t texels[16][4];
            DecodeBlock(kind, src, texels);
            src += kind == Kind::kDxt1 ? 8 : 16;
            for (uint32_t i = 0; i < 16; ++i) {
                const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Blocks at the right and bottom edges can reach past the image; their surplus
                // texels are dropped, as writing them would land in the next row or behind the
                // buffer.
                if (x < w && y < h) {
                    std::memcpy(&level->rgba[(static_cast<size_t>(y) * w + x) * 4], texels[i], 4);
                }
            }
        }
    }
}

// ---- masked texels ----

// Extracts the channel of a mask, widened to 8 bits; an empty mask gives fallback.
uint8_t Channel(uint32_t pixel, uint32_t mask, uint8_t fallback) {
    if (mask == 0) {
        return fallback;
    }
    uint32_t shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    // The shifted mask is also the channel's largest value. For mask 0xF800 the shift is 11 and
    // max is 31, so a stored 16 becomes (16 * 255 + 15) / 31 = 132. The product is 64 bits wide
    // because a broad mask would overflow 32.
    const uint32_t max = mask >> shift;
    const uint32_t value = (pixel & mask) >> shift;
    return static_cast<uint8_t>((static_cast<uint64_t>(value) * 255 + max / 2) / max);
}

void DecodeMasked(const PixelFormat& pf, const uint8_t* src, DecodedImageLevel* level) {
    // FormatOf lets only 8, 16, 24 and 32 bits through for this kind, so this is 1 to 4 whole
    // bytes and the shifts below stay under 32.
    const uint32_t bytes = pf.bits / 8;
    const size_t count = static_cast<size_t>(level->width) * level->height;
    const bool luminance = (pf.flags & kPixelLuminance) != 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t pixel = 0;
        for (uint32_t b = 0; b < bytes; ++b) {
            pixel |= static_cast<uint32_t>(src[i * bytes + b]) << (8 * b);
        }
        uint8_t* out = &level->rgba[i * 4];
        // The alpha mask counts only when the format's flags announce alpha. Otherwise the mask is
        // taken as empty and the texel becomes opaque.
        const uint32_t alphaMask = (pf.flags & kPixelAlpha) != 0 ? pf.masks[3] : 0;
        out[0] = Channel(pixel, pf.masks[0], 0);
        out[1] = luminance ? out[0] : Channel(pixel, pf.masks[1], 0);
        out[2] = luminance ? out[0] : Channel(pixel, pf.masks[2], 0);
        out[3] = Channel(pixel, alphaMask, 255);
    }
}

// A four-character code takes precedence over the mask flags. On failure kind is left as it was
// and why tells the reason.
bool FormatOf(const PixelFormat& pf, Kind* kind, const char** why) {
    if ((pf.flags & kPixelFourCC) != 0) {
        if (pf.fourCC == FourCC("DXT1")) {
            *kind = Kind::kDxt1;
        } else if (pf.fourCC == FourCC("DXT3")) {
            *kind = Kind::kDxt3;
        } else if (pf.fourCC == FourCC("DXT5")) {
            *kind = Kind::kDxt5;
        } else {
            *why = "unsupported DDS compression";
            return false;
        }
        return true;
    }
    const bool masked = (pf.flags & (kPixelRgb | kPixelLuminance)) != 0;
    // Luminance also needs the first mask, as DecodeMasked takes the grey value from it.
    if (!masked || (pf.bits != 8 && pf.bits != 16 && pf.bits != 24 && pf.bits != 32) ||
        pf.masks[0] == 0) {
        *why = "unsupported DDS pixel format";
        return false;
    }
    *kind = Kind::kMasked;
    return true;
}

}  // namespace

bool DecodeDdsImage(const uint8_t* data, size_t size, DecodedImage* image, const char** why) {
    *why = "";
    if (size < kHeaderSize || std::memcmp(data, "DDS ", 4) != 0 || U32At(data + 4) != 124) {
        *why = "no DDS header";
        return false;
    }
    const uint32_t flags = U32At(data + 8);
    const uint32_t height = U32At(data + 12);
    const uint32_t width = U32At(data + 16);
    const PixelFormat pf = {
        U32At(data + 80),
        U32At(data + 84),
        U32At(data + 88),
        {U32At(data + 92), U32At(data + 96), U32At(data + 100), U32At(data + 104)}};
    // Bounding the sides first keeps the later size calculations small and keeps an empty level
    // from being allocated.
    if (width == 0 || height == 0 || width > kDecodedImageMaxSide ||
        height > kDecodedImageMaxSide) {
        *why = "DDS size out of range";
        return false;
    }
    Kind kind = Kind::kMasked;
    if (!FormatOf(pf, &kind, why)) {
        return false;
    }
    // A count of 0 is read as one level, and larger counts are cut to the length of the levels
    // array. Its 15 entries cover the longest chain: 16384 halved 14 times is 1.
    uint32_t levels = (flags & kFlagMipMapCount) != 0 ? U32At(data + 28) : 1;
    levels = levels == 0 ? 1 : (levels > kDecodedImageMaxLevels ? kDecodedImageMaxLevels : levels);

    const uint8_t* src = data + kHeaderSize;
    uint64_t left = size - kHeaderSize;
    uint32_t w = width, h = height;
    image->levelCount = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        const uint64_t need = kind == Kind::kMasked ? static_cast<uint64_t>(w) * h * (pf.bits / 8)
                                                    : CompressedSize(kind, w, h);
        // Compared with the bytes that remain, not with an end pointer, so a large need cannot
        // push a pointer past the buffer.
        if (need > left) {
            if (i == 0) {
                *why = "DDS data shorter than its size";
                return false;
            }
            break;  // a short mip chain: the remaining levels are made from the last one
        }
        DecodedImageLevel& level = image->levels[i];
        if (!AllocateImageLevel(&level, w, h)) {
            *why = "out of memory";
            return false;
        }
        if (kind == Kind::kMasked) {
            DecodeMasked(pf, src, &level);
        } else {
            DecodeCompressed(kind, src, &level);
        }
        src += need;
        left -= need;
        // Raised only after the level is decoded, so levelCount counts finished levels even when a
        // later allocation fails.
        image->levelCount = i + 1;
        // Nothing is smaller than 1x1: further levels claimed by the header are ignored.
        if (w == 1 && h == 1) {
            break;
        }
        // Each side halves on its own, rounding down and stopping at 1: 8x2 goes to 4x1, 2x1 and
        // 1x1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return true;
}

bool AllocateImageLevel(DecodedImageLevel* level, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width > kDecodedImageMaxSide ||
        height > kDecodedImageMaxSide) {
        return false;
    }
    // The nothrow form gives null instead of an exception, and the trailing parentheses zero the
    // texels. An earlier buffer of the level is released here, while a size refused above leaves
    // the level untouched.
    level->rgba.reset(new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 4]());
    if (!level->rgba) {
        return false;
    }
    level->width = width;
    level->height = height;
    return true;
}

// source and out must be different levels: the allocation replaces the buffer of out before source
// is read.
bool ShrinkImageLevel(const DecodedImageLevel& source, DecodedImageLevel* out) {
    const uint32_t w = source.width > 1 ? source.width / 2 : 1;
    const uint32_t h = source.height > 1 ? source.height / 2 : 1;
    if (!AllocateImageLevel(out, w, h)) {
        return false;
    }
    // A side of 1 has no second texel to average, so the box shrinks to 2x1, 1x2 or 1x1. With an
    // odd side above 1 the last row or column is not read: a width of 5 gives 2 texels from
    // columns 0 to 3.
    const uint32_t sx = source.width > 1 ? 2 : 1, sy = source.height > 1 ? 2 : 1;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            for (uint32_t ch = 0; ch < 4; ++ch) {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < sy; ++dy) {
                    for (uint32_t dx = 0; dx < sx; ++dx) {
                        const size_t at =
                            (static_cast<size_t>(y * sy + dy) * source.width + x * sx + dx) * 4;
                        sum += source.rgba[at + ch];
                    }
                }
                // Adding half the divisor rounds to nearest: 10, 20, 30 and 41 sum to 101 and give
                // 103 / 4 = 25.
                const uint32_t n = sx * sy;
                out->rgba[(static_cast<size_t>(y) * w + x) * 4 + ch] =
                    static_cast<uint8_t>((sum + n / 2) / n);
            }
        }
    }
    return true;
}
