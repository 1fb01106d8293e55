#pragma once

#include <cstddef>

// Number text in the C numeric locale whatever locale the process runs in: the files the program
// reads and writes use "." as the decimal point on every machine.

// atof's reading of text: leading white space, a sign, a decimal or "0x" hexadecimal number, "inf"
// or "nan"; the longest such prefix counts, and text that is no number gives 0.0. Null gives 0.0.
double CParseNumber(const char* text);

// CParseNumber narrowed to float; numbers beyond float's range give an infinity of their sign.
float CParseFloat(const char* text);

// printf's "%.<decimals>f" of value (default "%f", six decimals) into buffer, NUL-terminated.
// Returns the length, or 0 when the buffer is too small (the buffer then holds the empty text).
// kCFixedBufferSize bytes always suffice for up to six decimals.
size_t CFormatFixed(char* buffer, size_t size, double value, int decimals = 6);

inline constexpr size_t kCFixedBufferSize = 330;
