/*
 * Writes the input to a scratch file and loads its sections, then saves each one and loads it back
 * by name to compare the entries in order. Input that does not load is passed over. The process id
 * in the path keeps parallel fuzz processes off each other's file.
 */
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/ptr_list.h"
#include "engine/core/value_script.h"
#include "tests/fuzz/fuzz_support.h"

// A value script that loads must save each of its sections and reload it with the same entries.
namespace {

using fuzz::Check;
using fuzz::WriteInput;

bool SameEntries(ValueScript& a, ValueScript& b) {
    PtrListPos x = a.GetEntries().GetHeadPosition();
    PtrListPos y = b.GetEntries().GetHeadPosition();
    while (x != nullptr && y != nullptr) {
        const ValueEntry* ea = a.GetEntries().GetNextAs<ValueEntry>(x);
        const ValueEntry* eb = b.GetEntries().GetNextAs<ValueEntry>(y);
        if (!(ea->strKey == eb->strKey) || !(ea->strValue == eb->strValue)) {
            return false;
        }
    }
    // Both walks must run out together: a list that is only the beginning of the other leaves one
    // position non-null.
    return x == nullptr && y == nullptr;
}

void DeleteAll(PtrList& list) {
    while (!list.IsEmpty()) {
        delete static_cast<ValueScript*>(list.RemoveTail());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) {
        return 0;
    }
    const std::string path = "/tmp/zor_value_fuzz_" + std::to_string(getpid()) + ".vsc";
    if (!WriteInput(path, data, size)) {
        return 0;
    }
    PtrList sections(8);
    if (SUCCEEDED(ValueScript::LoadAll(path.c_str(), sections))) {
        for (PtrListPos pos = sections.GetHeadPosition(); pos != nullptr;) {
            ValueScript* section = sections.GetNextAs<ValueScript>(pos);
            // The scratch path is reused here, since the input's sections are already in the list.
            Check(SUCCEEDED(section->Save(path.c_str())));
            ValueScript back;
            Check(SUCCEEDED(back.Load(path.c_str(), section->GetName().GetText())));
            Check(SameEntries(*section, back));
        }
    }
    // This also runs after a failed load, so sections it may have left in the list are freed.
    DeleteAll(sections);
    std::remove(path.c_str());
    return 0;
}
