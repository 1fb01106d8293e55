#pragma once

#include <cstdint>

#include "engine/core/ptr_list.h"
#include "engine/core/script_reader.h"

// The texts the player reads (captions, questions, messages), looked up by key. The file is a
// sequence of entries: a key token, "{", the text, "}" on a line of its own. The text is taken
// raw, line breaks, commas and blanks included, up to the CR LF before the "}".
class StringTable {
public:
    static constexpr uint32_t kMaxKeyLength = 127;

    struct Entry {
        char szKey[kMaxKeyLength + 1];
        char* pText;  // malloc'ed, NUL-terminated
    };

    StringTable() : m_entries(20) {}
    virtual ~StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // Appends the file's entries; returns how many were added. 0 when the file cannot be read
    // (the table then stays as it was). Keys longer than kMaxKeyLength are cut.
    uint32_t Load(const char* path);
    // Load on a text already in memory (length bytes); returns how many entries were added.
    uint32_t AddFromText(const char* text, uint32_t length);
    // The text of the first entry, in file order, whose key occurs within key (a substring
    // test); null when there is none, and the caller shows the key itself.
    const char* Lookup(const char* key) const;
    // The text every GUI caption, label and static text shows: the entry whose key equals text
    // exactly, else Lookup's substring rule, else null (the caller shows the text itself). The
    // exact match first, so that a caption "Options" is not taken by an earlier key "on".
    const char* LookupText(const char* text) const;
    void Clear();

    uint32_t GetCount() const { return m_entries.GetCount(); }

private:
    bool Add(const char* key, const char* text, uint32_t length);

    ScriptReader m_reader;
    PtrList m_entries;
};
