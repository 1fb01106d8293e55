#pragma once

#include <cstdint>

#include "engine/render/oriented_box.h"
#include "platform/d3dx/d3dx_types.h"

// A list of planes (a, b, c, d) with containment tests. A point p is on the inner side of a plane
// when a p.x + b p.y + c p.z + d is 0 or more. Planes are appended at the tail and the list is
// emptied as a whole.
class ClipPlaneSet {
public:
    ClipPlaneSet() = default;
    virtual ~ClipPlaneSet();
    ClipPlaneSet(const ClipPlaneSet&) = delete;
    ClipPlaneSet& operator=(const ClipPlaneSet&) = delete;

    // false when memory runs out; the plane is then not added.
    bool AddPlane(const D3DXPLANE& plane);
    void RemoveAll();
    uint32_t GetCount() const { return m_nCount; }
    // Plane i in insertion order; i must be below the count.
    const D3DXPLANE& GetPlane(uint32_t i) const { return m_pPlanes[i]; }

    // 0 when the sphere lies wholly behind some plane (strictly further than its radius), else 1.
    int32_t IsSphereVisible(const D3DXVECTOR3& centre, float radius) const;
    // 0 when all eight corners lie strictly behind some one plane, else 1.
    int32_t IsBoxVisible(const OrientedBox& box) const;

private:
    uint32_t m_nCount = 0;
    uint32_t m_nCapacity = 0;
    D3DXPLANE* m_pPlanes = nullptr;
};
