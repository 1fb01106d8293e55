// Starting and stopping a run: the snapshot, the renewed links and the start-of-run state of
// the elements.
#include "engine/core/lab_archive.h"
#include "engine/core/proto.h"
#include "engine/render/particles.h"
#include "game/scene/effect_list.h"
#include "game/scene/emitter_cone.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/particle_affectors.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

using level_nodes::EmitByValF;
using level_nodes::IsHeatSource;
using level_nodes::NameContains;
using level_nodes::Named;

// A wind field starts small and without reach: the rules widen it as the wings turn.
constexpr float kStartWindScale = 0.1f;
constexpr float kStartWindRange = 0.0f;
// Tag indices 0 and 1 are tried for each magnet; PlaceMagnetCones skips an index that has no tag.
constexpr int32_t kMagnetPoles = 2;

Tag* HeatTag(const ObjectTreeNode* element) {
    return element->GetTagOfType(kTagTypeHeat, 0);
}

// Takes a null tag, so that HeatEffect(HeatTag(element)) needs no check between the two calls. The
// result may be null as well.
const EffectEntry* HeatEffect(const Tag* heat) {
    return heat != nullptr ? heat->first.As<EffectEntry>(TagAttachmentKind::kEffect) : nullptr;
}

// A null cone is passed over, so callers may hand in the result of an attachment lookup unchecked.
void PlaceCone(EmitterCone* cone, const D3DXVECTOR3& direction, const D3DXVECTOR3& origin) {
    if (cone != nullptr) {
        cone->SetDirection(direction);
        cone->SetOrigin(origin);
    }
}

}  // namespace

// Switches between the prepared machine and the running one. A start takes the snapshot, and the
// stop reads the same snapshot back, so that whatever the run moved or changed is undone.
void CZORLevel::ToggleSimulation() {
    if (m_bRunning != 0) {
        ResetEffects();
        if (Restore(m_pSnapshot.get()) == 0) {
            // The machine stays as the run left it, but no body may outlive the run.
            LogRecord("CZORLevel::ToggleSimulation - snapshot not restored at the stop\tFAILED");
            // Restore checks its record before it reaches its own EndRun, so a refused one can
            // leave the bodies in place. If Restore did get that far, this second call finds
            // m_bRunning at 0 and returns at once.
            EndRun();
        }
        m_bRunning = 0;
    } else {
        // The flag is still 0 while StartRun works, so the EndRun inside its Restore does nothing.
        // It becomes 1 only when every step has succeeded.
        m_bRunning = StartRun() ? 1 : 0;
    }
    if (m_pGame->m_bPlayMode != 0) {
        HideZones();
    }
}

// Saves the machine and rebuilds it at once from that record, so the run begins from the state the
// stop will return to. Links, element state and physics are then prepared on the rebuilt nodes;
// node pointers taken before the Restore must not be used after it.
bool CZORLevel::StartRun() {
    // Nothing is changed before the snapshot stands.
    if (Save(m_pSnapshot.get()) == 0) {
        LogRecord(
            "CZORLevel::ToggleSimulation - snapshot not saved, the run does not start\tFAILED");
        return false;
    }
    ResetEffects();
    if (Restore(m_pSnapshot.get()) == 0) {
        // A refused restore changed nothing but the effects just reset.
        if (m_pElements != nullptr) {
            InitElements(m_pElements->GetChildren());
        }
        LogRecord(
            "CZORLevel::ToggleSimulation - snapshot not restored, the run does not start\tFAILED");
        return false;
    }
    // The order counts: links are settled first, then StartSimulation sets the elements and builds
    // the physics from them.
    RenewPlainLinks();
    StartSimulation();
    HideArrows();
    return true;
}

// Drops links among the elements and lets AutoConnect find them anew. Restore has just set
// m_nLinkCount from the record, so both results are applied to it: with 7 links, 3 dropped and 2
// made, it ends at 6.
void CZORLevel::RenewPlainLinks() {
    if (m_pElements == nullptr) {
        return;
    }
    m_nLinkCount -= m_pElements->DisconnectFromElements();
    m_nLinkCount += m_pElements->AutoConnect(m_pElements);
}

// Heat sources are kept out of ClearEffects; their effect goes through EmitByValF instead, the
// same call StartElement makes for them.
void CZORLevel::ResetEffects() {
    if (m_pElements == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pElements->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* element = m_pElements->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (IsHeatSource(element)) {
            const Tag* heat = HeatTag(element);
            EmitByValF(HeatEffect(heat), heat);
        } else {
            element->ClearEffects();
        }
    }
}

// Physics is built last, when every element has been through StartElement.
void CZORLevel::StartSimulation() {
    m_nGoalCount = CountGoals();
    if (m_pElements != nullptr) {
        for (PtrListPos pos = m_pElements->GetChildren()->GetHeadPosition(); pos != nullptr;) {
            StartElement(m_pElements->GetChildren()->GetNextAs<ObjectTreeNode>(pos));
        }
    }
    m_nGoalsReached = 0;
    m_pGame->BuildPhysics();
}

