/*
 * Runs whole scenes in PhysicsWorld and checks what comes out of its steps: resting, bouncing,
 * sliding, contact callbacks, force fields, axles, pins and repeatability. Most tests use a
 * fixture whose handler counts contacts and keeps the last record in globals, since a handler is a
 * plain function; the fixture resets those globals before it installs the handler. A scene is
 * built, advanced by half-steps or ticks of two half-steps, and compared with hand-computed
 * motion. Several tests reuse one world through Clear, which makes object pointers from before it
 * invalid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/scene/emitter_cone.h"
#include "tests/game/scene/physics_scene.h"

using namespace physics_scene;

namespace {

constexpr float kPi = 3.14159265f;
// A body at rest has its centre at this height plus its radius or half height, for example 0.05 +
// 0.1 = 0.15.
constexpr float kBoardTop = 0.05f;

// A static board whose top is at y = 0.05, wide enough for every test scene.
PhysicsObject* AddBoard(PhysicsWorld* world, float angle = 0.0f) {
    return AddBox(world, 1, 0, 0, 3.0f, 0.05f, angle);
}

float Speed(const D3DXVECTOR3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Handlers are plain functions: they report through these.
int g_calls = 0;
// The zero-based number of the call to refuse. The -1 set by the reset matches no call, so
// contacts are accepted.
int g_vetoCall = -1;
// Contacts between these two objects are counted separately, in either order. Both must be set
// again after Clear.
PhysicsObject* g_watchA = nullptr;
PhysicsObject* g_watchB = nullptr;
int g_watchedCalls = 0;
// A copy of the latest record, so that a test can read it after the step has returned.
CollisionRecord g_last;

// Globals outlive a test, so counts or pointers left by one test would leak into the next without
// this.
void ResetHandlerState() {
    g_calls = 0;
    g_vetoCall = -1;
    g_watchA = nullptr;
    g_watchB = nullptr;
    g_watchedCalls = 0;
    g_last = CollisionRecord{};
}

int CountingHandler(CollisionRecord* record, void* /*context*/) {
    const bool watched = (record->pObjectA == g_watchA && record->pObjectB == g_watchB) ||
                         (record->pObjectA == g_watchB && record->pObjectB == g_watchA);
    if (watched) {
        ++g_watchedCalls;
    }
    g_last = *record;
    // The comparison uses the count before this call is added, so setting g_vetoCall to the
    // current g_calls refuses the very next contact. Returning 0 refuses and 1 accepts.
    return g_calls++ == g_vetoCall ? 0 : 1;
}

// GoogleTest makes a new fixture for each test, so each starts with an empty world.
class PhysicsWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHandlerState();
        world.SetContactHandler(CountingHandler);
    }
    PhysicsWorld world;
};

}  // namespace

TEST_F(PhysicsWorldTest, BallAndBoxComeToRestOnTheBoard) {
    AddBoard(&world);
    PhysicsObject* ball = AddBall(&world, -1.0f, 0.6f, 0.1f);
    PhysicsObject* box = AddBox(&world, 0, 1.0f, 0.6f, 0.15f, 0.1f);
    RunSeconds(&world, 2.0);
    EXPECT_NEAR(PositionOf(ball).y, kBoardTop + 0.1f, 1e-4);
    EXPECT_LT(Speed(VelocityOf(ball)), 1e-3f);
    EXPECT_NEAR(PositionOf(box).y, kBoardTop + 0.1f, 1e-4);
    EXPECT_LT(Speed(VelocityOf(box)), 1e-3f);
    EXPECT_NEAR(box->GetAngle(), 0.0f, 1e-4);
}

// A bounce of 0.5 returns half the impact speed, and height goes with the square of speed, so the
// ball regains a quarter of the fall: 0.05 + 0.1 + 0.225 = 0.375 for its centre.
TEST_F(PhysicsWorldTest, HalfBounceReachesAQuarterOfTheFall) {
    const float r = 0.1f;
    const float fall = 0.9f;
    AddBoard(&world);
    PhysicsObject* ball = AddBall(&world, 0, kBoardTop + r + fall, r);
    ball->SetBounce(0.5f);
    float peak = 0.0f;
    bool risen = false;
    float previous = PositionOf(ball).y;
    for (int i = 0; i < 150; ++i) {
        Tick(&world);
        const float y = PositionOf(ball).y;
        // The peak is the last height before the ball drops again. Requiring a rise first keeps
        // the initial fall from being taken for the descent after the bounce.
        if (y > previous) {
            risen = true;
        }
        if (risen && y < previous) {
            peak = previous;
            break;
        }
        previous = y;
    }
    ASSERT_TRUE(risen);
    const float expected = kBoardTop + r + 0.25f * fall;
    EXPECT_NEAR(peak, expected, 0.05f * expected);
}

