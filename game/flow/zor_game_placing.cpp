// Placing a held new element from a bar: the overlap test, the limits, the copy into the
// machine, the bar's bookkeeping; and the cancel of a held new element.

#include <cstdio>
#include <cstring>

#include "engine/core/proto.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/fuse.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/message_list.h"

namespace {

using level_nodes::NameContains;
using level_nodes::Named;

// Desk and borders never overlap objects of this class.
constexpr float kFurnitureOverlapClass = 5.0f;
// At most this many parts in an experiment, except from the player's bar.
constexpr int32_t kMaxParts = 99;
// A catalogue COUNT of 1 sets no limit per kind.
constexpr int32_t kNoKindLimit = 1;
// A fuze being drawn gets no more points from this path length on.
constexpr float kMaxFuzeLength = 10.0f;

constexpr char kNoMorePartsText[] = "Enough is enough! No more parts!";
// The %d takes the catalogue entry's count, so the number shown is the limit that PlacementLimited
// just compared against.
constexpr char kKindLimitText[] = "You can't have more than %d of those!";

}  // namespace

// The held node itself never enters the machine: a clone does, so the same holding can be placed
// again with the next click. Each refusal returns early and leaves the holding as it is.
void CZORGame::PlaceHeld() {
    ObjectTree* live = m_pWorld->GetLiveTree();
    live->UpdateTransforms(m_pSelection);
    const Object3D* desk = m_pBarDesk != nullptr ? m_pBarDesk->GetO(0) : nullptr;
    if ((desk != nullptr &&
         live->AnyOverlapsO(m_pSelection->GetChildren(), desk, kFurnitureOverlapClass) != 0) ||
        (m_pDummyBorders != nullptr &&
         live->SubtreesOverlap(m_pSelection, m_pDummyBorders, kFurnitureOverlapClass) != 0)) {
        return;
    }
    // LeaveLevel reads this flag to decide between SaveExperimentAs and leaving at once. It is set
    // before the connector branch because ConnectAt can alter the experiment even when the method
    // then returns without a copy.
    if (m_bPlayMode == 0) {
        m_pLevel->bChanged = 1;
    }
    const int32_t kind = GetConnectorKind(m_pSourceEntry);
    const bool connector = kind == kTagTypePower || kind == kTagTypeBelt || kind == kTagTypeRope;
    if (connector && m_pHoverElement != nullptr) {
        Tag* tag =
            FindConnectorTagAtCursor(m_pHoverElement, static_cast<uint8_t>(kind), 0.0f, 0.0f);
        if (tag != nullptr && tag->lock == 0) {
            ConnectAt(m_pHoverElement, tag);
        }
    }
    // Fetched only after ConnectAt, so the checks below look at what the selection holds now.
    ObjectTreeNode* held = HoldsAny() ? m_pSelection->GetChild(0) : nullptr;
    // A connector joins elements through their tags, so it is copied as a loose part only over the
    // bar. A tmo_zone is the reverse: it can be placed on the table but not in the bar.
    if (held == nullptr || (connector && IsCursorOverBar() == 0) ||
        (Named(held, "tmo_zone") && IsCursorOverBar() != 0)) {
        return;
    }
    if (PlacementLimited(held)) {
        return;
    }
    // The limit is inclusive: a path of exactly 10.0 already refuses the next point, one of 9.9
    // still gets it.
    if (m_pFuzeDrawn != nullptr && m_pFuzeDrawn->fuse != nullptr &&
        m_pFuzeDrawn->fuse->GetPath().GetLength() >= kMaxFuzeLength) {
        return;
    }
    // No look chosen yet counts as the valid one.
    if (m_pSelectionShader != nullptr && m_pSelectionShader != m_pSelectionValidShader) {
        return;
    }
    ObjectTreeNode* copy = PlaceCopy(held);
    if (copy == nullptr) {
        return;
    }
    const bool fromPartsBar = m_pSourceGroup == m_pLevel->m_pBar;
    if (fromPartsBar) {
        copy->unlocked = 1;
    }
    // Dropping into the bar only needs the bar laid out again. On the table a part from the
    // player's bar costs one from its entry, except a fuze, which takes many clicks, one for each
    // point.
    if (IsCursorOverBar() != 0) {
        ArrangeBarAndForget();
    } else if (fromPartsBar && m_pSourceEntry != nullptr && !NameContains(m_pSourceEntry, "fuze")) {
        UseUpBarEntry();
    }
}

