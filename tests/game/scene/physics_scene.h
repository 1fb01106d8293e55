#pragma once

// Small scenes built in code for the physics tests: boards, balls and boxes under plain poses,
// and the game's fixed step of two half-steps.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/scene/collision_shapes.h"
#include "game/scene/physics_world.h"
#include "platform/d3dx/d3dx_math.h"

namespace physics_scene {

inline constexpr double kHalfStep = 0.005;
inline constexpr int kTicksPerSecond = 100;

inline D3DXMATRIX Pose(float x, float y, float angle = 0.0f, float scale = 1.0f) {
    D3DXMATRIX s;
    D3DXMATRIX r;
    D3DXMATRIX t;
    D3DXMATRIX sr;
    D3DXMATRIX out;
    D3DXMatrixScaling(&s, scale, scale, scale);
    D3DXMatrixRotationZ(&r, angle);
    D3DXMatrixTranslation(&t, x, y, 0.0f);
    D3DXMatrixMultiply(&sr, &s, &r);
    D3DXMatrixMultiply(&out, &sr, &t);
    return out;
}

inline void Sphere(CollisionShapes* shapes, float radius) {
    shapes->Allocate(1, 0);
    *shapes->GetSphere(0) = ModelSphere{D3DXVECTOR3(0, 0, 0), radius};
}

inline void Box(CollisionShapes* shapes, float halfX, float halfY) {
    shapes->Allocate(0, 1);
    *shapes->GetBox(0) = MakeAxisBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(halfX, halfY, 0.5f));
}

inline PhysicsObject* AddBall(PhysicsWorld* world, float x, float y, float radius,
                              int32_t category = -1) {
    CollisionShapes shapes;
    Sphere(&shapes, radius);
    const D3DXMATRIX pose = Pose(x, y);
    return world->AddObject(&shapes, nullptr, 0, &pose, category, 0);
}

inline PhysicsObject* AddBox(PhysicsWorld* world, int32_t isStatic, float x, float y, float halfX,
                             float halfY, float angle = 0.0f, int32_t category = -1) {
    CollisionShapes shapes;
    Box(&shapes, halfX, halfY);
    const D3DXMATRIX pose = Pose(x, y, angle);
    return world->AddObject(&shapes, nullptr, isStatic, &pose, category, 0);
}

// One fixed game step: two half-steps.
inline void Tick(PhysicsWorld* world) {
    world->Step(kHalfStep);
    world->Step(kHalfStep);
}

inline void RunSeconds(PhysicsWorld* world, double seconds) {
    const int ticks = static_cast<int>(std::lround(seconds * kTicksPerSecond));
    for (int i = 0; i < ticks; ++i) {
        Tick(world);
    }
}

inline int AcceptAll(CollisionRecord* /*record*/, void* /*context*/) {
    return 1;
}

// A rope as the game builds one hanging from top: five 0.1 links, each a shapeless body at the
// middle of its segment with the mass of a 0.25 x 0.25 x 0.1 box of density 0.25, ball joints
// at the segment ends, and a ball of the given mass whose centre is on the last joint. Returns
// the ball.
inline PhysicsObject* AddLoadedRope(PhysicsWorld* world, const D3DXVECTOR3& top, float mass) {
    const int links = 5;
    const double segment = 0.1;
    dMass linkMass;
    dMassSetBox(&linkMass, 0.25, 0.25, 0.25, 0.1);
    dBodyID previous = nullptr;
    for (int i = 0; i <= links; ++i) {
        dBodyID body = nullptr;
        PhysicsObject* weight = nullptr;
        if (i < links) {
            body = dBodyCreate(world->GetWorld());
            dBodySetPosition(body, top.x, top.y - segment * (i + 0.5), 0.0);
            dBodySetMass(body, &linkMass);
        } else {
            const float r = 0.03f;
            weight = AddBall(world, top.x, top.y - static_cast<float>(segment * links), r);
            weight->SetDensity(mass / (4.0f / 3.0f * 3.14159265f * r * r * r));
            body = weight->GetBody();
        }
        dJointID j = dJointCreateBall(world->GetWorld(), nullptr);
        dJointAttach(j, body, previous);
        dJointSetBallAnchor(j, top.x, top.y - segment * i, 0.0);
        if (weight != nullptr) {
            return weight;
        }
        previous = body;
    }
    return nullptr;
}

