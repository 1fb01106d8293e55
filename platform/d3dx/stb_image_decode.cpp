// The image library's decoders, compiled once for the texture loader.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNM
// The same limit as kDecodedImageMaxSide; the two should change together, or the library would
// decode images that AllocateImageLevel then refuses.
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>

#include <climits>
#include <cstring>

#include "platform/d3dx/decoded_image.h"

bool ImageFileSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
    int w = 0, h = 0, channels = 0;
    // The library's PNM header parser overflows on huge numbers: PNM files never reach it.
    if (size < 2 || size > INT_MAX || data[0] == 'P' ||
        stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) == 0) {
        return false;
    }
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    return true;
}

bool DecodeImageFile(const uint8_t* data, size_t size, uint32_t maxSide, DecodedImage* image,
                     const char** why) {
    *why = "";
    // The library takes the length as an int, so larger buffers are refused before the casts
    // below.
    if (size == 0 || size > INT_MAX) {
        *why = "no image data";
        return false;
    }
    const ImageFileKind kind = SniffImageFile(data, size);
    uint32_t declaredWidth = 0, declaredHeight = 0;
    if (kind == ImageFileKind::kDds ||
        !DeclaredImageSize(data, size, kind, &declaredWidth, &declaredHeight, why)) {
        // For DDS the test above stops before DeclaredImageSize runs, so the reason has to be set
        // here; for other kinds it is already set.
        if (kind == ImageFileKind::kDds) {
            *why = "DDS files have their own reader";
        }
        return false;
    }
    if (declaredWidth == 0 || declaredHeight == 0 || declaredWidth > maxSide ||
        declaredHeight > maxSide) {
        *why = "image larger than a texture may be";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for four channels whatever the file holds, which makes the copy of width x
    // height x 4 bytes below correct. The channels variable receives the file's own count and is
    // not used.
    stbi_uc* pixels =
        stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        *why = stbi_failure_reason();
        return false;
    }
    DecodedImageLevel& level = image->levels[0];
    const bool ok =
        AllocateImageLevel(&level, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (ok) {
        // The texels are copied because the library's buffer must go back through stbi_image_free,
        // whereas the level frees its own with delete[].
        std::memcpy(level.rgba.get(), pixels, static_cast<size_t>(width) * height * 4);
        image->levelCount = 1;
    } else {
        *why = "image too large";
    }
    // Reached whether or not the allocation worked, so the library's buffer does not leak.
    stbi_image_free(pixels);
    return ok;
}
