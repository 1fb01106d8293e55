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

// The kinds of file a texture can be, known by their first bytes; TGA has no magic and is what
// the image library's TGA reader takes. Anything else (PGM, GIF, PSD, ...) is kNone.
enum class ImageFileKind { kNone, kDds, kBmp, kPng, kJpeg, kPpm, kTga };
ImageFileKind SniffImageFile(const uint8_t* data, size_t size);

// The width and height a file of that kind declares, read before anything is decoded: the DDS
// PNG and TGA headers' fields, a binary PPM header through our own reader (which refuses numbers of
// more than five digits and samples wider than 8 bits, before the image library's parser could
// overflow on them), BMP and JPEG through the image library's header reader (JPEG after our check
// of its Huffman tables, which the library would overrun). False, with the reason in why, for a
// kind of kNone or a damaged header.
bool DeclaredImageSize(const uint8_t* data, size_t size, ImageFileKind kind, uint32_t* width,
                       uint32_t* height, const char** why);

// The width and height that the image library reads from a BMP or JPEG header; false when it
// does not know the file. Only for files whose kind SniffImageFile told (and JPEG files whose
// tables DeclaredImageSize checked): its readers have faults that crafted files reach.
bool ImageFileSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height);
// True when the file starts with a TGA header that the image library's TGA reader takes.
bool IsTgaFile(const uint8_t* data, size_t size);

// BMP, TGA, PNG, JPEG and binary PPM through the image library; one level. Files of any other
// kind, and files declaring a side of 0 or above maxSide, are refused before decoding.
bool DecodeImageFile(const uint8_t* data, size_t size, uint32_t maxSide, DecodedImage* image,
                     const char** why);
