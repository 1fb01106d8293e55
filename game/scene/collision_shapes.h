#pragma once

#include <cstdint>
#include <memory>

#include "engine/render/model.h"
#include "engine/render/oriented_box.h"
#include "platform/d3dx/d3dx_types.h"

// The collision spheres and boxes of an element's model, in model coordinates: all that the
// physics needs of a model. A physics object keeps its own copy, so it never reaches back into a
// model resource that may be reloaded or released while the world runs.
class CollisionShapes {
public:
    CollisionShapes() = default;
    CollisionShapes(const CollisionShapes&) = delete;
    CollisionShapes& operator=(const CollisionShapes&) = delete;

    // Room for the given numbers of zeroed shapes; false (and empty) when memory runs out.
    bool Allocate(uint32_t spheres, uint32_t boxes);
    // Copies another set, or a model's spheres and boxes; false (and empty) when memory runs
    // out.
    bool CopyFrom(const CollisionShapes& other);
    bool CopyFrom(const Model& model);

    uint32_t GetSphereCount() const { return m_nSpheres; }
    uint32_t GetBoxCount() const { return m_nBoxes; }
    // i must be below the count.
    const ModelSphere* GetSphere(uint32_t i) const { return &m_pSpheres[i]; }
    const OrientedBox* GetBox(uint32_t i) const { return &m_pBoxes[i]; }
    ModelSphere* GetSphere(uint32_t i) { return &m_pSpheres[i]; }
    OrientedBox* GetBox(uint32_t i) { return &m_pBoxes[i]; }

private:
    uint32_t m_nSpheres = 0;
    uint32_t m_nBoxes = 0;
    std::unique_ptr<ModelSphere[]> m_pSpheres;
    std::unique_ptr<OrientedBox[]> m_pBoxes;
};

// An axis-aligned box record (axes x, y, z) for shapes built in code.
OrientedBox MakeAxisBox(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfExtents);
