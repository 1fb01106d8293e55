/*
 * Builds ropes of small ODE bodies in a physics world and checks where links and joints are
 * placed, how the rope moves under load, which points its drawn path runs through and how rope and
 * world let go of each other. Build strings the links between two points and enters the chain in
 * the world's list; Tick or RunSeconds then moves it, and the tests read the link positions
 * straight from ODE. Clearing or deleting the world, building again and destroying the chain must
 * each take the old rope out of that list. UpdatePath works at any stage, from the links that
 * exist at the time and the ends the last successful Build recorded.
 */
#include "game/scene/rope_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/point_list.h"
#include "tests/game/scene/physics_scene.h"

using namespace physics_scene;

namespace {

// N segments give N + 1 links and N + 2 joints, so 5 means 6 links and 7 joints. The literal 6, 7
// and 12 in the tests follow from this value and must change with it.
constexpr uint32_t kSegments = 5;

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// ODE returns a pointer into the body, whose contents change with each step. Copying to a vector
// keeps the value, at float precision.
D3DXVECTOR3 LinkPosition(const RopeChain& chain, uint32_t i) {
    const dReal* p = dBodyGetPosition(chain.GetLink(i));
    return D3DXVECTOR3(static_cast<float>(p[0]), static_cast<float>(p[1]),
                       static_cast<float>(p[2]));
}

// ODE works this point out from the pose of the joint's first body, so it is the exact build point
// only before the world is stepped.
D3DXVECTOR3 Anchor(dJointID joint) {
    dVector3 a;
    dJointGetBallAnchor(joint, a);
    return D3DXVECTOR3(static_cast<float>(a[0]), static_cast<float>(a[1]),
                       static_cast<float>(a[2]));
}

// A ball of the mass whose centre is at p.
PhysicsObject* AddWeight(PhysicsWorld* world, const D3DXVECTOR3& p, float mass) {
    const float r = 0.05f;
    PhysicsObject* ball = AddBall(world, p.x, p.y, r);
    // Density is mass over sphere volume: for 0.18 and r = 0.05 that is 0.18 / 0.0005236, about
    // 344. Only x and y of p are used.
    ball->SetDensity(mass / (4.0f / 3.0f * 3.14159265f * r * r * r));
    return ball;
}

// A static object to hang a rope from. It has no body, so a joint to it is a joint to the static
// environment.
PhysicsObject* AddHook(PhysicsWorld* world, const D3DXVECTOR3& p) {
    return AddBox(world, 1, p.x, p.y, 0.05f, 0.05f);
}

}  // namespace

