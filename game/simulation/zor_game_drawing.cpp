// The controller's own drawing in the render pass: fuzes and connections, target lines and the
// editor's element symbols. Drawing never changes a fuse's path (the level's RefreshFuzePaths
// does), so a run is the same whether it is drawn or not.

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/mirn3d.h"
#include "engine/render/point_list.h"
#include "engine/render/shader.h"
#include "engine/render/spline_path.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/fuse.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

using level_nodes::Named;

namespace {

// A target line is drawn only while both ends lie on the visible table.
constexpr float kTargetLineReachX = 5.0f;
constexpr float kTargetLineReachY = 4.0f;
constexpr float kTargetLineWidth = 0.1f;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
// The goal symbol stands this far left of its element, the unlock symbol this far right.
constexpr float kSymbolOffset = 0.12f;

bool OnVisibleTable(const D3DXVECTOR3& p) {
    return std::fabs(p.x) <= kTargetLineReachX && std::fabs(p.y) <= kTargetLineReachY;
}

// The time the shaders of the controller's drawings run on: the scene's clock.
double SceneTime(const ObjectTreeNode* node) {
    return node != nullptr ? level_nodes::NowOf(node) : 0.0;
}

// Where an element's symbol stands before its offset: its position, or a laid fuze's midpoint.
D3DXVECTOR3 SymbolPlace(const ObjectTreeNode* node) {
    if (Named(node, "tmo_fuze") && node->fuse != nullptr &&
        node->fuse->GetPath().GetPointCount() >= 2) {
        D3DXVECTOR3 middle;
        node->fuse->GetPath().Evaluate(&middle, 0.5f);
        return middle;
    }
    return node->pos;
}

void SetZFunc(Mirn3D* device, uint32_t func) {
    if (device != nullptr && device->GetDevice() != nullptr) {
        device->GetDevice()->SetRenderState(D3DRS_ZFUNC, func);
    }
}

}  // namespace

void CZORGame::DrawTargetLine(ObjectTreeNode* a, ObjectTreeNode* b) {
    if (a == nullptr || b == nullptr || m_pTargetLine == nullptr ||
        m_pTargetLineShader == nullptr || m_pDevice == nullptr ||
        m_pDevice->GetCamera() == nullptr) {
        return;
    }
    if (!OnVisibleTable(a->pos) || !OnVisibleTable(b->pos)) {
        return;
    }
    PointList& line = *m_pTargetLine;
    if (line.GetCount() != 2) {
        line.Empty();
        if (line.Append(a->pos) < 0 || line.Append(b->pos) < 0) {
            return;
        }
    }
    line.GetPoint(0) = a->pos;
    line.GetPoint(1) = b->pos;
    const D3DXVECTOR3 eye = m_pDevice->GetCamera()->GetEye();
    const double time = SceneTime(a);
    for (PtrListPos p = m_pTargetLineShader->GetFirstPassPosition(); p != nullptr;) {
        const ShaderPass* pass = m_pTargetLineShader->GetNextPass(p);
        m_pTargetLineShader->ApplyPass(pass, &time);
        line.RenderStrip(m_pDevice, &eye, kTargetLineWidth, kOpaqueWhite);
        m_pTargetLineShader->RestorePass(pass);
    }
}

void CZORGame::DrawElementSymbols(const PtrList* list) {
    if (list == nullptr || m_pElementSymbol == nullptr) {
        return;
    }
    for (PtrListPos pos = list->GetHeadPosition(); pos != nullptr;) {
        const ObjectTreeNode* node = list->GetNextAs<ObjectTreeNode>(pos);
        Shader* shader = nullptr;
        float offset = 0.0f;
        if (node->goal != 0) {
            shader = m_pGoalSymbolShader;
            offset = -kSymbolOffset;
        } else if (node->unlocked != 0) {
            shader = m_pUnlockSymbolShader;
            offset = kSymbolOffset;
        }
        if (shader == nullptr) {
            continue;
        }
        D3DXVECTOR3 place = SymbolPlace(node);
        place.x += offset;
        m_pElementSymbol->absolutePosition = place;
        m_pElementSymbol->UpdateWorldMatrix();
        m_pElementSymbol->RenderWithShader(shader, SceneTime(node));
    }
}

void CZORGame::UpdateFuzePaths(const PtrList* list, Shader* shader) {
    if (list == nullptr || shader == nullptr) {
        return;
    }
    for (PtrListPos pos = list->GetHeadPosition(); pos != nullptr;) {
        const ObjectTreeNode* node = list->GetNextAs<ObjectTreeNode>(pos);
        if (Named(node, "tmo_fuze") && node->fuse != nullptr) {
            node->fuse->SetShader(shader);
            node->fuse->Draw();
        }
    }
}

void CZORGame::DrawFuzes() {
    const PtrList* machine = m_pLevel != nullptr && m_pLevel->m_pElements != nullptr
                                 ? m_pLevel->m_pElements->GetChildren()
                                 : nullptr;
    const PtrList* held = m_pSelection != nullptr ? m_pSelection->GetChildren() : nullptr;
    SetZFunc(m_pDevice, D3DCMP_ALWAYS);
    UpdateFuzePaths(machine, m_pFuseShader);
    UpdateFuzePaths(held, m_pFuseShader);
    UpdateFuzePaths(held, m_pSelectionShader);
    ObjectTreeNode* hover = m_pHoverElement;
    const ObjectTreeNode* hoverGroup = hover != nullptr ? hover->GetParent() : nullptr;
    if (hover != nullptr && m_pSelectionShader != m_pSelectionValidShader &&
        m_pSelectedElementShader != nullptr && hoverGroup != nullptr &&
        (hoverGroup == m_pSelection ||
         (m_pLevel != nullptr && hoverGroup == m_pLevel->m_pElements)) &&
        Named(hover, "tmo_fuze") && hover->fuse != nullptr) {
        hover->fuse->SetShader(m_pSelectedElementShader);
        hover->fuse->Draw();
    }
    SetZFunc(m_pDevice, D3DCMP_LESSEQUAL);
    if (m_pConnections != nullptr) {
        m_pConnections->Draw();
    }
    DrawHighlightedConnection();
}

void CZORGame::DrawHighlightedConnection() {
    if (m_pConnections == nullptr || m_pHoverElement != nullptr ||
        (m_pLevel != nullptr && m_pLevel->m_bRunning != 0)) {
        return;
    }
    const Connection* c =
        m_pContextConnection != nullptr ? m_pContextConnection : m_pPendingConnection;
    // A record the manager no longer holds has been deleted: never follow it.
    if (c != nullptr && m_pConnections->Contains(c)) {
        m_pConnections->DrawOne(c);
    }
}
