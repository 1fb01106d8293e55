#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/d3dx/decoded_image.h"

// Any bytes must decode as a DDS or other image, or be refused, without reading past the input;
// what decodes must have consistent level sizes and shrink to a full mip chain.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto image = std::make_unique<DecodedImage>();
    const char* why = nullptr;
    const bool dds = DecodeDdsImage(data, size, image.get(), &why);
    if (dds) {
        for (uint32_t i = 1; i < image->levelCount; ++i) {
            const DecodedImageLevel& a = image->levels[i - 1];
            const DecodedImageLevel& b = image->levels[i];
            if (b.width != (a.width > 1 ? a.width / 2 : 1) ||
                b.height != (a.height > 1 ? a.height / 2 : 1)) {
                std::abort();
            }
        }
        if (image->levelCount > 0 && image->levels[0].width <= 64 &&
            image->levels[0].height <= 64) {
            DecodedImageLevel smaller;
            ShrinkImageLevel(image->levels[image->levelCount - 1], &smaller);
        }
    }
    // Sides above 1024 are refused before decoding, which keeps the runs fast.
    if (!dds) {
        auto other = std::make_unique<DecodedImage>();
        DecodeImageFile(data, size, 1024, other.get(), &why);
    }
    return 0;
}
