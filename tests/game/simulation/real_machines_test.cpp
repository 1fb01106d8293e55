// Machines of the game's own element templates (the runtime data tree the build made), run as the
// game runs an experiment: a boiler heated by a candle drives a steam engine whose wheel turns a
// generator by a belt; a battery lights a lamp through a switch; a fan (a windmill turned by a
// motor) blows a balloon away; a pocket lamp lights a solar cell that runs a motor. Beside them a
// ball knocks a lone switch's lever down and another ball lights a blowtorch by its pump.
// They stand in one laboratory, far enough apart not to act on each other, so that the data
// tree is read once. Laboratories of their own hold a row of dominoes and a pair of scissors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/scene/object_tree.h"
#include "game/scene/physics_object.h"
#include "game/scene/tag_category.h"
#include "game/simulation/level_nodes.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;

constexpr float kHalfPi = 1.5707964f;
constexpr int kRunSteps = 300;  // 3 s of simulation

Tag* Tagged(const ObjectTreeNode* node, uint8_t type, int32_t n = 0) {
    return node->GetTagOfType(type, n);
}

// The laboratory, every machine placed with its parts off (the candle out, the two circuits'
// switches open, the pocket lamp off), its pipes snapped together, its cables and belts laid.
class RealMachines : public ::testing::Test {
protected:
    // The elements; a run rebuilds the machine, so they are found again by name and by their
    // order among the elements of that name.
    enum Element {
        kBoiler,
        kCandle,
        kCorner,
        kEngine,
        kGenerator,
        kBattery,
        kSwitch,
        kLamp,
        kFanBattery,
        kFanSwitch,
        kFanMotor,
        kFan,
        kBalloon,
        kPocketLamp,
        kSolarCell,
        kMotor,
        kStruckSwitch,
        kSwitchBall,
        kTorch,
        kTorchBall,
        kElements
    };

    // Without the data tree there is nothing to place: the test fails here, by name.
    void SetUp() override {
        ASSERT_TRUE(lab.dataTreeLoaded) << "no data tree in " << ZOR_BUILD_DIR;
        lab.game->m_bStartScreen = 0;
        PlaceSteam();
        PlaceLampCircuit();
        PlaceFan();
        PlaceSolarMotor();
        PlaceStruckParts();
        for (int e = 0; e < kElements; ++e) {
            names_[e] = placed_[e] != nullptr ? placed_[e]->GetName() : "";
            for (int before = 0; before < e; ++before) {
                places_[e] += names_[before] == names_[e] ? 1 : 0;
            }
        }
        lab.InitPlaced();
    }

    ObjectTreeNode* Add(Element e, const char* name, D3DXVECTOR3 at) {
        placed_[e] = lab.PlaceTemplate(name, at);
        return placed_[e];
    }
    ObjectTreeNode* AddGoal(Element e, const char* name, D3DXVECTOR3 at) {
        ObjectTreeNode* element = Add(e, name, at);
        element->goal = 1;
        return element;
    }

    // The candle under the boiler (its heat tag a little below the boiler's); an elbow turned a
    // quarter turn, as the player turns it, takes the boiler's outlet from the left and leads it
    // down into the engine's inlet; a belt runs from the engine's wheel to a generator.
    void PlaceSteam() {
        ObjectTreeNode* boiler = Add(kBoiler, "tmo_boiler", {-3.2f, 1.0f, 0});
        ObjectTreeNode* candle = Add(kCandle, "tmo_candle", {-3.2f, 0.5f, 0});
        lab.MoveSoThat(candle, Tagged(candle, kTagTypeHeat)->worldPosition,
                       Tagged(boiler, kTagTypeHeat)->worldPosition - D3DXVECTOR3(0, 0.05f, 0));
        ObjectTreeNode* corner = Add(kCorner, "tmo_pipe_corner", {-2.8f, 1.0f, 0});
        corner->rot.z = kHalfPi;
        lab.Live().UpdateTransforms(nullptr);
        lab.MoveSoThat(corner, PipeFacing(corner, {-1, 0, 0})->worldPosition,
                       Tagged(boiler, kTagTypePipe)->worldPosition);
        ObjectTreeNode* engine = AddGoal(kEngine, "tmo_steam_machine", {-2.5f, 0.3f, 0});
        lab.MoveSoThat(engine, Tagged(engine, kTagTypePipe)->worldPosition,
                       PipeFacing(corner, {0, -1, 0})->worldPosition);
        const ObjectTreeNode* wheel = engine->FindChild("tmo_steam_wheel", 0);
        ObjectTreeNode* generator =
            AddGoal(kGenerator, "tmo_power_generator", wheel->pos + D3DXVECTOR3(0.6f, 0, 0));
        EXPECT_NE(
            lab.Belt(Tagged(wheel, kTagTypeBelt), Tagged(generator->GetChild(0), kTagTypeBelt)),
            nullptr);
    }

