#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/scrambler.h"

// The first byte splits the input into a key and a block. Unscrambling any block must fail
// cleanly or succeed within bounds; scrambling the data must always come back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 16)) {
        return 0;
    }
    const uint32_t keyLength = data[0] < size - 1 ? data[0] : static_cast<uint32_t>(size - 1);
    const char* key = reinterpret_cast<const char*>(data + 1);
    const uint8_t* block = data + 1 + keyLength;
    const uint32_t blockLength = static_cast<uint32_t>(size - 1 - keyLength);
    const Scrambler scrambler;

    std::unique_ptr<uint8_t[]> out(new uint8_t[blockLength + keyLength + 1]);
    const int32_t n =
        scrambler.Transform(Scrambler::kUnscramble, block, blockLength, out.get(), key, keyLength);
    if (n != -1 && n != static_cast<int32_t>(blockLength) - static_cast<int32_t>(keyLength)) {
        std::abort();
    }

    const int32_t m =
        scrambler.Transform(Scrambler::kScramble, block, blockLength, out.get(), key, keyLength);
    std::unique_ptr<uint8_t[]> back(new uint8_t[blockLength + 1]);
    if (m != static_cast<int32_t>(blockLength + keyLength) ||
        scrambler.Transform(Scrambler::kUnscramble, out.get(), static_cast<uint32_t>(m), back.get(),
                            key, keyLength) != static_cast<int32_t>(blockLength) ||
        std::memcmp(back.get(), block, blockLength) != 0) {
        std::abort();
    }
    return 0;
}