TEST_F(PhysicsWorldTest, SlopeSlidesAtThirtyDegreesAndHoldsAtFifteen) {
    const struct {
        float degrees;
        bool slides;
    } cases[] = {{30.0f, true}, {15.0f, false}};
    const float mu = 0.4f;
    for (const auto& c : cases) {
        // The handler has to survive Clear, or the box would fall through the board in both cases.
        world.Clear();
        const float a = c.degrees * kPi / 180.0f;
        AddBoard(&world, a);
        // The box sits on the board's top face, 0.05 + 0.1 out along the board's normal.
        const float out = 0.05f + 0.1f;
        PhysicsObject* box =
            AddBox(&world, 0, -std::sin(a) * out, std::cos(a) * out, 0.1f, 0.1f, a);
        box->SetFriction(mu);
        // The first 0.3 seconds let the contact settle. The acceleration is then the change of
        // speed over the next 0.5 seconds, so a disturbance at the start doesn't count.
        RunSeconds(&world, 0.3);
        const D3DXVECTOR3 v0 = VelocityOf(box);
        RunSeconds(&world, 0.5);
        const D3DXVECTOR3 v1 = VelocityOf(box);
        // Down the slope is (-cos a, -sin a).
        const float s0 = -(v0.x * std::cos(a) + v0.y * std::sin(a));
        const float s1 = -(v1.x * std::cos(a) + v1.y * std::sin(a));
        if (c.slides) {
            const float expected = 9.81f * (std::sin(a) - mu * std::cos(a));
            EXPECT_NEAR((s1 - s0) / 0.5f, expected, 0.05f * expected);
        } else {
            EXPECT_LT(std::fabs(s1), 1e-3f) << c.degrees;
        }
    }
}

// The belt itself doesn't move; its contacts drive the crate. In two seconds the crate travels at
// most about one unit, well within the board's half length of 3.
TEST_F(PhysicsWorldTest, CrateOnAStaticBeltTakesTheSurfaceSpeed) {
    PhysicsObject* belt = AddBoard(&world);
    belt->SetSurfaceSpeed(0.5f);
    PhysicsObject* crate = AddBox(&world, 0, 0, kBoardTop + 0.1f, 0.1f, 0.1f);
    crate->SetFriction(1.0f);
    RunSeconds(&world, 2.0);
    // The first friction direction ODE picks for an upward normal is -x.
    EXPECT_NEAR(VelocityOf(crate).x, -0.5f, 1e-3f);
    EXPECT_EQ(g_last.pObjectA, crate);  // the belt has no body: always side B
    EXPECT_EQ(g_last.pObjectB, belt);
}

TEST_F(PhysicsWorldTest, ContactRecordDescribesThePair) {
    AddBoard(&world);
    // The ball starts 0.001 deep in the board, so the very first step has a contact to report,
    // with the approach speed still close to the 1.0 set below.
    PhysicsObject* ball = AddBall(&world, 0.5f, kBoardTop + 0.099f, 0.1f);
    ball->SetLinearVel(D3DXVECTOR3(0.0f, -1.0f, 0.0f));
    world.Step(kHalfStep);
    ASSERT_GT(g_calls, 0);
    EXPECT_EQ(g_last.pObjectA, ball);
    // The normal and approach speed are compared by size because their signs depend on which way
    // the normal points.
    EXPECT_NEAR(std::fabs(g_last.normal.y), 1.0f, 1e-5);
    EXPECT_EQ(g_last.normal.z, 0.0f);
    EXPECT_NEAR(g_last.position.x, 0.5f, 1e-4);
    EXPECT_EQ(g_last.position.z, 0.0f);
    EXPECT_NEAR(std::fabs(g_last.approachSpeed), 1.0f, 0.05f);
    EXPECT_NEAR(g_last.pointSpeedSq, 1.0f, 0.1f);
    EXPECT_GT(g_last.massA.mass, 0.0);
    EXPECT_EQ(g_last.velocityB, D3DXVECTOR3(0, 0, 0));
}

