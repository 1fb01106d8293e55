// The start screen's machine reacting to presses: the swinging lamp, the valve lever, the
// candle, a gear and the sponge.

#include <cstring>

#include "engine/core/random.h"
#include "engine/render/particles.h"
#include "game/flow/start_screen_lamp.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_object.h"
#include "game/scene/tag_category.h"
#include "game/simulation/zor_game.h"

namespace {

// Sorts a press on the start screen by the node under it, the lamp by pointer and the other parts
// by exact name, and changes that part's state. m_pGrabbed carries over between presses: it keeps
// the lamp from being pushed again until a press on nothing, or on a node without a rule, clears
// it. The named parts leave it alone.
const D3DXVECTOR3 kLampPushRight(2.0f, -1.0f, 0.0f);
const D3DXVECTOR3 kLampPushLeft(-2.0f, -1.0f, 0.0f);
constexpr float kLeverSpeed = 10.0f;
constexpr float kSpongeStep = 0.3f;
constexpr float kSpongeRight = 1.4f;
constexpr float kSpongeLeft = 0.0f;

bool Named(const ObjectTreeNode* node, const char* name) {
    return std::strcmp(node->GetName(), name) == 0;
}

void PushLamp(ObjectTreeNode* lamp) {
    if (lamp->body != nullptr) {
        lamp->body->AddForce((MirnRand() & 1) != 0 ? kLampPushRight : kLampPushLeft);
    }
}

void TurnLever(ObjectTreeNode* lever) {
    // A lever that is still turning ignores the press. valN picks the direction, -10 for 0 and +10
    // otherwise, and is not changed here.
    if (lever->angularVelocity.z != 0.0f) {
        return;
    }
    lever->usesRotRel = 0;
    lever->angularVelocity.z = lever->valN == 0 ? -kLeverSpeed : kLeverSpeed;
}

void ToggleCandle(ObjectTreeNode* candle) {
    const Tag* heat = candle->GetTagOfType(kTagTypeHeat, 0);
    const EffectEntry* flame =
        heat != nullptr ? heat->first.As<EffectEntry>(TagAttachmentKind::kEffect) : nullptr;
    ParticleEmitter* emitter = flame != nullptr ? flame->Emitter() : nullptr;
    const bool lit = candle->valN == 1;
    // The state flips even when no flame emitter is found; any valN other than 1 counts as unlit.
    candle->valN = lit ? 0 : 1;
    if (emitter != nullptr) {
        emitter->SetEmitting(lit ? 0 : 1);
    }
}

void ToggleGear(const ObjectTreeNode* gear) {
    ObjectTreeNode* parent = gear->GetParent();
    if (parent != nullptr) {
        // The state sits on the parent, so gears under the same parent share one switch.
        parent->valN = parent->valN == 0 ? 1 : 0;
    }
}

// A step of 0.3 either way, turned back at either end of the sponge's track.
void StepSponge(ObjectTreeNode* sponge) {
    float step = kSpongeStep;
    if ((MirnRand() & 1) != 0) {
        step = -step;
    }
    // At 1.2 a step of +0.3 would reach 1.5, past 1.4, so it becomes -0.3 and the target is 0.9.
    // At 0.1 a step of -0.3 is turned back to give 0.4.
    if (sponge->posRel.x + step > kSpongeRight) {
        step = -step;
    }
    if (sponge->posRel.x + step < kSpongeLeft) {
        step = -step;
    }
    sponge->storedPosRel.x = sponge->posRel.x + step;
}

}  // namespace

void CZORGame::OnStartScreenPress(ObjectTreeNode* hovered) {
    ObjectTreeNode* lamp = m_pLamp != nullptr ? m_pLamp->GetLamp() : nullptr;
    if (hovered == nullptr) {
        m_pGrabbed = nullptr;
    } else if (hovered == lamp) {
        if (m_pGrabbed != lamp) {
            PushLamp(lamp);
            m_pGrabbed = lamp;
        }
    } else if (Named(hovered, "mo_pipe_ventil_lever_menu")) {
        TurnLever(hovered);
    } else if (Named(hovered, "mo_startmenu_candle")) {
        ToggleCandle(hovered);
    } else if (Named(hovered, "mo_gear")) {
        ToggleGear(hovered);
    } else if (Named(hovered, "tmo_startscreen_sponge")) {
        StepSponge(hovered);
    } else {
        m_pGrabbed = nullptr;
    }
}