// Two separate chains of tests: the first handles heat sources and fuzes, the second goes by name,
// so one element can take a branch in each. A new kind of element belongs in the chain whose other
// cases it excludes.
void CZORLevel::StartElement(ObjectTreeNode* element) {
    if (IsHeatSource(element)) {
        const Tag* heat = HeatTag(element);
        EmitByValF(HeatEffect(heat), heat);
    } else if (Named(element, "tmo_fuze")) {
        element->stateWord = -1;
    }
    if (Named(element, "tmo_windmill") || Named(element, "tmo_wind_bellows")) {
        StartWind(element);
    } else if (Named(element, "tmo_heat_grill")) {
        // The food is the child at index 1, and its first object is the one used. Without that
        // child a null is passed on.
        const ObjectTreeNode* food = element->GetChild(1);
        CZORGame::PrivateShaderOf(food != nullptr ? food->GetO(0) : nullptr);
    } else if (Named(element, "tmo_light_pocketlamp") || Named(element, "tmo_light_magnifier")) {
        PlaceLightCones(element);
    } else if (Named(element, "tmo_pipe_ventil")) {
        if (ObjectTreeNode* handle = element->GetChild(0)) {
            // The comparison is exact: with the element at 90, a handle at 90 gives 0, while one
            // at 90.5 gives 1.
            handle->valN = handle->rotRel.z == element->rotRel.z ? 0 : 1;
        }
    } else if (Named(element, "tmo_magnetic_permanent")) {
        PlaceMagnetCones(element);
    }
    // Taken after the branches above, so it holds valF as it stands once the element's start state
    // is set.
    element->startValue = element->valF;
}

// Works only on a wind tag whose second attachment is a WindPair; an element without one is left
// as it is. The cone is placed from the tag, then given its starting scale and range.
void CZORLevel::StartWind(ObjectTreeNode* element) {
    const Tag* wind = element->GetTagOfType(kTagTypeWind, 0);
    WindPair* pair =
        wind != nullptr ? wind->second.As<WindPair>(TagAttachmentKind::kWindPair) : nullptr;
    if (pair == nullptr) {
        return;
    }
    PlaceCone(&pair->cone, wind->worldDirection, wind->worldPosition);
    pair->cone.SetScale(kStartWindScale);
    pair->cone.SetRange(kStartWindRange);
    // The affector gets the address of the cone in its own pair, so later changes to that cone
    // need no second call here. The pair must stay at its address as long as the affector uses the
    // cone.
    pair->affector.SetCone(&pair->cone);
    AttachWindToCandles(pair);
}

// Hands this one affector to the flame of every candle among the elements. StartWind calls it per
// wind source, so with two sources each burning candle's emitter receives two affectors. The
// emitter is given a pointer into the pair, not an affector of its own.
void CZORLevel::AttachWindToCandles(WindPair* pair) {
    if (pair == nullptr || m_pElements == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pElements->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        const ObjectTreeNode* element = m_pElements->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (!NameContains(element, "tmo_candle")) {
            continue;
        }
        const EffectEntry* flame = HeatEffect(HeatTag(element));
        // A candle without a heat effect, or whose effect has no emitter, is skipped.
        if (ParticleEmitter* emitter = flame != nullptr ? flame->Emitter() : nullptr) {
            emitter->AddAffector(&pair->affector);
        }
    }
}

// Both lamps and magnifiers have an outgoing cone in the tag's second attachment. A magnifier also
// has an incoming cone in the first, starting at the same point and facing the other way: a tag
// direction of (1, 0, 0) gives (-1, 0, 0) for the incoming cone.
void CZORLevel::PlaceLightCones(ObjectTreeNode* element) {
    const Tag* light = element->GetTagOfType(kTagTypeLight, 0);
    if (light == nullptr) {
        return;
    }
    EmitterCone* out = light->second.As<EmitterCone>(TagAttachmentKind::kCone);
    if (Named(element, "tmo_light_magnifier")) {
        EmitterCone* in = light->first.As<EmitterCone>(TagAttachmentKind::kCone);
        if (in == nullptr) {
            // Leaves before the outgoing cone is placed too, so a magnifier has both cones placed
            // or neither.
            return;
        }
        const D3DXVECTOR3& d = light->worldDirection;
        PlaceCone(in, D3DXVECTOR3(-d.x, -d.y, -d.z), light->worldPosition);
    }
    PlaceCone(out, light->worldDirection, light->worldPosition);
}

// Each pole has its own tag and cone. A missing tag at index 0 does not keep index 1 from being
// placed.
void CZORLevel::PlaceMagnetCones(ObjectTreeNode* element) {
    for (int32_t n = 0; n < kMagnetPoles; ++n) {
        const Tag* pole = element->GetTagOfType(kTagTypeMagnet, n);
        if (pole != nullptr) {
            PlaceCone(pole->second.As<EmitterCone>(TagAttachmentKind::kCone), pole->worldDirection,
                      pole->worldPosition);
        }
    }
}