// Free fall for half a second covers about 1.2, which takes the ball from 0.3 to well below the
// board.
TEST_F(PhysicsWorldTest, WithoutAHandlerBodiesPassThrough) {
    world.SetContactHandler(nullptr);
    AddBoard(&world);
    PhysicsObject* ball = AddBall(&world, 0, 0.3f, 0.1f);
    RunSeconds(&world, 0.5);
    EXPECT_LT(PositionOf(ball).y, -0.5f);
}

// Each world calls its handler with its own context: two owners in one process never see each
// other's contacts.
TEST(PhysicsWorldContext, EachWorldPassesItsOwnContext) {
    struct Owner {
        int calls = 0;
        void* seen = nullptr;
    };
    // The lambda captures nothing, so it converts to the plain function pointer a handler must be.
    // The context is its one way to reach an Owner.
    auto count = [](CollisionRecord* /*record*/, void* context) {
        Owner* owner = static_cast<Owner*>(context);
        ++owner->calls;
        owner->seen = context;
        return 1;
    };
    Owner first;
    Owner second;
    PhysicsWorld a;
    PhysicsWorld b;
    a.SetContactHandler(count, &first);
    b.SetContactHandler(count, &second);
    AddBoard(&a);
    AddBall(&a, 0, kBoardTop + 0.099f, 0.1f);
    RunSeconds(&a, 0.1);
    EXPECT_GT(first.calls, 0);
    EXPECT_EQ(first.seen, &first);
    EXPECT_EQ(second.calls, 0);
    AddBoard(&b);
    AddBall(&b, 0, kBoardTop + 0.099f, 0.1f);
    // The first world is not stepped from here on, so its count must stay as it is while the
    // second world runs.
    const int before = first.calls;
    RunSeconds(&b, 0.1);
    EXPECT_GT(second.calls, 0);
    EXPECT_EQ(second.seen, &second);
    EXPECT_EQ(first.calls, before);
}

// The two boxes overlap by 1.5 in x, so the lack of calls can't come from distance.
TEST_F(PhysicsWorldTest, TwoStaticsNeverMeet) {
    AddBox(&world, 1, 0, 0, 1.0f, 1.0f);
    AddBox(&world, 1, 0.5f, 0, 1.0f, 1.0f);
    RunSeconds(&world, 0.1);
    EXPECT_EQ(g_calls, 0);
}

// The floor has category 0, the crate the default -1 and both balls 2. The crate rests on the
// floor and carries one ball at 0.05 + 0.4 + 0.1 = 0.55, while the ball beside it drops past the
// floor.
TEST_F(PhysicsWorldTest, CategoryTwoFallsThroughTheFloorButLandsOnACrate) {
    AddBox(&world, 1, 0, 0, 3.0f, 0.05f, 0.0f, 0);
    PhysicsObject* crate = AddBox(&world, 0, -1.0f, kBoardTop + 0.2f, 0.2f, 0.2f);
    PhysicsObject* onCrate = AddBall(&world, -1.0f, 1.0f, 0.1f, 2);
    PhysicsObject* beside = AddBall(&world, 1.0f, 1.0f, 0.1f, 2);
    RunSeconds(&world, 1.5);
    EXPECT_NEAR(PositionOf(crate).y, kBoardTop + 0.2f, 1e-3);
    EXPECT_NEAR(PositionOf(onCrate).y, kBoardTop + 0.4f + 0.1f, 2e-3);
    EXPECT_LT(PositionOf(beside).y, -1.0f);
}

