#include "engine/core/lzw_codec.h"

#include <cstdlib>
#include <cstring>
#include <new>

// A malloc'd byte buffer that grows as bytes are emitted and is handed to the caller at the end.
class LzwCodec::Output {
public:
    explicit Output(uint32_t& capacity) : capacity_(capacity) {}
    ~Output() { std::free(data_); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool Reserve(uint64_t wanted) {
        if (wanted <= capacity_) {
            return true;
        }
        if (wanted > UINT32_MAX) {
            return false;
        }
        void* grown = std::realloc(data_, static_cast<size_t>(wanted));
        if (grown == nullptr) {
            return false;
        }
        data_ = static_cast<uint8_t*>(grown);
        capacity_ = static_cast<uint32_t>(wanted);
        return true;
    }

    bool Emit(uint8_t byte) {
        // Doubling keeps long outputs linear; the stream itself does not depend on it.
        if (length_ == capacity_ && !Reserve(static_cast<uint64_t>(capacity_) * 2 + 100)) {
            return false;
        }
        data_[length_++] = byte;
        return true;
    }

    uint32_t HandOver(uint8_t*& out) {
        out = data_;
        data_ = nullptr;
        return length_;
    }

private:
    uint32_t& capacity_;
    uint8_t* data_ = nullptr;
    uint32_t length_ = 0;
};

LzwCodec::LzwCodec() {
    EnsureTables();
}

LzwCodec::~LzwCodec() {
    FreeTables();
}

void LzwCodec::FreeTables() {
    code_value_.reset();
    prefix_code_.reset();
    append_character_.reset();
    decode_stack_.reset();
}

bool LzwCodec::EnsureTables() {
    if (!code_value_) {
        code_value_.reset(new (std::nothrow) int32_t[kTableSize]);
    }
    if (!prefix_code_) {
        prefix_code_.reset(new (std::nothrow) uint32_t[kTableSize]);
    }
    if (!append_character_) {
        append_character_.reset(new (std::nothrow) uint8_t[kTableSize]);
    }
    if (!decode_stack_) {
        decode_stack_.reset(new (std::nothrow) uint8_t[kStackSize]);
    }
    return code_value_ && prefix_code_ && append_character_ && decode_stack_;
}

void LzwCodec::ResetReservoirs() {
    input_bit_count_ = 0;
    input_bit_buffer_ = 0;
    output_bit_count_ = 0;
    output_bit_buffer_ = 0;
}

// Open addressing with a secondary step; the result is the slot holding (prefix, character)
// or the first free slot on its probe path.
int LzwCodec::FindSlot(uint32_t prefix, uint8_t character) const {
    int index = static_cast<int>((static_cast<uint32_t>(character) << kHashShift) ^ prefix);
    const int step = index == 0 ? 1 : kTableSize - index;
    while (code_value_[index] != -1) {
        if (prefix_code_[index] == prefix && append_character_[index] == character) {
            return index;
        }
        index -= step;
        if (index < 0) {
            index += kTableSize;
        }
    }
    return index;
}

bool LzwCodec::WriteCode(Output& output, uint32_t code) {
    output_bit_buffer_ |= code << (32 - kBitsPerCode - output_bit_count_);
    output_bit_count_ += kBitsPerCode;
    while (output_bit_count_ >= 8) {
        if (!output.Emit(static_cast<uint8_t>(output_bit_buffer_ >> 24))) {
            return false;
        }
        output_bit_buffer_ <<= 8;
        output_bit_count_ -= 8;
    }
    return true;
}

// Only bytes inside the input fill the reservoir, so a code that is not wholly present is a
// truncated stream rather than a read past the buffer.
bool LzwCodec::ReadCode(const uint8_t* input, uint32_t input_length, uint32_t& position,
                        uint32_t& code) {
    while (input_bit_count_ <= 24 && position < input_length) {
        input_bit_buffer_ |= static_cast<uint32_t>(input[position++]) << (24 - input_bit_count_);
        input_bit_count_ += 8;
    }
    if (input_bit_count_ < kBitsPerCode) {
        return false;
    }
    code = input_bit_buffer_ >> (32 - kBitsPerCode);
    input_bit_buffer_ <<= kBitsPerCode;
    input_bit_count_ -= kBitsPerCode;
    return true;
}

uint32_t LzwCodec::Compress(uint8_t*& out, const uint8_t* input, uint32_t input_length) {
    out = nullptr;
    if (input == nullptr || input_length == 0 || !EnsureTables()) {
        return 0;
    }
    ResetReservoirs();
    output_capacity_ = 0;
    Output output(output_capacity_);
    // At most one code per input byte plus the end code and its trailing 0.
    if (!output.Reserve((static_cast<uint64_t>(input_length) + 2) * kBitsPerCode / 8)) {
        return 0;
    }
    for (int i = 0; i < kTableSize; ++i) {
        code_value_[i] = -1;
    }
    uint32_t next_code = kFirstCode;
    uint32_t string = input[0];
    for (uint32_t i = 1; i < input_length; ++i) {
        const uint8_t character = input[i];
        const int slot = FindSlot(string, character);
        if (code_value_[slot] != -1) {
            string = static_cast<uint32_t>(code_value_[slot]);
            continue;
        }
        if (next_code <= kMaxCode) {
            code_value_[slot] = static_cast<int32_t>(next_code++);
            prefix_code_[slot] = string;
            append_character_[slot] = character;
        }
        if (!WriteCode(output, string)) {
            return 0;
        }
        string = character;
    }
    if (!WriteCode(output, string) || !WriteCode(output, kEndCode) || !WriteCode(output, 0)) {
        return 0;
    }
    return output.HandOver(out);
}

// Pushes the string of code onto the decode stack from its last byte back to its first,
// starting at depth; returns the new depth, or -1 when the stack would overflow.
int LzwCodec::UnfoldString(uint32_t code, int depth) {
    while (code >= kFirstCode) {
        if (depth >= kStackSize) {
            return -1;
        }
        decode_stack_[depth++] = append_character_[code];
        code = prefix_code_[code];
    }
    if (depth >= kStackSize) {
        return -1;
    }
    decode_stack_[depth++] = static_cast<uint8_t>(code);
    return depth;
}

uint32_t LzwCodec::Decompress(uint8_t*& out, const uint8_t* input, uint32_t input_length) {
    out = nullptr;
    if (input == nullptr || !EnsureTables()) {
        return 0;
    }
    ResetReservoirs();
    output_capacity_ = 0;
    Output output(output_capacity_);
    // LZW rarely shrinks text below a third; a good first guess saves most regrowth.
    if (!output.Reserve(static_cast<uint64_t>(input_length) * 3 + 100)) {
        return 0;
    }
    uint32_t position = 0;
    uint32_t old_code = 0;
    if (!ReadCode(input, input_length, position, old_code) || old_code >= kFirstCode) {
        return 0;  // the first code is always a single byte
    }
    uint8_t character = static_cast<uint8_t>(old_code);
    if (!output.Emit(character)) {
        return 0;
    }
    uint32_t next_code = kFirstCode;
    for (;;) {
        uint32_t new_code = 0;
        if (!ReadCode(input, input_length, position, new_code)) {
            return 0;  // cut short before the end code
        }
        if (new_code == kEndCode) {
            break;
        }
        if (new_code > next_code) {
            return 0;  // a code the writer could not have defined yet
        }
        int depth = 0;
        if (new_code == next_code) {
            // The string being defined: the old string followed by its own first byte.
            decode_stack_[depth++] = character;
            depth = UnfoldString(old_code, depth);
        } else {
            depth = UnfoldString(new_code, depth);
        }
        if (depth < 0) {
            return 0;
        }
        character = decode_stack_[depth - 1];
        while (depth > 0) {
            if (!output.Emit(decode_stack_[--depth])) {
                return 0;
            }
        }
        if (next_code <= kMaxCode) {
            prefix_code_[next_code] = old_code;
            append_character_[next_code] = character;
            ++next_code;
        }
        old_code = new_code;
    }
    return output.HandOver(out);
}
