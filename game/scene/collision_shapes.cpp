/*
 * Fills a set of collision shapes by value from another set or from a model, and builds box
 * records along the world axes. Both copies first go through Allocate, which drops the old shapes,
 * so a failed copy leaves the set empty and not as it was.
 */
#include "game/scene/collision_shapes.h"

#include <new>

bool CollisionShapes::Allocate(uint32_t spheres, uint32_t boxes) {
    m_nSpheres = 0;
    m_nBoxes = 0;
    m_pSpheres.reset(spheres > 0 ? new (std::nothrow) ModelSphere[spheres]() : nullptr);
    m_pBoxes.reset(boxes > 0 ? new (std::nothrow) OrientedBox[boxes]() : nullptr);
    // A null array is a failure only when shapes were asked for; one failure drops both arrays, so
    // the counts never promise missing shapes.
    if ((spheres > 0 && m_pSpheres == nullptr) || (boxes > 0 && m_pBoxes == nullptr)) {
        m_pSpheres.reset();
        m_pBoxes.reset();
        return false;
    }
    m_nSpheres = spheres;
    m_nBoxes = boxes;
    return true;
}

bool CollisionShapes::CopyFrom(const CollisionShapes& other) {
    if (!Allocate(other.m_nSpheres, other.m_nBoxes)) {
        return false;
    }
    for (uint32_t i = 0; i < m_nSpheres; ++i) {
        m_pSpheres[i] = other.m_pSpheres[i];
    }
    for (uint32_t i = 0; i < m_nBoxes; ++i) {
        m_pBoxes[i] = other.m_pBoxes[i];
    }
    return true;
}

bool CollisionShapes::CopyFrom(const Model& model) {
    if (!Allocate(model.GetSphereCount(), model.GetBoxCount())) {
        return false;
    }
    for (uint32_t i = 0; i < m_nSpheres; ++i) {
        m_pSpheres[i] = *model.GetSphere(i);
    }
    for (uint32_t i = 0; i < m_nBoxes; ++i) {
        m_pBoxes[i] = *model.GetBox(i);
    }
    return true;
}

OrientedBox MakeAxisBox(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfExtents) {
    OrientedBox box;
    box.centre = centre;
    // Extents are half sizes: (1, 2, 3) makes a box 2 by 4 by 6.
    box.extents = halfExtents;
    box.axis[0] = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    box.axis[1] = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    box.axis[2] = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    return box;
}
