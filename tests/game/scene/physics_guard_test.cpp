// Values ODE cannot step never reach it: refused inputs leave the body alone with one log line,
// and a state that turned non-finite anyway is put back before ODE sees it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/proto.h"
#include "game/scene/rope_chain.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/game/scene/physics_scene.h"

using namespace physics_scene;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Everything of a body that a refused call must leave as it was.
struct BodySnapshot {
    // Holds 3 + 4 + 3 + 3 + 3 + 3 = 19 numbers: position, quaternion, both velocities, and the
    // pending force and torque.
    dReal values[19];
    float surface[5];
    dReal mass;

    // Reads the state from ODE itself and not from values the object may have kept, so a change
    // that reached the body is seen.
    static BodySnapshot Of(const PhysicsObject* o) {
        BodySnapshot s{};
        const dBodyID b = o->GetOwnBody();
        const dReal* parts[] = {dBodyGetPosition(b),   dBodyGetQuaternion(b), dBodyGetLinearVel(b),
                                dBodyGetAngularVel(b), dBodyGetForce(b),      dBodyGetTorque(b)};
        // ODE pads its three-part vectors to four numbers. Copying just these counts keeps the
        // padding out of the comparison.
        const int sizes[] = {3, 4, 3, 3, 3, 3};
        int at = 0;
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < sizes[i]; ++j) {
                s.values[at++] = parts[i][j];
            }
        }
        s.surface[0] = o->GetBounce();
        s.surface[1] = o->GetFriction();
        s.surface[2] = o->GetLinearDrag();
        s.surface[3] = o->GetAngularDrag();
        s.surface[4] = o->GetSurfaceSpeed();
        dMass m;
        s.mass = o->GetMass(&m)->mass;
        return s;
    }
    bool operator==(const BodySnapshot& other) const {
        // Compares the bits, so even the smallest change counts, and a NaN that stayed the same
        // would not look like a difference.
        return std::memcmp(values, other.values, sizeof(values)) == 0 &&
               std::memcmp(surface, other.surface, sizeof(surface)) == 0 && mass == other.mass;
    }
};

// Also covers the pending force and torque, which would spoil the body only in the next step.
bool Finite(const PhysicsObject* o) {
    const BodySnapshot s = BodySnapshot::Of(o);
    for (const dReal v : s.values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

// A ball resting on a board, pushed along a little, with the engine log in a file.
class PhysicsGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.Ok());
        // The log is opened before the world is filled, so that lines written from here on can be
        // counted.
        ASSERT_EQ(EngineLog().Open(dir_.Path("engine.log").c_str(), nullptr), 1);
        world_.SetContactHandler(AcceptAll);
        AddBox(&world_, 1, 0, 0, 3.0f, 0.05f);
        ball_ = AddBall(&world_, 0.2f, 0.15f, 0.1f);
        ball_->SetFriction(0.4f);
        // The push leaves the ball with a speed of its own, so a refused call that quietly stopped
        // or reset it would show in the snapshot.
        ball_->SetLinearVel(D3DXVECTOR3(0.3f, 0, 0));
        RunSeconds(&world_, 0.2);
    }
    // The log is closed while the folder still exists, because members are destroyed after
    // TearDown.
    void TearDown() override { EngineLog().Close(); }

    // Reads the file while the log is still open, so the count depends on lines reaching the disk
    // at once. Tests use the difference between two counts, which makes earlier lines irrelevant.
    int LogLines() const {
        const std::string text = ReadBytes(dir_.Path("engine.log"));
        int lines = 0;
        for (const char c : text) {
            lines += c == '\n' ? 1 : 0;
        }
        return lines;
    }
    // Needs at least one line in the log, since pop_back on an empty string is undefined. With a
    // single line rfind returns npos, and npos + 1 wraps to 0, so the whole text is returned.
    std::string LastLogLine() const {
        std::string text = ReadBytes(dir_.Path("engine.log"));
        text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }

    TempFolder dir_;
    PhysicsWorld world_;
    PhysicsObject* ball_ = nullptr;
};

// One bad call. It gets both the world and the ball, and uses the one it needs.
struct RefusedCase {
    const char* what;
    std::function<void(PhysicsWorld*, PhysicsObject*)> call;
};

