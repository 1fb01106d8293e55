/*
 * Scrambles a block of bytes with a key and restores it. Scramble puts the key text in front of
 * the data, applies one operation per key pair to the whole buffer and ends with a running sum;
 * Unscramble undoes these steps in reverse order and then compares the leading bytes with the key.
 * A scrambled block is therefore longer than its data by the key length. ReadBlock and WriteBlock
 * add file access around Transform, and failures are reported as -1.
 */
#include "engine/core/scrambler.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

using Bytes = std::unique_ptr<uint8_t[]>;

// Gives null instead of throwing when memory runs out; the callers turn that into -1.
Bytes AllocateBytes(uint32_t count) {
    // One spare byte so that an empty block still gets a valid buffer.
    return Bytes(new (std::nothrow) uint8_t[static_cast<size_t>(count) + 1]);
}

// The key characters are taken as signed bytes whatever plain char is on this target.
int8_t SignedByte(char c) {
    return static_cast<int8_t>(static_cast<uint8_t>(c));
}

enum class Operation { kNone, kReverse, kRunningAdd, kChainedAdd };

// The second character of a key pair chooses the operation by its C remainder of 3, which is
// negative (no operation) for the bytes 128 to 255.
Operation OperationOf(char selector) {
    // For example 'c' (99) leaves 0 and reverses, 'a' (97) leaves 1 and 'b' (98) leaves 2. Byte
    // 200 is -56 and leaves -2, so nothing happens, but byte 253 is -3, leaves 0 and reverses.
    switch (SignedByte(selector) % 3) {
        case 0:
            return Operation::kReverse;
        case 1:
            return Operation::kRunningAdd;
        case 2:
            return Operation::kChainedAdd;
        default:
            return Operation::kNone;
    }
}

void Reverse(uint8_t* bytes, uint32_t n) {
    // For n = 5 this swaps 0 with 4 and 1 with 3 and leaves the middle byte. The test also stops
    // at once for n of 0 or 1.
    for (uint32_t i = 0, j = n; i + 1 < j; ++i) {
        --j;
        const uint8_t t = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = t;
    }
}

// Byte i gets k + n + i added (mod 256); direction -1 takes it off again.
void RunningAdd(uint8_t* bytes, uint32_t n, int8_t k, int direction) {
    // A negative k wraps in unsigned arithmetic, which does not disturb the result modulo 256.
    // With k = 97 and n = 10, byte 0 gets 107 added and byte 1 gets 108.
    const uint32_t base = static_cast<uint32_t>(static_cast<int32_t>(k)) + n;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t amount = base + i;
        bytes[i] = static_cast<uint8_t>(direction > 0 ? bytes[i] + amount : bytes[i] - amount);
    }
}

// A running sum: each byte from the second on adds the new value of the one before it.
void ChainedAdd(uint8_t* bytes, uint32_t n) {
    // The bytes 1, 2, 3 become 1, 3, 6.
    for (uint32_t i = 1; i < n; ++i) {
        bytes[i] = static_cast<uint8_t>(bytes[i] + bytes[i - 1]);
    }
}

// Walking backwards, the byte before is still the scrambled one.
void ChainedSubtract(uint8_t* bytes, uint32_t n) {
    // From 1, 3, 6 it takes 6 - 3 = 3 and then 3 - 1 = 2, giving back 1, 2, 3. Going forwards
    // would subtract bytes that were already restored.
    for (uint32_t i = n; i > 1; --i) {
        bytes[i - 1] = static_cast<uint8_t>(bytes[i - 1] - bytes[i - 2]);
    }
}

// The first character of the pair matters only to the running add; the other operations ignore it.
void ApplyPair(uint8_t* bytes, uint32_t n, const char* pair) {
    switch (OperationOf(pair[1])) {
        case Operation::kReverse:
            Reverse(bytes, n);
            break;
        case Operation::kRunningAdd:
            RunningAdd(bytes, n, SignedByte(pair[0]), +1);
            break;
        case Operation::kChainedAdd:
            ChainedAdd(bytes, n);
            break;
        case Operation::kNone:
            break;
    }
}

// Must mirror ApplyPair case by case. Reverse is its own inverse, so it appears in both.
void UndoPair(uint8_t* bytes, uint32_t n, const char* pair) {
    switch (OperationOf(pair[1])) {
        case Operation::kReverse:
            Reverse(bytes, n);
            break;
        case Operation::kRunningAdd:
            RunningAdd(bytes, n, SignedByte(pair[0]), -1);
            break;
        case Operation::kChainedAdd:
            ChainedSubtract(bytes, n);
            break;
        case Operation::kNone:
            break;
    }
}

// Number of complete (first, second) pairs; an odd last character takes part only as key text.
uint32_t PairCount(uint32_t keyLength) {
    // A key of 5 characters gives 2 pairs. A key of one character gives none, which leaves only
    // the closing sum.
    return keyLength / 2;
}

