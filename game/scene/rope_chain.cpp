/*
 * Strings a row of ODE bodies between two points with ball joints, guards their states and turns
 * their positions into a drawn polyline. Build drops an earlier rope, enters the world's chain
 * list, then makes the links and after them the joints, which need placed links to hold on to.
 * Both ways of letting go, Release and ReleaseForWorld, end in FreeOde, which empties the chain so
 * that a second call finds nothing to free.
 */
#include "game/scene/rope_chain.h"

#include <cmath>
#include <new>

#include "engine/core/proto.h"
#include "engine/render/point_list.h"
#include "game/scene/physics_object.h"
#include "game/scene/physics_world.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

const D3DXVECTOR3 kZero(0.0f, 0.0f, 0.0f);

// The distance is a true length only for a unit direction; a zero direction gives back the start.
D3DXVECTOR3 Along(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, float distance) {
    return D3DXVECTOR3(start.x + direction.x * distance, start.y + direction.y * distance,
                       start.z + direction.z * distance);
}

dBodyID BodyOf(const PhysicsObject* object) {
    return object != nullptr ? object->GetBody() : nullptr;
}

// An end that the drawn path starts or ends at: a body to hang on, or a fixed static element.
bool Attached(const PhysicsObject* object) {
    return object != nullptr && (object->GetBody() != nullptr || object->IsStatic() != 0);
}

}  // namespace

RopeJoint::~RopeJoint() {
    if (m_joint != nullptr) {
        dJointDestroy(m_joint);
    }
}

void RopeJoint::Create(dWorldID world, dJointGroupID group) {
    if (m_joint != nullptr) {
        dJointDestroy(m_joint);
    }
    m_joint = dJointCreateBall(world, group);
}

void RopeJoint::Attach(dBodyID a, dBodyID b) {
    dJointAttach(m_joint, a, b);
}

void RopeJoint::SetAnchor(const D3DXVECTOR3& anchor) {
    dJointSetBallAnchor(m_joint, anchor.x, anchor.y, anchor.z);
}

RopeChain::~RopeChain() {
    Release();
}

bool RopeChain::Build(PhysicsWorld* world, const D3DXVECTOR3& start, const D3DXVECTOR3& end,
                      PhysicsObject* startObject, PhysicsObject* endObject, uint32_t segments) {
    // Must run before m_nLinks changes, because FreeOde walks the old joints and links by the old
    // count.
    Release();
    m_pStartObject = startObject;
    m_pEndObject = endObject;
    m_startPoint = start;
    m_endPoint = end;
    // Stored as flags so that UpdatePath never has to follow the object pointers. They are set
    // before the checks below, so a failed Build still leaves them recorded.
    m_bStartAttached = Attached(startObject);
    m_bEndAttached = Attached(endObject);
    if (world == nullptr) {
        EngineLog().Log(kLogError, "Rope: built without a physics world\tFAILED");
        return false;
    }
    const dBodyID startBody = BodyOf(startObject);
    const dBodyID endBody = BodyOf(endObject);
    const D3DXVECTOR3 d(end.x - start.x, end.y - start.y, end.z - start.z);
    const float length = D3DXVec3Length(&d);
    // Start and end at the same place would divide by zero; with a zero direction every link is
    // created at the start point.
    const D3DXVECTOR3 direction =
        length > 0.0f ? D3DXVECTOR3(d.x / length, d.y / length, d.z / length) : kZero;
    // Counted in 64 bits, so the largest segment number gives a large count instead of wrapping to
    // 0.
    const uint64_t links = static_cast<uint64_t>(segments) + 1;
    // A rope of length 10 with 4 segments has 5 links, so the spacing is 2.
    const float segment = static_cast<float>(length / static_cast<double>(links));
    if (links >= UINT32_MAX) {  // the joints number one more
        EngineLog().Log(kLogError, "Rope: %u segments refused\tFAILED", segments);
        return false;
    }
    m_nLinks = static_cast<uint32_t>(links);
    // m_pWorld is set only once the list holds the chain: Release takes it as the sign that there
    // is an entry to remove, and the next test takes null as the failure to get one.
    if (world->AddChain(this)) {
        m_pWorld = world;
    }
    if (m_pWorld == nullptr || !CreateLinks(world->GetWorld(), direction, segment)) {
        // Logged before Release, which sets m_nLinks to 0.
        EngineLog().Log(kLogError, "Rope: no memory for %u links\tFAILED", m_nLinks);
        Release();
        return false;
    }
    CreateJoints(world->GetWorld(), startBody, endBody, direction, segment);
    return true;
}

