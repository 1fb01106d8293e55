// The initial state of elements: every restore and every new bar part goes through it.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/render/shader.h"
#include "engine/render/shader_library.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/particle_chain.h"
#include "game/scene/tag_category.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

using level_nodes::EmitByValF;
using level_nodes::NameContains;
using level_nodes::Named;

// Cones of the elements that shine, blow or pull.
constexpr ConeShape kPocketLampCone = {0.3f, 30.0f, 0.3f, 1.5f};
constexpr ConeShape kMagnifierCone = {0.3f, 30.0f, 0.3f, 1.5f};
constexpr ConeShape kWindmillCone = {0.3f, 15.0f, 1.5f, 0.0f};
constexpr ConeShape kBellowsCone = {0.3f, 15.0f, 0.5f, 0.0f};
constexpr ConeShape kMagnetCone = {0.15f, 25.0f, 0.5f, 2.0f};
// A magnet pulls through its first two magnetic tags.
constexpr int32_t kMagnetPoles = 2;
// A new flag cloth is run this many steps of this length so that it hangs settled.
constexpr int32_t kFlagSettleSteps = 200;
// 200 × 0.01 runs the cloth for 2.0 of simulated time.
constexpr double kFlagSettleStep = 0.01;
// The faint red glow of the magnifier's lens (emissive red, green, blue).
constexpr float kLensGlow[3] = {0.2f, 0.05f, 0.05f};

D3DXVECTOR3 Reversed(const D3DXVECTOR3& v) {
    return D3DXVECTOR3(-v.x, -v.y, -v.z);
}

// Called for what PrivateShaderOf does to each listed object; the returned shaders are not needed
// here. A null node is accepted because the lamp branch passes a child that may be missing.
void MakePrivateShaders(ObjectTreeNode* node, std::initializer_list<int32_t> objects) {
    if (node == nullptr) {
        return;
    }
    for (int32_t i : objects) {
        CZORGame::PrivateShaderOf(node->GetO(i));
    }
}

}  // namespace

// The link values are reset even when the list is null, and for the tags of all placed elements,
// not just those in the list.
void CZORLevel::InitElements(const PtrList* list) {
    if (list != nullptr) {
        for (PtrListPos pos = list->GetHeadPosition(); pos != nullptr;) {
            InitElement(list->GetNextAs<ObjectTreeNode>(pos));
        }
    }
    ResetConnectionLinkValues();
}

