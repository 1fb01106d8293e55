#pragma once

#include <cstdint>

#include "engine/core/ptr_list.h"
#include "engine/render/particles.h"

class GfxEntry;

// One particle effect: up to two emitters drawn with one texture in one blending pass.
// The entry owns its emitters.
struct EffectEntry {
    static constexpr uint8_t kAdditive = 0;
    static constexpr uint8_t kAlphaBlended = 1;

    EffectEntry() = default;
    ~EffectEntry();
    EffectEntry(const EffectEntry&) = delete;
    EffectEntry& operator=(const EffectEntry&) = delete;

    // The entry's emitter: its cone emitter, else its box emitter; null when it has neither.
    ParticleEmitter* Emitter() const;

    ParticleBoxEmitter* box = nullptr;    // kind 1: volume and burst shapes
    ParticleConeEmitter* cone = nullptr;  // kind 2: sprays in an angular range
    GfxEntry* texture = nullptr;          // for both emitters; not owned
    uint8_t blend = kAdditive;
};

// Every particle effect of the scene.
class EffectList {
public:
    static constexpr int8_t kKindBox = 1;
    static constexpr int8_t kKindCone = 2;

    EffectList() = default;
    ~EffectList() { Clear(); }
    EffectList(const EffectList&) = delete;
    EffectList& operator=(const EffectList&) = delete;

    // A new entry with a constructed (not yet initialised) emitter of the kind; any other kind
    // gives an entry without emitters. Null when memory runs out.
    EffectEntry* Add(int8_t kind, GfxEntry* texture, uint8_t blend);
    // Deletes the entry and its emitters when it is in the list; otherwise nothing.
    void Remove(EffectEntry* entry);
    void Clear();
    // Advances the box emitter, then the cone emitter, of every entry in list order.
    void Step(double dt);

    uint32_t GetCount() const { return m_list->GetCount(); }
    bool Contains(const EffectEntry* entry) const;

    // Calls fn(entry, emitter) for each emitter that a blending pass draws, in list order:
    // the additive pass draws only cone emitters; the alpha pass the cone emitter, or the box
    // emitter of an entry without one.
    template <class Fn>
    void ForEachDrawn(uint8_t blend, Fn fn) const {
        for (PtrListPos pos = m_list->GetHeadPosition(); pos != nullptr;) {
            const EffectEntry* entry = PtrList::GetAtAs<EffectEntry>(pos);
            pos = pos->pNext;
            if (entry->blend != blend) {
                continue;
            }
            const ParticleEmitter* emitter = entry->cone;
            if (emitter == nullptr && blend == EffectEntry::kAlphaBlended) {
                emitter = entry->box;
            }
            if (emitter != nullptr) {
                fn(*entry, *emitter);
            }
        }
    }

private:
    PtrListHolder m_list{20};
};