// In both halves the boxes overlap by 0.1, so they would collide if nothing kept them apart. The
// axle joins the two bodies to each other and suppresses their contact; pins tie each body to the
// world separately and suppress nothing between the two.
TEST_F(PhysicsWorldTest, AxleKeepsItsBodiesApartButPinnedObjectsStillCollide) {
    PhysicsObject* a = AddBox(&world, 0, 0, 0, 0.2f, 0.2f);
    PhysicsObject* b = AddBox(&world, 0, 0.3f, 0, 0.2f, 0.2f);
    ASSERT_NE(world.AddAxle(a, b, D3DXVECTOR3(0.15f, 0, 0), 0.0f, 0, 0, 0), nullptr);
    g_watchA = a;
    g_watchB = b;
    RunSeconds(&world, 0.1);
    EXPECT_EQ(g_watchedCalls, 0);

    world.Clear();
    PhysicsObject* c = AddBox(&world, 0, 0, 0, 0.2f, 0.2f);
    PhysicsObject* d = AddBox(&world, 0, 0.3f, 0, 0.2f, 0.2f);
    c->Pin(1);
    d->Pin(1);
    // The earlier objects went with Clear, so the watch has to move to the new pair.
    g_watchA = c;
    g_watchB = d;
    RunSeconds(&world, 0.1);
    EXPECT_GT(g_watchedCalls, 0);
}

// A ball on the flat board makes one contact, hence one call per step, and that lets the test pick
// a single call to refuse.
TEST_F(PhysicsWorldTest, AVetoLetsThePairPassForOneStepOnly) {
    AddBoard(&world);
    PhysicsObject* ball = AddBall(&world, 0, kBoardTop + 0.1f, 0.1f);
    RunSeconds(&world, 0.5);
    const int before = g_calls;
    EXPECT_LT(std::fabs(VelocityOf(ball).y), 1e-3f);
    g_vetoCall = g_calls;  // the next call is refused
    world.Step(kHalfStep);
    EXPECT_EQ(g_calls, before + 1);
    // With its one contact refused the ball is in free fall for a half-step: -9.81 * 0.005 is
    // about -0.049.
    EXPECT_NEAR(VelocityOf(ball).y, -9.81f * kHalfStep, 1e-4);
    world.Step(kHalfStep);
    EXPECT_EQ(g_calls, before + 2);  // asked again
    RunSeconds(&world, 0.5);
    EXPECT_NEAR(PositionOf(ball).y, kBoardTop + 0.1f, 1e-4);
}

