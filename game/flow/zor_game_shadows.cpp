// The controller's own shadows in the stencil pass: the fuzes and connections, and the rope the
// start-screen lamp hangs on, each drawn shifted along the shadow light.

#include "engine/render/camera.h"
#include "engine/render/mirn3d.h"
#include "engine/render/point_list.h"
#include "engine/render/shader.h"
#include "game/flow/start_screen_lamp.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/d3dx/d3dx_matrix_stack.h"

namespace {

// How far the shadows of the fuzes and connections, and of the lamp's rope, fall from them.
const D3DXVECTOR3 kCordShadowShift(0.224f, -0.28f, 0.56f);
const D3DXVECTOR3 kLampRopeShadowShift(0.296f, -0.37f, 0.74f);
// The lamp's rope runs from the lamp's "Rope" tag up to this point, at this depth.
const D3DXVECTOR3 kLampRopeTop(0.0f, 2.5f, 0.0f);
constexpr float kLampRopeZ = -0.75f;
constexpr float kLampRopeWidth = 0.03f;

// The stack pushed and translated, WORLD set from its top; false when the push failed.
bool PushShifted(Mirn3D* device, const D3DXVECTOR3& shift) {
    ID3DXMatrixStack* stack = device->GetMatrixStack();
    if (stack == nullptr || FAILED(stack->Push())) {
        return false;
    }
    stack->Translate(shift.x, shift.y, shift.z);
    device->GetDevice()->SetTransform(D3DTS_WORLD, stack->GetTop());
    return true;
}

void PopShift(Mirn3D* device) {
    ID3DXMatrixStack* stack = device->GetMatrixStack();
    stack->Pop();
    device->GetDevice()->SetTransform(D3DTS_WORLD, stack->GetTop());
}

}  // namespace

void CZORGame::DrawConnectionShadows() {
    if (m_pDevice == nullptr || m_pDevice->GetDevice() == nullptr) {
        return;
    }
    Object3DManager::BeginShadowStates(m_pDevice);
    m_pDevice->GetDevice()->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    if (PushShifted(m_pDevice, kCordShadowShift)) {
        if (m_pLevel != nullptr && m_pLevel->m_pElements != nullptr) {
            UpdateFuzePaths(m_pLevel->m_pElements->GetChildren(), m_pFuseShader);
        }
        if (m_pSelection != nullptr) {
            UpdateFuzePaths(m_pSelection->GetChildren(), m_pFuseShader);
        }
        if (m_pConnections != nullptr) {
            m_pConnections->Draw();
        }
        PopShift(m_pDevice);
    }
    if (PushShifted(m_pDevice, kLampRopeShadowShift)) {
        DrawLampRope();
        PopShift(m_pDevice);
    }
    Object3DManager::EndShadowStates(m_pDevice);
}

void CZORGame::DrawLampRope(Shader* shader) {
    const ObjectTreeNode* lamp = m_pLamp != nullptr ? m_pLamp->GetLamp() : nullptr;
    const Tag* rope = lamp != nullptr ? lamp->FindTag("Rope") : nullptr;
    if (m_bStartScreen == 0 || rope == nullptr || m_pLampRope == nullptr ||
        m_pDevice->GetCamera() == nullptr) {
        return;
    }
    PointList path;
    m_pLampRope->UpdatePath(&path, rope->worldPosition, kLampRopeTop, kLampRopeZ);
    const D3DXVECTOR3 eye = m_pDevice->GetCamera()->GetEye();
    if (shader == nullptr) {
        path.RenderStrip(m_pDevice, &eye, kLampRopeWidth, 0xFFFFFFFF);
        return;
    }
    const double time = 0.0;
    for (PtrListPos p = shader->GetFirstPassPosition(); p != nullptr;) {
        const ShaderPass* pass = shader->GetNextPass(p);
        shader->ApplyPass(pass, &time);
        path.RenderStrip(m_pDevice, &eye, kLampRopeWidth, 0xFFFFFFFF);
        shader->RestorePass(pass);
    }
}
