/*
 * Keeps particle effects in a pointer list that owns its entries, each of which owns its emitters.
 * An entry is built completely before it joins the list, and leaves the list before it is deleted,
 * so a walk through the list meets no half-built or freed entry.
 */
#include "game/scene/effect_list.h"

#include <memory>
#include <new>

EffectEntry::~EffectEntry() {
    delete box;
    delete cone;
}

ParticleEmitter* EffectEntry::Emitter() const {
    return cone != nullptr ? static_cast<ParticleEmitter*>(cone) : box;
}

EffectEntry* EffectList::Add(int8_t kind, GfxEntry* texture, uint8_t blend) {
    // The smart pointer holds the entry until it is in the list, so each early return frees it
    // with any emitter made.
    std::unique_ptr<EffectEntry> entry(new (std::nothrow) EffectEntry);
    if (entry == nullptr) {
        return nullptr;
    }
    entry->texture = texture;
    entry->blend = blend;
    if (kind == kKindCone) {
        entry->cone = new (std::nothrow) ParticleConeEmitter;
        if (entry->cone == nullptr) {
            return nullptr;
        }
    } else if (kind == kKindBox) {
        entry->box = new (std::nothrow) ParticleBoxEmitter;
        if (entry->box == nullptr) {
            return nullptr;
        }
    }
    if (m_list->AddTail(entry.get()) == nullptr) {
        return nullptr;
    }
    return entry.release();
}

bool EffectList::Contains(const EffectEntry* entry) const {
    return entry != nullptr && m_list->Find(const_cast<EffectEntry*>(entry)) != nullptr;
}

void EffectList::Remove(EffectEntry* entry) {
    if (entry == nullptr) {
        return;
    }
    // The lookup compares pointers without reading the entry, so removing one already gone does
    // nothing.
    const PtrListPos pos = m_list->Find(entry);
    if (pos == nullptr) {
        return;
    }
    m_list->RemoveAt(pos);
    delete entry;
}

void EffectList::Clear() {
    while (m_list->GetCount() > 0) {
        delete static_cast<EffectEntry*>(m_list->RemoveTail());
    }
}

void EffectList::Step(double dt) {
    for (PtrListPos pos = m_list->GetHeadPosition(); pos != nullptr;) {
        // GetNextAs moves pos on to the following entry, which is why the loop header has no step.
        EffectEntry* entry = m_list->GetNextAs<EffectEntry>(pos);
        if (entry->box != nullptr) {
            entry->box->Update(&dt);
        }
        if (entry->cone != nullptr) {
            entry->cone->Update(&dt);
        }
    }
}