// The length of 3 is shared by six links, 0.5 each, and a link's position is the centre of its
// share.
TEST(RopeChainGeometry, LinksJointsAndMassesAlongTheLine) {
    PhysicsWorld world;
    RopeChain chain;
    // Length 3 along (0.6, -0.8).
    const D3DXVECTOR3 start(1.0f, 2.0f, 0.0f);
    const D3DXVECTOR3 end(2.8f, -0.4f, 0.0f);
    const D3DXVECTOR3 u(0.6f, -0.8f, 0.0f);
    ASSERT_TRUE(chain.Build(&world, start, end, nullptr, nullptr, kSegments));
    ASSERT_EQ(chain.GetLinkCount(), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        // Link 0 is 0.25 along the line, at (1.15, 1.8), and link 5 is 2.75 along it, at (2.65,
        // -0.2).
        const D3DXVECTOR3 want = start + u * (0.5f * (static_cast<float>(i) + 0.5f));
        EXPECT_LT(Distance(LinkPosition(chain, i), want), 1e-5f) << i;
        const dBodyID link = chain.GetLink(i);
        dMass mass;
        dBodyGetMass(link, &mass);
        // 0.0015625 per link, under 0.01 for the whole rope, so the 0.18 balls in other tests far
        // outweigh it. The tolerance is tight enough to fail if 0.1 is rounded to float, which
        // alone shifts the mass by about 2e-11.
        EXPECT_NEAR(mass.mass, 0.25 * 0.25 * 0.25 * 0.1, 1e-12);
        const dReal* q = dBodyGetQuaternion(link);
        // A real part of exactly 1 is the identity rotation: links are not turned to face along
        // the line.
        EXPECT_EQ(q[0], 1.0);
        EXPECT_EQ(dBodyIsEnabled(link), 1);
        EXPECT_EQ(dBodyGetFirstGeom(link), nullptr) << "links collide with nothing";
        // The first and last link have two joints as well, since the rope's ends are jointed even
        // when no end object is given.
        EXPECT_EQ(dBodyGetNumJoints(link), 2);
    }
    EXPECT_NEAR(Distance(LinkPosition(chain, 0), start), 0.25f, 1e-5f);
    EXPECT_EQ(world.GetObjects().GetCount(), 0u) << "links are not objects of the world";

    // Seven ball joints: the two ends at the end points, the inner ones between the links.
    ASSERT_EQ(chain.GetJointCount(), 7u);
    std::vector<D3DXVECTOR3> anchors;
    for (uint32_t i = 0; i < 7; ++i) {
        ASSERT_NE(chain.GetJoint(i), nullptr);
        EXPECT_EQ(dJointGetType(chain.GetJoint(i)), dJointTypeBall);
        anchors.push_back(Anchor(chain.GetJoint(i)));
    }
    EXPECT_LT(Distance(anchors[0], start), 1e-5f);
    EXPECT_LT(Distance(anchors[1], end), 1e-5f);
    for (uint32_t i = 1; i <= kSegments; ++i) {
        // Joints 0 and 1 are the rope's ends, so the joint between links i - 1 and i has index i +
        // 1. For i = 1 that is joint 2, 0.5 along the line at (1.3, 1.6).
        EXPECT_LT(Distance(anchors[i + 1], start + u * (0.5f * static_cast<float>(i))), 1e-5f);
    }
    // All of them in the rope's one group: emptying it leaves the links free.
    dJointGroupEmpty(chain.GetJointGroup());
    // Emptying the group destroyed the joints, so pointers from GetJoint are dead here and only
    // the links may still be asked. This has to stay the last check.
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(dBodyGetNumJoints(chain.GetLink(i)), 0) << i;
    }
}

// A zero-length line has no direction, and normalising it without care would give NaN. The
// comparison is exact because each offset along the line is zero, and a NaN would fail it.
TEST(RopeChainGeometry, CoincidentPointsPutEveryLinkOnTheStart) {
    PhysicsWorld world;
    RopeChain chain;
    const D3DXVECTOR3 p(0.5f, 0.5f, 0.0f);
    ASSERT_TRUE(chain.Build(&world, p, p, nullptr, nullptr, kSegments));
    for (uint32_t i = 0; i < chain.GetLinkCount(); ++i) {
        EXPECT_EQ(LinkPosition(chain, i), p);
    }
}