int32_t Scramble(const uint8_t* data, uint32_t dataLength, uint8_t* output, const char* key,
                 uint32_t keyLength) {
    // Added in 64 bits so that the sum cannot wrap. The limit keeps the returned length within
    // int32_t, clear of the -1 for failure.
    const uint64_t total = static_cast<uint64_t>(keyLength) + dataLength;
    if (total > INT32_MAX) {
        return -1;
    }
    const uint32_t n = static_cast<uint32_t>(total);
    Bytes work = AllocateBytes(n);
    if (!work) {
        return -1;
    }
    // With length 0 the key may be null, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (keyLength > 0) {
        std::memcpy(work.get(), key, keyLength);
    }
    if (dataLength > 0) {
        std::memcpy(work.get() + keyLength, data, dataLength);
    }
    for (uint32_t p = 0; p < PairCount(keyLength); ++p) {
        ApplyPair(work.get(), n, key + 2 * p);
    }
    // Runs whatever the key is, so Unscramble has to take it off before it undoes any pair.
    ChainedAdd(work.get(), n);
    if (n > 0) {
        // The output needs room for key and data together. It is written only now, from the
        // private buffer, so it may be the same memory as the input.
        std::memcpy(output, work.get(), n);
    }
    return static_cast<int32_t>(n);
}

int32_t Unscramble(const uint8_t* block, uint32_t n, uint8_t* output, const char* key,
                   uint32_t keyLength) {
    // A block shorter than the key cannot hold it, and the data length n - keyLength would wrap.
    if (n < keyLength || n > INT32_MAX) {
        return -1;
    }
    Bytes work = AllocateBytes(n);
    if (!work) {
        return -1;
    }
    if (n > 0) {
        std::memcpy(work.get(), block, n);
    }
    ChainedSubtract(work.get(), n);
    // The last pair applied is undone first. The counter runs one above the index, so the unsigned
    // loop can end at 0.
    for (uint32_t p = PairCount(keyLength); p > 0; --p) {
        UndoPair(work.get(), n, key + 2 * (p - 1));
    }
    // The restored key text serves as the check: a mismatch returns -1 and leaves the output
    // untouched. With an empty key nothing is compared.
    if (keyLength > 0 && std::memcmp(work.get(), key, keyLength) != 0) {
        return -1;
    }
    const uint32_t dataLength = n - keyLength;
    if (dataLength > 0) {
        std::memcpy(output, work.get() + keyLength, dataLength);
    }
    return static_cast<int32_t>(dataLength);
}

}  // namespace

// The key is measured by keyLength and not by a terminator. The output must hold inputLength +
// keyLength bytes for kScramble and inputLength - keyLength for kUnscramble.
int32_t Scrambler::Transform(int mode, const void* input, uint32_t inputLength, void* output,
                             const char* key, uint32_t keyLength) const {
    if (keyLength > 0 && key == nullptr) {
        return -1;
    }
    const auto* in = static_cast<const uint8_t*>(input);
    auto* out = static_cast<uint8_t*>(output);
    switch (mode) {
        case kScramble:
            return Scramble(in, inputLength, out, key, keyLength);
        case kUnscramble:
            return Unscramble(in, inputLength, out, key, keyLength);
        default:
            return -1;
    }
}

// dataLength counts the data without the key, and must equal the length given when the block was
// written. The return value counts the data alone.
int32_t Scrambler::ReadBlock(void* destination, uint32_t dataLength, const char* key,
                             uint32_t keyLength, FILE* file) const {
    const uint64_t total = static_cast<uint64_t>(dataLength) + keyLength;
    if (file == nullptr || total > INT32_MAX) {
        return -1;
    }
    const uint32_t n = static_cast<uint32_t>(total);
    Bytes block = AllocateBytes(n);
    if (!block) {
        return -1;
    }
    // A short read fails as a whole, though the file position has already moved.
    if (std::fread(block.get(), 1, n, file) != n) {
        return -1;
    }
    return Transform(kUnscramble, block.get(), n, destination, key, keyLength);
}

// Returns the bytes written including the key part: 10 data bytes with a 4-character key give 14,
// while ReadBlock returns 10 for the same block.
int32_t Scrambler::WriteBlock(const void* source, uint32_t dataLength, const char* key,
                              uint32_t keyLength, FILE* file) const {
    const uint64_t total = static_cast<uint64_t>(dataLength) + keyLength;
    if (file == nullptr || total > INT32_MAX) {
        return -1;
    }
    Bytes block = AllocateBytes(static_cast<uint32_t>(total));
    if (!block) {
        return -1;
    }
    const int32_t n = Transform(kScramble, source, dataLength, block.get(), key, keyLength);
    if (n < 0) {
        return -1;
    }
    // A short write returns -1, but the bytes already accepted stay in the stream.
    if (std::fwrite(block.get(), 1, static_cast<size_t>(n), file) != static_cast<size_t>(n)) {
        return -1;
    }
    return n;
}
