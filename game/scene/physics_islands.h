#pragma once

#include <ode/ode.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/ptr_list.h"

// The islands of one world step: groups of bodies joined by joints (this step's contacts
// included), found as ODE finds them, with the constraint rows that bind each group. The
// automatic stepper sizes its solver by these rows: ODE's direct solver costs about the cube of
// an island's rows, the iterative one the rows times its iterations.
//
// Everything here depends only on the world's state, so reruns choose alike.
class PhysicsIslands {
public:
    // Rows a joint of each kind adds to the solver: a contact (normal and two friction
    // directions), a ball joint, and anything else (hinges with a stop or friction, fixed pins).
    static constexpr uint32_t kContactRows = 3;
    static constexpr uint32_t kBallRows = 3;
    static constexpr uint32_t kOtherRows = 6;

    // Collects the islands reached from the objects' enabled bodies, then from the links of the
    // rope chains (which are no objects: a rope between two fixed points joins no object),
    // through enabled joints. A disabled body that a joint reaches belongs to the island (ODE's
    // step wakes it too).
    void Build(const PtrList& objects, const PtrList& chains);

    uint32_t GetCount() const { return static_cast<uint32_t>(m_islands.size()); }
    uint32_t GetRows(uint32_t island) const { return m_islands[island].rows; }
    uint32_t GetBodyCount(uint32_t island) const { return m_islands[island].bodyCount; }
    // Rows of every island together.
    uint32_t GetTotalRows() const { return m_nTotalRows; }
    // The sum of the islands' rows cubed: what the direct solver's time grows with.
    uint64_t GetExactCost() const { return m_nExactCost; }

private:
    struct Island {
        uint32_t firstBody;  // into m_bodies
        uint32_t bodyCount;
        uint32_t rows;
    };

    void Seed(dBodyID body);
    void Collect(dBodyID seed);
    static uint32_t RowsOf(dJointID joint);

    std::vector<dBodyID> m_bodies;  // island by island
    std::vector<Island> m_islands;
    std::unordered_set<dBodyID> m_seen;
    uint32_t m_nTotalRows = 0;
    uint64_t m_nExactCost = 0;
};