TEST(RopeChainGeometry, EndsHangFromTheStaticEnvironmentWhereNoBodyIsGiven) {
    const D3DXVECTOR3 start(-1.0f, 1.0f, 0.0f);
    const D3DXVECTOR3 end(1.0f, 1.0f, 0.0f);
    // The line is 2 long, so each of the six links covers a third and its centre is 1/6, about
    // 0.167, from its joint.
    const float half = Distance(start, end) / 12.0f;  // link centre to its joint
    const struct {
        const char* name;
        bool ballAtStart;
        bool hookObject;  // a static object at the end, else none
    } cases[] = {
        {"between two fixed points", false, false},
        {"a ball hanging from a null end", true, false},
        {"a ball hanging from a static end object", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        PhysicsObject* ball = c.ballAtStart ? AddWeight(&world, start, 0.18f) : nullptr;
        PhysicsObject* hook = c.hookObject ? AddHook(&world, end) : nullptr;
        RopeChain chain;
        ASSERT_TRUE(chain.Build(&world, start, end, ball, hook, kSegments));
        // The end joint has one body: the last link.
        EXPECT_EQ(dJointGetBody(chain.GetJoint(1), 0), chain.GetLink(kSegments));
        // ODE reports the static environment as a null body. This holds for the hook object too,
        // as it has no body to attach.
        EXPECT_EQ(dJointGetBody(chain.GetJoint(1), 1), nullptr);
        RunSeconds(&world, 2.0);
        // The last link stays half a link from the fixed end point.
        EXPECT_NEAR(Distance(LinkPosition(chain, kSegments), end), half, 0.01f);
        // Six links leave none exactly in the middle. Link 2 is the nearest on the start side, at
        // x = -0.167.
        if (ball == nullptr) {
            // Held taut at both ends: the middle does not fall.
            EXPECT_NEAR(LinkPosition(chain, 2).y, start.y, 0.01f);
            EXPECT_NEAR(Distance(LinkPosition(chain, 0), start), half, 0.01f);
        } else {
            // The ball swings down on the rope.
            const D3DXVECTOR3 p = PositionOf(ball);
            EXPECT_LT(p.y, start.y - 0.5f);
            // The rope is 2 long, and the joints may give a little under load, so 2 percent of
            // stretch is allowed.
            EXPECT_LT(Distance(p, end), 2.0f * 1.02f);
        }
    }
}

// The path has one control point per link, plus one for each end whose object was static or had a
// body when Build ran. Sampling puts 8 steps between neighbouring points and one closing sample,
// so 6 controls give 8 * 5 + 1 = 41 samples, 7 give 49 and 8 give 57.
TEST(RopeChainPath, ControlPointsFollowTheEndsThatBuildRecorded) {
    const D3DXVECTOR3 start(0.0f, 1.0f, 0.0f);
    const D3DXVECTOR3 end(3.0f, 1.0f, 0.0f);
    PhysicsWorld world;
    PhysicsObject* fixedA = AddHook(&world, start);
    PhysicsObject* fixedB = AddHook(&world, end);
    PhysicsObject* ball = AddBall(&world, end.x, end.y, 0.05f);
    PhysicsObject* removed = AddBall(&world, start.x, start.y, 0.05f);
    world.RemoveObject(removed);  // dynamic and without a body now: not an end to draw to
    const struct {
        const char* name;
        PhysicsObject* startObject;
        PhysicsObject* endObject;
        uint32_t controls;
        uint32_t samples;
    } cases[] = {
        {"no end objects: the links only", nullptr, nullptr, 6, 41},
        {"two static ends: N + 3 points", fixedA, fixedB, 8, 57},
        {"a static start and a body at the end", fixedA, ball, 8, 57},
        {"a body at the end only", nullptr, ball, 7, 49},
        {"a start object without body, not static", removed, nullptr, 6, 41},
    };
    // The drawn ends follow the points the caller passes, not the built ones.
    const D3DXVECTOR3 drawnStart(-0.2f, 1.1f, 0.0f);
    const D3DXVECTOR3 drawnEnd(3.3f, 0.9f, 0.0f);
    // The links and both drawn points have z = 0, so this value can only reach the path through
    // the argument.
    const float z = -0.3f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RopeChain chain;
        ASSERT_TRUE(chain.Build(&world, start, end, c.startObject, c.endObject, kSegments));
        PointList out;
        chain.UpdatePath(&out, drawnStart, drawnEnd, z);
        const SplinePath& path = chain.GetPath();
        ASSERT_EQ(path.GetPointCount(), c.controls);
        EXPECT_EQ(out.GetCount(), c.samples);
        for (uint32_t i = 0; i < path.GetPointCount(); ++i) {
            EXPECT_EQ(path.GetPoint(i)->position.z, z);
            EXPECT_EQ(path.GetPoint(i)->value, 1u);
        }
        // With 8 controls both ends are drawn. With 7 only one is, and a non-null start object
        // tells that it is the start. The removed ball is non-null too, but its case has 6
        // controls and so is not taken for a drawn start.
        const bool startDrawn = c.controls == 8 || (c.controls == 7 && c.startObject != nullptr);
        const D3DXVECTOR3 first = path.GetPoint(0)->position;
        if (startDrawn) {
            EXPECT_EQ(first, D3DXVECTOR3(drawnStart.x, drawnStart.y, z));
        } else {
            // Without a start point the path begins at the first link's centre, which is 0.25 in
            // from the built start. The world was never stepped, so the link is still there.
            const D3DXVECTOR3 link = LinkPosition(chain, 0);
            EXPECT_EQ(first, D3DXVECTOR3(link.x, link.y, z));
        }
        // Exact equality: the first and last samples must be the control points themselves, so the
        // drawn rope meets its ends without a gap.
        EXPECT_EQ(out.GetPoint(0), first);
        EXPECT_EQ(out.GetPoint(out.GetCount() - 1), path.GetPoint(c.controls - 1)->position);
    }
}

