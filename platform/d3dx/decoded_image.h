#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Images decoded for texture creation: RGBA8 texels (bytes R, G, B, A), top row first, with an
// alpha of 255 where the file has none. Level 0 is the full size; a file may bring its own
// smaller mip levels, each half the size of the one before (at least 1).

struct DecodedImageLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> rgba;  // width x height x 4 bytes
};

inline constexpr uint32_t kDecodedImageMaxSide = 16384;
inline constexpr uint32_t kDecodedImageMaxLevels = 15;

struct DecodedImage {
    uint32_t levelCount = 0;
    DecodedImageLevel levels[kDecodedImageMaxLevels];
};

// A level of width x height, texels zeroed; false when the size is out of range or memory runs
// out.
bool AllocateImageLevel(DecodedImageLevel* level, uint32_t width, uint32_t height);

// The next smaller level by a 2x2 box filter (a side of 1 stays 1).
bool ShrinkImageLevel(const DecodedImageLevel& source, DecodedImageLevel* out);

// DDS files: DXT1, DXT3, DXT5 (decoded on the CPU), uncompressed RGB and RGBA with any 8-bit or
// narrower channel masks in 16, 24 or 32 bits, 8-bit luminance, and the stored mip levels.
// False (and a reason in why) for anything else or for data shorter than its header promises.
bool DecodeDdsImage(const uint8_t* data, size_t size, DecodedImage* image, const char** why);

// The width and height an image file (not DDS) declares, without decoding it; false when the
// image library does not know the file.
bool ImageFileSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height);

// BMP, TGA, PNG, JPEG, binary PPM/PGM through the image library; one level.
bool DecodeImageFile(const uint8_t* data, size_t size, DecodedImage* image, const char** why);
