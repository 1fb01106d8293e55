// The on-screen display's marks of the editor: the goal lines, the rubber band, the goal and
// unlock symbols (of elements and of unlocked connections) and the stretch handles of the goal
// zones and walls under the cursor.

#include <cmath>

#include "engine/render/mirn3d.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/tag_category.h"
#include "game/scene/verlet_rope.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

using level_nodes::Named;

namespace {

constexpr uint32_t kBandColour = 0x80FF0000;  // red, half transparent
constexpr float kBandDepth = 0.5f;
// An unlocked cable's symbol stands at the middle of its rope's path.
constexpr float kMiddle = 0.5f;

// A zone's handles go round it in eighths of a turn; the odd ones (the corners) a quarter more.
constexpr float kPi = 3.14159265f;
constexpr float kHandleTurn = 2.0f * kPi / 8.0f;
constexpr float kQuarterTurn = kPi / 2.0f;
// The handle symbol blinks between its two looks, 0.2 s each.
constexpr double kBlinkRate = 5.0;
constexpr double kBlinkPeriod = 2.0;
constexpr double kBlinkFirstLook = 1.0;

// The goal line from each node of the list that has a linked node to that node.
template <class Draw>
void ForEachLinked(const ObjectTreeNode* group, Draw draw) {
    if (group == nullptr) {
        return;
    }
    for (ObjectTreeNode* node : level_nodes::ChildrenOf(group)) {
        if (node->linkedMO != nullptr) {
            draw(node, node->linkedMO);
        }
    }
}

// Where an unlocked connection's symbol stands: a cable's rope middle, else halfway from the
// first end towards the second in the table's plane.
D3DXVECTOR3 ConnectionMiddle(const Connection& c) {
    if (c.kind == kTagTypePower && c.cable != nullptr) {
        D3DXVECTOR3 middle(0, 0, 0);
        c.cable->EvalPath(&middle, kMiddle);
        return middle;
    }
    D3DXVECTOR3 half = (c.toPoint - c.fromPoint) * kMiddle;
    half.z = 0.0f;
    return c.fromPoint + half;
}

}  // namespace

void CZORGame::DrawGoalLines() {
    if (m_bPlayMode == 0) {
        if (m_pTargetPicking != nullptr && m_pSelection != nullptr) {
            for (ObjectTreeNode* held : level_nodes::ChildrenOf(m_pSelection)) {
                DrawTargetLine(held, m_pCursor);
            }
        }
        const auto line = [this](ObjectTreeNode* a, ObjectTreeNode* b) { DrawTargetLine(a, b); };
        ForEachLinked(m_pLevel != nullptr ? m_pLevel->m_pElements : nullptr, line);
        ForEachLinked(m_pSelection, line);
    }
    m_pDevice->GetDevice()->SetRenderState(D3DRS_ZENABLE, 1);
}

void CZORGame::DrawRubberBand() {
    if (m_bRubberBand == 0) {
        return;
    }
    int32_t x0 = m_nPressX;
    int32_t y0 = m_nPressY;
    int32_t x1 = m_nBandX;
    int32_t y1 = m_nBandY;
    NormalizeRect(&x0, &y0, &x1, &y1);
    IDirect3DDevice8* d3d = m_pDevice->GetDevice();
    d3d->SetTexture(0, nullptr);
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d3d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d3d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const D3DXVECTOR3 corner(static_cast<float>(x0), static_cast<float>(y0), kBandDepth);
    m_pDevice->DrawSprite2D(&corner, static_cast<float>(x1 - x0), static_cast<float>(y1 - y0),
                            kBandColour, 0.0f, 0.0f, 1.0f, 1.0f);
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}

void CZORGame::DrawSymbols() {
    if (m_pElementSymbol == nullptr) {
        return;
    }
    // The frame's pre-draw step made it inactive; it stays drawable until the next one.
    m_pElementSymbol->active = 1;
    if (m_bPlayMode != 0) {
        return;
    }
    if (m_pLevel != nullptr && m_pLevel->m_pElements != nullptr) {
        DrawElementSymbols(m_pLevel->m_pElements->GetChildren());
    }
    if (m_pSelection != nullptr) {
        DrawElementSymbols(m_pSelection->GetChildren());
    }
    if (m_pConnections == nullptr || m_pUnlockSymbolShader == nullptr) {
        return;
    }
    const double time = m_pHost != nullptr ? m_pHost->GetGameTime() : 0.0;
    const PtrList* connections = m_pConnections->GetConnections();
    for (PtrListPos pos = connections->GetHeadPosition(); pos != nullptr;) {
        const Connection* c = connections->GetNextAs<Connection>(pos);
        if (c->unlocked == 0) {
            continue;
        }
        m_pElementSymbol->absolutePosition = ConnectionMiddle(*c);
        m_pElementSymbol->UpdateWorldMatrix();
        m_pElementSymbol->RenderWithShader(m_pUnlockSymbolShader, time);
    }
}

void CZORGame::DrawHandles() {
    ObjectTreeNode* hover = m_pHoverElement;
    const ObjectTreeNode* parent = hover != nullptr ? hover->GetParent() : nullptr;
    const bool placed =
        parent != nullptr &&
        (parent == m_pSelection || (m_pLevel != nullptr && parent == m_pLevel->m_pElements));
    if (!placed || m_bStartScreen != 0 || (m_pLevel != nullptr && m_pLevel->m_bRunning != 0) ||
        m_pElementSymbol == nullptr || m_pCursor == nullptr) {
        return;
    }
    const D3DXVECTOR3 cursor = m_pCursor->pos;
    int32_t n = 0;
    float turn = 0.0f;
    if (Named(hover, "tmo_zone")) {
        n = GetZoneHandle(hover, cursor.x, cursor.y, cursor.z);
        turn = static_cast<float>(n) * kHandleTurn + (n % 2 != 0 ? kQuarterTurn : 0.0f);
    } else if (Named(hover, "tmo_wall") && hover->fixed == 0) {
        n = GetWallHandle(hover, m_pHoverNode);
        turn = hover->valN != 0 ? kQuarterTurn : 0.0f;
    }
    if (n == 0) {
        return;
    }
    const double time = m_pHost != nullptr ? m_pHost->GetGameTime() : 0.0;
    const bool firstLook = std::fmod(time * kBlinkRate, kBlinkPeriod) <= kBlinkFirstLook;
    m_pElementSymbol->rotationUsed.z = turn;
    m_pElementSymbol->absolutePosition = cursor;
    m_pElementSymbol->UpdateWorldMatrix();
    m_pElementSymbol->RenderWithShader(m_pStretchSymbolShader[firstLook ? 0 : 1], time);
    m_pElementSymbol->rotationUsed.z = 0.0f;
}