// Each entry has a single bad value among otherwise good ones, so the refusal can only be due to
// that value. Calls that return something also check for null or false.
const RefusedCase kRefused[] = {
    {"position NaN",
     [](PhysicsWorld*, PhysicsObject* o) {
         o->SetPosition({kNaN, 0, 0});
     }},
    {"position beyond the bound",
     [](PhysicsWorld*, PhysicsObject* o) {
         // This value is finite, so a test for NaN and infinity alone would let it through; the
         // size has to be checked as well.
         o->SetPosition({1e30f, 0, 0});
     }},
    {"position infinite z",
     [](PhysicsWorld*, PhysicsObject* o) {
         // The bad value is in the last component, so checking x alone is not enough.
         o->SetPosition({0, 0, kInf});
     }},
    {"velocity infinite",
     [](PhysicsWorld*, PhysicsObject* o) {
         o->SetLinearVel({kInf, 0, 0});
     }},
    {"force NaN",
     [](PhysicsWorld*, PhysicsObject* o) {
         o->AddForce({0, kNaN, 0});
     }},
    {"force at a point, force NaN",
     [](PhysicsWorld*, PhysicsObject* o) {
         o->AddForceAtPos({kNaN, 0, 0}, {0, 0, 0});
     }},
    {"force at a point, point infinite",
     [](PhysicsWorld*, PhysicsObject* o) {
         o->AddForceAtPos({1, 0, 0}, {kInf, 0, 0});
     }},
    {"linear drag infinite", [](PhysicsWorld*, PhysicsObject* o) { o->SetLinearDrag(kInf); }},
    {"angular drag NaN", [](PhysicsWorld*, PhysicsObject* o) { o->SetAngularDrag(kNaN); }},
    {"friction NaN", [](PhysicsWorld*, PhysicsObject* o) { o->SetFriction(kNaN); }},
    {"bounce infinite", [](PhysicsWorld*, PhysicsObject* o) { o->SetBounce(-kInf); }},
    {"surface speed NaN", [](PhysicsWorld*, PhysicsObject* o) { o->SetSurfaceSpeed(kNaN); }},
    {"density infinite", [](PhysicsWorld*, PhysicsObject* o) { o->SetDensity(kInf); }},
    {"rebuild at a pose beyond the bound",
     [](PhysicsWorld*, PhysicsObject* o) {
         const D3DXMATRIX pose = Pose(1e30f, 0);
         o->SetStatic(0, &pose);
     }},
    {"rebuild at a pose with NaN",
     [](PhysicsWorld*, PhysicsObject* o) {
         D3DXMATRIX pose = Pose(0, 0);
         // The position of this pose is fine and the NaN sits in its rotation part, so the whole
         // matrix has to be looked at.
         pose._22 = kNaN;
         o->SetStatic(0, &pose);
     }},
    {"pin anchor NaN",
     [](PhysicsWorld*, PhysicsObject* o) {
         const D3DXVECTOR3 anchor(kNaN, 0, 0);
         o->Pin(1, &anchor);
     }},
    {"radial force strength NaN",
     [](PhysicsWorld* w, PhysicsObject*) {
         // The call concerns the whole world and no particular body, yet it must still give one
         // line and not one per body.
         w->ApplyRadialForce({0, 0, 0}, kNaN, 2.0f);
     }},
    {"radial force centre infinite",
     [](PhysicsWorld* w, PhysicsObject*) {
         w->ApplyRadialForce({kInf, 0, 0}, 5.0f, 2.0f);
     }},
    {"radial force radius NaN",
     [](PhysicsWorld* w, PhysicsObject*) {
         w->ApplyRadialForce({0, 0, 0}, 5.0f, kNaN);
     }},
    {"axle anchor NaN",
     [](PhysicsWorld* w, PhysicsObject* o) {
         EXPECT_EQ(w->AddAxle(o, nullptr, {kNaN, 0, 0}, 0.1f, 0, 0, 0), nullptr);
     }},
    {"axle stop infinite",
     [](PhysicsWorld* w, PhysicsObject* o) {
         EXPECT_EQ(w->AddAxle(o, nullptr, {0, 0, 0}, 0.1f, 1, -kInf, 1.0f), nullptr);
     }},
    {"force field strength NaN",
     [](PhysicsWorld* w, PhysicsObject*) { EXPECT_FALSE(w->AddForceField(nullptr, kNaN, 1)); }},
    {"force field strength set infinite",
     [](PhysicsWorld* w, PhysicsObject*) { w->SetForceFieldStrength(nullptr, kInf); }},
};

}  // namespace

TEST_F(PhysicsGuardTest, NonFiniteInputsAreRefusedWithOneLineAndTheBodyUnchanged) {
    for (const RefusedCase& c : kRefused) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, because the same ball goes through the whole table and moves
        // on with every tick.
        const BodySnapshot before = BodySnapshot::Of(ball_);
        const int lines = LogLines();
        c.call(&world_, ball_);
        EXPECT_EQ(LogLines(), lines + 1);
        EXPECT_NE(LastLogLine().find("refused"), std::string::npos) << LastLogLine();
        EXPECT_TRUE(BodySnapshot::Of(ball_) == before);
        // The world steps on as before, without a word.
        Tick(&world_);
        // If a bad value had slipped in, the step would notice it and write a second line.
        EXPECT_EQ(LogLines(), lines + 1);
        EXPECT_TRUE(Finite(ball_));
    }
    // The refused force field was not stored, and setting the strength of an unknown one did not
    // create it.
    EXPECT_EQ(world_.GetForceFields().GetCount(), 0u);
}

