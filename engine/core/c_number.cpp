#include "engine/core/c_number.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool StartsHex(const char* p) {
    return p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

// from_chars refuses numbers beyond double's range where atof gives infinity or a zero; decide
// which by the sign of the exponent that is written (none written: the number is too large).
double OutOfRange(const char* p, bool hex) {
    const char mark = hex ? 'p' : 'e';
    for (; *p != '\0'; ++p) {
        if ((*p | 0x20) == mark) {
            return p[1] == '-' ? 0.0 : HUGE_VAL;
        }
    }
    return HUGE_VAL;
}

double ParseUnsigned(const char* p) {
    const bool hex = StartsHex(p);
    const char* first = hex ? p + 2 : p;
    const char* last = first + std::strlen(first);
    double value = 0.0;
    const auto result = std::from_chars(first, last, value,
                                        hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        return OutOfRange(first, hex);
    }
    // "0x" with no hexadecimal digits behind it reads as the 0 before the x.
    return result.ec == std::errc() ? value : 0.0;
}

}  // namespace

double CParseNumber(const char* text) {
    if (text == nullptr) {
        return 0.0;
    }
    const char* p = text;
    while (IsCSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes no sign of its own; a second sign is no number.
    if (*p == '+' || *p == '-') {
        return 0.0;
    }
    const double value = ParseUnsigned(p);
    return negative ? -value : value;
}

float CParseFloat(const char* text) {
    const double value = CParseNumber(text);
    // Narrowing a double beyond float's range is undefined behaviour.
    if (value > FLT_MAX) {
        return HUGE_VALF;
    }
    if (value < -FLT_MAX) {
        return -HUGE_VALF;
    }
    return static_cast<float>(value);
}

size_t CFormatFixed(char* buffer, size_t size, double value, int decimals) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    if (decimals < 0 || decimals > 6) {
        buffer[0] = '\0';
        return 0;
    }
    const auto result =
        std::to_chars(buffer, buffer + size - 1, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) {
        buffer[0] = '\0';
        return 0;
    }
    *result.ptr = '\0';
    return static_cast<size_t>(result.ptr - buffer);
}
