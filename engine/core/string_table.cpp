/*
 * Builds a list of key and text pairs from script text and answers lookups by walking it from the
 * head. Load passes the reader's buffer to AddFromText, which finds each entry with NextToken and
 * has Add copy it, so entries outlive the reader's text when another file is loaded. Loads append,
 * and with equal keys the earlier entry wins. Returned texts belong to the table and last until
 * Clear or the destructor.
 */
#include "engine/core/string_table.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsToken(const char* token, const char* word) {
    return std::strcmp(token, word) == 0;
}

}  // namespace

StringTable::~StringTable() {
    Clear();
}

void StringTable::Clear() {
    while (!m_entries.IsEmpty()) {
        Entry* entry = static_cast<Entry*>(m_entries.RemoveTail());
        std::free(entry->pText);
        std::free(entry);
    }
}

bool StringTable::Add(const char* key, const char* text, uint32_t length) {
    Entry* entry = static_cast<Entry*>(std::malloc(sizeof(Entry)));
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    // AddTail runs last, only when both allocations succeeded, so a failure leaves nothing linked
    // and both blocks can be freed.
    if (entry == nullptr || copy == nullptr || m_entries.AddTail(entry) == nullptr) {
        std::free(entry);
        std::free(copy);
        return false;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    std::memset(entry->szKey, 0, sizeof(entry->szKey));
    // Copies at most 127 characters into the zeroed 128, so the NUL stays even when the key is
    // cut.
    std::strncpy(entry->szKey, key, kMaxKeyLength);
    entry->pText = copy;
    return true;
}

uint32_t StringTable::Load(const char* path) {
    if (m_reader.LoadScript(path, nullptr, 0) == 0) {
        return 0;
    }
    return AddFromText(m_reader.GetText(), m_reader.GetSize());
}

uint32_t StringTable::AddFromText(const char* text, uint32_t length) {
    if (text == nullptr) {
        return 0;
    }
    const char* cursor = text;
    const char* const end = text + length;
    char key[kMaxKeyLength + 1];
    char token[kMaxKeyLength + 1];
    uint32_t added = 0;
    while (cursor < end) {
        if (ScriptReader::NextToken(key, sizeof(key), cursor, end, nullptr, 0) == nullptr ||
            ScriptReader::NextToken(token, sizeof(token), cursor, end, nullptr, 0) == nullptr) {
            break;
        }
        if (!IsToken(token, "{")) {
            continue;
        }
        // The text begins at its first token; separators and comments before it are dropped.
        const char* const start =
            ScriptReader::NextToken(token, sizeof(token), cursor, end, nullptr, 0);
        const char* stop = start;
        while (stop != nullptr && !IsToken(token, "}")) {
            stop = ScriptReader::NextToken(token, sizeof(token), cursor, end, nullptr, 0);
        }
        if (stop == nullptr) {
            break;  // the entry's "{" is never closed
        }
        // The two characters before the "}" (its line's CR LF) are not part of the text.
        const uint32_t span = static_cast<uint32_t>(stop - start);
        // A key that reads empty (a NUL byte) would match every lookup.
        if (stop != start && key[0] != '\0' && Add(key, start, span >= 2 ? span - 2 : 0)) {
            ++added;
        }
    }
    return added;
}

const char* StringTable::Lookup(const char* key) const {
    if (key == nullptr) {
        return nullptr;
    }
    // An entry "Name" also answers "PlayerName", so more specific keys belong earlier in the file.
    for (PtrListPos pos = m_entries.GetHeadPosition(); pos != nullptr; pos = pos->pNext) {
        const Entry* entry = PtrList::GetAtAs<Entry>(pos);
        if (std::strstr(key, entry->szKey) != nullptr) {
            return entry->pText;
        }
    }
    return nullptr;
}

const char* StringTable::LookupText(const char* text) const {
    if (text == nullptr) {
        return nullptr;
    }
    for (PtrListPos pos = m_entries.GetHeadPosition(); pos != nullptr; pos = pos->pNext) {
        const Entry* entry = PtrList::GetAtAs<Entry>(pos);
        if (std::strcmp(text, entry->szKey) == 0) {
            return entry->pText;
        }
    }
    // A text longer than 127 characters can still find its cut key here, as a substring.
    return Lookup(text);
}
