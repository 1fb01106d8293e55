#pragma once

// Small helpers of the level's source files over element nodes.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/particles.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"

namespace level_nodes {

// The node's children as they are now: a walk over the copy may move or delete them.
inline std::vector<ObjectTreeNode*> ChildrenOf(const ObjectTreeNode* node) {
    std::vector<ObjectTreeNode*> children;
    for (PtrListPos pos = node->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        children.push_back(node->GetChildren()->GetNextAs<ObjectTreeNode>(pos));
    }
    return children;
}

// Elements are told apart by their template's name.
inline bool Named(const ObjectTreeNode* node, const char* name) {
    return std::strcmp(node->GetName(), name) == 0;
}

// The simulation's step length and clock as the node sees them (0 without them).
inline double StepOf(const ObjectTreeNode* node) {
    return node->GetStep() != nullptr ? *node->GetStep() : 0.0;
}
inline double NowOf(const ObjectTreeNode* node) {
    return node->GetClock() != nullptr ? *node->GetClock() : 0.0;
}

inline bool NameContains(const ObjectTreeNode* node, const char* fragment) {
    return std::strstr(node->GetName(), fragment) != nullptr;
}

// The elements whose heat tag carries a flame or a fuse's sparks: candles, the blowtorch, the
// cannon, the rocket and the dynamite.
inline bool IsHeatSource(const ObjectTreeNode* node) {
    return NameContains(node, "tmo_candle") || Named(node, "tmo_heat_blowtorch") ||
           Named(node, "tmo_heat_cannon") || Named(node, "tmo_heat_rocket") ||
           Named(node, "tmo_heat_dynamite");
}

// The elements whose heat tag is the end of a fuse: lit, they act 3 seconds later.
inline bool IsFuseCharge(const ObjectTreeNode* node) {
    return Named(node, "tmo_heat_cannon") || Named(node, "tmo_heat_rocket") ||
           Named(node, "tmo_heat_dynamite");
}

// The emitter of the tag's effect (its first attachment); null without one.
inline ParticleEmitter* TagEmitter(const Tag* tag) {
    const EffectEntry* entry =
        tag != nullptr ? tag->first.As<EffectEntry>(TagAttachmentKind::kEffect) : nullptr;
    return entry != nullptr ? entry->Emitter() : nullptr;
}

// A heat source emits while the VALF of the node owning the tag's object, as a whole number, is
// not 0.
inline void EmitByValF(const EffectEntry* entry, const Tag* tag) {
    ParticleEmitter* emitter = entry != nullptr ? entry->Emitter() : nullptr;
    const ObjectTreeNode* node =
        tag != nullptr && tag->owner != nullptr ? tag->owner->GetOwner() : nullptr;
    if (emitter != nullptr && node != nullptr) {
        emitter->SetEmitting(static_cast<int32_t>(node->valF) != 0 ? 1 : 0);
    }
}

// One burst of the entry's emitter: emitting for one update of the step, then stopped.
inline void Puff(const EffectEntry* entry, double step) {
    ParticleEmitter* emitter = entry != nullptr ? entry->Emitter() : nullptr;
    if (emitter != nullptr) {
        emitter->SetEmitting(1);
        emitter->Update(&step);
        emitter->SetEmitting(0);
    }
}

// The rules measure reach on the table: in x and y only.
inline float DistanceXY(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The node that carries the snap point (the owner of its object); null for a null tag.
inline ObjectTreeNode* NodeOf(const Tag* tag) {
    return tag != nullptr && tag->owner != nullptr ? tag->owner->GetOwner() : nullptr;
}

}  // namespace level_nodes
