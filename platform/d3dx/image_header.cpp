/*
 * Tells image formats apart by their first bytes and reads the declared width and height without
 * decoding texels, so that callers can refuse a file early. SniffImageFile comes first; its result
 * goes into DeclaredImageSize, which picks a reader by kind. That order matters, because some
 * readers skip checks that sniffing has already made. DDS, PNG, PPM and TGA sizes are read here,
 * while BMP and JPEG go on to ImageFileSize, JPEG only after its Huffman tables have been walked.
 * The functions share no state.
 */
#include <cstring>

#include "platform/d3dx/decoded_image.h"

namespace {

uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// PNG stores its numbers with the highest byte first: 00 00 01 00 is 256.
uint32_t ReadBig32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

// The length test comes first, so a file shorter than the magic is a plain mismatch and is not
// read past its end.
bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// Reads the PPM header's next number, passing blanks and "#" comments; false past the header's
// sane size or for a number of more than five digits (no side or sample range needs more).
bool NextPpmNumber(const uint8_t* data, size_t size, size_t* at, uint32_t* value) {
    constexpr size_t kMaxHeader = 1024;
    const size_t end = size < kMaxHeader ? size : kMaxHeader;
    while (*at < end) {
        const uint8_t c = data[*at];
        if (c == '#') {
            // Stops on the line end without passing it; the next turn of the outer loop takes it
            // as a blank.
            while (*at < end && data[*at] != '\n' && data[*at] != '\r') {
                ++*at;
            }
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            ++*at;
        } else {
            break;
        }
    }
    uint32_t digits = 0;
    *value = 0;
    while (*at < end && data[*at] >= '0' && data[*at] <= '9') {
        // Five digits give at most 99999, so the multiplication below cannot overflow.
        if (++digits > 5) {
            return false;
        }
        *value = *value * 10 + (data[*at] - '0');
        ++*at;
    }
    // At least one digit is needed, and a byte must follow inside the limit: a number touching the
    // end may be cut short. The position stays on that following byte, where the next call goes
    // on.
    return digits > 0 && *at < end;
}

bool PpmSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height,
             const char** why) {
    // Starts behind the two bytes "P6", which sniffing has already matched.
    size_t at = 2;
    uint32_t maxValue = 0;
    // All three calls move the same position, so their order is the order in the file: width,
    // height, largest sample value.
    if (!NextPpmNumber(data, size, &at, width) || !NextPpmNumber(data, size, &at, height) ||
        !NextPpmNumber(data, size, &at, &maxValue)) {
        *why = "damaged PPM header";
        return false;
    }
    if (maxValue == 0 || maxValue > 255) {
        *why = "PPM samples wider than 8 bits are not supported";
        return false;
    }
    return true;
}

uint32_t Read16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

// The TGA header as the image library's TGA reader accepts it: colour-mapped (types 1, 9),
// true-colour or grey (2, 3, 10, 11), with a sane pixel depth.
bool TgaHeaderIsSane(const uint8_t* data, size_t size) {
    constexpr size_t kHeader = 18;
    // The size test guards the fixed offsets read below, the highest being 16. Byte 1 says whether
    // there is a colour map and may only be 0 or 1.
    if (size < kHeader || data[1] > 1) {
        return false;
    }
    const uint8_t type = data[2];
    const uint8_t bits = data[16];
    // With a colour map the texels are indices, so only 8 or 16 bits fit, and the depth of the
    // map's entries is checked separately.
    if (data[1] == 1) {
        const uint8_t mapBits = data[7];
        return (type == 1 || type == 9) && (bits == 8 || bits == 16) &&
               (mapBits == 8 || mapBits == 15 || mapBits == 16 || mapBits == 24 || mapBits == 32);
    }
    return (type == 2 || type == 3 || type == 10 || type == 11) &&
           (bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32);
}

