// Fuzes drawn point by point across the table: the first press lays a new fuze at the cursor,
// each later one a point; the right button ends the drawing.

#include <memory>
#include <new>

#include "engine/core/ptr_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/fuse.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

// A fuze this long takes no more points.
constexpr float kMaxFuzeLength = 10.0f;

}  // namespace

// Returns the new fuze on the first press and the new point on later ones, or null when nothing
// was laid. The length is tested before the point is added, so a path of 9.9 still takes one more
// point, however far away, and only then is closed to further ones.
ObjectTreeNode* CZORGame::PlaceFuzePoint() {
    if (m_pLevel == nullptr || m_pLevel->m_pElements == nullptr || m_pCursor == nullptr) {
        return nullptr;
    }
    if (m_pFuzeDrawn == nullptr) {
        return StartFuze();
    }
    if (m_pFuzeDrawn->fuse != nullptr &&
        m_pFuzeDrawn->fuse->GetPath().GetLength() >= kMaxFuzeLength) {
        return nullptr;
    }
    return AddFuzePoint();
}

ObjectTreeNode* CZORGame::StartFuze() {
    const ObjectTreeNode* fuzeTemplate = m_pWorld->GetTemplateTree()->Find("tmo_fuze");
    if (fuzeTemplate == nullptr) {
        LogTool("CZORGame::PlaceFuzePoint - no template \"tmo_fuze\"\tFAILED");
        return nullptr;
    }
    // Both new objects stay in unique pointers until the level has taken the node, so each early
    // return frees them. The Fuse is built on the node and declared after it, so it is also
    // destroyed first.
    std::unique_ptr<ObjectTreeNode> fuze(
        m_pWorld->CloneNode(fuzeTemplate, m_pWorld->GetLiveTree()));
    if (fuze == nullptr || fuze->GetChildCount() == 0) {
        LogTool("CZORGame::PlaceFuzePoint - \"tmo_fuze\" has no point\tFAILED");
        return nullptr;
    }
    std::unique_ptr<Fuse> fuse(new (std::nothrow) Fuse(m_pLevel.get(), fuze.get(), m_pFuseShader));
    if (fuse == nullptr || !m_pLevel->m_pElements->AddChild(fuze.get())) {
        return nullptr;
    }
    // AddChild has succeeded, so the local owner must let go here; otherwise the node would be
    // deleted on return while still a child of the level's elements.
    ObjectTreeNode* placed = fuze.release();
    placed->fuse = fuse.release();
    // The template's own point is point 0 of the path; AddFuzePoint numbers the following ones
    // from the child count.
    placed->GetChild(0)->valN = 0;
    placed->usesPosRel = 0;
    placed->pos = m_pCursor->pos;
    placed->StorePosition();
    m_pFuzeDrawn = placed;
    SettleFuze(placed);
    return placed;
}

ObjectTreeNode* CZORGame::AddFuzePoint() {
    ObjectTreeNode* fuze = m_pFuzeDrawn;
    const ObjectTreeNode* first = fuze->GetChild(0);
    if (first == nullptr) {
        return nullptr;
    }
    std::unique_ptr<ObjectTreeNode> point(first->Clone(m_pWorld->GetLiveTree(), fuze));
    if (point == nullptr) {
        return nullptr;
    }
    // Point i of the path is child i of the fuze.
    point->valN = static_cast<int32_t>(fuze->GetChildCount());
    point->usesPosRel = 1;
    // Points are stored relative to the fuze: with the fuze at x 2 and the cursor at x 3.5, the
    // offset is 1.5.
    point->posRel = m_pCursor->pos - fuze->pos;
    point->storedPosRel = point->posRel;
    if (!fuze->AddChild(point.get())) {
        return nullptr;
    }
    SettleFuze(fuze);
    return point.release();
}

// Shared last step of laying a fuze or a point. Transforms are updated first so that the element
// setup and the path refresh see the new positions. The temporary list lets InitElements run on
// this fuze alone, while the paths are refreshed over all placed elements.
void CZORGame::SettleFuze(ObjectTreeNode* fuze) {
    fuze->count = 1;
    fuze->SetVisible(1);
    fuze->SetPickable(1);
    ObjectTree* live = m_pWorld->GetLiveTree();
    live->UpdateTransforms(nullptr);
    live->GetObjectManager()->InvalidateShadows(1);
    PtrList one(1);
    if (one.AddTail(fuze) != nullptr) {
        m_pLevel->InitElements(&one);
    }
    m_pLevel->RefreshFuzePaths(m_pLevel->m_pElements->GetChildren());
}

void CZORGame::EndFuzeDrawing() {
    ObjectTreeNode* bar = m_pLevel != nullptr ? m_pLevel->m_pBar : nullptr;
    ObjectTreeNode* entry = m_pSourceEntry;
    // The bar pays for a fuze only if it was taken from there and has at least two points; a lone
    // first point costs nothing.
    const bool usesBarFuze = bar != nullptr && m_pSourceGroup == bar && entry != nullptr &&
                             m_pFuzeDrawn != nullptr && m_pFuzeDrawn->GetChildCount() > 1;
    if (!usesBarFuze) {
        CancelHeld();
        return;
    }
    // An entry with count 3 drops to 2 and stays on the bar. At exactly 1 the last piece is used
    // up, so the entry itself is deleted and the bar is rearranged.
    if (entry->count != 1) {
        --entry->count;
        CancelHeld();
        return;
    }
    m_pLevel->DeleteElement(bar, entry);
    // Cleared before CancelHeld, which would otherwise run with a pointer to the entry just
    // deleted.
    m_pSourceEntry = nullptr;
    CancelHeld();
    m_pSourceGroup = nullptr;
    m_pSourceEntry = nullptr;
    m_pLevel->ArrangeBar();
}
