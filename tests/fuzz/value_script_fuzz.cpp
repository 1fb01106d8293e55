#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/ptr_list.h"
#include "engine/core/value_script.h"

// Any text must parse without reading outside it; every entry found has a key and a value text
// (a key may read empty when it starts with a NUL byte).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(data);
    const uint32_t n = static_cast<uint32_t>(size);

    ValueScript named;
    named.SetName("System");
    named.Parse(text, n);

    PtrList sections(1);
    ValueScript::ParseAll(text, n, sections);
    for (PtrListPos pos = sections.GetHeadPosition(); pos != nullptr;) {
        ValueScript* section = sections.GetNextAs<ValueScript>(pos);
        for (PtrListPos e = section->GetEntries().GetHeadPosition(); e != nullptr;) {
            const ValueEntry* entry = section->GetEntries().GetNextAs<ValueEntry>(e);
            if (!entry->strKey.HasText() || !entry->strValue.HasText()) {
                std::abort();
            }
        }
        if (section->GetSectionLength() > n) {
            std::abort();
        }
        delete section;
    }
    return 0;
}
