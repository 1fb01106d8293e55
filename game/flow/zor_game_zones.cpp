// Goal zones and walls sized by dragging: the handle tests, the start of an edit, the resize
// of a zone, the lengthening of a wall and the undo of a refused wall growth.

#include <algorithm>
#include <cmath>

#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"

namespace {

using level_nodes::Named;

// Zone handle codes, clockwise from the top-left corner.
constexpr int32_t kHandleNone = 0;
constexpr int32_t kHandleTopLeft = 1;
constexpr int32_t kHandleTop = 2;
constexpr int32_t kHandleTopRight = 3;
constexpr int32_t kHandleRight = 4;
constexpr int32_t kHandleBottomRight = 5;
constexpr int32_t kHandleBottom = 6;
constexpr int32_t kHandleBottomLeft = 7;
constexpr int32_t kHandleLeft = 8;
// A wall is pulled at its first segment (8) or its last (4).
constexpr int32_t kWallFirst = kHandleLeft;
constexpr int32_t kWallLast = kHandleRight;

// The handle bands are this wide, inside the zone's edges.
constexpr float kHandleBand = 0.1f;
// The smallest zone side.
constexpr float kMinZoneSide = 0.5f;
// Wall segments stand this far apart; a wall being edited keeps 3 to 10 of them.
constexpr float kSegmentPitch = 0.2f;
constexpr int32_t kMinSegments = 3;
constexpr int32_t kMaxSegments = 10;

bool IsLeftHandle(int32_t h) {
    return h == kHandleLeft || h == kHandleTopLeft || h == kHandleBottomLeft;
}
bool IsBottomHandle(int32_t h) {
    return h == kHandleBottom || h == kHandleBottomLeft || h == kHandleBottomRight;
}

// One axis of the resize: the side's new scale and the centre's new offset, the opposite edge
// staying where it was at the minimum. normalAtZero: the normal case includes size 0.5 itself.
void ResizeAxis(float startScale, float d, float r, float saved, bool negated, bool normalAtZero,
                float* scale, float* posRel) {
    // w is how far the new side stays above the minimum. A side of 2 pulled outward by 1 at its
    // right edge becomes 3 and the centre moves 0.5, so the left edge stays put.
    const float w = startScale + d - kMinZoneSide;
    if (w > 0.0f || (normalAtZero && w == 0.0f)) {
        *scale = startScale + d;
        *posRel = saved + r / 2.0f;
        return;
    }
    // Below the minimum the centre is moved back by half of what the clamp added. A side of 2
    // pulled in by 1.8 at the right has w = -0.3: the centre moves -0.9 + 0.15 = -0.75, and the
    // left edge stays 1 below the old centre. At a left or bottom edge the offset has the other
    // sign, hence the negation.
    const float shortfall = negated ? -w : w;
    *scale = kMinZoneSide;
    *posRel = saved + r / 2.0f - shortfall / 2.0f;
}

}  // namespace

int32_t CZORGame::GetZoneHandle(const ObjectTreeNode* zone, float x, float y, float /*z*/) const {
    const Object3D* object = zone != nullptr ? zone->GetO(0) : nullptr;
    if (object == nullptr) {
        return kHandleNone;
    }
    const float px = object->absolutePosition.x;
    const float py = object->absolutePosition.y;
    const float hw = object->scal.x / 2.0f;
    const float hh = object->scal.y / 2.0f;
    // scal is the full width and height about the centre: width 2 at x = 0 gives a right band from
    // 0.9 up to, but not including, 1. Each band tests one coordinate, so the result is meaningful
    // only for a point already on the zone.
    const bool right = px + hw - kHandleBand <= x && x < px + hw;
    const bool left = px - hw <= x && x < px - hw + kHandleBand;
    const bool top = py + hh - kHandleBand <= y && y < py + hh;
    const bool bottom = py - hh <= y && y < py - hh + kHandleBand;
    if (right) {
        return top ? kHandleTopRight : bottom ? kHandleBottomRight : kHandleRight;
    }
    if (left) {
        return top ? kHandleTopLeft : bottom ? kHandleBottomLeft : kHandleLeft;
    }
    return top ? kHandleTop : bottom ? kHandleBottom : kHandleNone;
}

int32_t CZORGame::GetWallHandle(const ObjectTreeNode* wall, const ObjectTreeNode* segment) {
    if (wall == nullptr || segment == nullptr) {
        return kHandleNone;
    }
    const int32_t i = wall->IndexOfChild(segment);
    if (i < 0) {
        return kHandleNone;
    }
    // Index 0 is tested first, so the only segment of a one-segment wall counts as the first.
    if (i == 0) {
        return kWallFirst;
    }
    return i == static_cast<int32_t>(wall->GetChildCount()) - 1 ? kWallLast : kHandleNone;
}

int32_t CZORGame::BeginZoneEdit(ObjectTreeNode* element) {
    m_nZoneHandle = kHandleNone;
    if (element == nullptr || m_pCursor == nullptr || !Named(element, "tmo_zone")) {
        return 0;
    }
    m_nZoneHandle = GetZoneHandle(element, m_pCursor->pos.x, m_pCursor->pos.y, m_pCursor->pos.z);
    if (m_nZoneHandle == kHandleNone) {
        return 0;
    }
    // ResizeZone works from these three starting values on each call, so offsets do not pile up
    // from frame to frame. GetO(0) is not null here, since GetZoneHandle gives a handle only for a
    // zone with an object.
    m_pCursor->savedPosition = m_pCursor->pos;
    element->savedPosition = element->posRel;
    m_vZoneScale = element->GetO(0)->scal;
    return 1;
}

