/*
 * Translates single texels between their stored bytes and 0xAARRGGBB words, in both directions.
 * For the 16-bit colour formats Layout16Of supplies the channel widths, and Unpack16 or Pack16
 * shifts and rescales by them; the remaining formats are handled directly in the two switches
 * further down. Nothing here keeps state or checks a pointer, so the caller must supply as many
 * bytes as one texel of the format takes.
 */
#include "platform/gfx/gl_texels.h"

#include <cstring>

namespace gldev {

namespace {

// A channel of `bits` bits widened to 8 bits, rounded; Narrow is its exact inverse on the
// values Widen gives.
uint32_t Widen(uint32_t v, uint32_t bits) {
    // bits must not be 0, since top would be 0 and the division would fail. With 5 bits, 16
    // becomes (4080 + 15) / 31 = 132, and Narrow turns that into (4092 + 127) / 255 = 16 again.
    const uint32_t top = (1u << bits) - 1;
    return (v * 255u + top / 2) / top;
}

uint32_t Narrow(uint32_t c, uint32_t bits) {
    const uint32_t top = (1u << bits) - 1;
    return (c * top + 127u) / 255u;
}

uint32_t Word16(const uint8_t* texel) {
    return uint32_t{texel[0]} | (uint32_t{texel[1]} << 8);
}

void PutWord16(uint32_t p, uint8_t* texel) {
    texel[0] = static_cast<uint8_t>(p);
    texel[1] = static_cast<uint8_t>(p >> 8);
}

// The 16-bit formats: bits of alpha, red, green and blue from the top down.
struct Layout16 {
    uint32_t a, r, g, b;
};

// On false the layout is left as it was. The X formats share the layout of their A twins, so
// Unpack16 also needs the format to tell them apart.
bool Layout16Of(D3DFORMAT format, Layout16* layout) {
    switch (format) {
        case D3DFMT_R5G6B5:
            *layout = {0, 5, 6, 5};
            return true;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            *layout = {1, 5, 5, 5};
            return true;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            *layout = {4, 4, 4, 4};
            return true;
        default:
            return false;
    }
}

bool AlphaIsUnused(D3DFORMAT format) {
    return format == D3DFMT_X1R5G5B5 || format == D3DFMT_X4R4G4B4;
}

uint32_t Unpack16(D3DFORMAT format, const Layout16& l, uint32_t p) {
    const uint32_t b = Widen(p & ((1u << l.b) - 1), l.b);
    const uint32_t g = Widen((p >> l.b) & ((1u << l.g) - 1), l.g);
    const uint32_t r = Widen((p >> (l.b + l.g)) & ((1u << l.r) - 1), l.r);
    uint32_t a = 255;
    if (l.a != 0 && !AlphaIsUnused(format)) {
        // No mask is needed, because p comes from Word16 and has nothing above its topmost
        // channel.
        a = Widen(p >> (l.b + l.g + l.r), l.a);
    }
    return (a << 24) | (r << 16) | (g << 8) | b;
}

uint32_t Pack16(const Layout16& l, uint32_t argb) {
    uint32_t p = Narrow(argb & 0xFF, l.b) | (Narrow((argb >> 8) & 0xFF, l.g) << l.b) |
                 (Narrow((argb >> 16) & 0xFF, l.r) << (l.b + l.g));
    if (l.a != 0) {
        // A one-bit alpha becomes set from 128 up: 127 gives 254 / 255 = 0, 128 gives 255 / 255 =
        // 1.
        p |= Narrow(argb >> 24, l.a) << (l.b + l.g + l.r);
    }
    return p;
}

}  // namespace

uint32_t TexelToArgb(D3DFORMAT format, const uint8_t* texel) {
    Layout16 layout{};
    if (Layout16Of(format, &layout)) {
        return Unpack16(format, layout, Word16(texel));
    }
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: {
            uint32_t c = 0;
            std::memcpy(&c, texel, 4);
            return format == D3DFMT_X8R8G8B8 ? c | 0xFF000000u : c;
        }
        case D3DFMT_R8G8B8:
            return 0xFF000000u | (uint32_t{texel[2]} << 16) | (uint32_t{texel[1]} << 8) | texel[0];
        case D3DFMT_A8:
            return uint32_t{texel[0]} << 24 | 0xFFFFFFu;
        case D3DFMT_L8:
            return 0xFF000000u | texel[0] * 0x010101u;
        case D3DFMT_A8L8:
            return (uint32_t{texel[1]} << 24) | texel[0] * 0x010101u;
        default:
            return 0xFFFFFFFFu;
    }
}

void ArgbToTexel(D3DFORMAT format, uint32_t argb, uint8_t* texel) {
    Layout16 layout{};
    if (Layout16Of(format, &layout)) {
        PutWord16(Pack16(layout, argb), texel);
        return;
    }
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            std::memcpy(texel, &argb, 4);
            break;
        case D3DFMT_R8G8B8:
            texel[0] = static_cast<uint8_t>(argb);
            texel[1] = static_cast<uint8_t>(argb >> 8);
            texel[2] = static_cast<uint8_t>(argb >> 16);
            break;
        case D3DFMT_A8:
            texel[0] = static_cast<uint8_t>(argb >> 24);
            break;
        case D3DFMT_L8:
            // Blue alone is enough for a word from TexelToArgb, which puts the same value in all
            // three colours.
            texel[0] = static_cast<uint8_t>(argb);
            break;
        case D3DFMT_A8L8:
            texel[0] = static_cast<uint8_t>(argb);
            texel[1] = static_cast<uint8_t>(argb >> 24);
            break;
        default:
            break;
    }
}

// An X1R5G5B5 texel 0x0000 shows why the X formats are left out: it goes up as 0xFF000000, and
// Pack16 turns that alpha into the top bit, giving 0x8000.
bool ArgbKeepsEveryBit(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8:
        case D3DFMT_L8:
        case D3DFMT_A8L8:
            return true;
        default:
            return false;
    }
}

}  // namespace gldev
