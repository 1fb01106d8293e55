/*
 * Decompresses the input under a 16 MiB limit, then packs the result and unpacks it again for
 * comparison with the first decoding.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/lzw_codec.h"

// Any byte string must decode or fail cleanly; whatever decodes must survive a round trip.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    LzwCodec codec;
    uint8_t* decoded = nullptr;
    const uint32_t decoded_length =
        codec.Decompress(decoded, data, static_cast<uint32_t>(size), 1u << 24);
    // Length 0 means failure, and the output pointer must then still be null, as nothing is freed
    // on this path.
    if (decoded_length == 0) {
        if (decoded != nullptr) {
            std::abort();
        }
        return 0;
    }
    uint8_t* packed = nullptr;
    const uint32_t packed_length = codec.Compress(packed, decoded, decoded_length);
    uint8_t* again = nullptr;
    // The limit is the exact length expected, so output that just fills it must be accepted.
    const uint32_t again_length = codec.Decompress(again, packed, packed_length, decoded_length);
    if (again_length != decoded_length || std::memcmp(again, decoded, decoded_length) != 0) {
        std::abort();
    }
    std::free(decoded);
    std::free(packed);
    std::free(again);
    return 0;
}
