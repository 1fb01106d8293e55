#pragma once

#include <cstdint>
#include <new>

#include "engine/core/mirn_string.h"

// The runtime class registry: objects of a registered class can be made by the class's name (the
// GUI layouts name each control's class). CMirnObject is the root of every registered class;
// CMirnClass is one record of the registry.
//
// A class takes part with the two macros:
//
//     class CMirnButton : public CMirnWnd {
//         MIRN_DECLARE_CLASS(CMirnButton)
//     public: ...
//     };
//     MIRN_IMPLEMENT_CLASS(CMirnButton, CMirnWnd)     // in its .cpp
//
// which give it the static factory CreateInstance and the static record accessor GetThisClass.
// A record joins the registry the first time its GetThisClass runs. Static libraries drop
// unreferenced static initialisers, so the application frame registers the engine's classes
// at the start of its start-up (RegisterEngineGuiClasses, engine/gui/gui_classes.h), and the
// game's application its own at the same point, before any layout loads.

class CMirnClass;

// Where Store writes: a sink of bytes.
class CMirnStoreStream {
public:
    virtual ~CMirnStoreStream() = default;
    // Writes size bytes; false when the write failed.
    virtual bool Write(const void* data, uint32_t size) = 0;
};

using MirnFactory = class CMirnObject* (*)();

#define MIRN_DECLARE_CLASS(Name)          \
public:                                   \
    static CMirnObject* CreateInstance(); \
    static CMirnClass* GetThisClass();    \
                                          \
private:

// Base is the base class (its record is taken from its GetThisClass, so the order in which
// records join does not matter for the links).
#define MIRN_IMPLEMENT_CLASS(Name, Base)                                                           \
    CMirnObject* Name::CreateInstance() {                                                          \
        return MirnCreateObject<Name>(Name::GetThisClass());                                       \
    }                                                                                              \
    CMirnClass* Name::GetThisClass() {                                                             \
        static CMirnClass record(#Name, static_cast<uint32_t>(sizeof(Name)), Base::GetThisClass(), \
                                 &Name::CreateInstance);                                           \
        return &record;                                                                            \
    }

class CMirnObject {
    MIRN_DECLARE_CLASS(CMirnObject)

public:
    CMirnObject() = default;
    virtual ~CMirnObject() = default;
    CMirnObject(const CMirnObject&) = delete;
    CMirnObject& operator=(const CMirnObject&) = delete;

    // Writes the object; nothing for plain objects.
    virtual void Store(CMirnStoreStream& stream);

    // The record the object was made from; null for objects built by their constructor.
    CMirnClass* GetClass() const { return m_pClass; }
    void SetClass(CMirnClass* record) { m_pClass = record; }
    // True when the object's record is record or derives from it (false without a record).
    bool IsKindOf(const CMirnClass* record) const;

private:
    CMirnClass* m_pClass = nullptr;
};

class CMirnClass : public CMirnObject {
    MIRN_DECLARE_CLASS(CMirnClass)

public:
    // Fills the record and puts it at the front of the registry.
    CMirnClass(const char* name, uint32_t objectSize, CMirnClass* base, MirnFactory factory);
    // Leaves the registry, so that no lookup meets a destroyed record.
    ~CMirnClass() override;

    // Writes the name's length (32 bits, little-endian) and then its characters.
    void Store(CMirnStoreStream& stream) override;

    // The most recently registered record whose name equals name byte for byte, or null.
    static CMirnClass* FindClass(const CMirnString& name);
    static CMirnClass* FindClass(const char* name);
    // A new object made by the factory; null without factory or when the factory fails.
    CMirnObject* CreateObject() const;

    // True when this record is base or one of its bases is.
    bool IsDerivedFrom(const CMirnClass* base) const;

    const char* GetName() const { return m_pszName; }
    uint32_t GetObjectSize() const { return m_nObjectSize; }
    CMirnClass* GetBase() const { return m_pBase; }
    CMirnClass* GetNextClass() const { return m_pNextClass; }
    // The front of the registry (the last record registered), or null.
    static CMirnClass* GetFirstClass();

private:
    CMirnClass* m_pNextClass = nullptr;
    const char* m_pszName;
    uint32_t m_nObjectSize;
    CMirnClass* m_pBase;
    MirnFactory m_pfnFactory;
};

// The body of every CreateInstance: a new object with its record set, or null when memory ran
// out. The caller owns the object.
template <class T>
CMirnObject* MirnCreateObject(CMirnClass* record) {
    T* object = new (std::nothrow) T();
    if (object != nullptr) {
        object->SetClass(record);
    }
    return object;
}
