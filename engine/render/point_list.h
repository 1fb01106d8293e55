#pragma once

#include <cstdint>

#include "engine/core/vector_helpers.h"
#include "engine/render/dynamic_vertices.h"
#include "platform/result.h"

class Mirn3D;

// The drawn polyline of a connection, fuze or rubber band: a growable array of points and a
// closed flag that joins the last point to the first (a belt's loop).
class PointList {
public:
    static constexpr uint32_t kGrowStep = 8;

    PointList() = default;
    PointList(const PointList&) = delete;
    PointList& operator=(const PointList&) = delete;

    // Appends p and returns its index, or -1 when the list could not grow (nothing changes).
    int32_t Append(const D3DXVECTOR3& p) { return m_points.Append(p); }
    // No points; the storage and its capacity are kept for the next filling.
    void Empty() { m_points.SetCount(0); }

    uint32_t GetCount() const { return m_points.Count(); }
    uint32_t GetCapacity() const { return m_points.Capacity(); }
    uint32_t GetGrowStep() const { return m_points.GrowStep(); }
    // Point i; callers stay below the count.
    const D3DXVECTOR3& GetPoint(uint32_t i) const { return *m_points.At(i); }
    D3DXVECTOR3& GetPoint(uint32_t i) { return *m_points.At(i); }

    uint32_t IsClosed() const { return m_bClosed; }
    void SetClosed(uint32_t closed) { m_bClosed = closed; }

    // Draws the polyline as a flat ribbon of the width that faces the eye, the texture running
    // along it by length (u is the distance from the first point), through the PCT2 buffer.
    // D3DERR_INVALIDCALL for fewer than 2 points or a buffer of fewer than 4 vertices.
    HRESULT RenderStrip(const DynamicVertexBuffer& pct2, const D3DXVECTOR3* eye, float width,
                        uint32_t colour) const;
    // The same through the device object's PCT2 buffer (D3DERR_INVALIDCALL without one).
    HRESULT RenderStrip(const Mirn3D* device, const D3DXVECTOR3* eye, float width,
                        uint32_t colour) const;
    // The smallest squared distance from (x, y) to the segments, in x and y only; the largest
    // float when there is no segment.
    float DistanceToPoint(float x, float y) const;

private:
    Vec3Array m_points{kGrowStep};
    uint32_t m_bClosed = 0;
};
