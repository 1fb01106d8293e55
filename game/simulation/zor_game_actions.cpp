// What the player's actions do to single elements.
#include <cstring>

#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

using level_nodes::Named;

// The pocket lamp's light colour when it is on.
constexpr float kLampOnRed = 0.5f;
constexpr float kLampOnGreen = 0.5f;
constexpr float kLampOnBlue = 0.4f;
// The glass: blue at 0.8 of the others; alpha from 0.3 (off) to 1.0 (on).
constexpr float kGlassBlue = 0.8f;
constexpr float kGlassAlphaRise = 0.7f;
constexpr float kGlassAlphaBase = 0.3f;

// May be switched on and off.
constexpr uint8_t kValBSwitchable = 16;
// Category groups (and what is inside them) are never switched.
constexpr int32_t kCategoryBks = 2;
// The valve handle's two positions.
constexpr float kHalfPi = 1.5707964f;
// The flag's segments stand this high on its mast when it is up.
constexpr float kFlagUp = 0.38f;

// VALF between 0 and 1; true when it is now on.
bool Flip(ObjectTreeNode* element) {
    element->valF = element->valF == 1.0f ? 0.0f : 1.0f;
    return element->valF == 1.0f;
}

// The first pass of the object's private shader, or null.
ShaderPass* FirstPrivatePass(Object3D* object) {
    Shader* shader = CZORGame::PrivateShaderOf(object);
    return shader != nullptr ? shader->GetPass(0) : nullptr;
}

// The pass's second colour (its ambient) in red, green and blue.
void SetSecondColour(ShaderPass* pass, float red, float green, float blue) {
    pass->ambient[0].amplitude = red;
    pass->ambient[1].amplitude = green;
    pass->ambient[2].amplitude = blue;
}

}  // namespace

void CZORGame::SetPocketLamp(ObjectTreeNode* element) {
    if (element == nullptr) {
        return;
    }
    const float v = element->valF;
    if (ShaderPass* light = FirstPrivatePass(element->GetO(1)); light != nullptr) {
        if (v != 0.0f) {
            SetSecondColour(light, kLampOnRed, kLampOnGreen, kLampOnBlue);
        } else {
            SetSecondColour(light, 0.0f, 0.0f, 0.0f);
        }
    }
    ObjectTreeNode* glass = element->FindChild("tmo_light_pocketlamp_glass", 0);
    if (ShaderPass* pass = FirstPrivatePass(glass != nullptr ? glass->GetO(0) : nullptr);
        pass != nullptr) {
        SetSecondColour(pass, v, v, kGlassBlue * v);
        pass->diffuse[3].amplitude = kGlassAlphaRise * v + kGlassAlphaBase;
    }
}

void CZORGame::ToggleElement(ObjectTreeNode* element) {
    if (element == nullptr || (element->valB & kValBSwitchable) == 0 ||
        element->FindAncestorByBks(kCategoryBks) != nullptr) {
        return;
    }
    if (Named(element, "tmo_pipe_ventil")) {
        ToggleValve(element);
    } else if (std::strstr(element->GetName(), "tmo_candle") != nullptr ||
               Named(element, "tmo_heat_blowtorch")) {
        ToggleFlame(element);
    } else if (Named(element, "tmo_light_pocketlamp")) {
        Flip(element);
        ReportSwitched(element);
        SetPocketLamp(element);
    } else if (Named(element, "tmo_power_switch")) {
        if (ObjectTreeNode* lever = element->FindChild("tmo_power_switch_lever", 0)) {
            lever->rot.x = lever->rot.x == 1.0f ? -1.0f : 1.0f;
        }
        m_pWorld->GetLiveTree()->GetObjectManager()->InvalidateShadows(1);
    } else if (Named(element, "tmo_belt_flag")) {
        ToggleFlag(element);
    }
}

void CZORGame::ToggleValve(ObjectTreeNode* valve) {
    ObjectTreeNode* handle = valve->GetChild(0);
    if (handle == nullptr) {
        return;
    }
    handle->usesRotRel = 1;
    handle->rotRel.z += kHalfPi;
    if (handle->rotRel.z > kHalfPi) {
        handle->rotRel.z = 0.0f;
    }
}

void CZORGame::ToggleFlame(ObjectTreeNode* element) {
    const bool on = Flip(element);
    if (Object3D* flame = element->GetO(1); flame != nullptr) {
        flame->active = on ? 1 : 0;
    }
    ReportSwitched(element);
    const Tag* heat = element->GetTagOfType(kTagTypeHeat, 0);
    const EffectEntry* entry =
        heat != nullptr ? heat->first.As<EffectEntry>(TagAttachmentKind::kEffect) : nullptr;
    if (entry != nullptr) {
        ParticleEmitter* emitter =
            entry->cone != nullptr ? static_cast<ParticleEmitter*>(entry->cone) : entry->box;
        if (emitter != nullptr) {
            emitter->SetEmitting(on ? 1 : 0);
        }
    }
}

void CZORGame::ToggleFlag(ObjectTreeNode* flag) {
    const float y = Flip(flag) ? kFlagUp : 0.0f;
    ObjectTreeNode* mast = flag->GetChild(0);
    ObjectTreeNode* lower = mast != nullptr ? mast->GetChild(0) : nullptr;
    ObjectTreeNode* upper = lower != nullptr ? lower->GetChild(0) : nullptr;
    // Stored only: the segments glide there at their VELOCITY.
    for (ObjectTreeNode* segment : {lower, upper}) {
        if (segment != nullptr) {
            segment->storedPosRel.y = y;
        }
    }
}

void CZORGame::ReportSwitched(ObjectTreeNode* element) {
    if (element->valF != element->startValue && m_pLevel != nullptr) {
        m_pLevel->GoalReached(element, kGoalOwn, 0);
    }
}
