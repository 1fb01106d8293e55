// The element effects of every drawn frame: the element animations, the flames of candles and
// the blowtorch with their heat cones, the belt flags' cloths, the end of a burst balloon's
// puff, and on the start screen the menu candle's flicker.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/random.h"
#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "engine/render/shader_library.h"
#include "game/scene/effect_list.h"
#include "game/scene/emitter_cone.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/particle_chain.h"
#include "game/scene/tag_category.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

using level_nodes::ChildrenOf;

// The flame's emitter stands this much in front of the heat tag; the flame object above it.
constexpr float kEmitterDrop = 0.05f;
const D3DXVECTOR3 kFlameOffset(0.0f, 0.05f, -0.1f);
// The flicker: v = (draw mod 30 + 20) / 100, in [0.2, 0.49]; blue at a quarter of it.
constexpr int32_t kFlickerRange = 30;
constexpr int32_t kFlickerBase = 20;
constexpr float kFlickerScale = 100.0f;
constexpr float kFlickerBlue = 0.25f;
// The catalogue flag's wind: x in [5000, 7500), a little push toward the viewer.
constexpr float kFlagWind = 5000.0f;
constexpr int32_t kFlagGust = 2500;
constexpr float kFlagWindZ = 1.0f;
constexpr int32_t kBalloonBurst = 2;

bool Contains(const char* text, const char* part) {
    return std::strstr(text, part) != nullptr;
}

bool Is(const ObjectTreeNode* node, const char* name) {
    return std::strcmp(node->GetName(), name) == 0;
}

float Flicker(int32_t draw) {
    return static_cast<float>(draw % kFlickerRange + kFlickerBase) / kFlickerScale;
}

// The first pass of the object's own shader takes the flicker in its second colour.
void SetFlicker(Object3D* object, float v) {
    Shader* shader = CZORGame::PrivateShaderOf(object);
    ShaderPass* pass = shader != nullptr ? shader->GetPass(0) : nullptr;
    if (pass != nullptr) {
        pass->ambient[0].amplitude = v;
        pass->ambient[1].amplitude = v;
        pass->ambient[2].amplitude = v * kFlickerBlue;
    }
}

ParticleEmitter* EmitterOn(const Tag* tag) {
    const EffectEntry* entry =
        tag != nullptr ? tag->first.As<EffectEntry>(TagAttachmentKind::kEffect) : nullptr;
    return entry != nullptr ? entry->Emitter() : nullptr;
}

// The flame's emitter and heat cone at the heat tag; a lit candle's flame object above it.
void FollowFlame(ObjectTreeNode* element) {
    const Tag* heat = element->GetTagOfType(kTagTypeHeat, 0);
    if (heat == nullptr) {
        return;
    }
    if (ParticleEmitter* emitter = EmitterOn(heat)) {
        D3DXVECTOR3 at = heat->worldPosition;
        at.z -= kEmitterDrop;
        emitter->SetPosition(at);
        if (EmitterCone* cone = heat->second.As<EmitterCone>(TagAttachmentKind::kCone)) {
            cone->SetOrigin(heat->worldPosition);
        }
    }
    if (!Contains(element->GetName(), "tmo_candle") || element->valF == 0.0f) {
        return;
    }
    if (Object3D* flame = element->GetO(1)) {
        flame->absolutePosition = heat->worldPosition + kFlameOffset;
        SetFlicker(flame, Flicker(MirnRand()));
    }
}

void EndBurst(const ObjectTreeNode* balloon) {
    ParticleEmitter* emitter = EmitterOn(balloon->FindTag("Explode"));
    if (emitter != nullptr && emitter->IsEmitting() != 0 && emitter->GetLiveCount() > 0) {
        emitter->SetEmitting(0);
    }
}

}  // namespace

void CZORGame::UpdateEffects(double dt) {
    if (m_bStartScreen != 0) {
        ObjectTreeNode* candle =
            m_pMenuGroup != nullptr ? m_pMenuGroup->FindChild("mo_startmenu_candle", 0) : nullptr;
        if (candle != nullptr) {
            const int64_t ms = static_cast<int64_t>(m_pHost->GetGameTime() * 1000.0);
            const float v =
                candle->valN != 0 ? Flicker(static_cast<int32_t>(ms % kFlickerRange)) : 0.0f;
            SetFlicker(candle->GetO(1), v);
        }
        return;
    }
    m_pLevel->AnimateElements(dt);
    if (m_pSelection != nullptr) {
        UpdateElementEffects(m_pSelection);
    }
    UpdateElementEffects(m_pLevel->m_pBar);
    if (m_pElementBars != nullptr) {
        for (ObjectTreeNode* bar : ChildrenOf(m_pElementBars)) {
            UpdateElementEffects(bar);
        }
    }
    UpdateElementEffects(m_pLevel->m_pElements);
}

void CZORGame::UpdateElementEffects(ObjectTreeNode* group) {
    if (group == nullptr) {
        return;
    }
    for (ObjectTreeNode* element : ChildrenOf(group)) {
        if (Contains(element->GetName(), "tmo_candle") || Is(element, "tmo_heat_blowtorch")) {
            FollowFlame(element);
        } else if (Is(element, "tmo_belt_flag")) {
            Tag* tag = element->FindTag("Flag");
            if (tag == nullptr) {
                continue;
            }
            if (element == m_pBeltFlag && tag->first.IsEmpty() && m_pFlags != nullptr) {
                Shader* shader = m_pShaders != nullptr ? m_pShaders->Find("flag") : nullptr;
                const D3DXVECTOR3& at = tag->worldPosition;
                tag->first.Set(TagAttachmentKind::kCloth, m_pFlags->Add(at.x, at.y, at.z, shader));
            }
            FlagEntry* flag = tag->first.As<FlagEntry>(TagAttachmentKind::kCloth);
            if (flag == nullptr || flag->cloth == nullptr) {
                continue;
            }
            if (element == m_pBeltFlag) {
                const float gust = static_cast<float>(std::abs(MirnRand() % kFlagGust));
                flag->cloth->SetWind(D3DXVECTOR3(kFlagWind + gust, 0.0f, kFlagWindZ));
            }
            flag->cloth->MoveTo(tag->worldPosition);
        } else if (Is(element, "tmo_balloon") && element->valN == kBalloonBurst) {
            EndBurst(element);
        }
    }
}