// A stack of n boxes of 0.2 with friction 0.5 on a static board; returns the top box.
inline PhysicsObject* AddStack(PhysicsWorld* world, int n) {
    AddBox(world, 1, 0, 0, 2.0f, 0.05f);
    PhysicsObject* top = nullptr;
    for (int i = 0; i < n; ++i) {
        top = AddBox(world, 0, 0, 0.05f + 0.1f + 0.2f * static_cast<float>(i), 0.1f, 0.1f);
        top->SetFriction(0.5f);
    }
    return top;
}

// A chain of n boxes of 0.1 x 0.02 held out level from an axle on the static world at (0, 2),
// each link on an axle at the end of the one before; let go, it swings down. Returns the last
// link.
inline PhysicsObject* AddAxleChain(PhysicsWorld* world, int n) {
    const float length = 0.1f;
    PhysicsObject* previous = nullptr;
    for (int i = 0; i < n; ++i) {
        const float x = length * (static_cast<float>(i) + 0.5f);
        PhysicsObject* link = AddBox(world, 0, x, 2.0f, length / 2.0f, 0.01f);
        link->SetFriction(0.3f);
        world->AddAxle(link, previous, D3DXVECTOR3(length * static_cast<float>(i), 2.0f, 0.0f),
                       0.0f, 0, 0.0f, 0.0f);
        previous = link;
    }
    return previous;
}

// n balls and boxes dropped in rows of ten into a bin 2.4 wide; every tenth body (from the
// fifth) turns on an axle fixed where it starts, as long as axles are left.
inline void AddPile(PhysicsWorld* world, int n, int axles = 0) {
    AddBox(world, 1, 0, 0, 1.2f, 0.05f);
    AddBox(world, 1, -1.2f, 2.5f, 0.05f, 2.5f);
    AddBox(world, 1, 1.2f, 2.5f, 0.05f, 2.5f);
    for (int i = 0; i < n; ++i) {
        const float x = -1.0f + 0.2f * static_cast<float>(i % 10) + 0.02f * (i / 10 % 2);
        const float y = 0.2f + 0.19f * static_cast<float>(i / 10);
        PhysicsObject* o = (i % 2) == 0 ? AddBall(world, x, y, 0.08f)
                                        : AddBox(world, 0, x, y, 0.08f, 0.06f, 0.1f * i);
        o->SetFriction(0.5f);
        o->SetBounce(0.1f);
        if (i % 10 == 5 && axles > 0) {
            world->AddAxle(o, nullptr, D3DXVECTOR3(x, y, 0.0f), 0.01f, 0, 0.0f, 0.0f);
            --axles;
        }
    }
}

// FNV-1a over the bits of every listed body's position, rotation and velocities: equal hashes
// mean runs that ended alike.
inline uint64_t StateHash(const PhysicsWorld& world) {
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](const dReal* values, int count) {
        for (int i = 0; i < count; ++i) {
            unsigned char bytes[sizeof(dReal)];
            std::memcpy(bytes, &values[i], sizeof(dReal));
            for (const unsigned char b : bytes) {
                hash = (hash ^ b) * 1099511628211ull;
            }
        }
    };
    const PtrList& objects = world.GetObjects();
    for (PtrListPos pos = objects.GetHeadPosition(); pos != nullptr;) {
        const dBodyID body = objects.GetNextAs<PhysicsObject>(pos)->GetOwnBody();
        if (body != nullptr) {
            mix(dBodyGetPosition(body), 3);
            mix(dBodyGetQuaternion(body), 4);
            mix(dBodyGetLinearVel(body), 3);
            mix(dBodyGetAngularVel(body), 3);
        }
    }
    return hash;
}

inline D3DXVECTOR3 PositionOf(const PhysicsObject* object) {
    D3DXVECTOR3 p(0, 0, 0);
    object->GetPosition(&p);
    return p;
}

inline D3DXVECTOR3 VelocityOf(const PhysicsObject* object) {
    D3DXVECTOR3 v(0, 0, 0);
    object->GetLinearVel(&v);
    return v;
}

}  // namespace physics_scene
