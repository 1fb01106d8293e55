#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/win/file_search.h"
#include "platform/win/text_1252.h"

// Outside text (SDL text input, file names) of any bytes must convert without reading past its
// end, and what converts must come back unchanged; wildcard masks of any bytes must terminate.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string converted = Utf8To1252(input);
    if (converted.size() > size) {
        std::abort();
    }
    if (Utf8To1252(Cp1252ToUtf8(converted)) != converted) {
        std::abort();
    }
    const size_t half = size / 2;
    const std::string prefix(input.substr(0, half));
    PlatformWildcardMatch(prefix, input.substr(half));
    // "*" matches everything; a prefix followed by "*" matches itself with more behind it,
    // whatever wildcards the prefix holds.
    if (!PlatformWildcardMatch("*", input) ||
        !PlatformWildcardMatch(prefix + "*", prefix + "tail")) {
        std::abort();
    }
    return 0;
}
