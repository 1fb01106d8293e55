#pragma once

#include <ode/ode.h>

#include <cstdint>
#include <memory>

#include "engine/render/spline_path.h"
#include "game/scene/body_guard.h"
#include "platform/d3dx/d3dx_types.h"

class PhysicsObject;
class PhysicsWorld;
class PointList;

// Holds one ball joint of a rope. The joints live in the rope's group, so ODE frees them with
// the group: Forget drops the handle first, so that nothing touches a freed joint afterwards.
class RopeJoint {
public:
    RopeJoint() = default;
    ~RopeJoint();
    RopeJoint(const RopeJoint&) = delete;
    RopeJoint& operator=(const RopeJoint&) = delete;

    // Destroys the joint held so far, then makes a new ball joint in the world and group.
    void Create(dWorldID world, dJointGroupID group);
    // A null body is the static environment.
    void Attach(dBodyID a, dBodyID b);
    void SetAnchor(const D3DXVECTOR3& anchor);
    void Forget() { m_joint = nullptr; }
    dJointID Get() const { return m_joint; }

private:
    dJointID m_joint = nullptr;
};

// A physical rope: N + 1 shapeless links (bodies with the mass of a small box) in a row, joined
// by ball joints, its two ends joined to the bodies of two objects or to the static environment.
// The links collide with nothing and are not objects of the world (no planar clean-up, no force
// fields); the rope pulls on its end bodies through ODE alone. A spline through the links gives
// the drawn polyline.
//
// The world that built the chain keeps it in its chain list: PhysicsWorld::Clear and the world's
// end release the links, joints and group and leave the chain empty, so a chain never touches a
// body or joint that ODE has freed, whichever of the two ends first.
class RopeChain {
public:
    // The link body: a box of this density and these sides.
    static constexpr double kLinkDensity = 0.25;
    static constexpr double kLinkSideX = 0.25;
    static constexpr double kLinkSideY = 0.25;
    static constexpr double kLinkSideZ = 0.1;
    // Samples per segment of the drawn path.
    static constexpr uint32_t kPathSamples = 8;

    RopeChain() = default;
    ~RopeChain();
    RopeChain(const RopeChain&) = delete;
    RopeChain& operator=(const RopeChain&) = delete;

    // Releases a rope built before, then builds N + 1 links from start to end (evenly spaced
    // along the line, the first half a segment from start) and N + 2 ball joints in the rope's
    // group: start end to link 0 at start, link i - 1 to link i between them, link N to the end
    // end at end. An end whose object is null or has no body hangs from the static environment.
    // False (an empty chain, with a log line) without a world, or when memory runs out.
    bool Build(PhysicsWorld* world, const D3DXVECTOR3& start, const D3DXVECTOR3& end,
               PhysicsObject* startObject, PhysicsObject* endObject, uint32_t segments);
    // Frees links, joints and group and leaves the chain from its world's list; the ends as
    // Build recorded them stay. Nothing to do on an empty chain.
    void Release();
    // Called by the world as it clears or ends: the same as Release, the world's list aside.
    void ReleaseForWorld();

    // Refills the path with (start.x, start.y, z) when the start end is attached, the links'
    // current (x, y, z), and (end.x, end.y, z) when the end end is attached, each with value 1
    // and automatic tangents, and samples it 8 times a segment into out (replacing its points).
    // An end is attached when Build got an object for it that had a body or was static.
    void UpdatePath(PointList* out, const D3DXVECTOR3& start, const D3DXVECTOR3& end, float z);

    // Run by the world before and after each step, as for its objects: a link whose state is
    // not finite or out of bounds goes back to its last good state, stopped (one log line for
    // the chain); a sound link's state becomes its good state. Returns the links reset.
    uint32_t GuardLinks();

    bool IsBuilt() const { return m_pLinks != nullptr; }
    uint32_t GetLinkCount() const { return m_nLinks; }
    // Link i (below the count), or null.
    dBodyID GetLink(uint32_t i) const { return i < m_nLinks ? m_pLinks[i] : nullptr; }
    uint32_t GetJointCount() const { return m_pLinks != nullptr ? m_nLinks + 1 : 0; }
    // Joint i (below the joint count), or null.
    dJointID GetJoint(uint32_t i) const {
        return i < GetJointCount() ? m_pJoints[i].Get() : nullptr;
    }
    dJointGroupID GetJointGroup() const { return m_jointGroup; }
    const D3DXVECTOR3& GetStartPoint() const { return m_startPoint; }
    const D3DXVECTOR3& GetEndPoint() const { return m_endPoint; }
    bool IsStartAttached() const { return m_bStartAttached; }
    bool IsEndAttached() const { return m_bEndAttached; }
    PhysicsWorld* GetWorld() const { return m_pWorld; }
    // As Build got them; possibly deleted since (PhysicsWorld::Clear): compare, never follow.
    const PhysicsObject* GetStartObject() const { return m_pStartObject; }
    const PhysicsObject* GetEndObject() const { return m_pEndObject; }
    const SplinePath& GetPath() const { return m_path; }

private:
    bool CreateLinks(dWorldID world, const D3DXVECTOR3& direction, float segment);
    void CreateJoints(dWorldID world, dBodyID startBody, dBodyID endBody,
                      const D3DXVECTOR3& direction, float segment);
    void FreeOde();

    std::unique_ptr<dBodyID[]> m_pLinks;
    std::unique_ptr<RopeJoint[]> m_pJoints;
    std::unique_ptr<BodyGoodState[]> m_pGoodStates;  // one per link
    dJointGroupID m_jointGroup = nullptr;
    uint32_t m_nLinks = 0;
    D3DXVECTOR3 m_startPoint{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_endPoint{0.0f, 0.0f, 0.0f};
    // Kept for the caller's sake only: the world may delete them while the chain lives, so the
    // chain never reads them after Build.
    PhysicsObject* m_pStartObject = nullptr;
    PhysicsObject* m_pEndObject = nullptr;
    bool m_bStartAttached = false;
    bool m_bEndAttached = false;
    PhysicsWorld* m_pWorld = nullptr;  // the world whose list holds the chain; null when empty
    SplinePath m_path;
};
