#pragma once

#include <cstddef>

// Number text in the C numeric locale whatever locale the process runs in: the files the program
// reads and writes use "." as the decimal point on every machine.

// atof's reading of text: leading white space, a sign, a decimal or "0x" hexadecimal number, "inf"
// or "nan"; the longest such prefix counts, and text that is no number gives 0.0. Null gives 0.0.
double CParseNumber(const char* text);

// printf's "%f" of value (six decimals) into buffer, NUL-terminated. Returns the length, or 0
// when the buffer is too small (the buffer then holds the empty text). 330 bytes always suffice.
size_t CFormatFixed(char* buffer, size_t size, double value);

inline constexpr size_t kCFixedBufferSize = 330;
