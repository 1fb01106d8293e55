/*
 * Checks how rotation spreads from a driving wheel or gear to the parts linked to it, and what
 * those parts do with it. The belt and gear tests place elements through MachineLab, link their
 * tags, start the lab, set angularVelocity on the driver and only then call DriveBelt or
 * TurnGears, whose results are read straight from the driven nodes. A single call carries the
 * motion along the whole chain. The hammer tests instead repeat DriveBelt, because there one call
 * is one time step of a cycle kept in the arm's valF.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/scene/effect_list.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "tests/game/simulation/machine_lab.h"

namespace {

using lab_kit::Lab;
using lab_kit::MachineLab;

constexpr float kPi = 3.1415927f;


// The driven speed is the driver's speed times the ratio of the radii: 10 * 0.1 / 0.2 = 5. The
// sign is kept, so -2 gives -1.
TEST(GearRules, BeltKeepsTheSurfaceSpeedBetweenWheels) {
    MachineLab g;
    ObjectTreeNode* small = g.Wheel(0.1f, {0, 0, 0});
    ObjectTreeNode* large = g.Wheel(0.2f, {1, 0, 0});
    Tag* belt = g.Belt(small, large);
    g.Start();
    small->angularVelocity.z = 10.0f;
    g.lab.Level().DriveBelt(belt);
    EXPECT_FLOAT_EQ(large->angularVelocity.z, 5.0f);
    // Scissors never cut belts: a cut flag changes nothing.
    belt->cut = 1;
    small->angularVelocity.z = -2.0f;
    g.lab.Level().DriveBelt(belt);
    EXPECT_FLOAT_EQ(large->angularVelocity.z, -1.0f);
}

// A zero radius cannot serve as the divisor of the radius ratio, so the flat wheel has to keep the
// 0.5 it had before the call.
TEST(GearRules, BeltOntoAWheelWithoutRadiusChangesNothing) {
    MachineLab g;
    ObjectTreeNode* wheel = g.Wheel(0.1f, {0, 0, 0});
    ObjectTreeNode* flat = g.Wheel(0.0f, {1, 0, 0});
    Tag* belt = g.Belt(wheel, flat);
    g.Start();
    wheel->angularVelocity.z = 10.0f;
    flat->angularVelocity.z = 0.5f;
    g.lab.Level().DriveBelt(belt);
    EXPECT_EQ(flat->angularVelocity.z, 0.5f);
    // Nor from it: a wheel without radius drives nothing.
    g.lab.Level().DriveBelt(flat->GetTagOfType(kTagTypeBelt, 0));
    // Driving from the flat wheel does write to the other end: 0.5 * 0 / 0.1 = 0 replaces the 10
    // set above.
    EXPECT_EQ(wheel->angularVelocity.z, 0.0f);
    EXPECT_FALSE(std::isnan(wheel->angularVelocity.z));
    // A free belt tag does nothing.
    g.lab.Level().DriveBelt(nullptr);
}

// The sign of the speed must survive in the wind's value and direction, while the emitter's rate
// and speed and the cone's length come out the same for 10 and -10.
TEST(GearRules, WindmillDrivenBackwardsBlowsToTheOtherSide) {
    for (const float speed : {10.0f, -10.0f}) {
        SCOPED_TRACE(speed);
        MachineLab g;
        ObjectTreeNode* wheel = g.Wheel(0.05f, {0, 0, 0});
        ObjectTreeNode* mill = g.Place("tmo_windmill", {1, 0, 0});
        Tag* belt = g.Belt(wheel, mill);
        g.Start();
        wheel->angularVelocity.z = speed;
        g.lab.Level().DriveBelt(belt);
        const Tag* wind = mill->GetTagOfType(kTagTypeWind, 0);
        const float side = speed > 0 ? 1.0f : -1.0f;
        // The wings turn about x with the sign reversed, although the belt itself works on z.
        EXPECT_FLOAT_EQ(mill->FindChild("tmo_windmill_wings", 0)->angularVelocity.x, -speed);
        EXPECT_FLOAT_EQ(wind->value, speed);
        EXPECT_FLOAT_EQ(wind->worldDirection.x, side);
        const WindPair* pair = wind->second.As<WindPair>(TagAttachmentKind::kWindPair);
        ASSERT_NE(pair, nullptr);
        // Multiplying by side folds both directions into one check: a cone pointing to -x gives a
        // negative component times -1, which is again positive.
        EXPECT_GT(pair->cone.GetDirection().x * side, 0.9f);
        // The length is taken as far minus near, so it stays 2 whichever way the cone points.
        EXPECT_NEAR(pair->cone.GetFar() - pair->cone.GetNear(), 2.0f, 1e-5);
        const EffectEntry* effect = wind->first.As<EffectEntry>(TagAttachmentKind::kEffect);
        ASSERT_NE(effect, nullptr);
        EXPECT_FLOAT_EQ(effect->Emitter()->GetRate(), 50.0f);
        EXPECT_FLOAT_EQ(effect->Emitter()->GetSpeed(), 1.0f);
        EXPECT_EQ(mill->ruleState, 2);
    }
}

// The power is the magnitude of the speed, so -3 yields 3 and is reported. The limit is strict:
// exactly 1 is not reported, 1.01 is.
TEST(GearRules, GeneratorMakesItsSpeedAsPowerAndReportsAboveOne) {
    const struct {
        float speed;
        int32_t reported;
    } cases[] = {{1.0f, 0}, {1.01f, 1}, {-3.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        MachineLab g;
        ObjectTreeNode* wheel = g.Wheel(0.05f, {0, 0, 0});
        ObjectTreeNode* generator = g.Place("tmo_power_generator", {1, 0, 0});
        ObjectTreeNode* lamp = g.Place("tmo_power_lamp", {2, 0, 0});
        // The belt runs to the generator's first child, yet the power, the goal flag and the rule
        // state are read from the generator itself.
        Tag* belt = g.Belt(wheel, generator->GetChild(0));
        // With the power tags linked, the lamp must receive its value within the same DriveBelt
        // call; nothing else runs between the drive and the check.
        g.lab.Link(generator->GetTagOfType(kTagTypePower, 0), lamp->GetTagOfType(kTagTypePower, 0));
        g.Start();
        wheel->angularVelocity.z = c.speed;
        g.lab.Level().DriveBelt(belt);
        EXPECT_FLOAT_EQ(generator->GetTagOfType(kTagTypePower, 0)->value, std::fabs(c.speed));
        EXPECT_EQ(generator->goalReached, c.reported);
        EXPECT_EQ(generator->ruleState, 2);
        EXPECT_FLOAT_EQ(lamp->GetTagOfType(kTagTypePower, 0)->value, std::fabs(c.speed));
    }
}

// Gear elements linked tooth to tooth: gear i's "Gear01" to gear i+1's "Gear02", and with a
// ring the last back to the first.
std::vector<ObjectTreeNode*> GearTrain(MachineLab& g, int n, bool ring) {
    std::vector<ObjectTreeNode*> gears;
    for (int i = 0; i < n; ++i) {
        gears.push_back(g.Place("tmo_belt_gear", {0.2f * static_cast<float>(i), 0, 0}));
    }
    // An open train of n gears gets n - 1 links. With a ring, i also reaches n - 1, where the
    // modulo wraps round: for n = 4 the last link joins gear 3 to gear 0.
    for (int i = 0; i + 1 < n || (ring && i < n); ++i) {
        g.lab.Link(Lab::TagOf(gears[i], "Gear01"), Lab::TagOf(gears[(i + 1) % n], "Gear02"));
    }
    return gears;
}

// Each mesh reverses the sign, so 3 becomes -3 and then 3 again. The bodies get the surface speed,
// angular speed times the gear radius of 0.1, hence -0.3 and 0.3.
TEST(GearRules, MeshingGearsAlternateTheirDirection) {
    MachineLab g;
    const std::vector<ObjectTreeNode*> gears = GearTrain(g, 3, false);
    g.Start();
    gears[0]->angularVelocity.z = 3.0f;
    g.lab.Level().TurnGears(gears[0], nullptr);
    EXPECT_FLOAT_EQ(gears[1]->angularVelocity.z, -3.0f);
    EXPECT_FLOAT_EQ(gears[2]->angularVelocity.z, 3.0f);
    ASSERT_NE(gears[1]->body, nullptr);
    EXPECT_FLOAT_EQ(gears[1]->body->GetSurfaceSpeed(), -0.3f);
    EXPECT_FLOAT_EQ(gears[2]->body->GetSurfaceSpeed(), 0.3f);
}

// A ring has no end at which the walk could stop by itself, so returning at all is part of the
// test. The number of gears must be even: in an odd ring, gear 0 would be asked to turn both ways.
TEST(GearRules, GearRingTurnsEachGearAndTheWalkEnds) {
    MachineLab g;
    const std::vector<ObjectTreeNode*> gears = GearTrain(g, 4, true);
    g.Start();
    for (int pass = 0; pass < 3; ++pass) {
        // The walk is repeated in new passes to show that what one pass leaves behind, such as
        // ruleState 2, does not block the next.
        g.NewPass();
        gears[0]->angularVelocity.z = 2.0f;
        g.lab.Level().TurnGears(gears[0], nullptr);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(gears[i]->angularVelocity.z, i % 2 == 0 ? 2.0f : -2.0f) << i;
            EXPECT_EQ(gears[i]->ruleState, 2) << i;
        }
    }
}

// Follows one call through belt, teeth and a second belt: the wheel's 4 reaches the first gear
// unchanged because both radii are 0.1, meshing makes it -4, and the second belt doubles that to
// -8.
TEST(GearRules, BeltGearTurnsItsGearsAndFollowsItsOwnBelt) {
    MachineLab g;
    ObjectTreeNode* wheel = g.Wheel(0.1f, {0, 0, 0});
    const std::vector<ObjectTreeNode*> gears = GearTrain(g, 2, false);
    ObjectTreeNode* governor = g.Place("tmo_belt_centr", {1, 1, 0});
    Tag* belt = g.Belt(wheel, gears[0]);
    // The second gear's belt drives the governor.
    g.lab.Link(gears[1]->GetTagOfType(kTagTypeBelt, 0), governor->GetTagOfType(kTagTypeBelt, 0));
    g.Start();
    wheel->angularVelocity.z = 4.0f;
    g.lab.Level().DriveBelt(belt);
    EXPECT_FLOAT_EQ(gears[0]->angularVelocity.z, 4.0f);
    EXPECT_FLOAT_EQ(gears[0]->body->GetSurfaceSpeed(), 0.4f);
    EXPECT_FLOAT_EQ(gears[1]->angularVelocity.z, -4.0f);
    // Governor radius 0.05 against the gear's 0.1.
    EXPECT_FLOAT_EQ(governor->angularVelocity.z, -8.0f);
    EXPECT_FLOAT_EQ(governor->FindChild("tmo_belt_centr_rotator", 0)->angularVelocity.y, -8.0f);
    // The governor turns at -8 here, so its report depends on the magnitude and not on the sign.
    EXPECT_EQ(governor->goalReached, 1);
    // The driving wheel is not driven back over the belt it drives.
    EXPECT_FLOAT_EQ(wheel->angularVelocity.z, 4.0f);
}

// The wheel's radius of 0.05 equals the governor's, so the speed arrives unchanged and the two
// cases lie on either side of the strict limit.
TEST(GearRules, GovernorIsReportedAboveHalfARadian) {
    for (const float speed : {0.5f, 0.51f}) {
        MachineLab g;
        ObjectTreeNode* wheel = g.Wheel(0.05f, {0, 0, 0});
        ObjectTreeNode* governor = g.Place("tmo_belt_centr", {1, 0, 0});
        Tag* belt = g.Belt(wheel, governor);
        g.Start();
        wheel->angularVelocity.z = speed;
        g.lab.Level().DriveBelt(belt);
        EXPECT_EQ(governor->goalReached, speed > 0.5f ? 1 : 0) << speed;
    }
}

// As with the windmill's wings, a turn about z arrives about x with the opposite sign. Both
// children are checked, since each has its own angular velocity.
TEST(GearRules, GrillTurnsItsSpitAndFoodAboutX) {
    MachineLab g;
    ObjectTreeNode* wheel = g.Wheel(0.05f, {0, 0, 0});
    ObjectTreeNode* grill = g.Place("tmo_heat_grill", {1, 0, 0});
    Tag* belt = g.Belt(wheel, grill);
    g.Start();
    wheel->angularVelocity.z = 2.0f;
    g.lab.Level().DriveBelt(belt);
    EXPECT_FLOAT_EQ(grill->GetChild(0)->angularVelocity.x, -2.0f);
    EXPECT_FLOAT_EQ(grill->GetChild(1)->angularVelocity.x, -2.0f);
}

TEST(GearRules, ConveyorMovesItsBeltAndRollers) {
    for (const float speed : {0.5f, 3.0f}) {
        SCOPED_TRACE(speed);
        MachineLab g;
        ObjectTreeNode* wheel = g.Wheel(0.05f, {0, 0, 0});
        ObjectTreeNode* conveyor = g.Place("tmo_belt_conveyer", {1, 0, 0});
        // Only the first roller is on the belt; the second roller and the conveyor have to get
        // their motion from it.
        Tag* belt = g.Belt(wheel, conveyor->GetChild(0));
        g.Start();
        wheel->angularVelocity.z = speed;
        g.lab.Level().DriveBelt(belt);
        const ObjectTreeNode* first = conveyor->GetChild(0);
        const ObjectTreeNode* second = conveyor->GetChild(1);
        EXPECT_FLOAT_EQ(second->angularVelocity.z, speed);
        ASSERT_NE(conveyor->body, nullptr);
        ASSERT_NE(first->body, nullptr);
        ASSERT_NE(second->body, nullptr);
        // The conveyor's body gets a tenth of the rollers' speed, 0.05 and 0.3 for the two cases,
        // while the roller bodies get the angular speed unscaled.
        EXPECT_FLOAT_EQ(conveyor->body->GetSurfaceSpeed(), speed / 10);
        EXPECT_FLOAT_EQ(first->body->GetSurfaceSpeed(), speed);
        EXPECT_FLOAT_EQ(second->body->GetSurfaceSpeed(), speed);
        EXPECT_EQ(conveyor->goalReached, speed > 0.5f ? 1 : 0);
    }
}

// The angular speed must still pass from roller to roller when there is no body to receive a
// surface speed.
TEST(GearRules, DrivenPartsWithoutBodiesHaveNoPhysicsEffect) {
    MachineLab g;
    ObjectTreeNode* wheel = g.Wheel(0.05f, {0, 0, 0});
    ObjectTreeNode* conveyor = g.Place("tmo_belt_conveyer", {1, 0, 0});
    Tag* belt = g.Belt(wheel, conveyor->GetChild(0));
    g.lab.InitPlaced();  // no physics built: no bodies
    wheel->angularVelocity.z = 3.0f;
    g.lab.Level().DriveBelt(belt);
    EXPECT_FLOAT_EQ(conveyor->GetChild(1)->angularVelocity.z, 3.0f);
}

TEST(GearRules, HammerReachIsTheDistanceOfItsArmsTwoSnapPoints) {
    MachineLab g;
    g.lab.game->MeasureHammerReach();
    const ObjectTreeNode* arm = g.lab.Template("tmo_hammer")->FindChild("tmo_hammer_hammer", 0);
    const Tag* axle = arm->FindTag("Mechanic02");
    const Tag* head = arm->FindTag("Nail");
    D3DXVECTOR3 d;
    D3DXVec3Subtract(&d, &head->worldPosition, &axle->worldPosition);
    EXPECT_NEAR(g.lab.game->m_fHammerReach, D3DXVec3Length(&d), 1e-6);
    // The check above uses the same two tags as the measurement, so a fixed length also pins the
    // catalogue's own geometry.
    EXPECT_NEAR(g.lab.game->m_fHammerReach, 0.3f, 1e-6);
}

TEST(GearRules, HammerReachWithoutTheTemplateKeepsTheValueAndLogs) {
    Lab lab;  // no catalogue: no hammer
    lab.game->m_fHammerReach = 0.25f;
    lab.game->MeasureHammerReach();
    EXPECT_EQ(lab.game->m_fHammerReach, 0.25f);
    EXPECT_NE(lab.LogText().find("MeasureHammerReach"), std::string::npos);
}

// A hammer driven at 1 rad/s (k = 1), one drive per step.
struct HammerLab {
    // The lab member g is declared first and is therefore ready before this body runs. The reach
    // is measured up front because the strike compares its distance with it.
    HammerLab() {
        g.lab.game->MeasureHammerReach();
        wheel = g.Wheel(0.05f, {0, 0, 0});
        hammer = g.Place("tmo_hammer", {1, 0, 0});
        belt = g.Belt(wheel, hammer);
        g.Start();
        wheel->angularVelocity.z = 1.0f;
        arm = hammer->GetChild(0);
        nail = hammer->GetChild(1);
    }
    void Drive() { g.lab.Level().DriveBelt(belt); }

    MachineLab g;
    ObjectTreeNode* wheel = nullptr;
    ObjectTreeNode* hammer = nullptr;
    Tag* belt = nullptr;
    ObjectTreeNode* arm = nullptr;
    ObjectTreeNode* nail = nullptr;
};

// valF 0 means the arm is lifting, and it becomes 1 once the arm is up. At 0.01 s per drive that
// takes about 314 steps; the tolerance is one step, and the limit of 1000 ends the loop if the arm
// never arrives.
TEST(GearRules, HammerArmLiftsInPiSeconds) {
    HammerLab h;
    ASSERT_EQ(h.arm->rot.z, 0.0f);
    int steps = 0;
    while (h.arm->valF == 0.0f && steps < 1000) {
        h.Drive();
        ++steps;
    }
    EXPECT_NEAR(steps * 0.01, kPi, 0.01);
    EXPECT_EQ(h.arm->valF, 1.0f);
}

// Runs whole cycles of lift and strike until valF reaches 2, the finished state. A change in the
// nail's posRel marks a blow, and everything a blow must update is checked in that same step.
TEST(GearRules, HammerDrivesTheNailInStepsUntilItIsIn) {
    HammerLab h;
    ASSERT_NE(h.nail->body, nullptr);
    const float start = h.nail->posRel.y;
    std::vector<float> depths;
    for (int step = 0; step < 5000 && h.arm->valF != 2.0f; ++step) {
        const float before = h.nail->posRel.y;
        h.Drive();
        if (h.nail->posRel.y != before) {
            depths.push_back(h.nail->posRel.y);
            // Static at its new place.
            ASSERT_NE(h.nail->body, nullptr);
            EXPECT_EQ(h.nail->body->IsStatic(), 1);
            D3DXVECTOR3 at;
            h.nail->body->GetPosition(&at);
            EXPECT_NEAR(at.y, h.nail->pos.y, 1e-5);
            // posRel is the offset from the hammer, so both the world position and the relative
            // one must have moved with the body.
            EXPECT_NEAR(h.nail->pos.y - h.hammer->pos.y, h.nail->posRel.y, 1e-5);
            const RecordedSound* bang = h.g.lab.host.Sound("SOUND_FX_HAMMER");
            ASSERT_NE(bang, nullptr);
            // One bang per blow: the number of plays keeps pace with the number of depths recorded
            // so far.
            EXPECT_EQ(bang->plays.size(), depths.size());
        }
    }
    // The catalogue's nail starts at -0.1: two full blows, then the last stops at -0.17.
    ASSERT_EQ(depths.size(), 3u);
    EXPECT_NEAR(depths[0], start - 0.025f, 1e-6);
    EXPECT_NEAR(depths[1], start - 0.05f, 1e-6);
    // From -0.1 the blows lead to -0.125 and -0.15. A third full one would reach -0.175, so it is
    // cut short at the limit of -0.17.
    EXPECT_FLOAT_EQ(depths[2], -0.17f);
    EXPECT_EQ(h.arm->valF, 2.0f);
    EXPECT_EQ(h.hammer->goalReached, 1);
    // Done: nothing moves any more.
    const float rest = h.arm->rot.z;
    h.Drive();
    EXPECT_EQ(h.arm->rot.z, rest);
}

TEST(GearRules, HammerBlowBeyondItsReachIsClampedIntoIt) {
    HammerLab h;
    // A reach shorter than the strike: d / L above 1 counts as 1, so the arm springs back a
    // quarter turn and no angle is lost.
    h.g.lab.game->m_fHammerReach = 0.01f;
    // Enters the cycle directly in the strike phase, with the arm at angle 0, so that the first
    // drives already meet the shortened reach.
    h.arm->valF = 1.0f;
    h.arm->rot.z = 0.0f;
    int steps = 0;
    while (h.arm->valF == 1.0f && steps < 200) {
        h.Drive();
        ++steps;
    }
    EXPECT_EQ(h.arm->valF, 0.0f);
    // A NaN in the angle would persist through every later addition, so the arm could never
    // recover from it.
    EXPECT_TRUE(std::isfinite(h.arm->rot.z));
    // The clamped blow still counts as a full one: -0.1 - 0.025 = -0.125.
    EXPECT_NEAR(h.nail->posRel.y, -0.125f, 1e-6);
}

}  // namespace
