/*
 * Groups the bodies of a world into islands by flooding through enabled joints, summing the
 * constraint rows on the way. Build resets the results and offers the objects' bodies and the rope
 * links to Seed, which hands enabled, unseen ones to Collect. The shared m_seen set keeps a body
 * from landing in two islands.
 */
#include "game/scene/physics_islands.h"

#include "game/scene/physics_object.h"
#include "game/scene/rope_chain.h"

void PhysicsIslands::Build(const PtrList& objects, const PtrList& chains) {
    m_bodies.clear();
    m_islands.clear();
    m_seen.clear();
    m_nTotalRows = 0;
    m_nExactCost = 0;
    for (PtrListPos pos = objects.GetHeadPosition(); pos != nullptr;) {
        Seed(objects.GetNextAs<PhysicsObject>(pos)->GetOwnBody());
    }
    for (PtrListPos pos = chains.GetHeadPosition(); pos != nullptr;) {
        const RopeChain* chain = chains.GetNextAs<RopeChain>(pos);
        for (uint32_t i = 0; i < chain->GetLinkCount(); ++i) {
            Seed(chain->GetLink(i));
        }
    }
}

void PhysicsIslands::Seed(dBodyID body) {
    // Being enabled matters only for starting an island; Collect follows joints into disabled
    // bodies too.
    if (body != nullptr && dBodyIsEnabled(body) != 0 && m_seen.count(body) == 0) {
        Collect(body);
    }
}

uint32_t PhysicsIslands::RowsOf(dJointID joint) {
    switch (dJointGetType(joint)) {
        case dJointTypeContact:
            return kContactRows;
        case dJointTypeBall:
            return kBallRows;
        default:
            return kOtherRows;
    }
}

void PhysicsIslands::Collect(dBodyID seed) {
    Island island{static_cast<uint32_t>(m_bodies.size()), 0, 0};
    m_seen.insert(seed);
    m_bodies.push_back(seed);
    // The island's bodies are both its list and the stack of bodies still to visit.
    for (size_t next = island.firstBody; next < m_bodies.size(); ++next) {
        // Reached by index, since push_back below may move the vector's storage.
        const dBodyID body = m_bodies[next];
        const int joints = dBodyGetNumJoints(body);
        for (int i = 0; i < joints; ++i) {
            const dJointID joint = dBodyGetJoint(body, i);
            if (dJointIsEnabled(joint) == 0) {
                continue;
            }
            const dBodyID first = dJointGetBody(joint, 0);
            const dBodyID second = dJointGetBody(joint, 1);
            const dBodyID other = first == body ? second : first;
            // Each joint is counted from one side only: its first body, or its only one.
            if (first == body || first == nullptr) {
                // Two bodies joined by a ball, each with one contact on the static world, give 3 +
                // 3 + 3 = 9 rows.
                island.rows += RowsOf(joint);
            }
            if (other != nullptr && m_seen.insert(other).second) {
                m_bodies.push_back(other);
            }
        }
    }
    island.bodyCount = static_cast<uint32_t>(m_bodies.size()) - island.firstBody;
    m_nTotalRows += island.rows;
    // Widened first: 2000 rows cubed is 8000000000, beyond 32 bits. Two islands of 10 rows cost
    // 2000 together, one of 20 costs 8000.
    const uint64_t rows = island.rows;
    m_nExactCost += rows * rows * rows;
    m_islands.push_back(island);
}
