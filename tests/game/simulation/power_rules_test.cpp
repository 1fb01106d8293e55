/*
 * Checks how power spreads from batteries over wired tags and how switches, motors, meters, bells
 * and the like answer to it. A test places its elements, wires tags by their index, calls Start,
 * and then runs whole passes, or steps with passes where time or motion matters. Others set a
 * tag's value by hand and call a single rule, so that nothing else decides the input. Results are
 * read from tag values, goalReached, child angles and the recorded sounds. The last test drives a
 * complete machine through the game's own ticks instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/scene/effect_list.h"
#include "game/scene/physics_world.h"
#include "tests/game/simulation/machine_lab.h"

namespace {

using lab_kit::MachineLab;

constexpr float kPi = 3.1415927f;

TEST(PowerRules, BatteryDrivesAMotorAtMinusTenWithItsHum) {
    MachineLab p;
    ObjectTreeNode* battery = p.Place("tmo_power_battery", {0, 0, 0});
    ObjectTreeNode* motor = p.Place("tmo_power_motor", {1, 0, 0});
    p.Wire(battery, 0, motor, 0);
    p.Start();
    p.Pass();
    const ObjectTreeNode* rotor = motor->FindChild("tmo_power_motor_rotor", 0);
    // The rotor turns at the negative of the power, so 10 gives -10; the hum's pitch below follows
    // from the size of that speed.
    EXPECT_FLOAT_EQ(rotor->angularVelocity.z, -10.0f);
    EXPECT_EQ(motor->goalReached, 1);
    EXPECT_EQ(battery->ruleState, 2);
    const RecordedSound* hum = p.Sound("SOUND_FX_MOTOR");
    ASSERT_NE(hum, nullptr);
    ASSERT_EQ(hum->plays.size(), 1u);
    EXPECT_EQ(motor->stateWord, hum->plays[0]);
    ASSERT_FALSE(hum->frequencies.empty());
    EXPECT_EQ(hum->frequencies.back().frequency, 30100u);
}

TEST(PowerRules, TwoBatteriesWiredTogetherPassNothingIntoEachOther) {
    MachineLab p;
    ObjectTreeNode* a = p.Place("tmo_power_battery", {0, 0, 0});
    ObjectTreeNode* b = p.Place("tmo_power_battery", {1, 0, 0});
    ObjectTreeNode* lamp = p.Place("tmo_power_lamp", {2, 0, 0});
    p.Wire(a, 0, b, 0);
    // A walk that entered b would carry on from its second tag into the lamp.
    p.Wire(b, 1, lamp, 0);
    p.Start();
    // a's walk alone does not enter b.
    p.lab.Level().RuleBattery(a, a->GetTagOfType(kTagTypePower, 0));
    EXPECT_EQ(b->ruleState, 0);
    EXPECT_FLOAT_EQ(MachineLab::Power(b, 1), 0.0f);
    p.Pass();
    EXPECT_FLOAT_EQ(MachineLab::Power(a), 10.0f);
    EXPECT_FLOAT_EQ(MachineLab::Power(b), 10.0f);
    EXPECT_FLOAT_EQ(MachineLab::Power(b, 1), 0.0f);
    EXPECT_FLOAT_EQ(MachineLab::Power(lamp), 0.0f);
}

// Power passes when the lever's rot.x and the y scale of the switch's object agree: 1 with the
// upright switch, or -1 with a scale of -1. A mixed pair blocks it.
TEST(PowerRules, SwitchPassesWhileItsLeverMatchesItsOrientation) {
    MachineLab p;
    ObjectTreeNode* battery = p.Place("tmo_power_battery", {0, 0, 0});
    ObjectTreeNode* power = p.Place("tmo_power_switch", {1, 0, 0});
    ObjectTreeNode* motor = p.Place("tmo_power_motor", {2, 0, 0});
    p.Wire(battery, 0, power, 0);
    p.Wire(power, 1, motor, 0);
    ObjectTreeNode* lever = power->GetChild(0);
    lever->rot.x = 1.0f;
    p.Start();
    p.Pass();
    EXPECT_FLOAT_EQ(MachineLab::Power(motor), 10.0f);
    lever->rot.x = -1.0f;
    p.Pass();
    // The earlier pass left 10 behind the switch, so these zeros show that a blocked pass also
    // clears what lies beyond it.
    EXPECT_FLOAT_EQ(MachineLab::Power(power, 1), 0.0f);
    EXPECT_FLOAT_EQ(MachineLab::Power(motor), 0.0f);
    EXPECT_FLOAT_EQ(motor->FindChild("tmo_power_motor_rotor", 0)->angularVelocity.z, 0.0f);
    // Turned upside down, the same switch closes with its lever down.
    power->GetO(0)->scal.y = -1.0f;
    p.Pass();
    EXPECT_FLOAT_EQ(MachineLab::Power(motor), 10.0f);
}

TEST(PowerRules, InterrupterTurningTwiceSparksFourTimesAndPassesHalfTheTime) {
    MachineLab p;
    ObjectTreeNode* battery = p.Place("tmo_power_battery", {0, 0, 0});
    ObjectTreeNode* interrupter = p.Place("tmo_power_disrupter", {1, 0, 0});
    ObjectTreeNode* lamp = p.Place("tmo_power_lamp", {2, 0, 0});
    p.Wire(battery, 0, interrupter, 0);
    p.Wire(interrupter, 1, lamp, 0);
    p.Start();
    ObjectTreeNode* contact = interrupter->GetChild(0);
    const Tag* spark = interrupter->FindTag("Spark01");
    constexpr int kPasses = 400;
    int powered = 0;
    int bursts = 0;
    uint32_t particles = 0;
    for (int i = 0; i < kPasses; ++i) {
        // Open at the start: a quarter turn past a closed half.
        contact->rot.z = std::fmod(kPi / 2 + 4 * kPi * i / kPasses, 2 * kPi);
        p.Pass();
        powered += MachineLab::Power(lamp) > 0.0f ? 1 : 0;
        // The tag holds no effect until the first spark, which counts as zero particles here.
        const EffectEntry* effect = spark->first.As<EffectEntry>(TagAttachmentKind::kEffect);
        const uint32_t now = effect != nullptr ? effect->Emitter()->GetLiveCount() : 0;
        // Only a burst updates the effect (the lab's effects do not step here).
        bursts += now > particles ? 1 : 0;
        particles = now;
    }
    // Two turns with four bursts make two a turn. Half of the 400 passes is 200, and the tolerance
    // allows 8 either way for the passes at the edges.
    EXPECT_EQ(bursts, 4);
    EXPECT_NEAR(powered, kPasses / 2, kPasses * 0.02);
}

TEST(PowerRules, AmmeterNeedleClosesThreePercentOfItsGapEachStep) {
    MachineLab p;
    ObjectTreeNode* battery = p.Place("tmo_power_battery", {0, 0, 0});
    ObjectTreeNode* meter = p.Place("tmo_power_amperemeter", {1, 0, 0});
    // The cable goes to the meter's second tag, while the next test hands the rule its first; the
    // reading must not depend on which side is fed.
    p.Wire(battery, 0, meter, 1);
    p.Start();
    ObjectTreeNode* needle = meter->GetChild(0);
    needle->rotRel.z = 0.0f;
    // The target is pi/4 less pi/20 for each unit of power, so 10 gives pi/4 - pi/2 = -pi/4.
    const float target = -kPi / 4;
    p.Pass();
    // From 0 the first step covers 3 percent of the gap, about -0.0236.
    EXPECT_NEAR(needle->rotRel.z, target * 0.03f, 1e-6);
    EXPECT_EQ(meter->goalReached, 1);
    // Each pass leaves 97 percent of the gap, so after a thousand more it is far below the
    // tolerance of 1e-5.
    for (int i = 0; i < 1000; ++i) {
        p.Pass();
    }
    EXPECT_NEAR(needle->rotRel.z, target, 1e-5);
}

TEST(PowerRules, AmmeterShowsTheLargerValueAndIsQuietAtOne) {
    MachineLab p;
    ObjectTreeNode* meter = p.Place("tmo_power_amperemeter", {1, 0, 0});
    p.Start();
    ObjectTreeNode* needle = meter->GetChild(0);
    meter->GetTagOfType(kTagTypePower, 0)->value = 1.0f;
    meter->GetTagOfType(kTagTypePower, 1)->value = 0.5f;
    needle->rotRel.z = 0.0f;
    p.lab.Level().RuleAmperemeter(meter, meter->GetTagOfType(kTagTypePower, 0));
    // Target pi/4 - pi/20 for the value 1.
    EXPECT_NEAR(needle->rotRel.z, (kPi / 4 - kPi / 20) * 0.03f, 1e-6);
    // A value of exactly 1 is not enough for the goal; the power has to be above it.
    EXPECT_EQ(meter->goalReached, 0);
}

TEST(PowerRules, LightningSoundsAtMostOnceASecond) {
    MachineLab p;
    ObjectTreeNode* battery = p.Place("tmo_power_battery", {0, 0, 0});
    ObjectTreeNode* lightning = p.Place("tmo_power_lightning", {1, 0, 0});
    p.Wire(battery, 0, lightning, 0);
    p.Start();
    std::vector<double> times;
    for (int i = 0; i < 300; ++i) {
        p.StepAndPass();
        const RecordedSound* flash = p.Sound("SOUND_FX_POWER_LIGHTNING");
        // More plays than stored times means that a flash sounded in this step, so the clock is
        // noted now.
        if (flash != nullptr && flash->plays.size() > times.size()) {
            times.push_back(p.lab.clock);
        }
    }
    EXPECT_EQ(lightning->goalReached, 1);
    // The sounds come just over a second apart, near 1.01 and 2.02; the run ends before a third
    // one would be due.
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], 1.01, 0.0101);
    EXPECT_NEAR(times[1], 2.02, 0.0201);
}

TEST(PowerRules, LightningWithoutPowerStaysDark) {
    MachineLab p;
    ObjectTreeNode* lightning = p.Place("tmo_power_lightning", {1, 0, 0});
    p.Start();
    lightning->GetTagOfType(kTagTypePower, 0)->value = 1.0f;
    for (int i = 0; i < 200; ++i) {
        p.StepAndPass();
    }
    EXPECT_EQ(lightning->goalReached, 0);
    EXPECT_EQ(p.Sound("SOUND_FX_POWER_LIGHTNING"), nullptr);
}

TEST(PowerRules, BellRingsAboveOneWithItsClapperWithinAQuarterRadian) {
    MachineLab p;
    ObjectTreeNode* bell = p.Place("tmo_power_bell", {1, 0, 0});
    p.Start();
    ObjectTreeNode* clapper = bell->FindChild("tmo_power_bell_clapper", 0);
    Tag* power = bell->GetTagOfType(kTagTypePower, 0);
    power->value = 10.0f;
    float widest = 0.0f;
    for (int i = 0; i < 200; ++i) {
        p.lab.Level().RuleBell(bell, power);
        // The clapper swings to both sides, so the size of its angle is what counts.
        widest = std::max(widest, std::fabs(clapper->rot.z));
    }
    // The two bounds together show that the swing nearly reaches its limit of 0.25 and never goes
    // past it.
    EXPECT_LE(widest, 0.25f);
    EXPECT_GT(widest, 0.24f);
    EXPECT_EQ(bell->goalReached, 1);
    const RecordedSound* ring = p.Sound("SOUND_FX_BELLRING");
    ASSERT_NE(ring, nullptr);
    // Two hundred calls start the ring only once, because a bell that already rings is left
    // playing on its slot.
    EXPECT_EQ(ring->plays.size(), 1u);
    EXPECT_EQ(ring->playing.count(bell->stateWord), 1u);
    // At 1.0 it falls silent and gives its slot up.
    power->value = 1.0f;
    p.lab.Level().RuleBell(bell, power);
    EXPECT_TRUE(ring->playing.empty());
    // This differs from the motor, which keeps its slot while its hum is stopped.
    EXPECT_EQ(bell->stateWord, -1);
}

TEST(PowerRules, StruckLeverFallsInTwentyStepsLosingItsBodyOnce) {
    MachineLab p;
    ObjectTreeNode* power = p.Place("tmo_power_switch", {1, 0, 0});
    p.Start();
    ObjectTreeNode* lever = power->GetChild(0);
    PhysicsWorld& physics = *p.lab.game->m_pPhysics;
    // The catalogue's lever is drawn only; a body shows its removal.
    const Object3D* object = lever->GetO(0);
    lever->body = physics.AddObject(object->GetModel(), lever, 1, &object->GetWorldMatrix(), -1, 0);
    ASSERT_NE(lever->body, nullptr);
    // Counted after the lever's body was added, so losing exactly that body gives one less at the
    // end.
    const uint32_t bodies = physics.GetObjects().GetCount();
    lever->rot.x = 1.0f;
    lever->angularVelocity.x = -10.0f;  // as the contact rule strikes it
    int steps = 0;
    // The limit of 100 makes a lever that never comes to rest fail the count below instead of
    // looping forever.
    while (lever->angularVelocity.x != 0.0f && steps < 100) {
        p.StepAndPass();
        ++steps;
        // The body has to be gone from the first step on, not only when the lever has landed.
        EXPECT_EQ(lever->body, nullptr);
    }
    EXPECT_EQ(physics.GetObjects().GetCount(), bodies - 1);
    // The lever falls from 1 to -1, 2 radians at 10 a second, which takes 0.2 seconds or twenty
    // steps of a hundredth.
    EXPECT_EQ(steps, 20);
    EXPECT_FLOAT_EQ(lever->rot.x, -1.0f);
    EXPECT_EQ(power->goalReached, 1);
    // Without power it does not spark.
    EXPECT_TRUE(power->FindTag("Spark01")->first.IsEmpty());
}

TEST(PowerRules, StruckLeverOfAnUpsideDownSwitchWithPowerSparks) {
    MachineLab p;
    ObjectTreeNode* power = p.Place("tmo_power_switch", {1, 0, 0});
    p.Start();
    ObjectTreeNode* lever = power->GetChild(0);
    power->GetO(0)->scal.y = -1.0f;
    // The power sits on the second tag while the rule is handed the first, so the rule has to find
    // it on either side of the switch.
    power->GetTagOfType(kTagTypePower, 1)->value = 10.0f;
    // The lever already stands at its lower end, so a single call of the rule ends the fall and
    // sparks without any step.
    lever->rot.x = -1.0f;
    lever->angularVelocity.x = -10.0f;
    p.lab.Level().RuleSwitchLever(power, power->GetTagOfType(kTagTypePower, 0));
    EXPECT_EQ(lever->angularVelocity.x, 0.0f);
    for (const char* name : {"Spark01", "Spark02"}) {
        const EffectEntry* effect =
            power->FindTag(name)->first.As<EffectEntry>(TagAttachmentKind::kEffect);
        ASSERT_NE(effect, nullptr) << name;
        EXPECT_GT(effect->Emitter()->GetLiveCount(), 0u) << name;
        // Live particles from an emitter that is not emitting mean one burst rather than a lasting
        // stream.
        EXPECT_EQ(effect->Emitter()->IsEmitting(), 0u) << name;
    }
}

// The motor's hum by the rotor speed its power gives.
struct HumCase {
    float power;
    bool playing;
    uint32_t frequency;  // of the last setting; 0 when none is expected for this step
};

TEST(PowerRules, MotorHumStopsAtOneKeepsItsSlotAndFollowsTheSpeed) {
    MachineLab p;
    ObjectTreeNode* motor = p.Place("tmo_power_motor", {1, 0, 0});
    p.Start();
    Tag* power = motor->GetTagOfType(kTagTypePower, 0);
    // The pitch is 3000 times the rotor's speed plus 100, capped at 100000: 2 gives 6100 and 2.5
    // gives 7600, while 33.4 would give 100300 and is cut. The order of the rows matters, since
    // each one starts from the sound state the row before left.
    const HumCase cases[] = {
        {10.0f, true, 30100},    // starts, on a new slot
        {1.0f, false, 0},        // stops at 1.0, the slot kept
        {0.0f, false, 0},        // stays stopped
        {2.0f, true, 6100},      // plays again on its slot
        {2.5f, true, 7600},      // still playing: only the pitch changes
        {40.0f, true, 100000},   // capped
        {-33.4f, true, 100000},  // either direction
    };
    int32_t slot = -1;
    for (const HumCase& c : cases) {
        SCOPED_TRACE(c.power);
        power->value = c.power;
        p.lab.Level().RuleMotor(motor, power);
        const RecordedSound* hum = p.Sound("SOUND_FX_MOTOR");
        ASSERT_NE(hum, nullptr);
        // The first row fills in the slot the motor was given, and the later rows must find the
        // same one.
        if (slot == -1) {
            slot = motor->stateWord;
        }
        EXPECT_EQ(motor->stateWord, slot);
        EXPECT_EQ(hum->playing.count(slot) != 0, c.playing);
        if (c.frequency != 0) {
            EXPECT_EQ(hum->frequencies.back().frequency, c.frequency);
        }
    }
    const RecordedSound* hum = p.Sound("SOUND_FX_MOTOR");
    // The hum starts twice, at 10 and again at 2 after the silence, both times on one slot. The
    // three rows after that change only the pitch.
    EXPECT_EQ(hum->plays, (std::vector<int32_t>{slot, slot}));
    // At 33.3 itself the float product rounds to one side of the cap or the other.
    power->value = 33.3f;
    p.lab.Level().RuleMotor(motor, power);
    EXPECT_GE(hum->frequencies.back().frequency, 99999u);
    EXPECT_LE(hum->frequencies.back().frequency, 100000u);
}

TEST(PowerRules, CutCableCarriesZero) {
    MachineLab p;
    ObjectTreeNode* battery = p.Place("tmo_power_battery", {0, 0, 0});
    ObjectTreeNode* lamp = p.Place("tmo_power_lamp", {1, 0, 0});
    p.Wire(battery, 0, lamp, 0);
    p.Start();
    p.Pass();
    EXPECT_FLOAT_EQ(MachineLab::Power(lamp), 10.0f);
    Tag* end = battery->GetTagOfType(kTagTypePower, 0);
    end->cut = 1;
    // The pass before has already been through the lamp, so its ruleState goes back to 0, the
    // value an element has when no walk has entered it.
    lamp->ruleState = 0;
    p.lab.Level().PassPower(end, lamp->GetTagOfType(kTagTypePower, 0));
    // Both ends held 10 from the pass, so a cut cable must write zeros and not merely stop passing
    // power on.
    EXPECT_FLOAT_EQ(end->value, 0.0f);
    EXPECT_FLOAT_EQ(MachineLab::Power(lamp), 0.0f);
}

}  // namespace

namespace {

// Battery, motor, belt, generator, cable and lamp, run as the game runs them from the start:
// the steps until the lamp, the only goal, is reported (-1: not within the limit).
int StepsUntilTheLampIsReported(bool withBelt, int limit) {
    lab_kit::Lab lab(lab_kit::CatalogueOptions());
    lab.game->m_bStartScreen = 0;
    ObjectTreeNode* battery = lab.PlaceTemplate("tmo_power_battery", {0, 0, 0});
    ObjectTreeNode* motor = lab.PlaceTemplate("tmo_power_motor", {0.5f, 0, 0});
    ObjectTreeNode* generator = lab.PlaceTemplate("tmo_power_generator", {1, 0, 0});
    lab.PlaceTemplate("tmo_power_lamp", {1.5f, 0, 0})->goal = 1;
    lab.Cable(battery, motor);
    lab.Cable(generator, lab.Node("tmo_power_lamp"));
    if (withBelt) {
        Tag* from = motor->GetChild(0)->GetTagOfType(kTagTypeBelt, 0);
        Tag* to = generator->GetChild(0)->GetTagOfType(kTagTypeBelt, 0);
        // The belt is linked as a wire of the level and also connected between the two child tags;
        // a null from ConnectTags would mean that no belt was made.
        lab.Link(from, to);
        EXPECT_NE(lab.Level().ConnectTags(from, to, nullptr), nullptr);
    }
    lab.InitPlaced();
    lab.Level().ToggleSimulation();
    EXPECT_EQ(lab.Level().m_bRunning, 1);
    // The run rebuilt the machine: the lamp is found again.
    const ObjectTreeNode* lamp = lab.Elements()->FindChild("tmo_power_lamp", 0);
    for (int step = 1; step <= limit; ++step) {
        lab.Tick();
        if (lamp->goalReached != 0) {
            // The lamp is the only goal, so the level must be complete in the very tick that
            // reports it.
            EXPECT_EQ(lab.Level().bCompleted, 1);
            return step;
        }
    }
    return -1;
}

TEST(PowerRules, MotorBeltAndGeneratorLightTheLampSoon) {
    const int steps = StepsUntilTheLampIsReported(true, 10);
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, 10);
    // Without the belt nothing turns the generator, and the lamp stays dark for ten times the
    // ticks allowed above. This shows that the light really comes by way of the belt.
    EXPECT_EQ(StepsUntilTheLampIsReported(false, 100), -1);
}

}  // namespace
