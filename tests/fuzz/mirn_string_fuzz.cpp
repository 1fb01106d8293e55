/*
 * Splits a text with both token readers, then searches, cuts and edits it at positions that often
 * lie outside it.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/mirn_string.h"

namespace {
void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Every token reader must end, and every token must be a piece of the text without delimiters.
void SplitAll(const CMirnString& s, const char* delimiters, bool emptyFieldsCount) {
    CMirnString token;
    int32_t position = 0;
    int32_t last = -1;
    while (true) {
        position = emptyFieldsCount ? s.ReadUntil(token, position, delimiters)
                                    : s.Tokenize(token, position, delimiters);
        if (position < 0) {
            return;
        }
        // Each position must exceed the last, which is what guarantees that the loop ends. It may
        // reach one past the text's length.
        Check(position > last && static_cast<uint32_t>(position) <= s.GetLength() + 1);
        Check(token.GetText() != nullptr && std::strpbrk(token.GetText(), delimiters) == nullptr);
        Check(emptyFieldsCount || !token.IsEmpty());
        last = position;
    }
}
}  // namespace

// First byte: delimiter count; then the delimiters, then the text (cut at its first NUL).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) {
        return 0;
    }
    const size_t count = data[0] % 8;
    if (size < 1 + count) {
        return 0;
    }
    const std::string delimiters(reinterpret_cast<const char*>(data + 1), count);
    const std::string text(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);
    const CMirnString s(text.c_str());
    SplitAll(s, delimiters.c_str(), false);
    SplitAll(s, delimiters.c_str(), true);

    const int32_t length = static_cast<int32_t>(s.GetLength());
    // Ranges from -64 to 191. With a first byte of 0 and a text of 10 characters, a is -64 and b
    // is 74.
    const int32_t a = static_cast<int32_t>(data[0]) - 64;
    const int32_t b = length - a;
    const CMirnString mid = s.Mid(a, b);
    Check(mid.GetLength() <= s.GetLength());
    // A match must start inside the text, so an empty text has to give a negative result.
    Check(s.Find(a, delimiters.c_str()) < length);

    CMirnString edited(s);
    edited.Insert(a, delimiters.c_str());
    // The text must grow by the full insertion even when a is out of range. strlen is used because
    // a NUL among the delimiters ends the inserted string early.
    Check(edited.GetLength() == s.GetLength() + std::strlen(delimiters.c_str()));
    edited.Delete(b, a);
    Check(edited.GetText() == nullptr || std::strlen(edited.GetText()) == edited.GetLength());
    return 0;
}
