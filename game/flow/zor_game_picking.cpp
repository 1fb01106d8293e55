// Picking: the cursor on the laboratory plane, the press, hold and release of the mouse, taking
// from a bar and the end of a holding.

#include <cmath>

#include "engine/render/mirn3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"

namespace {

// Below this the mouse ray runs along the table plane and meets it nowhere.
constexpr float kParallelRay = 1e-9f;

}  // namespace

void CZORGame::DragOnPlane() {
    if (m_pDevice == nullptr || m_pDevice->GetCamera() == nullptr || m_pHost == nullptr) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    m_pHost->GetMousePos(&x, &y);
    m_pDevice->ScreenToRay(m_pDevice->GetCamera(), x, y, &m_vPickOrigin, &m_vPickDir);
    if (m_pCursor == nullptr || std::fabs(m_vPickDir.z) < kParallelRay) {
        return;
    }
    const float t = -m_vPickOrigin.z / m_vPickDir.z;
    m_pCursor->pos =
        D3DXVECTOR3(m_vPickOrigin.x + t * m_vPickDir.x, m_vPickOrigin.y + t * m_vPickDir.y, 0.0f);
    m_pCursor->StorePosition();
}

void CZORGame::OnMouse(int32_t /*button*/) {}

void CZORGame::OnMouseHeld(int32_t /*button*/) {}

void CZORGame::OnMouseUp() {}

void CZORGame::OnMouseReleased(int32_t /*button*/) {}

ObjectTreeNode* CZORGame::TakeFromBar(ObjectTreeNode* /*entry*/, ObjectTreeNode* /*bar*/) {
    return nullptr;
}

void CZORGame::LimitConnectionStretch() {}

void CZORGame::ClearSelection() {}

int32_t CZORGame::DeleteSelection() {
    return m_nPartsPlaced;
}