// Sets up an element by its name. Cones and effects are made only while their tag slot is empty,
// so an element whose slots are filled can pass through again without getting a second set. The
// cones take the tags' world direction and position, so these must be up to date before the call.
// The element must not be null.
void CZORLevel::InitElement(ObjectTreeNode* element) {
    CZORGame* game = m_pGame;
    ConeStore& cones = game->m_Cones;
    element->unscaledPosRel = 1;
    // Looked up for every element and null for those without such a tag, which is why each branch
    // tests the pointer before use.
    Tag* heat = element->GetTagOfType(kTagTypeHeat, 0);
    Tag* wind = element->GetTagOfType(kTagTypeWind, 0);
    if (Named(element, "tmo_light_pocketlamp")) {
        game->SetPocketLamp(element);
        if (Object3D* light = element->GetO(1); light != nullptr) {
            // Keeps the size of the width and takes only the sign of the x scale: width 0.4 with
            // scale -1 becomes -0.4. Running it again gives the same result, where a
            // multiplication would flip the sign back.
            light->billboardWidth = std::copysign(light->billboardWidth, element->scal.x);
        }
        Tag* tag = element->GetTagOfType(kTagTypeLight, 0);
        if (tag != nullptr && tag->second.IsEmpty()) {
            tag->second.Set(
                TagAttachmentKind::kCone,
                cones.NewCone(kPocketLampCone, tag->worldDirection, tag->worldPosition));
        }
    } else if (Named(element, "tmo_light_magnifier")) {
        // A magnifier has two cones, one against the tag's direction and one along it. For a
        // direction of (1, 0, 0) the first slot gets (-1, 0, 0) and the second (1, 0, 0). The test
        // of the first slot guards both, so they must be filled together.
        Tag* tag = element->GetTagOfType(kTagTypeLight, 0);
        if (tag != nullptr && tag->first.IsEmpty()) {
            tag->first.Set(
                TagAttachmentKind::kCone,
                cones.NewCone(kMagnifierCone, Reversed(tag->worldDirection), tag->worldPosition));
            tag->second.Set(TagAttachmentKind::kCone,
                            cones.NewCone(kMagnifierCone, tag->worldDirection, tag->worldPosition));
        }
        // The glow goes into the last pass of the shader that PrivateShaderOf returns for each of
        // the two objects. Without a shader or a pass, last is null and the colour loop does not
        // run.
        for (int32_t i : {2, 3}) {
            Shader* lens = CZORGame::PrivateShaderOf(element->GetO(i));
            ShaderPass* last = lens != nullptr && lens->GetPassCount() > 0
                                   ? lens->GetPass(lens->GetPassCount() - 1)
                                   : nullptr;
            for (int c = 0; last != nullptr && c < 3; ++c) {
                last->emissive[c].amplitude = kLensGlow[c];
            }
        }
    } else if (Named(element, "tmo_power_lamp")) {
        // The lamp's objects hang on its first child, not on the element itself.
        MakePrivateShaders(element->GetChild(0), {0, 1});
    } else if (Named(element, "tmo_boiler")) {
        MakePrivateShaders(element, {2});
    } else if (NameContains(element, "tmo_candle")) {
        // Ignite looks for its emitter through this same first heat tag, so the effect is made
        // here, before anything can light the candle. EmitByValF then receives it, as the restored
        // element may already be burning.
        if (heat != nullptr && heat->first.IsEmpty()) {
            EmitByValF(game->CreateSparkleEffect(heat, true), heat);
        }
        MakePrivateShaders(element, {1});
    } else if (Named(element, "tmo_heat_blowtorch")) {
        if (heat != nullptr && heat->first.IsEmpty()) {
            EmitByValF(game->CreateFlameEffect(heat), heat);
        }
    } else if (Named(element, "tmo_heat_cannon") || Named(element, "tmo_heat_rocket") ||
               Named(element, "tmo_heat_dynamite")) {
        // Cannon, rocket and dynamite share one idle effect.
        if (heat != nullptr && heat->first.IsEmpty()) {
            EmitByValF(game->CreateIdleFuseEffect(heat), heat);
        }
    } else if (Named(element, "tmo_windmill")) {
        // One test guards both the wind pair and the visible effect, so neither is made twice. The
        // bellows below get a pair with their own cone but no effect here.
        if (wind != nullptr && wind->second.IsEmpty()) {
            wind->second.Set(
                TagAttachmentKind::kWindPair,
                cones.NewWindPair(kWindmillCone, wind->worldDirection, wind->worldPosition));
            game->CreateWindEffect(wind);
        }
    } else if (Named(element, "tmo_belt_flag")) {
        InitFlag(element);
    } else if (Named(element, "tmo_wind_bellows")) {
        if (wind != nullptr && wind->second.IsEmpty()) {
            wind->second.Set(
                TagAttachmentKind::kWindPair,
                cones.NewWindPair(kBellowsCone, wind->worldDirection, wind->worldPosition));
        }
    } else if (Named(element, "tmo_magnetic_permanent")) {
        // Each pole is checked separately, so a missing or already equipped pole does not keep the
        // other from getting its cone.
        for (int32_t n = 0; n < kMagnetPoles; ++n) {
            Tag* pole = element->GetTagOfType(kTagTypeMagnet, n);
            if (pole != nullptr && pole->second.IsEmpty()) {
                // Aimed and placed like every other cone: without it a magnet would pull toward
                // the table's origin.
                pole->second.Set(
                    TagAttachmentKind::kCone,
                    cones.NewCone(kMagnetCone, pole->worldDirection, pole->worldPosition));
            }
        }
    }
    if (Named(element, "tmo_flask")) {
        // Found by name and not by type; HeatPoint looks up the same tag when it fills the flask.
        Tag* gas = element->FindTag("Gas");
        if (gas != nullptr && gas->first.IsEmpty()) {
            game->CreateGasEffect(gas);
        }
    }
}

// Clears linkValue on the tags of connection types. ConnectTags copies that value into a new
// connection's unlocked field, so a connection made after this starts from 0 unless something sets
// the value in between.
void CZORLevel::ResetConnectionLinkValues() {
    if (m_pElements == nullptr) {
        return;
    }
    m_pElements->ForEachTag([](Tag& tag) {
        // The comparison relies on the order of the tag types: those numbered from kTagTypeRope
        // upward are reset, and lower ones keep their value. Tags without a category are skipped.
        if (tag.category != nullptr && tag.category->type >= kTagTypeRope) {
            tag.linkValue = 0.0f;
        }
        return false;
    });
}

// Hangs a cloth on the element's flag tag. Returns early when the tag or the flag list is missing,
// or when the slot is already filled.
void CZORLevel::InitFlag(ObjectTreeNode* element) {
    Tag* tag = element->FindTag("Flag");
    FlagList* flags = m_pGame->m_pFlags.get();
    if (tag == nullptr || !tag->first.IsEmpty() || flags == nullptr) {
        return;
    }
    // A missing shader library gives a null shader, and the flag is added all the same.
    Shader* shader = m_pGame->m_pShaders != nullptr ? m_pGame->m_pShaders->Find("flag") : nullptr;
    const D3DXVECTOR3& at = tag->worldPosition;
    FlagEntry* flag = flags->Add(at.x, at.y, at.z, shader);
    // The slot stays empty when no flag could be added, so a later InitElement tries again.
    if (flag == nullptr) {
        return;
    }
    for (int32_t i = 0; i < kFlagSettleSteps; ++i) {
        flag->cloth->Update(kFlagSettleStep);
    }
    // Filling the slot is what makes the next InitFlag on this element return early, so the cloth
    // is settled only once.
    tag->first.Set(TagAttachmentKind::kCloth, flag);
}
