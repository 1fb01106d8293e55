/*
 * Hangs a physics-driven lamp in the menu scene. Create loads the node below a group and gives it
 * bodies; from then on Swing puts force into the body, SyncFromPhysics copies the body's pose back
 * to the node, and DrawLight renders the lamp's light separately. They share m_pLampNode, which
 * Create sets and Remove clears, so the other methods do nothing while there is no lamp.
 */
#include "game/flow/start_screen_lamp.h"

#include <cmath>

#include "engine/core/proto.h"
#include "game/scene/m3dom_scripter.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_object.h"
#include "game/scene/physics_world.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"

namespace {

constexpr char kLampScript[] = "scripts/elements/Lamp.msc";
constexpr char kLampNode[] = "mo_startscreen_lamp";
constexpr float kDensity = 0.1f;
constexpr float kAngularDrag = 0.01f;
constexpr double kSwingPeriod = 3.0;  // the sine's argument is the game time over this
constexpr float kPushThreshold = 0.99f;
constexpr float kPushScale = 0.01f;
constexpr int32_t kLight = 2;

}  // namespace

ObjectTreeNode* StartScreenLamp::Create(ObjectTreeNode* group, const D3DXVECTOR3& position,
                                        int /*unused*/) {
    m_pGroup = group;
    SceneWorld* world = m_pGame->m_pWorld;
    world->GetScripter()->LoadMOs(group, kLampScript, nullptr, 0);
    m_pLampNode = group != nullptr ? group->FindChild(kLampNode, 0) : nullptr;
    if (m_pLampNode == nullptr) {
        EngineLog().Log(kLogError, "StartScreenLamp::Create - no \"%s\" in \"%s\"\tFAILED",
                        kLampNode, kLampScript);
        return nullptr;
    }
    m_pLampNode->pos = position;
    // The position just set is absolute, so the relative offset must not replace it when the tree
    // settles.
    m_pLampNode->usesPosRel = 0;
    world->GetLiveTree()->UpdateTransforms(nullptr);
    m_pGame->CreateBodies(m_pLampNode);
    if (m_pLampNode->body != nullptr) {
        m_pLampNode->body->SetDensity(kDensity);
        m_pLampNode->body->SetAngularDrag(kAngularDrag);
    }
    return m_pLampNode;
}

void StartScreenLamp::Remove() {
    if (m_pLampNode == nullptr) {
        return;
    }
    if (m_pGroup != nullptr && m_pGroup->HasChild(m_pLampNode) != nullptr) {
        m_pGroup->RemoveChild(m_pLampNode, true);
    } else if (m_pLampNode->GetParent() != nullptr) {
        m_pLampNode->GetParent()->RemoveChild(m_pLampNode, true);
    }
    // This empties the whole world, so bodies other than the lamp's go too and have to be built
    // again.
    if (m_pGame->m_pPhysics != nullptr) {
        m_pGame->m_pPhysics->Clear();
    }
    m_pLampNode = nullptr;
}

void StartScreenLamp::Swing(double gameTime) {
    if (m_pLampNode == nullptr || m_pLampNode->body == nullptr) {
        return;
    }
    const float s = static_cast<float>(std::sin(gameTime / kSwingPeriod));
    // The sine stays above 0.99 only within about 0.14 rad of a peak. With the period of 3 that is
    // a push of about 0.85 s, once every 9.4 s, alternating between right and left.
    if (std::fabs(s) > kPushThreshold) {
        m_pLampNode->body->AddForce(D3DXVECTOR3(s * kPushScale, 0.0f, 0.0f));
    }
}

void StartScreenLamp::SyncFromPhysics() {
    if (m_pLampNode == nullptr || m_pLampNode->body == nullptr) {
        return;
    }
    D3DXVECTOR3 position;
    m_pLampNode->body->GetPosition(&position);
    m_pLampNode->pos.x = position.x;
    m_pLampNode->pos.y = position.y;
    m_pLampNode->rot.z = m_pLampNode->body->GetAngle();
}

void StartScreenLamp::DrawLight() {
    Object3D* light = m_pLampNode != nullptr ? m_pLampNode->GetO(kLight) : nullptr;
    if (light == nullptr) {
        return;
    }
    light->active = 1;
    light->UpdateWorldMatrix();
    // A lamp node without a clock has its light drawn at time 0.
    const double* clock = m_pLampNode->GetClock();
    light->RenderFull(clock != nullptr ? *clock : 0.0);
    light->active = 0;
}
