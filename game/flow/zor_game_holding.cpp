// Holding: each frame of a press (the hold group following the cursor, the zone and wall
// edits, the rubber band), snapping a held tag onto the machine and the stretch limit of
// connected held elements.

#include <cmath>

#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/input/dik.h"

namespace {

using level_nodes::ChildrenOf;
using level_nodes::Named;

// A held tag snaps onto a target nearer than this.
constexpr float kSnapDistance = 0.2f;
// The point this far in front of the held tag lands on the target.
constexpr float kSnapLead = 0.004f;
// Without a snap the hold group glides back to its free position at this speed.
constexpr float kSnapGlide = 10.0f;
// Connected tags stay this near their partners, a drawn end this near its start.
constexpr float kMaxStretch = 3.0f;

// Length in the table's x-y plane; z is left out.
float PlaneLength(const D3DXVECTOR3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

}  // namespace

// Does the per-frame work of a press. A grabbed element that is in the selection and did not come
// from a bar entry is snapped, or edited if a zone or wall handle is active. With nothing grabbed
// and nothing held from the bar, the press spans the rubber band instead.
void CZORGame::OnMouseHeld(int32_t /*button*/) {
    if (m_bStartScreen != 0 || m_pSelection == nullptr || m_pCursor == nullptr) {
        return;
    }
    if (HoldsAny() && m_pSourceEntry == nullptr && m_pGrabbed != nullptr &&
        m_pSelection->HasChild(m_pGrabbed) != nullptr) {
        // Snapping is skipped while a handle is held, so that an edit does not also move the
        // element.
        if (m_nZoneHandle == 0 && m_nWallHandle == 0) {
            m_pSelection->usesPosRel = 1;
            m_pSelection->StorePosition();
            SnapElement();
            if (m_pHost->IsKeyDown(DIK_DELETE)) {
                DeleteSelection();
            }
        } else if (m_pSelection->GetChildCount() == 1) {
            const ObjectTreeNode* held = m_pSelection->GetChild(0);
            if (m_nZoneHandle != 0 && Named(held, "tmo_zone")) {
                ResizeZone();
            } else if (m_nZoneHandle == 0 && m_pWallEdited == held && Named(held, "tmo_wall")) {
                LengthenWall();
            }
        }
    }
    if (!HoldsFromBar() && m_pGrabbed == nullptr) {
        m_pHost->GetMousePos(&m_nBandX, &m_nBandY);
        m_vBandCursor = m_pCursor->pos;
        m_bRubberBand = 1;
    }
}

// Looks for the closest pair of a held tag and a target tag and shifts the whole selection so that
// they meet. Returns 1 when snapped and 0 when the selection is left to glide to its free
// position.
int32_t CZORGame::SnapElement() {
    if (m_pSelection == nullptr || m_pLevel == nullptr) {
        return 0;
    }
    ObjectTree* live = m_pWorld->GetLiveTree();
    const D3DXVECTOR3 saved = m_pSelection->posRel;
    const D3DXVECTOR3 free = m_pSelection->savedPosition;
    // Distances are measured from the free position, not from where an earlier snap put the group.
    // Otherwise a snapped group would keep finding its target at no distance and could not be
    // pulled off. The transforms must be updated before the search reads world positions.
    m_pSelection->posRel = free;
    m_pSelection->StorePosition();
    live->UpdateTransforms(m_pSelection);
    float best = kNoTagDistance;
    const Tag* own = nullptr;
    const Tag* target = nullptr;
    for (ObjectTreeNode* held : ChildrenOf(m_pSelection)) {
        if (held->tagSnap == 0) {
            continue;
        }
        ObjectTreeNode* element = nullptr;
        Object3D* object = nullptr;
        Object3D* ownObject = nullptr;
        Tag* tag = nullptr;
        Tag* ownTag = nullptr;
        const float d =
            m_pLevel->FindNearestTag(&element, &object, &tag, &ownObject, &ownTag, held);
        // The strict comparison keeps the first of two equally near pairs.
        if (d < kSnapDistance && d < best) {
            best = d;
            own = ownTag;
            target = tag;
        }
    }
    if (target != nullptr && own != nullptr) {
        // With the own tag at x 1.1 facing (1, 0, 0) and the target at x 1.0, d.x is 0.104.
        // Subtracting it leaves the tag at 0.996 and the point 0.004 ahead of it exactly on the
        // target.
        D3DXVECTOR3 d =
            own->worldPosition + kSnapLead * own->worldDirection - target->worldPosition;
        // Snapping shifts the group only within the plane, so its depth stays that of the free
        // position.
        d.z = 0.0f;
        m_pSelection->posRel = free - d;
        m_pSelection->StorePosition();
        live->UpdateTransforms(m_pSelection);
        return 1;
    }
    // The search moved the group to its free position, so the earlier offset is put back and the
    // free one becomes the goal; the group then glides there instead of jumping.
    m_pSelection->posRel = saved;
    m_pSelection->storedPosRel = free;
    m_pSelection->velocity = kSnapGlide;
    live->UpdateTransforms(m_pSelection);
    return 0;
}

// Keeps a drawn connection or the selection's existing ones within the stretch limit by moving the
// selection back in the plane. The transforms are refreshed first because the measurements use
// world positions.
void CZORGame::LimitConnectionStretch() {
    if (m_pSelection == nullptr || m_pCursor == nullptr) {
        return;
    }
    ObjectTree* live = m_pWorld->GetLiveTree();
    m_bPullingBack = 0;
    live->UpdateTransforms(m_pSelection);
    if (m_pPendingConnection != nullptr && m_pSelection->GetChildCount() == 1) {
        const D3DXVECTOR3 start = m_pPendingConnection->fromPoint;
        D3DXVECTOR3 v = m_pPendingConnection->toPoint - start;
        v.z = 0.0f;
        const float length = D3DXVec3Length(&v);
        if (length > kMaxStretch) {
            // With the start at x 0 and both the end and the cursor at x 5, the end is pulled to x
            // 3, which makes the selection's offset from the cursor -2.
            m_pSelection->posRel = start + v * (kMaxStretch / length) - m_pCursor->pos;
            m_pSelection->StorePosition();
            live->UpdateTransforms(m_pSelection);
            m_bPullingBack = 1;
        } else {
            m_pSelection->posRel = D3DXVECTOR3(0, 0, 0);
        }
    } else {
        for (const uint8_t type : {kTagTypeBelt, kTagTypePower, kTagTypeRope}) {
            const int32_t count = m_pSelection->CountTagsOfType(type);
            for (int32_t i = 0; i < count; ++i) {
                const Tag* tag = m_pSelection->GetTagOfType(type, i);
                // An unconnected tag has no partner to stretch away from, so it sets no limit.
                if (tag == nullptr || tag->partner == nullptr) {
                    continue;
                }
                D3DXVECTOR3 v = tag->partner->worldPosition - tag->worldPosition;
                v.z = 0.0f;
                const float length = PlaneLength(v);
                if (length <= kMaxStretch) {
                    continue;
                }
                // The share of the distance that exceeds the limit: at length 4, k is 0.25, so the
                // selection moves 1 toward the partner and 3 remain.
                const float k = (length - kMaxStretch) / length;
                m_pSelection->posRel.x += v.x * k;
                m_pSelection->posRel.y += v.y * k;
                m_pSelection->StorePosition();
                // Updated inside the loop so that the next tag is measured from the corrected
                // position; corrections for several tags add up.
                live->UpdateTransforms(m_pSelection);
                m_bPullingBack = 1;
            }
        }
    }
    // Copied at the end, once this call's result is final, since m_bPullingBack is reset at the
    // start of each pass.
    m_bPulledBack = m_bPullingBack;
}
