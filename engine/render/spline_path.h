#pragma once

#include <cstdint>

#include "platform/d3dx/d3dx_types.h"

class PointList;

// One control point of a spline path.
struct SplinePoint {
    D3DXVECTOR3 position;
    D3DXVECTOR3 tangentIn;   // with which the segment that ends here arrives
    D3DXVECTOR3 tangentOut;  // with which the segment that starts here leaves
    uint32_t value;          // the caller's, kept with the point
    float segmentLength;     // to the next point; -1 until measured, 0 for the last point
};

// A piecewise cubic Hermite curve through control points. Positions along it are addressed by
// the fraction of its arc length, which is measured lazily by sampling each segment.
class SplinePath {
public:
    SplinePath();
    virtual ~SplinePath();
    SplinePath(const SplinePath&) = delete;
    SplinePath& operator=(const SplinePath&) = delete;

    // Index of the new point, or -1 when the array could not grow (nothing changes).
    int32_t AddPoint(const D3DXVECTOR3& position, const D3DXVECTOR3& tangentIn,
                     const D3DXVECTOR3& tangentOut, uint32_t value);
    void RemovePoint(uint32_t index);
    // No points; the storage is kept.
    void Clear() { m_nCount = 0; }
    // Indices at or past the count are ignored.
    void SetPosition(uint32_t index, const D3DXVECTOR3& v);
    void SetTangentIn(uint32_t index, const D3DXVECTOR3& v);
    void SetTangentOut(uint32_t index, const D3DXVECTOR3& v);

    uint32_t GetPointCount() const { return m_nCount; }
    uint32_t GetCapacity() const { return m_nCapacity; }
    // Null for an index at or past the count.
    const SplinePoint* GetPoint(uint32_t index) const;
    bool IsDirty() const { return m_bDirty != 0; }

    // Smooth tangents from the neighbours (central differences, one-sided at the ends).
    void ComputeTangents();
    void ComputeLengths();
    float GetLength();

    // The point at parameter u of segment seg (seg is kept within the path).
    D3DXVECTOR3* EvaluateSegment(D3DXVECTOR3* out, uint32_t seg, float u) const;
    // The point at the length fraction t, clamped to 0..1.
    D3DXVECTOR3* Evaluate(D3DXVECTOR3* out, float t);
    // Replaces the list's points by the path sampled n times a segment and its last point.
    void Tessellate(PointList* list, uint32_t n) const;
    // Replaces the list's points by the stretch between the fractions t0 and t1.
    void TessellateRange(PointList* list, uint32_t n, float t0, float t1);

private:
    D3DXVECTOR3 Curve(uint32_t seg, float u) const;
    // The segment and its parameter at the length fraction t (lengths measured).
    void Locate(float t, uint32_t* seg, float* u) const;
    // Fills the list for paths of fewer than two points; true when that was the case.
    bool TessellateShort(PointList* list) const;

    uint32_t m_bDirty = 1;
    uint32_t m_nCapacity = 0;
    uint32_t m_nCount = 0;
    SplinePoint* m_pPoints = nullptr;
    float m_fTotalLength = -1.0f;
};
