#include "engine/render/clip_plane_set.h"

#include <cstdlib>

namespace {

constexpr uint32_t kGrowStep = 8;

float PlaneValue(const D3DXPLANE& p, const D3DXVECTOR3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

}  // namespace

ClipPlaneSet::~ClipPlaneSet() {
    std::free(m_pPlanes);
}

bool ClipPlaneSet::AddPlane(const D3DXPLANE& plane) {
    if (m_nCount == m_nCapacity) {
        if (m_nCapacity > UINT32_MAX - kGrowStep) {
            return false;
        }
        const uint32_t capacity = m_nCapacity + kGrowStep;
        void* grown = std::realloc(m_pPlanes, static_cast<size_t>(capacity) * sizeof(D3DXPLANE));
        if (grown == nullptr) {
            return false;
        }
        m_pPlanes = static_cast<D3DXPLANE*>(grown);
        m_nCapacity = capacity;
    }
    m_pPlanes[m_nCount++] = plane;
    return true;
}

void ClipPlaneSet::RemoveAll() {
    std::free(m_pPlanes);
    m_pPlanes = nullptr;
    m_nCount = 0;
    m_nCapacity = 0;
}

int32_t ClipPlaneSet::IsSphereVisible(const D3DXVECTOR3& centre, float radius) const {
    for (uint32_t i = 0; i < m_nCount; ++i) {
        if (PlaneValue(m_pPlanes[i], centre) < -radius) {
            return 0;
        }
    }
    return 1;
}

int32_t ClipPlaneSet::IsBoxVisible(const OrientedBox& box) const {
    const D3DXVECTOR3 e0 = box.axis[0] * box.extents.x;
    const D3DXVECTOR3 e1 = box.axis[1] * box.extents.y;
    const D3DXVECTOR3 e2 = box.axis[2] * box.extents.z;
    const D3DXVECTOR3 corner0 = box.centre - e0 - e1 - e2;
    D3DXVECTOR3 corners[8];
    for (int k = 0; k < 8; ++k) {
        corners[k] = corner0;
        if ((k & 1) != 0) {
            corners[k] += e0 * 2.0f;
        }
        if ((k & 2) != 0) {
            corners[k] += e1 * 2.0f;
        }
        if ((k & 4) != 0) {
            corners[k] += e2 * 2.0f;
        }
    }
    for (uint32_t i = 0; i < m_nCount; ++i) {
        bool allBehind = true;
        for (const D3DXVECTOR3& c : corners) {
            if (!(PlaneValue(m_pPlanes[i], c) < 0.0f)) {
                allBehind = false;
                break;
            }
        }
        if (allBehind) {
            return 0;
        }
    }
    return 1;
}
