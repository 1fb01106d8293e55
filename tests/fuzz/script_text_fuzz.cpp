#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/script_reader.h"
#include "engine/core/string_table.h"

// Any text must tokenize within its bounds: tokens fit their buffers, every block read moves the
// cursor on, and the string table keeps only what lies inside the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(data);
    const char* const end = text + size;

    char small[8];
    for (const char* cursor = text;;) {
        const char* start = ScriptReader::NextToken(small, sizeof(small), cursor, end, nullptr, 0);
        if (start == nullptr) {
            break;
        }
        if (start < text || cursor > end || cursor <= start ||
            std::strlen(small) >= sizeof(small)) {
            std::abort();
        }
    }

    ScriptReader reader;
    ScriptRange range;
    for (const char* cursor = text; reader.GetNextBlock(range, cursor, end); cursor = range.end) {
        if (range.end <= cursor || range.end > end || range.begin > range.end) {
            std::abort();
        }
    }

    D3DXVECTOR3 v(0, 0, 0);
    for (const char* cursor = text; ScriptReader::ReadVector(v, cursor, end) == 1;) {
        char out[kVectorTextSize];
        ScriptReader::FormatVector(out, sizeof(out), v);
    }

    StringTable table;
    table.AddFromText(text, static_cast<uint32_t>(size));
    if (table.Lookup("exit_q") != nullptr && table.GetCount() == 0) {
        std::abort();
    }
    return 0;
}
