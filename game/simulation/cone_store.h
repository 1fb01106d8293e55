#pragma once

#include <cstdint>

#include "engine/core/ptr_list.h"
#include "game/scene/emitter_cone.h"
#include "game/scene/particle_affectors.h"

// The four values an element's set-up gives a cone: the stored scale, the spread (degrees), the
// length the apex distance comes from, and the reach beyond the near distance.
struct ConeShape {
    float scale;
    float spreadDegrees;
    float length;
    float range;
};

// Gives the cone the shape, then points it along the direction from the origin (the emitting
// point), in the order that keeps the apex behind the origin.
void ShapeCone(EmitterCone* cone, const ConeShape& shape, const D3DXVECTOR3& direction,
               const D3DXVECTOR3& origin);

// The owner of every cone and wind pair that the element set-up hangs on tags (tags only point
// at them). An element's deletion hands its cones back here; the rest go with the game
// controller.
class ConeStore {
public:
    ConeStore() = default;
    ~ConeStore() { Clear(); }
    ConeStore(const ConeStore&) = delete;
    ConeStore& operator=(const ConeStore&) = delete;

    // A new cone of that shape, or null when memory runs out.
    EmitterCone* NewCone(const ConeShape& shape, const D3DXVECTOR3& direction,
                         const D3DXVECTOR3& origin);
    // A new wind pair (its affector bound to its cone) whose cone has that shape, or null when
    // memory runs out.
    WindPair* NewWindPair(const ConeShape& shape, const D3DXVECTOR3& direction,
                          const D3DXVECTOR3& origin);
    // Deletes a cone or pair of this store; anything else is left alone.
    void Delete(EmitterCone* cone);
    void Delete(WindPair* pair);
    void Clear();

    uint32_t GetConeCount() const { return m_cones.GetCount(); }
    uint32_t GetWindPairCount() const { return m_pairs.GetCount(); }

private:
    PtrList m_cones{20};  // EmitterCone*, owned
    PtrList m_pairs{20};  // WindPair*, owned
};
