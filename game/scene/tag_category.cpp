/*
 * Keeps an owned list of named tag categories and picks one by searching for its name inside a
 * longer text.
 */
#include "game/scene/tag_category.h"

#include <cstring>
#include <memory>
#include <new>

TagCategory* NamedEntryList::Add(const char* name, uint8_t type, uint32_t value) {
    // The braces zero the name, so copying at most 15 characters leaves a terminator in place.
    std::unique_ptr<TagCategory> entry(new (std::nothrow) TagCategory{});
    if (entry == nullptr) {
        return nullptr;
    }
    if (name != nullptr) {
        std::strncpy(entry->name, name, kTagCategoryNameSize - 1);
    }
    entry->type = type;
    entry->value = value;
    // The entry stays owned here until the list has taken it, so a failed append frees it.
    if (m_list->AddTail(entry.get()) == nullptr) {
        return nullptr;
    }
    return entry.release();
}

const TagCategory* NamedEntryList::Find(const char* text) const {
    if (text == nullptr) {
        return nullptr;
    }
    for (PtrListPos pos = m_list->GetHeadPosition(); pos != nullptr;) {
        const TagCategory* entry = m_list->GetNextAs<TagCategory>(pos);
        // An empty name would occur in every text. Registration order matters: with "pipe" added
        // before "pipe2", the text "pipe2_a" gives "pipe".
        if (entry->name[0] != '\0' && std::strstr(text, entry->name) != nullptr) {
            return entry;
        }
    }
    return nullptr;
}

const TagCategory* NamedEntryList::GetAt(uint32_t i) const {
    const PtrListPos pos = m_list->FindIndex(static_cast<int32_t>(i));
    return pos != nullptr ? PtrList::GetAtAs<TagCategory>(pos) : nullptr;
}

void NamedEntryList::Clear() {
    for (PtrListPos pos = m_list->GetHeadPosition(); pos != nullptr;) {
        // The position moves on before the entry is deleted.
        delete m_list->GetNextAs<TagCategory>(pos);
    }
    m_list->RemoveAll();
}
