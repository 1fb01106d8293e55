// The electric arcs of the lightning elements: a seven-point arc that grows once a second from a
// flat line to its full arch, the faster and higher the more power flows, and flickers.

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/render/mirn3d.h"
#include "engine/render/point_list.h"
#include "engine/render/shader.h"
#include "game/flow/game.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/tag_category.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

using level_nodes::Named;

namespace {

constexpr int32_t kArcPoints = 7;
// The arc's flat shape and its full arch, relative to the element.
const D3DXVECTOR3 kFlat[kArcPoints] = {
    {-0.1f, 0.15f, 0.05f}, {-0.05f, 0.15f, 0.05f}, {-0.01f, 0.15f, 0.05f}, {0.0f, 0.15f, 0.05f},
    {0.01f, 0.15f, 0.05f}, {0.05f, 0.15f, 0.05f},  {0.1f, 0.15f, 0.05f}};
const D3DXVECTOR3 kArch[kArcPoints] = {
    {-0.3f, 0.7f, 0.0f}, {-0.2f, 0.8f, 0.0f}, {-0.1f, 0.85f, 0.0f}, {0.0f, 0.86f, 0.0f},
    {0.1f, 0.85f, 0.0f}, {0.2f, 0.8f, 0.0f},  {0.3f, 0.7f, 0.0f}};
// The inner points flicker by a draw of 0 to 99 steps of 0.002 of their way, less 0.0001.
constexpr int kFlickerSteps = 100;
constexpr float kFlickerStep = 0.002f;
constexpr float kFlickerOffset = 0.0001f;

// An arc needs more than this electric value; the value counts up to 10.
constexpr float kLeastPower = 0.5f;
constexpr float kFullPower = 10.0f;
constexpr float kArcWidth = 0.1f;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

}  // namespace

void CZORGame::BuildLightningArc(float t, const D3DXVECTOR3& position, PointList* list) {
    if (list == nullptr) {
        return;
    }
    list->Empty();
    if (t < 0.0f) {
        return;
    }
    for (int32_t i = 0; i < kArcPoints; ++i) {
        const D3DXVECTOR3 way = kArch[i] - kFlat[i];
        D3DXVECTOR3 p = kFlat[i] + way * t + position;
        if (i > 0 && i < kArcPoints - 1) {
            const float j =
                static_cast<float>(MirnRand() % kFlickerSteps) * kFlickerStep - kFlickerOffset;
            p += way * j;
        }
        if (list->Append(p) < 0) {
            return;
        }
    }
}

void CZORGame::DrawLightningArcs() {
    const ObjectTreeNode* elements = m_pLevel != nullptr ? m_pLevel->m_pElements : nullptr;
    const Camera* camera = m_pDevice->GetCamera();
    if (elements == nullptr || m_pArcPoints == nullptr || m_pLightningShader == nullptr ||
        camera == nullptr) {
        return;
    }
    const double time = Game::Instance()->GetMainTime();
    const D3DXVECTOR3 eye = camera->GetEye();
    for (const ObjectTreeNode* element : level_nodes::ChildrenOf(elements)) {
        const Tag* power = Named(element, "tmo_power_lightning")
                               ? element->GetTagOfType(kTagTypePower, 0)
                               : nullptr;
        if (power == nullptr || !(power->value > kLeastPower)) {
            continue;
        }
        const float v = std::min(power->value, kFullPower) / kFullPower;
        const float t = static_cast<float>(std::fmod(time, 1.0)) * v;
        BuildLightningArc(t, element->pos, m_pArcPoints.get());
        for (PtrListPos p = m_pLightningShader->GetFirstPassPosition(); p != nullptr;) {
            const ShaderPass* pass = m_pLightningShader->GetNextPass(p);
            m_pLightningShader->ApplyPass(pass, &time);
            m_pArcPoints->RenderStrip(m_pDevice, &eye, kArcWidth, kOpaqueWhite);
            m_pLightningShader->RestorePass(pass);
        }
    }
}