    // Battery, switch and lamp in a row, cabled terminal to terminal.
    void PlaceLampCircuit() {
        ObjectTreeNode* battery = Add(kBattery, "tmo_power_battery", {1.2f, 2.2f, 0});
        ObjectTreeNode* power = Add(kSwitch, "tmo_power_switch", {1.7f, 2.2f, 0});
        ObjectTreeNode* lamp = AddGoal(kLamp, "tmo_power_lamp", {2.2f, 2.2f, 0});
        Wire(battery, 0, power, 0);
        Wire(power, 1, lamp, 0);
    }

    // The fan's motor behind a battery and switch of its own, belted to the windmill, which,
    // turned that way, blows toward -x; the balloon starts on the desk (top at y 0.5) in front of
    // it and rises.
    void PlaceFan() {
        ObjectTreeNode* battery = Add(kFanBattery, "tmo_power_battery", {-1.6f, -1.2f, 0});
        ObjectTreeNode* power = Add(kFanSwitch, "tmo_power_switch", {-1.1f, -1.2f, 0});
        ObjectTreeNode* motor = Add(kFanMotor, "tmo_power_motor", {-0.6f, -1.2f, 0});
        ObjectTreeNode* fan = AddGoal(kFan, "tmo_windmill", {0.65f, 0.305f, 0});
        Add(kBalloon, "tmo_balloon", {0.2f, 0.59f, 0});
        Wire(battery, 0, power, 0);
        Wire(power, 1, motor, 0);
        EXPECT_NE(lab.Belt(Tagged(motor->GetChild(0), kTagTypeBelt),
                           Tagged(fan->FindChild("tmo_windmill_wheel", 0), kTagTypeBelt)),
                  nullptr);
    }

    // The cell's light tag 0.4 ahead of the pocket lamp's, inside its cone.
    void PlaceSolarMotor() {
        ObjectTreeNode* pocketLamp = Add(kPocketLamp, "tmo_light_pocketlamp", {-2.0f, 2.6f, 0});
        ObjectTreeNode* cell = Add(kSolarCell, "tmo_power_solarcell", {-1.5f, 2.6f, 0});
        lab.MoveSoThat(cell, Tagged(cell, kTagTypeLight)->worldPosition,
                       Tagged(pocketLamp, kTagTypeLight)->worldPosition + D3DXVECTOR3(0.4f, 0, 0));
        ObjectTreeNode* motor = AddGoal(kMotor, "tmo_power_motor", {-0.9f, 2.6f, 0});
        Wire(cell, 0, motor, 0);
    }

    // Balls held above a lone switch's lever and above the blowtorch's pump; the struck switch
    // is a goal of the experiment too.
    void PlaceStruckParts() {
        const ObjectTreeNode* lever =
            AddGoal(kStruckSwitch, "tmo_power_switch", {2.2f, -1.6f, 0})->GetChild(0);
        Add(kSwitchBall, "tmo_ball_billard", lever->pos + D3DXVECTOR3(0, 0.4f, 0));
        const ObjectTreeNode* pump = Add(kTorch, "tmo_heat_blowtorch", {1.6f, -0.8f, 0})
                                         ->FindChild("tmo_heat_blowtorch_pump", 0);
        Add(kTorchBall, "tmo_ball_billard", pump->pos + D3DXVECTOR3(0, 0.4f, 0));
    }

    // The element's pipe tag that faces the direction.
    static Tag* PipeFacing(const ObjectTreeNode* element, const D3DXVECTOR3& direction) {
        for (int32_t i = 0; Tag* tag = Tagged(element, kTagTypePipe, i); ++i) {
            if (D3DXVec3Dot(&tag->worldDirection, &direction) > 0.9f) {
                return tag;
            }
        }
        ADD_FAILURE() << element->GetName() << " has no pipe tag facing that way";
        return nullptr;
    }

    void Wire(ObjectTreeNode* a, int32_t n, ObjectTreeNode* b, int32_t m) {
        EXPECT_NE(lab.Cable(Tagged(a, kTagTypePower, n), Tagged(b, kTagTypePower, m)), nullptr);
    }

    ObjectTreeNode* At(Element e) const {
        int32_t n = 0;
        for (ObjectTreeNode* element : level_nodes::ChildrenOf(lab.Elements())) {
            if (names_[e] == element->GetName() && n++ == places_[e]) {
                return element;
            }
        }
        return nullptr;
    }

    // The switchable parts on or off, as the editor's on/off action leaves them.
    void SwitchAll(bool on) {
        for (Element e : {kCandle, kSwitch, kFanSwitch, kPocketLamp}) {
            const bool isOn = e == kSwitch || e == kFanSwitch ? At(e)->GetChild(0)->rot.x == 1.0f
                                                              : At(e)->valF == 1.0f;
            if (isOn != on) {
                lab.game->ToggleElement(At(e));
            }
        }
    }

