#pragma once

// The texel conversion of the OpenGL device: every uncompressed texture format goes up as
// 0xAARRGGBB words (GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV), and for the formats whose every bit
// survives that, the words read back from the copy give the texture's own bytes again. Nothing
// outside platform/gfx includes it.

#include <cstdint>

#include "platform/gfx/d3d8_types.h"

namespace gldev {

// One texel of the format as 0xAARRGGBB: missing channels are opaque or white, an unknown
// format is opaque white.
uint32_t TexelToArgb(D3DFORMAT format, const uint8_t* texel);
// The texel back from its word: exact for the formats of ArgbKeepsEveryBit.
void ArgbToTexel(D3DFORMAT format, uint32_t argb, uint8_t* texel);
// Whether TexelToArgb loses nothing of the format, so that its word gives the texel back:
// false for the X formats (their unused bits go up as opaque alpha), the block-compressed ones
// (they do not go through words) and unknown ones.
bool ArgbKeepsEveryBit(D3DFORMAT format);

}  // namespace gldev