// Walks a JPEG file's marker segments and checks each Huffman table's code counts (at most 256
// codes a table, as the format allows): the image library would write past its table otherwise.
bool JpegTablesAreSane(const uint8_t* data, size_t size) {
    size_t at = 2;  // behind the start-of-image marker
    // Four bytes must be left: the two of the marker and the two of the segment length.
    while (at + 4 <= size) {
        if (data[at] != 0xFF) {
            ++at;  // entropy-coded data between the segments
            continue;
        }
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD8)) {
            // Steps one byte, not two, because the second FF of a pair may itself begin a marker:
            // in FF FF C4 the table marker is found on the next turn.
            ++at;  // fill bytes, stuffed bytes, restart markers: no segment
            continue;
        }
        if (marker == 0xD9) {
            return true;  // end of image
        }
        // The length is big-endian and includes its own two bytes, hence the minimum of 2. A
        // length of 67 puts the next marker 69 bytes after this one.
        const size_t length = (static_cast<size_t>(data[at + 2]) << 8) | data[at + 3];
        if (length < 2 || at + 2 + length > size) {
            return false;
        }
        if (marker == 0xC4) {
            // One segment may hold several tables. Each has an identifying byte, 16 counts for
            // code lengths 1 to 16, then one byte per code, so a table with 12 codes takes 17 + 12
            // = 29 bytes.
            for (size_t table = at + 4, end = at + 2 + length; table < end;) {
                if (table + 17 > end) {
                    return false;
                }
                uint32_t codes = 0;
                for (size_t i = 1; i <= 16; ++i) {
                    codes += data[table + i];
                }
                if (codes > 256) {
                    return false;
                }
                table += 17 + codes;
            }
        }
        at += 2 + length;
    }
    // Data that ends without an end marker passes: this walk judges the tables, not whether the
    // image is complete.
    return true;
}

}  // namespace

bool IsTgaFile(const uint8_t* data, size_t size) {
    return TgaHeaderIsSane(data, size);
}

ImageFileKind SniffImageFile(const uint8_t* data, size_t size) {
    if (StartsWith(data, size, "DDS ", 4)) {
        return ImageFileKind::kDds;
    }
    if (StartsWith(data, size, "BM", 2)) {
        return ImageFileKind::kBmp;
    }
    if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) {
        return ImageFileKind::kPng;
    }
    if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) {
        return ImageFileKind::kJpeg;
    }
    if (StartsWith(data, size, "P6", 2)) {
        return ImageFileKind::kPpm;
    }
    // Tried last, because a TGA file is known only by plausible header fields, and these could
    // also match a file that carries a real magic.
    return IsTgaFile(data, size) ? ImageFileKind::kTga : ImageFileKind::kNone;
}

// When this returns false, width and height may already have been written, so callers should use
// them only on success.
bool DeclaredImageSize(const uint8_t* data, size_t size, ImageFileKind kind, uint32_t* width,
                       uint32_t* height, const char** why) {
    *why = "";
    switch (kind) {
        case ImageFileKind::kNone:
            *why = "not an image format a texture can be";
            return false;
        case ImageFileKind::kDds:
            // The width is the last field read and ends at byte 20.
            if (size < 20) {
                *why = "DDS header cut short";
                return false;
            }
            *height = Read32(data + 12);
            *width = Read32(data + 16);
            return true;
        case ImageFileKind::kPng:
            // The header chunk comes first: its width and height stand at 16 and 20.
            if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) {
                *why = "damaged PNG header";
                return false;
            }
            *width = ReadBig32(data + 16);
            *height = ReadBig32(data + 20);
            return true;
        case ImageFileKind::kPpm:
            return PpmSize(data, size, width, height, why);
        // No size test here: the kind must come from SniffImageFile, which gives kTga only for at
        // least 18 bytes.
        case ImageFileKind::kTga:
            *width = Read16(data + 12);
            *height = Read16(data + 14);
            return true;
        case ImageFileKind::kJpeg:
            if (!JpegTablesAreSane(data, size)) {
                *why = "damaged JPEG tables";
                return false;
            }
            if (!ImageFileSize(data, size, width, height)) {
                *why = "damaged image header";
                return false;
            }
            return true;
        // Of the kinds in the enum only kBmp arrives here; a newly added kind would silently take
        // this path too.
        default:
            if (!ImageFileSize(data, size, width, height)) {
                *why = "damaged image header";
                return false;
            }
            return true;
    }
}