int32_t CZORGame::BeginWallEdit(ObjectTreeNode* element, ObjectTreeNode* segment) {
    m_nWallHandle = kHandleNone;
    if (element == nullptr || m_pCursor == nullptr || !Named(element, "tmo_wall")) {
        return 0;
    }
    m_nWallHandle = GetWallHandle(element, segment);
    if (m_nWallHandle == kHandleNone) {
        return 0;
    }
    m_pCursor->savedPosition = segment->pos;
    segment->savedPosition = segment->posRel;
    element->savedPosition = element->posRel;
    m_pWallEdited = element;
    // The segment count at the start of the edit, which UndoWallGrowth uses to tell how many
    // segments were added.
    element->stateWord = static_cast<int32_t>(element->GetChildCount());
    return 1;
}

void CZORGame::ResizeZone() {
    ObjectTreeNode* zone = m_pSelection->GetChild(0);
    Object3D* object = zone->GetO(0);
    if (object == nullptr) {
        return;
    }
    const int32_t h = m_nZoneHandle;
    D3DXVECTOR3 d = m_pCursor->pos - m_pCursor->savedPosition;
    if (h == kHandleTop || h == kHandleBottom) {
        d.x = 0.0f;
    }
    if (h == kHandleRight || h == kHandleLeft) {
        d.y = 0.0f;
    }
    // r keeps the cursor's real offset, which moves the centre, while d turns into growth: the
    // left edge pulled by -1 has r.x = -1 and d.x = 1.
    const D3DXVECTOR3 r = d;
    const bool left = IsLeftHandle(h);
    const bool bottom = IsBottomHandle(h);
    if (left) {
        d.x = -d.x;
    }
    if (bottom) {
        d.y = -d.y;
    }
    ResizeAxis(m_vZoneScale.x, d.x, r.x, zone->savedPosition.x, left, false, &object->scal.x,
               &zone->posRel.x);
    ResizeAxis(m_vZoneScale.y, d.y, r.y, zone->savedPosition.y, bottom, true, &object->scal.y,
               &zone->posRel.y);
    zone->usesPosRel = 1;
    zone->StorePosition();
    zone->UpdateTransform(m_pSelection);
    object->UpdateWorldMatrix();
}

void CZORGame::LengthenWall() {
    ObjectTreeNode* wall = m_pWallEdited;
    if (wall == nullptr || wall->GetChildCount() == 0) {
        return;
    }
    const bool first = m_nWallHandle == kWallFirst;
    const bool vertical = wall->valN == 1;
    // Looked up anew on each call, because the end segment changes whenever one is added or
    // removed; each clone is thus offset from the one added before it.
    auto end = [&]() {
        return wall->GetChild(first ? 0 : static_cast<int32_t>(wall->GetChildCount()) - 1);
    };
    const ObjectTreeNode* endSegment = end();
    // Positive when the cursor is on the lower side of the end segment: outward for the first
    // segment, inward for the last.
    const float a =
        vertical ? endSegment->pos.y - m_pCursor->pos.y : endSegment->pos.x - m_pCursor->pos.x;
    int32_t n = static_cast<int32_t>(std::fabs(a) / kSegmentPitch);
    const int32_t count = static_cast<int32_t>(wall->GetChildCount());
    if ((first && a > kSegmentPitch) || (!first && a < -kSegmentPitch)) {
        // n counts whole pitches, so a distance of 0.65 gives 3; with 8 segments present the cap
        // makes it 2. At 10 or more segments n is 0 or less and the loop does nothing.
        n = std::min(n, kMaxSegments - count);
        const float step = first ? -kSegmentPitch : kSegmentPitch;
        ObjectTree* live = m_pWorld->GetLiveTree();
        for (int32_t i = 0; i < n; ++i) {
            const ObjectTreeNode* from = end();
            ObjectTreeNode* clone = m_pWorld->CloneNode(from, live);
            if (clone == nullptr) {
                return;
            }
            clone->posRel = from->posRel;
            (vertical ? clone->posRel.y : clone->posRel.x) += step;
            clone->usesPosRel = 1;
            clone->StorePosition();
            clone->count = 1;
            // A clone the wall did not take still belongs to this method; those added earlier
            // stay.
            if (!(first ? wall->AddChildFirst(clone) : wall->AddChild(clone))) {
                delete clone;
                return;
            }
            clone->UpdateTransform(wall);
        }
    } else if ((first && a < kSegmentPitch) || (!first && a > -kSegmentPitch)) {
        // Pulled inward, the wall loses one end segment per whole pitch but keeps at least 3; with
        // the cursor less than a pitch away n is 0 and nothing goes.
        for (int32_t i = 0; i<n&& static_cast<int32_t>(wall->GetChildCount())> kMinSegments; ++i) {
            wall->RemoveChild(end(), true);
        }
    }
}

void CZORGame::UndoWallGrowth() {
    ObjectTreeNode* wall = m_pWallEdited;
    if (wall == nullptr || m_pSelection->GetChildCount() != 1 ||
        m_pSelection->GetChild(0) != wall || !Named(wall, "tmo_wall") ||
        m_nWallHandle == kHandleNone) {
        return;
    }
    // Zero or negative when the wall did not grow, and then the loop removes nothing: segments
    // taken away are not put back.
    const int32_t added = static_cast<int32_t>(wall->GetChildCount()) - wall->stateWord;
    for (int32_t i = 0; i < added; ++i) {
        // New segments sit before the old ones or after them. Grown from 5 to 7 at the last end,
        // the wall has index 5 removed twice, as the next segment moves into its place.
        const int32_t at = m_nWallHandle == kWallFirst ? 0 : wall->stateWord;
        wall->RemoveChild(wall->GetChild(at), true);
    }
}
