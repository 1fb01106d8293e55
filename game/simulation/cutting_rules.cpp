// Cutting: the closing scissors' edge cuts the fuzes, power cables and ropes it crosses.
#include <algorithm>
#include <vector>

#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/fuse.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

using level_nodes::DistanceXY;

// The edge is sampled this often; a sample this near a fuze's path cuts it there.
constexpr float kEdgeSampleStep = 0.01f;
constexpr float kFuzeCutReach = 0.05f;
// The gap reaches this far along the path to each side of the cut.
constexpr float kGapHalf = 0.05f;

// The sign of the turn from a-b to a-c in x and y (0 when collinear).
int Turn(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
}

// Whether c, collinear with a-b, lies within the box of a and b.
bool WithinBox(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
           c.y <= std::max(a.y, b.y);
}

// Whether the segments a-b and c-d meet in x and y (touching counts).
bool SegmentsMeet(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                  const D3DXVECTOR3& d) {
    const int t1 = Turn(a, b, c);
    const int t2 = Turn(a, b, d);
    const int t3 = Turn(c, d, a);
    const int t4 = Turn(c, d, b);
    if (t1 != t2 && t3 != t4) {
        return true;
    }
    return (t1 == 0 && WithinBox(a, b, c)) || (t2 == 0 && WithinBox(a, b, d)) ||
           (t3 == 0 && WithinBox(c, d, a)) || (t4 == 0 && WithinBox(c, d, b));
}

// Whether the edge crosses the connection's drawn polyline (a single point is a segment too).
bool Crosses(const PointList& points, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const uint32_t n = points.GetCount();
    if (n == 1) {
        return SegmentsMeet(a, b, points.GetPoint(0), points.GetPoint(0));
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (SegmentsMeet(a, b, points.GetPoint(i), points.GetPoint(i + 1))) {
            return true;
        }
    }
    return n > 2 && points.IsClosed() != 0 &&
           SegmentsMeet(a, b, points.GetPoint(n - 1), points.GetPoint(0));
}

// The edge's samples, every kEdgeSampleStep from a toward b, b included when it falls on one.
std::vector<D3DXVECTOR3> EdgeSamples(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 d = b - a;
    const float length = D3DXVec3Length(&d);
    std::vector<D3DXVECTOR3> samples;
    for (int32_t i = 0; static_cast<float>(i) * kEdgeSampleStep <= length; ++i) {
        const float s = static_cast<float>(i) * kEdgeSampleStep;
        samples.push_back(length > 0.0f ? a + d * (s / length) : a);
    }
    return samples;
}

}  // namespace

bool CZORLevel::CutFuzes(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    if (m_pElements == nullptr) {
        return false;
    }
    const std::vector<D3DXVECTOR3> edge = EdgeSamples(a, b);
    bool cut = false;
    for (ObjectTreeNode* fuze : level_nodes::ChildrenOf(m_pElements)) {
        Fuse* fuse = level_nodes::Named(fuze, "tmo_fuze") ? fuze->fuse : nullptr;
        const float length = fuse != nullptr ? fuse->GetPath().GetLength() : 0.0f;
        if (!(length > 0.0f)) {
            continue;
        }
        const float half = kGapHalf / length;
        bool done = false;
        // Counted in steps, so that rounding never adds or drops a sample.
        for (int32_t i = 0; !done && static_cast<float>(i) * kFuzeSampleStep < length; ++i) {
            const float t = static_cast<float>(i) * kFuzeSampleStep / length;
            D3DXVECTOR3 p;
            fuse->GetPath().Evaluate(&p, t);
            for (const D3DXVECTOR3& q : edge) {
                if (DistanceXY(q, p) < kFuzeCutReach && fuse->FindStretchAt(t - half) == nullptr &&
                    fuse->FindStretchAt(t + half) == nullptr) {
                    fuse->AddStretch(t - half, t + half, nullptr);
                    GoalReached(fuze, kGoalOwn, 0);
                    cut = true;
                    done = true;
                    break;
                }
            }
        }
    }
    return cut;
}

bool CZORLevel::CutConnections(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    ConnectionManager* manager = m_pGame->m_pConnections.get();
    if (manager == nullptr) {
        return false;
    }
    std::vector<Connection*> crossed;
    const PtrList* all = manager->GetConnections();
    for (PtrListPos pos = all->GetHeadPosition(); pos != nullptr;) {
        Connection* c = all->GetNextAs<Connection>(pos);
        if (c->draw != 0 && c->kind != kTagTypeBelt && Crosses(c->points, a, b)) {
            crossed.push_back(c);
        }
    }
    // Cut after the search: a cut removes records from the manager's list.
    for (Connection* c : crossed) {
        if (!manager->Contains(c)) {
            continue;
        }
        if (c->kind == kTagTypePower) {
            CutCable(c);
        } else if (c->kind == kTagTypeRope) {
            manager->Remove(c);
        }
    }
    return !crossed.empty();
}

void CZORLevel::CutCable(Connection* cable) {
    Tag* from = cable->fromTag;
    Tag* to = cable->toTag;
    for (Tag* end : {from, to}) {
        if (end != nullptr) {
            end->cut = 1;
            end->value = 0.0f;
        }
    }
    cable->draw = 0;
    if (from != nullptr && to != nullptr) {
        ResetRuleState(0, -1);
        PassPower(from, to);
        PassPower(to, from);
    }
    Disconnect(cable);
}
