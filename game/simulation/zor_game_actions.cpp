// What the player's actions do to single elements.
#include "engine/render/shader.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/zor_game.h"

namespace {

// The pocket lamp's light colour when it is on.
constexpr float kLampOnRed = 0.5f;
constexpr float kLampOnGreen = 0.5f;
constexpr float kLampOnBlue = 0.4f;
// The glass: blue at 0.8 of the others; alpha from 0.3 (off) to 1.0 (on).
constexpr float kGlassBlue = 0.8f;
constexpr float kGlassAlphaRise = 0.7f;
constexpr float kGlassAlphaBase = 0.3f;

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
