#include "engine/core/mirn_object.h"

#include <cstring>

namespace {

// The front of the registry list.
CMirnClass* g_pFirstClass = nullptr;
// The record named "CMirnClass", once it exists: the class record of every record.
CMirnClass* g_pRecordClass = nullptr;

}  // namespace

CMirnObject* CMirnObject::CreateInstance() {
    return MirnCreateObject<CMirnObject>(CMirnObject::GetThisClass());
}

CMirnClass* CMirnObject::GetThisClass() {
    static CMirnClass record("CMirnObject", static_cast<uint32_t>(sizeof(CMirnObject)), nullptr,
                             &CMirnObject::CreateInstance);
    return &record;
}

void CMirnObject::Store(CMirnStoreStream& /*stream*/) {}

bool CMirnObject::IsKindOf(const CMirnClass* record) const {
    return m_pClass != nullptr && m_pClass->IsDerivedFrom(record);
}

// A record is no object one makes by name: its factory is left out.
CMirnObject* CMirnClass::CreateInstance() {
    return nullptr;
}

CMirnClass* CMirnClass::GetThisClass() {
    static CMirnClass record("CMirnClass", static_cast<uint32_t>(sizeof(CMirnClass)),
                             CMirnObject::GetThisClass(), nullptr);
    return &record;
}

CMirnClass::CMirnClass(const char* name, uint32_t objectSize, CMirnClass* base, MirnFactory factory)
    : m_pNextClass(g_pFirstClass),
      m_pszName(name),
      m_nObjectSize(objectSize),
      m_pBase(base),
      m_pfnFactory(factory) {
    g_pFirstClass = this;
    // Every record's own record is the one named "CMirnClass". Asking for it here would recurse
    // while the records of the root classes are being built, so the records made before it are
    // given it when it arrives.
    if (std::strcmp(name, "CMirnClass") == 0) {
        g_pRecordClass = this;
        for (CMirnClass* record = g_pFirstClass; record != nullptr; record = record->m_pNextClass) {
            record->SetClass(this);
        }
    } else {
        SetClass(g_pRecordClass);
    }
}

CMirnClass::~CMirnClass() {
    for (CMirnClass** link = &g_pFirstClass; *link != nullptr; link = &(*link)->m_pNextClass) {
        if (*link == this) {
            *link = m_pNextClass;
            break;
        }
    }
    if (g_pRecordClass == this) {
        g_pRecordClass = nullptr;
    }
}

void CMirnClass::Store(CMirnStoreStream& stream) {
    const uint32_t length =
        m_pszName != nullptr ? static_cast<uint32_t>(std::strlen(m_pszName)) : 0;
    const uint8_t bytes[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length >> 16),
                              static_cast<uint8_t>(length >> 24)};
    if (stream.Write(bytes, 4) && length > 0) {
        stream.Write(m_pszName, length);
    }
}

CMirnClass* CMirnClass::FindClass(const CMirnString& name) {
    return FindClass(name.GetText());
}

CMirnClass* CMirnClass::FindClass(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (CMirnClass* record = g_pFirstClass; record != nullptr; record = record->m_pNextClass) {
        if (record->m_pszName != nullptr && std::strcmp(record->m_pszName, name) == 0) {
            return record;
        }
    }
    return nullptr;
}

CMirnObject* CMirnClass::CreateObject() const {
    return m_pfnFactory != nullptr ? m_pfnFactory() : nullptr;
}

bool CMirnClass::IsDerivedFrom(const CMirnClass* base) const {
    if (base == nullptr) {
        return false;
    }
    for (const CMirnClass* record = this; record != nullptr; record = record->m_pBase) {
        if (record == base) {
            return true;
        }
    }
    return false;
}

CMirnClass* CMirnClass::GetFirstClass() {
    return g_pFirstClass;
}
