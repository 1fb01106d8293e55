#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Text inside the program is Windows-1252; the outside world (SDL text input, file names, window
// titles) speaks UTF-8. These convert at that boundary.

// The Windows-1252 byte of a Unicode code point, or -1 when the code page has none.
int CodePointTo1252(uint32_t codePoint);
// The code point of a Windows-1252 byte (the five unassigned bytes map to themselves).
uint32_t Cp1252ToCodePoint(uint8_t byte);

// Decodes the next UTF-8 sequence at text[*pos], advancing *pos; malformed bytes give U+FFFD
// and advance by one.
uint32_t NextUtf8CodePoint(std::string_view text, size_t* pos);

// UTF-8 to Windows-1252. Characters the code page lacks are dropped (or, when `ok` is given,
// reported by clearing it).
std::string Utf8To1252(std::string_view utf8, bool* ok = nullptr);
std::string Cp1252ToUtf8(std::string_view text1252);