TEST(RopeChainPhysics, HungBallRestsTheRopeLengthBelowTheHook) {
    const D3DXVECTOR3 hook(0.0f, 2.0f, 0.0f);
    const D3DXVECTOR3 below(0.0f, 1.0f, 0.0f);
    for (bool hookObject : {true, false}) {
        SCOPED_TRACE(hookObject ? "static hook object" : "no hook object");
        PhysicsWorld world;
        world.SetContactHandler(AcceptAll);
        PhysicsObject* fixed = hookObject ? AddHook(&world, hook) : nullptr;
        PhysicsObject* ball = AddWeight(&world, below, 0.18f);
        // Pushed aside a little, so that the rope has something to hold.
        ball->SetLinearVel(D3DXVECTOR3(0.5f, 0.0f, 0.0f));
        RopeChain chain;
        ASSERT_TRUE(chain.Build(&world, hook, below, fixed, ball, kSegments));
        RunSeconds(&world, 3.0);
        const D3DXVECTOR3 p = PositionOf(ball);
        // The distance alone would hold at any angle of swing. The x check adds that the ball is
        // near the vertical, and the y check that it hangs below the hook and not above it.
        EXPECT_NEAR(Distance(p, hook), 1.0f, 0.02f);
        EXPECT_NEAR(p.x, hook.x, 0.05f) << "swung back under the hook";
        EXPECT_LT(p.y, hook.y - 0.98f);
    }
}

// Runs the same scene without and with a rope and compares the contact counts tick by tick. The
// rope stays near x = -0.4 and the ball starts at x = 0.5, so the rope does not disturb the ball's
// own contacts.
TEST(RopeChainPhysics, LinksMakeNoContactWithABoardTheyCross) {
    std::vector<uint32_t> counts[2];
    for (int withRope = 0; withRope < 2; ++withRope) {
        PhysicsWorld world;
        world.SetContactHandler(AcceptAll);
        AddBox(&world, 1, 0.0f, 0.0f, 1.0f, 0.05f);
        AddBall(&world, 0.5f, 0.15f, 0.1f);  // rests on the board: some contacts each step
        RopeChain chain;
        if (withRope != 0) {
            // Down through the board, with links inside it and on both sides.
            ASSERT_TRUE(chain.Build(&world, D3DXVECTOR3(-0.5f, 0.6f, 0.0f),
                                    D3DXVECTOR3(-0.3f, -0.6f, 0.0f), nullptr, nullptr, kSegments));
        }
        for (int tick = 0; tick < 100; ++tick) {
            Tick(&world);
            counts[withRope].push_back(world.GetContactCount());
        }
    }
    // Two lists of zeros would also be equal, so this makes sure contacts were being counted at
    // all.
    EXPECT_GT(counts[0].back(), 0u);
    EXPECT_EQ(counts[0], counts[1]);
}

