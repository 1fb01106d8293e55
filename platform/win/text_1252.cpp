/*
 * Converts between Windows-1252 bytes and UTF-8 by way of Unicode code points. Bytes below 0x80
 * and from 0xA0 up equal their code points; the 32 in between go through one table, which is read
 * by index in one direction and searched in the other. Decoding always moves forward, so the
 * string loop ends on malformed input too.
 */
#include "platform/win/text_1252.h"

namespace {

// Code points of the bytes 0x80..0x9F; 0 marks the five bytes the code page leaves unassigned.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr uint32_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Three bytes are enough, because the highest code point that a byte of the code page maps to is
// 0x2122. The euro sign, 0x20AC, becomes E2 82 AC.
void AppendUtf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

int CodePointTo1252(uint32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<int>(codePoint);
    }
    // Zero marks in the table cannot match code point 0, which has already returned above. Code
    // point 0x81 gives byte 0x81, as its slot is unassigned, but 0x85 gives -1, as that byte means
    // 0x2026.
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == codePoint) {
            return 0x80 + i;
        }
        // The five unassigned bytes stand for themselves, so that they survive a round trip.
        if (kHighControls[i] == 0 && codePoint == 0x80u + i) {
            return 0x80 + i;
        }
    }
    return -1;
}

uint32_t Cp1252ToCodePoint(uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0 && kHighControls[byte - 0x80] != 0) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

// The caller must make sure that *pos is inside the text, since the first byte is read unchecked.
uint32_t NextUtf8CodePoint(std::string_view text, size_t* pos) {
    const auto lead = static_cast<uint8_t>(text[*pos]);
    int extra = 0;
    uint32_t cp = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        ++*pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++*pos;
        return kReplacement;
    }
    // The sequence is cut off by the end of the text: a three-byte lead at position 4 of 6 bytes
    // needs position 6. Only the lead is skipped, so the bytes after it are decoded on their own.
    if (*pos + static_cast<size_t>(extra) >= text.size()) {
        ++*pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto byte = static_cast<uint8_t>(text[*pos + i]);
        if (!IsContinuation(byte)) {
            ++*pos;
            return kReplacement;
        }
        cp = (cp << 6) | (byte & 0x3F);
    }
    *pos += extra + 1;
    // Rejects overlong forms, such as C0 80 for zero, surrogates, and values beyond Unicode. Here
    // the whole sequence has already been passed.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return kReplacement;
    }
    return cp;
}

std::string Utf8To1252(std::string_view utf8, bool* ok) {
    std::string out;
    size_t pos = 0;
    if (ok != nullptr) {
        *ok = true;
    }
    while (pos < utf8.size()) {
        // Malformed input arrives as U+FFFD, which the code page lacks, so it is dropped and
        // clears ok as well.
        const int byte = CodePointTo1252(NextUtf8CodePoint(utf8, &pos));
        if (byte < 0) {
            if (ok != nullptr) {
                *ok = false;
            }
            continue;
        }
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view text1252) {
    std::string out;
    out.reserve(text1252.size());
    for (const char c : text1252) {
        AppendUtf8(Cp1252ToCodePoint(static_cast<uint8_t>(c)), &out);
    }
    return out;
}
