#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/ptr_list.h"

// Type bytes of the categories that the rules test.
inline constexpr uint8_t kTagTypePipe = 1;
inline constexpr uint8_t kTagTypeLight = 2;
inline constexpr uint8_t kTagTypeHeat = 3;
inline constexpr uint8_t kTagTypeWind = 4;
inline constexpr uint8_t kTagTypeGear = 5;
inline constexpr uint8_t kTagTypeMechanic = 10;
inline constexpr uint8_t kTagTypeMagnet = 11;
inline constexpr uint8_t kTagTypeRope = 253;  // rope or fuze
inline constexpr uint8_t kTagTypePower = 254;
inline constexpr uint8_t kTagTypeBelt = 255;
// Links of this type or above are connections that only the player takes apart.
inline constexpr uint8_t kTagTypeFirstConnection = 250;

inline constexpr size_t kTagCategoryNameSize = 16;

// One kind of snap point. A value of 0 makes two tags of the kind link only when they face each
// other.
struct TagCategory {
    char name[kTagCategoryNameSize];  // zero-terminated, at most 15 characters
    uint8_t type;
    uint32_t value;
};

// The tag categories in registration order; owns its entries.
class NamedEntryList {
public:
    NamedEntryList() = default;
    ~NamedEntryList() { Clear(); }
    NamedEntryList(const NamedEntryList&) = delete;
    NamedEntryList& operator=(const NamedEntryList&) = delete;

    // A new entry at the end (the name cut to 15 characters); null when memory runs out.
    TagCategory* Add(const char* name, uint8_t type, uint32_t value);
    // The first entry whose name occurs in text (case-sensitive); null when none does.
    const TagCategory* Find(const char* text) const;
    void Clear();

    uint32_t GetCount() const { return m_list->GetCount(); }
    const TagCategory* GetAt(uint32_t i) const;

private:
    PtrListHolder m_list{20};
};
