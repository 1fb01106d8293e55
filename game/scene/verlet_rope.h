#pragma once

#include <cstdint>

#include "engine/render/spline_path.h"
#include "platform/d3dx/d3dx_types.h"

class PointList;

// The drawn, non-physical rope of a power cable: a chain of points moved by damped Verlet steps
// under gravity and held near their rest distance, its two ends fixed at the plugs. It pushes on
// nothing; it sags between its ends, straightens as they move apart, and gives a smooth polyline
// for drawing. All storage is fixed (at most 32 segments), so no operation can fail.
class VerletRope {
public:
    static constexpr uint32_t kMaxSegments = 32;  // the straightening works in 33 points
    static constexpr uint32_t kDefaultSegments = 20;
    static constexpr float kDefaultLength = 1.0f;
    static constexpr float kDefaultZ = -0.25f;
    static constexpr float kGravityY = -49.05f;
    static constexpr int kIterations = 10;
    // The Verlet step keeps 0.9 of the last move: next = 1.9 current - 0.9 previous.
    static constexpr float kCurrentWeight = 1.9f;
    static constexpr float kPreviousWeight = 0.9f;

    // Start and end at zero, z = -0.25, then Rebuild (1.0, 20).
    VerletRope();
    VerletRope(const VerletRope&) = delete;
    VerletRope& operator=(const VerletRope&) = delete;

    // Stores the segments (held to 1 ... 32) and the length (one that is not above 0, or not
    // finite, keeps the current length); every point i at (i s, 0, z), both ends at (0, 0, z);
    // clears the path.
    void Rebuild(float length, uint32_t segments);
    // Only a length above 0 (and finite) is taken: L, 1 / L and the segment length change; the
    // points stay.
    void SetLength(float length);
    // Moves the start to p, but never further than the rope's length from the end (along the
    // same direction). p equal to the current start changes nothing.
    void PinStart(const D3DXVECTOR3& p);
    // The mirror of PinStart, the limit measured from the start.
    void PinEnd(const D3DXVECTOR3& p);
    void FixStart(float x, float y, float z) { PinStart(D3DXVECTOR3(x, y, z)); }
    void FixEnd(float x, float y, float z) { PinEnd(D3DXVECTOR3(x, y, z)); }

    // One step: the damped Verlet integration, ten constraint passes (ends reset after each),
    // then the output points pulled towards the straight line by the tautness. A step length of
    // exactly 0, or one that is not finite, does nothing.
    void Step(double dt);
    // The path through the N + 1 output points (value 1, automatic tangents), sampled N times a
    // segment into out, which it replaces.
    void UpdatePath(PointList* out);
    // The point at the length fraction t of the path (as the last UpdatePath built it).
    void EvalPath(D3DXVECTOR3* out, float t);

    uint32_t GetSegments() const { return m_nSegments; }
    uint32_t GetPointCount() const { return m_nSegments + 1; }
    float GetLength() const { return m_fLength; }
    float GetInverseLength() const { return m_fInvLength; }
    float GetSegmentLength() const { return m_fSegmentLength; }
    float GetZ() const { return m_fZ; }
    const D3DXVECTOR3& GetStart() const { return m_start; }
    const D3DXVECTOR3& GetEnd() const { return m_end; }
    const D3DXVECTOR3& GetGravity() const { return m_gravity; }
    // The output, simulated and previous arrays (GetPointCount entries each).
    const D3DXVECTOR3* GetPoints() const { return m_points; }
    const D3DXVECTOR3* GetCurrent() const { return m_current; }
    const D3DXVECTOR3* GetPrevious() const { return m_previous; }
    const SplinePath& GetPath() const { return m_path; }

private:
    void Integrate(float dtSq);
    void Constrain();
    void Straighten();
    // Where an end pinned to p goes: p, or the point at the rope's length from the other end.
    D3DXVECTOR3 Limit(const D3DXVECTOR3& p, const D3DXVECTOR3& other) const;
    void StoreLength(float length);

    D3DXVECTOR3 m_start{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_end{0.0f, 0.0f, 0.0f};
    uint32_t m_nSegments = kDefaultSegments;
    float m_fLength = kDefaultLength;
    float m_fInvLength = 1.0f / kDefaultLength;
    D3DXVECTOR3 m_points[kMaxSegments + 1] = {};
    D3DXVECTOR3 m_current[kMaxSegments + 1] = {};
    D3DXVECTOR3 m_previous[kMaxSegments + 1] = {};
    D3DXVECTOR3 m_gravity{0.0f, kGravityY, 0.0f};
    float m_fSegmentLength = 0.0f;
    float m_fSegmentLengthSq = 0.0f;
    float m_fZ = kDefaultZ;
    SplinePath m_path;
};