    // What a run shows of each machine.
    struct Outcome {
        float engineSpeed;
        float generatorPower;
        float lampPower;
        float fanSpeed;
        float balloonPush;  // how far along x the balloon went from the fan
        float motorSpeed;
        float struckLever;  // the lone switch's lever angle
        bool struckReported;
        float torch;  // the blowtorch's VALF
        bool solved;
    };

    Outcome Run() {
        const float balloonBefore = At(kBalloon)->pos.x;
        lab.Level().ToggleSimulation();
        EXPECT_EQ(lab.Level().m_bRunning, 1);
        lab.Tick(kRunSteps);
        Outcome o{};
        for (int e = 0; e < kElements; ++e) {
            if (At(static_cast<Element>(e)) == nullptr) {
                ADD_FAILURE() << names_[e] << " is gone";
                lab.Level().ToggleSimulation();
                return o;
            }
        }
        o.engineSpeed = std::fabs(At(kEngine)->FindChild("tmo_steam_wheel", 0)->angularVelocity.z);
        o.generatorPower = Tagged(At(kGenerator), kTagTypePower)->value;
        o.lampPower = Tagged(At(kLamp), kTagTypePower)->value;
        o.fanSpeed = std::fabs(At(kFan)->FindChild("tmo_windmill_wings", 0)->angularVelocity.x);
        o.balloonPush = balloonBefore - At(kBalloon)->pos.x;
        o.motorSpeed = std::fabs(At(kMotor)->GetChild(0)->angularVelocity.z);
        o.struckLever = At(kStruckSwitch)->GetChild(0)->rot.x;
        o.struckReported = At(kStruckSwitch)->goalReached != 0;
        o.torch = At(kTorch)->valF;
        o.solved = lab.Level().bCompleted != 0;
        lab.Level().ToggleSimulation();
        return o;
    }

    Lab lab{lab_kit::DataTreeOptions()};
    ObjectTreeNode* placed_[kElements] = {};
    std::string names_[kElements];
    int32_t places_[kElements] = {};
};

TEST_F(RealMachines, StandStillSwitchedOffAndRunSwitchedOn) {
    ASSERT_TRUE(lab.bound);
    for (int e = 0; e < kElements; ++e) {
        ASSERT_NE(placed_[e], nullptr) << e;
    }
    SwitchAll(false);
    const Outcome off = Run();
    EXPECT_EQ(off.engineSpeed, 0.0f);
    EXPECT_EQ(off.generatorPower, 0.0f);
    EXPECT_EQ(off.lampPower, 0.0f);
    EXPECT_EQ(off.fanSpeed, 0.0f);
    EXPECT_NEAR(off.balloonPush, 0.0f, 0.02f);
    EXPECT_EQ(off.motorSpeed, 0.0f);
    // The struck lever fell and stays down: the tree does not set it back up.
    EXPECT_EQ(off.struckLever, -1.0f);
    EXPECT_TRUE(off.struckReported);
    EXPECT_EQ(off.torch, 1.0f);
    EXPECT_FALSE(off.solved);

    SwitchAll(true);
    const Outcome on = Run();
    EXPECT_GT(on.engineSpeed, 0.5f);
    EXPECT_GT(on.generatorPower, 1.0f);
    EXPECT_FLOAT_EQ(on.lampPower, 10.0f);
    EXPECT_GT(on.fanSpeed, 0.3f);
    EXPECT_GT(on.balloonPush, 0.1f);
    EXPECT_GT(on.motorSpeed, 0.5f);
    EXPECT_TRUE(on.solved);
}

}  // namespace