// Each run has a world of its own and records 200 ticks of six links and the ball, 200 * 7 * 3 =
// 4200 numbers. Any difference in the order or rounding of the steps shows up here.
TEST(RopeChainPhysics, TwoRunsAreBitIdentical) {
    std::vector<double> runs[2];
    for (auto& run : runs) {
        PhysicsWorld world;
        world.SetContactHandler(AcceptAll);
        PhysicsObject* hook = AddHook(&world, D3DXVECTOR3(0.0f, 2.0f, 0.0f));
        PhysicsObject* ball = AddWeight(&world, D3DXVECTOR3(0.8f, 1.4f, 0.0f), 0.18f);
        RopeChain chain;
        ASSERT_TRUE(chain.Build(&world, D3DXVECTOR3(0.0f, 2.0f, 0.0f),
                                D3DXVECTOR3(0.8f, 1.4f, 0.0f), hook, ball, kSegments));
        for (int tick = 0; tick < 200; ++tick) {
            Tick(&world);
            for (uint32_t i = 0; i < chain.GetLinkCount(); ++i) {
                const dReal* p = dBodyGetPosition(chain.GetLink(i));
                // An ODE position has a fourth, padding element, so only the first three are
                // taken.
                run.insert(run.end(), p, p + 3);
            }
            const dReal* b = dBodyGetPosition(ball->GetBody());
            run.insert(run.end(), b, b + 3);
        }
    }
    // Equal sizes must be established first, because the byte comparison below reads the first
    // run's length from both. Comparing bytes also tells 0.0 from -0.0, which == does not.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(double)), 0);
}

// These run under AddressSanitizer too: none may touch a body or joint that ODE freed.
TEST(RopeChainLifetime, ClearEmptiesTheChainThenItBuildsAgain) {
    PhysicsWorld world;
    const D3DXVECTOR3 start(0.0f, 2.0f, 0.0f);
    const D3DXVECTOR3 end(1.0f, 1.0f, 0.0f);
    PhysicsObject* hook = AddHook(&world, start);
    PhysicsObject* ball = AddWeight(&world, end, 0.18f);
    RopeChain chain;
    ASSERT_TRUE(chain.Build(&world, start, end, hook, ball, kSegments));
    EXPECT_EQ(world.GetChains().GetCount(), 1u);
    Tick(&world);

    world.Clear();  // deletes the hook and the ball, and empties the chain
    EXPECT_FALSE(chain.IsBuilt());
    EXPECT_EQ(chain.GetLinkCount(), 0u);
    // Asking for a joint of an empty chain gives null, not a stale pointer.
    EXPECT_EQ(chain.GetJoint(0), nullptr);
    EXPECT_EQ(chain.GetJointGroup(), nullptr);
    EXPECT_EQ(world.GetChains().GetCount(), 0u);
    // The path through the ends Build recorded only.
    PointList out;
    // The hook and ball are deleted by now, so the path must rely on what Build noted about the
    // ends and not look at the objects. Two control points give 8 + 1 = 9 samples.
    chain.UpdatePath(&out, start, end, 0.0f);
    EXPECT_EQ(chain.GetPath().GetPointCount(), 2u);
    EXPECT_EQ(out.GetCount(), 9u);

    // Clear deleted the earlier objects, so both pointers must be replaced before they are handed
    // to Build.
    hook = AddHook(&world, start);
    ball = AddWeight(&world, end, 0.18f);
    ASSERT_TRUE(chain.Build(&world, start, end, hook, ball, kSegments));
    EXPECT_EQ(chain.GetLinkCount(), 6u);
    EXPECT_EQ(world.GetChains().GetCount(), 1u);
    RunSeconds(&world, 0.5);
    chain.UpdatePath(&out, start, end, 0.0f);
    // The list already held 9 samples. A count of 57, not 66, shows that UpdatePath replaces the
    // contents instead of adding to them.
    EXPECT_EQ(out.GetCount(), 57u);
}

