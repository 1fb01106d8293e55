/*
 * Simulates a rope as a row of points whose speed is not stored but follows from their current and
 * previous positions. Each Step moves the points, pulls the segments back to length between the
 * two pins, copies the result to the drawn points and blends those towards a straight line. The
 * blend touches the drawn points alone and so never feeds back into the simulation. UpdatePath
 * then makes the spline that EvalPath reads.
 */
#include "game/scene/verlet_rope.h"

#include <cmath>

#include "engine/render/point_list.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

const D3DXVECTOR3 kZero(0.0f, 0.0f, 0.0f);

bool UsableLength(float length) {
    return length > 0.0f && std::isfinite(length);
}

}  // namespace

VerletRope::VerletRope() {
    Rebuild(kDefaultLength, kDefaultSegments);
}

void VerletRope::Rebuild(float length, uint32_t segments) {
    m_nSegments = segments < 1 ? 1 : (segments > kMaxSegments ? kMaxSegments : segments);
    // Needs the clamped segment count, by which it divides. An unusable length keeps the one
    // stored before.
    StoreLength(UsableLength(length) ? length : m_fLength);
    m_gravity = D3DXVECTOR3(0.0f, kGravityY, 0.0f);
    for (uint32_t i = 0; i <= m_nSegments; ++i) {
        const D3DXVECTOR3 p(static_cast<float>(i) * m_fSegmentLength, 0.0f, m_fZ);
        m_points[i] = p;
        m_current[i] = p;
        // Equal current and previous positions mean that the rope starts at rest.
        m_previous[i] = p;
    }
    m_start = D3DXVECTOR3(0.0f, 0.0f, m_fZ);
    m_end = m_start;
    m_path.Clear();
}

void VerletRope::SetLength(float length) {
    if (UsableLength(length)) {
        // The points stay where they are; the next Step pulls them to the new segment length.
        StoreLength(length);
    }
}

void VerletRope::StoreLength(float length) {
    m_fLength = length;
    m_fInvLength = 1.0f / length;
    m_fSegmentLength = length / static_cast<float>(m_nSegments);
    m_fSegmentLengthSq = m_fSegmentLength * m_fSegmentLength;
}

// Keeps the pins within one rope length by moving p alone: with length 2 and the other pin at 0, a
// point at x = 4 becomes x = 2. When both pins move, the order of the calls therefore matters.
D3DXVECTOR3 VerletRope::Limit(const D3DXVECTOR3& p, const D3DXVECTOR3& other) const {
    const D3DXVECTOR3 d = p - other;
    const float l = D3DXVec3Length(&d);
    if (l <= m_fLength) {
        return p;
    }
    return other + d * (m_fLength / l);
}

void VerletRope::PinStart(const D3DXVECTOR3& p) {
    if (p != m_start) {
        m_start = Limit(p, m_end);
    }
}

void VerletRope::PinEnd(const D3DXVECTOR3& p) {
    if (p != m_end) {
        m_end = Limit(p, m_start);
    }
}

void VerletRope::Step(double dt) {
    // Even a zero step would move the points, since the carried-over motion in Integrate does not
    // depend on dt.
    if (dt == 0.0 || !std::isfinite(dt)) {
        return;
    }
    Integrate(static_cast<float>(dt * dt));
    Constrain();
    for (uint32_t i = 0; i <= m_nSegments; ++i) {
        m_points[i] = m_current[i];
    }
    Straighten();
}

void VerletRope::Integrate(float dtSq) {
    const D3DXVECTOR3 pull = m_gravity * dtSq;
    for (uint32_t i = 0; i <= m_nSegments; ++i) {
        const D3DXVECTOR3 next =
            m_current[i] * kCurrentWeight - m_previous[i] * kPreviousWeight + pull;
        m_previous[i] = m_current[i];
        m_current[i] = next;
    }
}

// s^2 / (d.d + s^2) - 0.5 is half the relative error to first order: no square root needed.
void VerletRope::Constrain() {
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        for (uint32_t i = 0; i < m_nSegments; ++i) {
            D3DXVECTOR3 d = m_current[i + 1] - m_current[i];
            // With a segment length of 1 and points 2 apart the factor is 1 / 5 - 0.5 = -0.3, so
            // each point moves 0.6 inwards and 0.8 remains; repeated passes bring it closer to 1.
            d *= m_fSegmentLengthSq / (D3DXVec3LengthSq(&d) + m_fSegmentLengthSq) - 0.5f;
            m_current[i] -= d;
            m_current[i + 1] += d;
        }
        // The segment loop moves the end points too, so they go back to the pins after every pass.
        m_current[0] = m_start;
        m_current[m_nSegments] = m_end;
    }
}

// A taut rope is drawn as an evenly divided straight line, a slack one with its simulated sag.
void VerletRope::Straighten() {
    const D3DXVECTOR3 span = m_end - m_start;
    const float l = D3DXVec3Length(&span);
    const D3DXVECTOR3 u = l > 0.0f ? span / l : kZero;
    // The share of the rope's length that the pins span: 3 apart on a rope of 4 gives 0.75, and
    // each drawn point goes three quarters of the way to the line.
    float k = l * m_fInvLength;
    // The span can exceed the length after SetLength shortens the rope under pins already set.
    k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
    for (uint32_t i = 0; i <= m_nSegments; ++i) {
        const D3DXVECTOR3 straight = m_start + u * (static_cast<float>(i) * m_fSegmentLength * k);
        m_points[i] += (straight - m_points[i]) * k;
    }
}

void VerletRope::UpdatePath(PointList* out) {
    m_path.Clear();
    for (uint32_t i = 0; i <= m_nSegments; ++i) {
        m_path.AddPoint(m_points[i], kZero, kZero, 1);
    }
    m_path.ComputeTangents();
    if (out != nullptr) {
        m_path.Tessellate(out, m_nSegments);
    }
}

void VerletRope::EvalPath(D3DXVECTOR3* out, float t) {
    // Reads the path of the last UpdatePath; Rebuild empties it.
    m_path.Evaluate(out, t);
}