bool RopeChain::CreateLinks(dWorldID world, const D3DXVECTOR3& direction, float segment) {
    m_pLinks.reset(new (std::nothrow) dBodyID[m_nLinks]);
    m_pJoints.reset(new (std::nothrow) RopeJoint[m_nLinks + 1]);
    m_pGoodStates.reset(new (std::nothrow) BodyGoodState[m_nLinks]);
    // All three arrays are tested before the first body is created, so a failure here leaves no
    // body behind in the world.
    if (m_pLinks == nullptr || m_pJoints == nullptr || m_pGoodStates == nullptr) {
        m_pLinks.reset();
        m_pJoints.reset();
        m_pGoodStates.reset();
        return false;
    }
    dMass mass;
    dMassSetBox(&mass, kLinkDensity, kLinkSideX, kLinkSideY, kLinkSideZ);
    for (uint32_t i = 0; i < m_nLinks; ++i) {
        // Each link sits in the middle of its stretch: with a spacing of 2 the links lie at 1, 3,
        // 5 and so on from the start.
        const D3DXVECTOR3 p =
            Along(m_startPoint, direction, segment * (static_cast<float>(i) + 0.5f));
        dBodyID body = dBodyCreate(world);
        dBodySetPosition(body, p.x, p.y, p.z);
        dBodySetMass(body, &mass);
        dBodyEnable(body);
        m_pLinks[i] = body;
        // Gives GuardLinks a state to go back to even if the link is already bad at its first
        // check.
        KeepBodyState(body, &m_pGoodStates[i]);
    }
    return true;
}

// The two ends take joints 0 and 1, and the joint between links i - 1 and i is number i + 1; three
// links use joints 2 and 3 for the inside. A single link carries both end joints and the loop does
// not run.
void RopeChain::CreateJoints(dWorldID world, dBodyID startBody, dBodyID endBody,
                             const D3DXVECTOR3& direction, float segment) {
    m_jointGroup = dJointGroupCreate(0);
    const uint32_t last = m_nLinks - 1;
    m_pJoints[0].Create(world, m_jointGroup);
    m_pJoints[0].Attach(startBody, m_pLinks[0]);
    // ODE stores a ball anchor relative to the attached bodies where they stand, so placing the
    // links and attaching them both come before this.
    m_pJoints[0].SetAnchor(m_startPoint);
    m_pJoints[1].Create(world, m_jointGroup);
    m_pJoints[1].Attach(m_pLinks[last], endBody);
    m_pJoints[1].SetAnchor(m_endPoint);
    for (uint32_t i = 1; i <= last; ++i) {
        RopeJoint& joint = m_pJoints[i + 1];
        joint.Create(world, m_jointGroup);
        joint.Attach(m_pLinks[i - 1], m_pLinks[i]);
        // With a spacing of 2, joint 2 is anchored at 2, halfway between the links at 1 and 3.
        joint.SetAnchor(Along(m_startPoint, direction, segment * static_cast<float>(i)));
    }
}

uint32_t RopeChain::GuardLinks() {
    if (m_pLinks == nullptr) {
        return 0;
    }
    uint32_t reset = 0;
    for (uint32_t i = 0; i < m_nLinks; ++i) {
        if (IsBodyStateSound(m_pLinks[i], PhysicsObject::kMaxCoordinate)) {
            KeepBodyState(m_pLinks[i], &m_pGoodStates[i]);
        } else {
            ResetBodyState(m_pLinks[i], m_pGoodStates[i]);
            ++reset;
        }
    }
    if (reset > 0) {
        EngineLog().Log(kLogError,
                        "Rope: %u of %u links not finite or out of bounds, reset and stopped",
                        reset, m_nLinks);
    }
    return reset;
}

void RopeChain::Release() {
    if (m_pWorld != nullptr) {
        // Comes before FreeOde, which clears m_pWorld.
        m_pWorld->RemoveChain(this);
    }
    FreeOde();
}

// Leaves the list to the world that is going through it. FreeOde clears m_pWorld, so the
// destructor later does not call into that world.
void RopeChain::ReleaseForWorld() {
    FreeOde();
}

// Each part is tested on its own, so this also works on an empty chain or one whose arrays were
// never made. The count is cleared after both loops have used it.
void RopeChain::FreeOde() {
    if (m_pJoints != nullptr) {
        // The group frees the joints; the holders must not.
        for (uint32_t i = 0; i < m_nLinks + 1; ++i) {
            m_pJoints[i].Forget();
        }
        m_pJoints.reset();
    }
    if (m_jointGroup != nullptr) {
        dJointGroupDestroy(m_jointGroup);
        m_jointGroup = nullptr;
    }
    if (m_pLinks != nullptr) {
        for (uint32_t i = 0; i < m_nLinks; ++i) {
            dBodyDestroy(m_pLinks[i]);
        }
        m_pLinks.reset();
    }
    m_pGoodStates.reset();
    m_nLinks = 0;
    m_pWorld = nullptr;
}

void RopeChain::UpdatePath(PointList* out, const D3DXVECTOR3& start, const D3DXVECTOR3& end,
                           float z) {
    m_path.Clear();
    if (m_bStartAttached) {
        m_path.AddPoint(D3DXVECTOR3(start.x, start.y, z), kZero, kZero, 1);
    }
    // An empty chain adds no links, and the path then holds just the attached ends.
    for (uint32_t i = 0; m_pLinks != nullptr && i < m_nLinks; ++i) {
        const dReal* p = dBodyGetPosition(m_pLinks[i]);
        m_path.AddPoint(D3DXVECTOR3(static_cast<float>(p[0]), static_cast<float>(p[1]), z), kZero,
                        kZero, 1);
    }
    if (m_bEndAttached) {
        m_path.AddPoint(D3DXVECTOR3(end.x, end.y, z), kZero, kZero, 1);
    }
    m_path.ComputeTangents();
    // The path is rebuilt even without an output list, so GetPath follows the links either way.
    if (out != nullptr) {
        m_path.Tessellate(out, kPathSamples);
    }
}