// Both are on the heap so that the world can go first, the reverse of the order that locals
// declared world then chain would give.
TEST(RopeChainLifetime, WorldEndingFirstLeavesTheChainEmpty) {
    auto world = std::make_unique<PhysicsWorld>();
    PhysicsObject* ball = AddWeight(world.get(), D3DXVECTOR3(1.0f, 1.0f, 0.0f), 0.18f);
    auto chain = std::make_unique<RopeChain>();
    ASSERT_TRUE(chain->Build(world.get(), D3DXVECTOR3(0.0f, 2.0f, 0.0f),
                             D3DXVECTOR3(1.0f, 1.0f, 0.0f), nullptr, ball, kSegments));
    Tick(world.get());
    world.reset();
    EXPECT_FALSE(chain->IsBuilt());
    // The world must reset the chain's pointer to it as it ends, otherwise the chain's own
    // destructor would reach into a freed world.
    EXPECT_EQ(chain->GetWorld(), nullptr);
    PointList out;
    chain->UpdatePath(&out, D3DXVECTOR3(0, 2, 0), D3DXVECTOR3(1, 1, 0), 0.0f);
    // Build got no start object and a ball at the end. The links are gone, which leaves the end as
    // the only control point.
    EXPECT_EQ(chain->GetPath().GetPointCount(), 1u) << "the end that had a body";
    chain.reset();  // frees nothing
}

TEST(RopeChainLifetime, ChainEndingFirstLeavesTheWorldsList) {
    PhysicsWorld world;
    {
        RopeChain chain;
        ASSERT_TRUE(chain.Build(&world, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 1, 0), nullptr,
                                nullptr, kSegments));
        EXPECT_EQ(world.GetChains().GetCount(), 1u);
    }
    EXPECT_EQ(world.GetChains().GetCount(), 0u);
    // Clear empties the chains in the world's list, so an entry left behind by the destroyed chain
    // would be touched here.
    world.Clear();
    Tick(&world);
}

TEST(RopeChainLifetime, BuildingAgainReleasesTheOldRope) {
    PhysicsWorld first;
    PhysicsWorld second;
    RopeChain chain;
    ASSERT_TRUE(chain.Build(&first, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 1, 0), nullptr, nullptr,
                            kSegments));
    ASSERT_TRUE(
        chain.Build(&first, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(2, 1, 0), nullptr, nullptr, 3));
    // 3 segments give 4 links, so none of the first rope's 6 remain. The world lists the chain
    // once, not once per Build.
    EXPECT_EQ(chain.GetLinkCount(), 4u);
    EXPECT_EQ(first.GetChains().GetCount(), 1u);
    Tick(&first);
    // Moving to another world leaves the first one's list.
    ASSERT_TRUE(chain.Build(&second, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 1, 0), nullptr, nullptr,
                            kSegments));
    EXPECT_EQ(first.GetChains().GetCount(), 0u);
    EXPECT_EQ(second.GetChains().GetCount(), 1u);
    EXPECT_EQ(chain.GetWorld(), &second);
    // The chain now belongs to the second world, so clearing the first must not empty it.
    first.Clear();
    EXPECT_TRUE(chain.IsBuilt());
    Tick(&second);
}

TEST(RopeChainLifetime, WithoutAWorldOrWithCountsPastTheJointsNothingIsBuilt) {
    PhysicsWorld world;
    // N + 2 joints do not fit in 32 bits for these two counts: the sum wraps to 1 for UINT32_MAX
    // and to 0 for UINT32_MAX - 1. Build has to refuse before it sizes anything by the wrapped
    // number or enters the chain in the world's list.
    for (uint32_t segments : {UINT32_MAX, UINT32_MAX - 1}) {
        RopeChain chain;
        EXPECT_FALSE(chain.Build(&world, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 1, 0), nullptr,
                                 nullptr, segments));
        EXPECT_FALSE(chain.IsBuilt());
        EXPECT_EQ(world.GetChains().GetCount(), 0u);
    }
    RopeChain chain;
    EXPECT_FALSE(chain.Build(nullptr, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 1, 0), nullptr, nullptr,
                             kSegments));
    EXPECT_FALSE(chain.IsBuilt());
    PointList out;
    chain.UpdatePath(&out, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 1, 0), 0.0f);
    // No Build succeeded, so no ends were recorded and the path is empty, unlike that of a chain
    // which was built and then cleared.
    EXPECT_EQ(out.GetCount(), 0u);
}