TEST_F(PhysicsGuardTest, AnObjectMadeAtAPoseBeyondTheBoundStartsAtTheOrigin) {
    const int lines = LogLines();
    CollisionShapes shapes;
    Sphere(&shapes, 0.1f);
    // Only x is beyond the bound, but the whole position is dropped: the object starts at (0, 0,
    // 0) and not at y = 2.
    const D3DXMATRIX pose = Pose(1e30f, 2.0f);
    PhysicsObject* o = world_.AddObject(&shapes, nullptr, 0, &pose, -1, 0);
    // A new object has no earlier place to keep, so it is still made, with one line in the log.
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(LogLines(), lines + 1);
    EXPECT_EQ(PositionOf(o), D3DXVECTOR3(0, 0, 0));
    Tick(&world_);
    EXPECT_TRUE(Finite(o));
}

// A state set behind the object's back (straight through ODE), or one a step carried past the
// bound, is put back to the last good one and stopped before ODE steps it.
TEST_F(PhysicsGuardTest, AStepAfterAForcedNonFiniteStateGoesOn) {
    const struct {
        const char* what;
        // Works on the ODE body directly, which bypasses the checks in the object's own setters.
        std::function<void(dBodyID)> force;
    } cases[] = {
        {"position NaN", [](dBodyID b) { dBodySetPosition(b, kNaN, 0.2, 0); }},
        {"position beyond the bound", [](dBodyID b) { dBodySetPosition(b, 0, 1e30, 0); }},
        {"velocity infinite", [](dBodyID b) { dBodySetLinearVel(b, kInf, 0, 0); }},
        {"spin NaN", [](dBodyID b) { dBodySetAngularVel(b, 0, 0, kNaN); }},
        {"pending force NaN", [](dBodyID b) { dBodyAddForce(b, kNaN, 0, 0); }},
        {"pending torque infinite", [](dBodyID b) { dBodyAddTorque(b, 0, 0, kInf); }},
        // Finite, so accepted, but the step carries the ball past the bound.
        {"velocity that leaves the bound in one step",
         [](dBodyID b) { dBodySetLinearVel(b, 1e30, 0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A clean tick first makes the current position the last good one, to which the ball must
        // return.
        Tick(&world_);
        const D3DXVECTOR3 good = PositionOf(ball_);
        const int lines = LogLines();
        c.force(ball_->GetOwnBody());
        world_.Step(kHalfStep);
        // The line is there after a single step. In the last case the ball leaves the bound during
        // that very step, so the state is checked after ODE has moved it as well as before.
        EXPECT_EQ(LogLines(), lines + 1);
        EXPECT_NE(LastLogLine().find("reset"), std::string::npos) << LastLogLine();
        EXPECT_TRUE(Finite(ball_));
        const D3DXVECTOR3 p = PositionOf(ball_);
        // Putting the ball back also stops it, so it may differ from the noted place by no more
        // than one short step.
        EXPECT_NEAR(p.x, good.x, 1e-3f);
        EXPECT_NEAR(p.y, good.y, 1e-3f);
        // The repair lasts: a second step finds nothing to reset and adds no line.
        world_.Step(kHalfStep);
        EXPECT_EQ(LogLines(), lines + 1);
    }
}

// Rope links are no objects of the world, yet ODE steps them too: a link forced bad goes back
// to its last good place with one line for the rope, and the rope steps on.
TEST_F(PhysicsGuardTest, ARopeLinkForcedNonFiniteIsPutBack) {
    RopeChain rope;
    ASSERT_TRUE(
        rope.Build(&world_, D3DXVECTOR3(2, 3, 0), D3DXVECTOR3(4, 3, 0), nullptr, nullptr, 5));
    Tick(&world_);
    // Link 2 is an inner one of the six, with neighbours on both sides.
    const dBodyID link = rope.GetLink(2);
    const dReal goodX = dBodyGetPosition(link)[0];
    const int lines = LogLines();
    // The position is still good here, but a step would carry the NaN into it.
    dBodySetLinearVel(link, kNaN, 0, 0);
    world_.Step(kHalfStep);
    EXPECT_EQ(LogLines(), lines + 1);
    EXPECT_NE(LastLogLine().find("Rope: 1 of 6 links"), std::string::npos) << LastLogLine();
    EXPECT_NEAR(dBodyGetPosition(link)[0], goodX, 1e-3);
    // Joints tie the links together, so a NaN in one could reach the others within the same step.
    // All of them are checked for that reason.
    for (uint32_t i = 0; i < rope.GetLinkCount(); ++i) {
        EXPECT_TRUE(std::isfinite(dBodyGetPosition(rope.GetLink(i))[1]));
    }
    Tick(&world_);
    EXPECT_EQ(LogLines(), lines + 1);
}

TEST_F(PhysicsGuardTest, OdeSpeaksThroughOurLog) {
    // A null handler would mean that ODE falls back on its own output. The error and debug
    // handlers are checked for presence only, because calling dError or dDebug ends the process.
    EXPECT_NE(dGetErrorHandler(), nullptr);
    EXPECT_NE(dGetDebugHandler(), nullptr);
    EXPECT_NE(dGetMessageHandler(), nullptr);
    // The number and the filled-in text must both arrive, so the handler has to format the
    // arguments itself.
    dMessage(7, "solver note %d", 42);
    EXPECT_NE(LastLogLine().find("ODE message 7: solver note 42"), std::string::npos)
        << LastLogLine();
}
