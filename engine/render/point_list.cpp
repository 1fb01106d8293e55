/*
 * Finds how close a point comes to a polyline seen along z by testing each segment and keeping the
 * least squared distance.
 */
#include "engine/render/point_list.h"

#include <limits>

namespace {
// Squared distance in x and y from (x, y) to the segment a-b.
float SegmentDistanceSq(float x, float y, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float vx = x - a.x;
    const float vy = y - a.y;
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dot = vx * dx + vy * dy;
    const float dd = dx * dx + dy * dy;
    float ex = vx;
    float ey = vy;
    // At 0 or less a is nearest, which also keeps a zero-length segment from reaching the
    // division. For a (0, 0), b (4, 0) and point (1, 3), f is 4 / 16 and the result 9.
    if (dot > 0.0f) {
        if (dot >= dd) {
            ex = vx - dx;
            ey = vy - dy;
        } else {
            const float f = dot / dd;
            ex = vx - dx * f;
            ey = vy - dy * f;
        }
    }
    return ex * ex + ey * ey;
}
}  // namespace

float PointList::DistanceToPoint(float x, float y) const {
    float best = std::numeric_limits<float>::max();
    const uint32_t n = GetCount();
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const float d = SegmentDistanceSq(x, y, GetPoint(i), GetPoint(i + 1));
        if (d < best) {
            best = d;
        }
    }
    // The closing segment needs a point to close on.
    if (m_bClosed != 0 && n > 0) {
        // With a single point this gives the distance to that point.
        const float d = SegmentDistanceSq(x, y, GetPoint(n - 1), GetPoint(0));
        if (d < best) {
            best = d;
        }
    }
    return best;
}