namespace {

// The elements of that name in the level, in their order (a run rebuilds them).
std::vector<ObjectTreeNode*> ElementsNamed(const Lab& lab, const char* name) {
    std::vector<ObjectTreeNode*> found;
    for (ObjectTreeNode* element : level_nodes::ChildrenOf(lab.Elements())) {
        if (std::strcmp(element->GetName(), name) == 0) {
            found.push_back(element);
        }
    }
    return found;
}

// A row of five dominoes on the desk (its top at y 0.5) with a steel ball in front of the first;
// a run rolls the ball at the row or leaves it lying. Each domino falls after the one before it.
TEST(RealDominoes, FallOneAfterAnotherWhenAMovingBallHitsTheRow) {
    constexpr int kDominoes = 5;
    constexpr float kSpacing = 0.06f;
    constexpr float kDominoHalfHeight = 0.044f;  // of its collision box
    constexpr float kDeskTop = 0.5f;
    constexpr float kFallen = 0.7853982f;  // tilted past 45 degrees
    constexpr int kSteps = 400;            // 4 s
    struct Row {
        const char* what;
        float ballSpeed;
        int fallen;
    };
    const Row rows[] = {{"rolled at the row", 1.0f, kDominoes}, {"left lying", 0.0f, 0}};

    Lab lab(lab_kit::DataTreeOptions());
    ASSERT_TRUE(lab.dataTreeLoaded) << "no data tree in " << ZOR_BUILD_DIR;
    lab.game->m_bStartScreen = 0;
    for (int i = 0; i < kDominoes; ++i) {
        ObjectTreeNode* domino =
            lab.PlaceTemplate("tmo_domino", {-0.25f + kSpacing * i, kDeskTop + 0.2f, 0});
        ASSERT_NE(domino, nullptr);
        D3DXVECTOR3 foot = domino->pos;
        foot.y -= kDominoHalfHeight;
        lab.MoveSoThat(domino, foot, {domino->pos.x, kDeskTop + 0.001f, 0});
    }
    ASSERT_NE(lab.PlaceTemplate("tmo_ball_steel", {-0.42f, kDeskTop + 0.05f, 0}), nullptr);
    lab.InitPlaced();

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        lab.Level().ToggleSimulation();
        ASSERT_EQ(lab.Level().m_bRunning, 1);
        ObjectTreeNode* ball = ElementsNamed(lab, "tmo_ball_steel").at(0);
        ball->body->SetLinearVel({row.ballSpeed, 0, 0});
        std::vector<ObjectTreeNode*> dominoes = ElementsNamed(lab, "tmo_domino");
        ASSERT_EQ(dominoes.size(), static_cast<size_t>(kDominoes));
        std::vector<int> fellAt(kDominoes, -1);
        for (int s = 0; s < kSteps; ++s) {
            lab.Tick();
            for (int i = 0; i < kDominoes; ++i) {
                if (fellAt[i] < 0 && std::fabs(dominoes[i]->rot.z) > kFallen) {
                    fellAt[i] = s;
                }
            }
        }
        int fallen = 0;
        for (int i = 0; i < kDominoes; ++i) {
            fallen += fellAt[i] >= 0 ? 1 : 0;
            if (i > 0 && fellAt[i] >= 0) {
                EXPECT_GT(fellAt[i], fellAt[i - 1])
                    << "domino " << i << " fell before the one before it";
            }
        }
        EXPECT_EQ(fallen, row.fallen);
        lab.Level().ToggleSimulation();
    }
}

// Scissors standing on the desk with a crate either lying beside them or held above blade 0's
// edge: untouched they stay open (their blades as they stood); the falling crate turns the upper
// blade down more than 30 degrees from the other and they cut.
TEST(RealScissors, StayOpenUntouchedAndCloseWhenABladeIsStruck) {
    constexpr float kDeskTop = 0.5f;
    constexpr int kSteps = 500;  // 5 s
    struct Row {
        const char* what;
        D3DXVECTOR3 crateFromAxle;
        int32_t state;  // open 0, cut 2
    };
    const Row rows[] = {{"untouched", {-0.4f, -0.06f, 0}, 0}, {"struck", {0.2f, 0.4f, 0}, 2}};

    Lab lab(lab_kit::DataTreeOptions());
    ASSERT_TRUE(lab.dataTreeLoaded) << "no data tree in " << ZOR_BUILD_DIR;
    lab.game->m_bStartScreen = 0;
    ObjectTreeNode* scissors = lab.PlaceTemplate("tmo_rope_scissors", {0.1f, kDeskTop + 0.2f, 0});
    ASSERT_NE(scissors, nullptr);
    ObjectTreeNode* crate = lab.PlaceTemplate("tmo_crate", {-0.3f, kDeskTop + 0.16f, 0});
    ASSERT_NE(crate, nullptr);
    lab.InitPlaced();

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Tag* axle = Lab::TagOf(scissors->GetChild(0), "Mechanic01");
        ASSERT_NE(axle, nullptr);
        lab.MoveSoThat(crate, crate->pos, axle->worldPosition + row.crateFromAxle);
        lab.Level().ToggleSimulation();
        ASSERT_EQ(lab.Level().m_bRunning, 1);
        ObjectTreeNode* running = ElementsNamed(lab, "tmo_rope_scissors").at(0);
        lab.Tick(kSteps);
        EXPECT_EQ(running->valN, row.state);
        if (row.state == 0) {
            EXPECT_NEAR(running->GetChild(0)->rot.z, running->GetChild(1)->rot.z, 0.02f);
        }
        lab.Level().ToggleSimulation();
        scissors = ElementsNamed(lab, "tmo_rope_scissors").at(0);
        crate = ElementsNamed(lab, "tmo_crate").at(0);
    }
}

}  // namespace