// Returns true when the held part must not be placed. The access word or the player's bar as
// source lifts both limits, the total and the one per kind.
bool CZORGame::PlacementLimited(const ObjectTreeNode* held) {
    const bool free = HasAccessWord() || m_pSourceGroup == m_pLevel->m_pBar;
    m_nPartsPlaced = m_pLevel->CountElementsNamed(nullptr, true);
    // With 98 parts the 99th is still allowed; with 99 placed the next one is refused. Without a
    // message list the refusal is the same, only silent.
    if (m_nPartsPlaced >= kMaxParts && !free) {
        if (m_pMessages != nullptr) {
            m_pMessages->Add(kNoMorePartsText, true);
        }
        return true;
    }
    const int32_t placed = m_pLevel->CountElementsNamed(held->GetName(), false);
    const ObjectTreeNode* entry =
        m_pElementBars != nullptr ? m_pElementBars->FindChild(held->GetName(), 0) : nullptr;
    // A kind missing from the catalogue bars has no limit. With a count of 3, two placed parts let
    // a third through and three placed refuse the fourth.
    if (entry == nullptr || entry->count == kNoKindLimit || placed < entry->count || free) {
        return false;
    }
    if (m_pMessages != nullptr) {
        char text[96];
        std::snprintf(text, sizeof text, kKindLimitText, entry->count);
        m_pMessages->Add(text, true);
    }
    return true;
}

// Returns the node now in the machine, or null after logging an error, in which case PlaceHeld
// skips the bar's bookkeeping.
ObjectTreeNode* CZORGame::PlaceCopy(ObjectTreeNode* held) {
    ObjectTree* live = m_pWorld->GetLiveTree();
    // On the table the dummy stands for a real fuze and adds a point to it. Over the bar the
    // drawing is forgotten and the dummy is cloned below like other parts.
    if (Named(held, "tmo_fuze_dummy")) {
        if (IsCursorOverBar() != 0) {
            m_pFuzeDrawn = nullptr;
        } else {
            if (m_pWorld->GetTemplateTree()->Find("tmo_fuze") == nullptr) {
                EngineLog().Log(kLogError,
                                "CZORGame::OnMouse - no template tmo_fuze, the fuze is not placed");
                return nullptr;
            }
            return PlaceFuzePoint();
        }
    }
    ObjectTreeNode* copy = m_pWorld->CloneNode(held, live);
    // A clone that could not be added still belongs to this method and is deleted here. Deleting
    // null does nothing, so one branch serves both failures.
    if (copy == nullptr || !m_pLevel->m_pElements->AddChild(copy)) {
        delete copy;
        EngineLog().Log(kLogError, "CZORGame::OnMouse - no memory to place %s", held->GetName());
        return nullptr;
    }
    // One placed node is one part, whatever count the held node carried.
    copy->count = 1;
    copy->pos = held->pos;
    copy->usesPosRel = 0;
    copy->StorePosition();
    copy->SetVisible(1);
    copy->SetPickable(1);
    live->UpdateTransforms(nullptr);
    live->GetObjectManager()->InvalidateShadows(1);
    m_pLevel->InitElements(m_pLevel->m_pElements->GetChildren());
    return copy;
}

// A count of 3 drops to 2 and the holding stays for the next click. At 1 the entry is deleted
// along with what is held, as there is nothing left to place.
void CZORGame::UseUpBarEntry() {
    if (m_pSourceEntry->count != 1) {
        --m_pSourceEntry->count;
        return;
    }
    m_pLevel->DeleteElement(m_pLevel->m_pBar, m_pSourceEntry);
    m_pLevel->DeleteElements(m_pSelection);
    // The entry was just deleted, so the source pointers are cleared before anything can read
    // them.
    m_pSourceGroup = nullptr;
    m_pSourceEntry = nullptr;
    ArrangeBarAndForget();
}

// Acts only on a holding of exactly one element; an empty or larger selection is left alone.
void CZORGame::CancelPlacing() {
    if (m_pSelection->GetChildCount() != 1) {
        return;
    }
    if (m_pPendingConnection != nullptr) {
        // In play mode a connection picked up again by its end came out of the player's stock, so
        // its template goes back to the bar before the connection is dropped.
        if (m_bPlayMode != 0 && m_bEndRegrabbed != 0 && m_pSourceEntry != nullptr) {
            m_pLevel->AddTemplateToBar(m_pSourceEntry);
        }
        CancelConnection();
        m_pContextConnection = nullptr;
    }
    if (m_pSourceGroup == m_pLevel->m_pBar && m_pSourceEntry != nullptr &&
        NameContains(m_pSourceEntry, "fuze")) {
        EndFuzeDrawing();
    } else {
        CancelHeld();
    }
}