// The push fades linearly: at 1.0, half the radius of 2, the strength of 50 gives 25, and from the
// radius outwards it gives nothing. At the centre there is no direction to push in, so the force
// must be zero and not NaN.
TEST_F(PhysicsWorldTest, RadialPushFallsOffToTheRadius) {
    world.SetContactHandler(nullptr);
    const struct {
        float distance;
        float force;
    } cases[] = {{1.0f, 25.0f}, {2.0f, 0.0f}, {3.0f, 0.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        world.Clear();
        // The offset (0.6, 0.8) has length 1, so the distance is exact and the force splits in the
        // same proportion.
        PhysicsObject* o =
            AddBall(&world, 1.0f + c.distance * 0.6f, 2.0f + c.distance * 0.8f, 0.1f);
        world.ApplyRadialForce(D3DXVECTOR3(1.0f, 2.0f, 0.0f), 50.0f, 2.0f);
        const dReal* f = dBodyGetForce(o->GetBody());
        EXPECT_NEAR(f[0], c.force * 0.6f, 1e-4) << c.distance;
        EXPECT_NEAR(f[1], c.force * 0.8f, 1e-4) << c.distance;
        EXPECT_EQ(f[2], 0.0);
        // The push goes through the centre of mass and so causes no turning.
        EXPECT_NEAR(dBodyGetTorque(o->GetBody())[2], 0.0, 1e-9);
    }
}

// Masks match when they share a bit: 3 shares bit 1 with the field's mask of 1, and 2 does not.
// Both balls are at the same point, so the mask is the one difference between them.
TEST_F(PhysicsWorldTest, ForceFieldPushesOnlyMatchingMasks) {
    world.SetContactHandler(nullptr);
    EmitterCone cone;
    cone.SetSpreadDegrees(45.0f);
    cone.SetLength(0.2f);
    cone.SetRange(3.0f);
    cone.SetDirection(D3DXVECTOR3(1, 0, 0));
    cone.SetOrigin(D3DXVECTOR3(0, 0, 0));
    ASSERT_TRUE(world.AddForceField(&cone, 4.0f, 1));
    CollisionShapes shapes;
    Sphere(&shapes, 0.1f);
    const D3DXMATRIX pose = Pose(1.0f, 0.0f);
    PhysicsObject* matching = world.AddObject(&shapes, nullptr, 0, &pose, -1, 3);
    PhysicsObject* other = world.AddObject(&shapes, nullptr, 0, &pose, -1, 2);
    ASSERT_EQ(world.GetForceFields().GetCount(), 1u);
    const ForceField* field = static_cast<const ForceField*>(*world.GetForceFields().GetHead());
    float intensity = 0.0f;
    D3DXVECTOR3 d;
    // The cone is asked at the ball's position, and the expected force is its direction times
    // intensity times the field's strength of 4.
    ASSERT_EQ(cone.IntensityAtXY(1.0f, 0.0f, &intensity, &d), 1);
    world.ApplyForceField(field);
    EXPECT_NEAR(dBodyGetForce(matching->GetBody())[0], d.x * intensity * 4.0f, 1e-5);
    EXPECT_GT(dBodyGetForce(matching->GetBody())[0], 0.0);
    EXPECT_EQ(dBodyGetForce(other->GetBody())[0], 0.0);

    // The cone's address identifies the field. Setting its strength to 0 leaves the field in the
    // list, so the pointer read above stays good.
    world.SetForceFieldStrength(&cone, 0.0f);
    EXPECT_EQ(field->strength, 0.0f);
    world.SetForceFieldStrength(nullptr, 9.0f);  // no such field
    EXPECT_EQ(field->strength, 0.0f);
}

// A pin with an anchor lets the object rock by about 0.01 radians to either side. The largest
// angle is tracked on each tick because the final angle alone would miss the overshoot.
TEST_F(PhysicsWorldTest, PinnedObjectRocksAtMostTheStop) {
    PhysicsObject* o = AddBox(&world, 0, 0, 0, 0.5f, 0.05f);
    const D3DXVECTOR3 anchor(-0.45f, 0, 0);  // gravity turns it about its left end
    o->Pin(1, &anchor);
    float most = 0.0f;
    for (int i = 0; i < 200; ++i) {
        Tick(&world);
        most = std::max(most, std::fabs(o->GetAngle()));
    }
    // The stop is a soft constraint: the first knock goes a little past it, then it holds.
    EXPECT_LT(most, 0.011f);
    EXPECT_NEAR(std::fabs(o->GetAngle()), 0.01f, 1e-5);
    EXPECT_NEAR(PositionOf(o).x, 0.0f, 2e-3);
}

TEST_F(PhysicsWorldTest, StepsWithoutAPositiveLengthChangeNothing) {
    // ODE itself aborts on a negative or not finite step.
    const double lengths[] = {0.0, -kHalfStep, std::nan(""), INFINITY};
    for (const double dt : lengths) {
        SCOPED_TRACE(dt);
        world.Clear();
        // The fixture resets the handler state just once per test, so each length needs its own
        // reset.
        ResetHandlerState();
        AddBoard(&world);
        PhysicsObject* ball = AddBall(&world, 0, 0.3f, 0.1f);
        ball->SetLinearVel(D3DXVECTOR3(1, 2, 3));
        ball->AddForce(D3DXVECTOR3(4, 5, 0));
        world.Step(dt);
        EXPECT_EQ(g_calls, 0);
        EXPECT_EQ(VelocityOf(ball), D3DXVECTOR3(1, 2, 3));
        EXPECT_EQ(PositionOf(ball), D3DXVECTOR3(0, 0.3f, 0));
        // ODE clears the accumulated force at the end of a step, so finding it still there shows
        // that no step was taken.
        EXPECT_EQ(dBodyGetForce(ball->GetBody())[0], 4.0);
    }
}

// RemoveObject takes the object off the list and strips its body and shapes, but its pointer stays
// usable until Clear. Removing it twice, or removing an object that was never added, must change
// nothing.
TEST_F(PhysicsWorldTest, RemovedObjectsStayInertUntilClear) {
    PhysicsObject* kept = AddBall(&world, 0, 0, 0.1f);
    PhysicsObject* removed = AddBall(&world, 1, 0, 0.1f);
    world.RemoveObject(removed);
    EXPECT_EQ(world.GetObjects().GetCount(), 1u);
    EXPECT_EQ(removed->GetShapeCount(), 0u);
    EXPECT_EQ(removed->GetOwnBody(), nullptr);
    removed->AddForce(D3DXVECTOR3(1, 0, 0));
    removed->SetPosition(D3DXVECTOR3(1, 0, 0));
    world.RemoveObject(removed);  // no longer listed: nothing
    PhysicsObject stranger;
    world.RemoveObject(&stranger);
    EXPECT_EQ(world.GetObjects().GetCount(), 1u);
    RunSeconds(&world, 0.05);
    EXPECT_LT(PositionOf(kept).y, 0.0f);
    world.Clear();
    EXPECT_EQ(world.GetObjects().GetCount(), 0u);
    EXPECT_EQ(world.HasDynamic(), 0);
    EXPECT_EQ(world.GetForceFields().GetCount(), 0u);
}

namespace {

// A busy scene: a tumbling pile of balls and boxes on a tilted board, with an axle and a pin.
void BuildPile(PhysicsWorld* world) {
    AddBoard(world, 0.1f);
    // Positions, angles and materials come from the index alone, with no random input, so each
    // build of the pile is the same.
    for (int i = 0; i < 12; ++i) {
        const float x = -1.0f + 0.17f * static_cast<float>(i);
        const float y = 0.4f + 0.23f * static_cast<float>(i % 4);
        PhysicsObject* o = (i % 2) == 0 ? AddBall(world, x, y, 0.08f)
                                        : AddBox(world, 0, x, y, 0.07f, 0.05f, 0.3f * i);
        o->SetFriction(0.3f + 0.05f * static_cast<float>(i % 3));
        o->SetBounce(0.2f);
    }
    PhysicsObject* wheel = AddBall(world, 1.5f, 1.0f, 0.2f);
    world->AddAxle(wheel, nullptr, D3DXVECTOR3(1.5f, 1.0f, 0), 0.01f, 0, 0, 0);
}

// Records x, y and the w and z of the quaternion, which describe a pose in the plane, for each
// moving body after each tick. The values follow the order of the object list, so two traces can
// be compared only if objects were added in the same order.
std::vector<double> Trace(PhysicsWorld* world) {
    std::vector<double> trace;
    for (int tick = 0; tick < 150; ++tick) {
        Tick(world);
        for (PtrListPos pos = world->GetObjects().GetHeadPosition(); pos != nullptr;) {
            const PhysicsObject* o = world->GetObjects().GetNextAs<PhysicsObject>(pos);
            if (o->IsStatic() != 0) {
                continue;
            }
            const dReal* p = dBodyGetPosition(o->GetOwnBody());
            const dReal* q = dBodyGetQuaternion(o->GetOwnBody());
            trace.insert(trace.end(), {p[0], p[1], q[0], q[3]});
        }
    }
    return trace;
}

}  // namespace

// The first run has its own world, which is gone before the second starts; the third reuses the
// second world after Clear. State that Clear leaves behind and that affects stepping would show up
// as a difference in the third trace.
TEST(PhysicsWorldRuns, RerunsAndRunsAfterClearAreBitIdentical) {
    std::vector<double> first;
    {
        PhysicsWorld world;
        world.SetContactHandler(AcceptAll);
        BuildPile(&world);
        first = Trace(&world);
    }
    PhysicsWorld world;
    world.SetContactHandler(AcceptAll);
    BuildPile(&world);
    const std::vector<double> second = Trace(&world);
    world.Clear();
    BuildPile(&world);
    const std::vector<double> third = Trace(&world);
    // The sizes are checked first because memcmp reads as many bytes from each trace as the first
    // one has. Comparing bytes allows no rounding difference at all.
    ASSERT_EQ(first.size(), second.size());
    ASSERT_EQ(first.size(), third.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(first.data(), third.data(), first.size() * sizeof(double)), 0);
}

TEST(PhysicsWorldStepper, DefaultKeepsALoadedRopeToItsLengthAndAStackStill) {
    PhysicsWorld world;
    EXPECT_EQ(world.GetStepper(), PhysicsStepper::kAuto);
    world.SetContactHandler(AcceptAll);
    const D3DXVECTOR3 top(-1.0f, 1.5f, 0.0f);
    PhysicsObject* weight = AddLoadedRope(&world, top, 0.9f);
    AddBoard(&world);
    PhysicsObject* stack[5];
    for (int i = 0; i < 5; ++i) {
        stack[i] =
            AddBox(&world, 0, 1.0f, kBoardTop + 0.1f + 0.2f * static_cast<float>(i), 0.1f, 0.1f);
        stack[i]->SetFriction(0.5f);
    }
    RunSeconds(&world, 2.0);
    const D3DXVECTOR3 w = PositionOf(weight);
    const float length = std::sqrt((w.x - top.x) * (w.x - top.x) + (w.y - top.y) * (w.y - top.y));
    EXPECT_NEAR(length, 0.5f, 0.02f * 0.5f);
    EXPECT_NEAR(PositionOf(stack[4]).x, 1.0f, 1e-4);
    // The fifth box rests at 0.05 + 0.1 + 4 * 0.2 = 0.95.
    EXPECT_NEAR(PositionOf(stack[4]).y, kBoardTop + 0.9f, 1e-4);
}

// The wheel is held at its centre, so gravity doesn't turn it and friction is the one thing that
// can slow it. Without friction it must keep its spin of 5.
TEST_F(PhysicsWorldTest, AxleFrictionBrakesAndStopsHold) {
    world.SetContactHandler(nullptr);
    const struct {
        float friction;
        bool brakes;
    } cases[] = {{0.0f, false}, {0.05f, true}};
    for (const auto& c : cases) {
        world.Clear();
        PhysicsObject* wheel = AddBall(&world, 0, 1.0f, 0.2f);
        ASSERT_NE(world.AddAxle(wheel, nullptr, D3DXVECTOR3(0, 1.0f, 0), c.friction, 0, 0, 0),
                  nullptr);
        dBodySetAngularVel(wheel->GetBody(), 0, 0, 5.0);
        RunSeconds(&world, 1.0);
        const double spin = dBodyGetAngularVel(wheel->GetBody())[2];
        if (c.brakes) {
            EXPECT_LT(spin, 4.0) << c.friction;
        } else {
            EXPECT_NEAR(spin, 5.0, 1e-6);
        }
        EXPECT_NEAR(PositionOf(wheel).y, 1.0f, 1e-4);  // held at the axle against gravity
    }
    // An arm hinged at one end between stops of +-0.2 hangs at the lower stop.
    world.Clear();
    // The centre is half a length from the origin, which puts the arm's left end on the axle.
    PhysicsObject* arm = AddBox(&world, 0, 0.5f, 1.0f, 0.5f, 0.05f);
    // The object can be given on either side of the axle, with null standing for the world: the
    // wheel was first, the arm is second. With null on both sides there is nothing to hold, and no
    // joint is made.
    world.AddAxle(nullptr, arm, D3DXVECTOR3(0, 1.0f, 0), 0.0f, 1, -0.2f, 0.2f);
    RunSeconds(&world, 1.0);
    EXPECT_NEAR(std::fabs(arm->GetAngle()), 0.2f, 2e-3);
    EXPECT_EQ(world.AddAxle(nullptr, nullptr, D3DXVECTOR3(0, 0, 0), 0, 0, 0, 0), nullptr);
}

// Without gravity or contacts the field is the one source of motion. A single step must already
// give the ball speed, which would fail if the force were added after solving and took effect a
// step later.
TEST_F(PhysicsWorldTest, StepAppliesForceFieldsBeforeSolving) {
    world.SetContactHandler(nullptr);
    dWorldSetGravity(world.GetWorld(), 0, 0, 0);
    EmitterCone cone;
    cone.SetSpreadDegrees(45.0f);
    cone.SetLength(0.2f);
    cone.SetRange(3.0f);
    cone.SetDirection(D3DXVECTOR3(1, 0, 0));
    cone.SetOrigin(D3DXVECTOR3(0, 0, 0));
    world.AddForceField(&cone, 4.0f, 1);
    CollisionShapes shapes;
    Sphere(&shapes, 0.1f);
    const D3DXMATRIX pose = Pose(1.0f, 0.0f);
    PhysicsObject* pushed = world.AddObject(&shapes, nullptr, 0, &pose, -1, 1);
    PhysicsObject* left = world.AddObject(&shapes, nullptr, 0, &pose, -1, 2);
    world.Step(kHalfStep);
    EXPECT_GT(VelocityOf(pushed).x, 0.0f);
    EXPECT_EQ(VelocityOf(left).x, 0.0f);
}
