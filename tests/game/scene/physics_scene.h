#pragma once

// Small scenes built in code for the physics tests: boards, balls and boxes under plain poses,
// and the game's fixed step of two half-steps.
#include <cmath>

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

inline int AcceptAll(CollisionRecord* /*record*/) {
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
