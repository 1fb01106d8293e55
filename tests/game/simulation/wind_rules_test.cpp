// Wind: the bellows' blow, the wind field on windmills and candles, the windmill's spin-down and
// the belt-driven flag.
#include <gtest/gtest.h>

#include <cmath>

#include "game/scene/emitter_cone.h"
#include "game/scene/object3d.h"
#include "game/scene/particle_affectors.h"
#include "game/scene/particle_chain.h"
#include "game/scene/physics_object.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;

Tag* Wind(const ObjectTreeNode* element) {
    return element->GetTagOfType(kTagTypeWind, 0);
}

EmitterCone* ConeOf(const ObjectTreeNode* element) {
    WindPair* pair = Wind(element)->second.As<WindPair>(TagAttachmentKind::kWindPair);
    return pair != nullptr ? &pair->cone : nullptr;
}

// The cone's intensity at the point in the table plane (0 outside).
float IntensityAt(const EmitterCone* cone, const D3DXVECTOR3& p) {
    float intensity = 0.0f;
    D3DXVECTOR3 direction;
    cone->IntensityAtXY(p.x, p.y, &intensity, &direction);
    return intensity;
}

struct WindLab {
    WindLab() { lab.Level().m_nGoalCount = 1000; }  // never solved here
    ObjectTreeNode* Add(const char* name, D3DXVECTOR3 at) {
        ObjectTreeNode* element = lab.PlaceTemplate(name, at);
        element->goal = 1;
        return element;
    }
    // A windmill at the origin whose cone reaches far along +x, blowing with the value.
    ObjectTreeNode* Source(float value) {
        ObjectTreeNode* windmill = Add("tmo_windmill", {0, 0, 0});
        lab.InitPlaced();
        ConeOf(windmill)->SetRange(10.0f);
        Wind(windmill)->value = value;
        return windmill;
    }
    CZORLevel& Level() { return lab.Level(); }

    Lab lab{lab_kit::CatalogueOptions()};
};

TEST(WindBellows, PressedBlowsForSeventeenPassesThenStaysEmpty) {
    WindLab w;
    ObjectTreeNode* bellows = w.Add("tmo_wind_bellows", {0, 0, 0});
    w.lab.InitPlaced();
    ObjectTreeNode* lever = bellows->GetChild(0);
    Object3D* look = bellows->GetO(0);
    EmitterCone* cone = ConeOf(bellows);
    // As the contact leaves it: blowing, full, the lever's angle at the blow in its VALF.
    bellows->valF = 1.0f;
    Wind(bellows)->value = 5.0f;
    lever->valF = 0.6f;
    int passes = 0;
    float lastBlend = -1.0f;
    float lastLever = 1.0f;
    while (bellows->valF == 1.0f && passes < 100) {
        const float air = Wind(bellows)->value;
        w.Level().RuleBellowsSqueeze(bellows, nullptr);
        ++passes;
        // The cone reached half the air the pass began with, until the air ran out.
        if (bellows->valF == 1.0f) {
            EXPECT_NEAR(cone->GetFar() - cone->GetNear(), air * 0.5f, 1e-5f);
            EXPECT_EQ(look->frameA, 0);
            EXPECT_EQ(look->frameB, 1);
            EXPECT_GT(look->frameBlend, lastBlend);
            lastBlend = look->frameBlend;
        }
        EXPECT_LT(lever->rot.z, lastLever);
        EXPECT_NEAR(lever->rot.z, 0.6f * Wind(bellows)->value / 5.0f, 1e-6f);
        lastLever = lever->rot.z;
    }
    EXPECT_EQ(passes, 17);
    EXPECT_GT(lastBlend, 0.9f);
    EXPECT_EQ(bellows->valF, 2.0f);
    EXPECT_EQ(Wind(bellows)->value, 0.0f);
    EXPECT_EQ(lever->rot.z, 0.0f);
    for (int i = 0; i < 50; ++i) {
        w.Level().RuleBellowsSqueeze(bellows, nullptr);
    }
    EXPECT_EQ(bellows->valF, 2.0f);
    EXPECT_EQ(cone->GetFar(), cone->GetNear());
}

TEST(WindBellows, BlowingLeverIsAnimatedNotSimulated) {
    WindLab w;
    ObjectTreeNode* bellows = w.Add("tmo_wind_bellows", {2, 1, 0});
    ObjectTreeNode* lever = bellows->GetChild(0);
    lever->GetO(0)->value = 1.0f;  // a lever with a body of its own
    w.lab.InitPlaced();
    w.lab.game->BuildPhysics();
    PhysicsObject* body = lever->body;
    ASSERT_NE(body, nullptr);
    ASSERT_GT(body->GetShapeCount(), 0u);
    const PtrList& objects = w.lab.game->m_pPhysics->GetObjects();
    const uint32_t listed = objects.GetCount();
    bellows->valF = 1.0f;
    Wind(bellows)->value = 5.0f;
    for (int i = 0; i < 3; ++i) {
        w.Level().RuleBellowsSqueeze(bellows, nullptr);
        // Out of the world from the first pass on, and forgotten by the lever, so that no later
        // pass (or rule) works on the inert record.
        EXPECT_EQ(lever->body, nullptr);
        EXPECT_EQ(objects.Find(body), nullptr);
        EXPECT_EQ(objects.GetCount(), listed - 1u);
    }
}

TEST(WindField, WindmillInTheConeBlowsOnAtThreeQuartersAndTurnsItsWings) {
    const struct {
        float sourceScale;
        float receiverScale;
    } cases[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    WindLab w;
    ObjectTreeNode* source = w.Source(5.0f);
    // On the cone's axis, one unit on.
    ObjectTreeNode* receiver = w.Add("tmo_windmill", {1.0f, 0, 0});
    w.lab.InitPlaced();
    const float i = IntensityAt(ConeOf(source), Wind(receiver)->worldPosition);
    ASSERT_GT(i, 0.95f);
    ObjectTreeNode* wings = receiver->FindChild("tmo_windmill_wings", 0);
    const ObjectTreeNode* wheel = receiver->FindChild("tmo_windmill_wheel", 0);
    for (const auto& c : cases) {
        // The scales count only as signs of the rule; the cones stay where they were made.
        source->scal.x = c.sourceScale;
        receiver->scal.x = c.receiverScale;
        wings->angularVelocity.x = 0.0f;
        receiver->goalReached = 0;
        for (int step = 0; step < 300; ++step) {
            w.Level().RuleWindField(source, nullptr);
            w.Level().RuleWindmillSpinDown(receiver, nullptr);
        }
        EXPECT_FLOAT_EQ(Wind(receiver)->value, i * 5.0f * 0.75f);
        const float target = -c.sourceScale * Wind(receiver)->value * c.receiverScale;
        EXPECT_NEAR(wings->angularVelocity.x / target, 0.658f, 0.01f);
        EXPECT_EQ(wheel->angularVelocity.z, -wings->angularVelocity.x);
        // Faster than 0.3: the receiver reports in its own field rule.
        w.Level().RuleWindField(receiver, nullptr);
        EXPECT_EQ(receiver->goalReached, 1);
    }
}

TEST(WindField, WindmillOutsideTheConeIsLeftAlone) {
    WindLab w;
    w.Source(5.0f);
    ObjectTreeNode* behind = w.Add("tmo_windmill", {-1.0f, 0, 0});
    w.lab.InitPlaced();
    Wind(behind)->value = 0.5f;
    w.Level().RuleWindField(w.lab.Elements()->GetChild(0), nullptr);
    EXPECT_EQ(Wind(behind)->value, 0.5f);
    EXPECT_EQ(behind->FindChild("tmo_windmill_wings", 0)->angularVelocity.x, 0.0f);
    EXPECT_EQ(behind->ruleState, 0);
}

TEST(WindField, BurningCandleGoesOutOnlyAboveTwoAndAHalf) {
    const struct {
        float product;  // intensity times wind value
        bool out;
    } cases[] = {{2.5f, false}, {2.55f, true}, {-2.55f, true}};
    WindLab w;
    ObjectTreeNode* source = w.Source(5.0f);
    ObjectTreeNode* candle = w.Add("tmo_candle", {1.5f, 0.1f, 0});
    w.lab.InitPlaced();
    const float i =
        IntensityAt(ConeOf(source), candle->GetTagOfType(kTagTypeHeat, 0)->worldPosition);
    ASSERT_GT(i, 0.0f);
    for (const auto& c : cases) {
        candle->valF = 1.0f;
        candle->goalReached = 0;
        float value = c.product / i;
        while (std::fabs(i * value) > 2.5f && !c.out) {
            value = std::nextafter(value, 0.0f);
        }
        Wind(source)->value = value;
        w.Level().RuleWindField(source, nullptr);
        EXPECT_EQ(candle->valF, c.out ? 0.0f : 1.0f) << c.product;
        EXPECT_EQ(candle->goalReached, c.out ? 1 : 0) << c.product;
    }
}

TEST(WindField, WindmillNoLongerDrivenLosesHalfItsWingSpeedPerSecond) {
    WindLab w;
    ObjectTreeNode* windmill = w.Add("tmo_windmill", {0, 0, 0});
    w.lab.InitPlaced();
    ObjectTreeNode* wings = windmill->FindChild("tmo_windmill_wings", 0);
    wings->angularVelocity.x = 2.0f;
    for (int i = 0; i < 100; ++i) {
        windmill->ruleState = 0;
        w.Level().RuleWindmillSpinDown(windmill, nullptr);
        EXPECT_EQ(windmill->ruleState, 1);
    }
    EXPECT_NEAR(wings->angularVelocity.x / 2.0f, 0.606f, 0.001f);
    EXPECT_EQ(windmill->FindChild("tmo_windmill_wheel", 0)->angularVelocity.z,
              -wings->angularVelocity.x);
}

TEST(WindField, WindmillWithoutWingsOrWheelDoesNotCrash) {
    WindLab w;
    ObjectTreeNode* source = w.Source(5.0f);
    ObjectTreeNode* receiver = w.Add("tmo_windmill", {1.0f, 0, 0});
    w.lab.InitPlaced();
    receiver->RemoveChild(receiver->FindChild("tmo_windmill_wheel", 0), true);
    w.Level().RuleWindField(source, nullptr);
    w.Level().RuleWindmillSpinDown(receiver, nullptr);
    receiver->RemoveChild(receiver->FindChild("tmo_windmill_wings", 0), true);
    w.Level().RuleWindField(source, nullptr);
    w.Level().RuleWindField(receiver, nullptr);
    w.Level().RuleWindmillSpinDown(receiver, nullptr);
    EXPECT_GT(Wind(receiver)->value, 0.0f);
}

TEST(WindField, WindmillDrivenByAMotorBlowsOnMaskOneOnly) {
    WindLab w;
    w.lab.game->m_bStartScreen = 0;
    // Clear of the desk's body at the origin.
    const float x = 2.0f;
    const float y = 1.5f;
    ObjectTreeNode* battery = w.Add("tmo_power_battery", {x - 2.0f, y - 1.0f, 0});
    ObjectTreeNode* motor = w.Add("tmo_power_motor", {x - 1.5f, y - 1.0f, 0});
    ObjectTreeNode* windmill = w.Add("tmo_windmill", {x, y, 0});
    w.Add("tmo_board", {x - 0.65f, y, 0});
    // Driven forward the wings blow toward -x: both crates lie on the board in the cone.
    w.Add("tmo_crate", {x - 0.4f, y + 0.2f, 0});
    w.Add("tmo_crate", {x - 0.8f, y + 0.2f, 0});
    w.lab.Link(battery->GetTagOfType(kTagTypePower, 0), motor->GetTagOfType(kTagTypePower, 0));
    w.lab.Link(motor->FindTag("Wheel01"), windmill->FindTag("Wheel01"));
    w.lab.InitPlaced();
    w.Level().ToggleSimulation();
    ASSERT_EQ(w.Level().m_bRunning, 1);
    // The start rebuilt the machine: its elements by their place.
    ObjectTreeNode* still = w.lab.Elements()->GetChild(4);
    ObjectTreeNode* blown = w.lab.Elements()->GetChild(5);
    ASSERT_NE(still->body, nullptr);
    ASSERT_NE(blown->body, nullptr);
    // The catalogue's crate is of mask 0; the wind blows on mask 1.
    blown->body->SetCategoryMask(1);
    ASSERT_EQ(still->body->MatchesMask(1), 0u);
    const float stillX = still->pos.x;
    const float blownX = blown->pos.x;
    w.lab.Tick(100);
    windmill = w.lab.Elements()->GetChild(2);
    EXPECT_GT(std::fabs(Wind(windmill)->value), 1.0f);
    EXPECT_EQ(windmill->goalReached, 1);
    EXPECT_LT(blown->pos.x, blownX - 0.05f);
    EXPECT_NEAR(still->pos.x, stillX, 0.01f);
}

// A flag to the right of a windmill, its drive wheel held at a speed by the test as a belt
// would; the live tree glides its segments.
struct FlagLab : WindLab {
    explicit FlagLab(float windValue) {
        source = Source(windValue);
        flag = Add("tmo_belt_flag", {1.0f, -0.1f, 0});
        lab.InitPlaced();
        wheel = flag->GetChild(1);
        upper = flag->GetChild(0)->GetChild(0)->GetChild(0);
    }
    void Run(float spin, int passes) {
        for (int i = 0; i < passes; ++i) {
            wheel->angularVelocity.z = spin;
            Level().RuleBeltFlag(flag, nullptr);
            lab.Step();
        }
    }
    ObjectTreeNode* source;
    ObjectTreeNode* flag;
    ObjectTreeNode* wheel;
    ObjectTreeNode* upper;
};

TEST(WindFlag, RaisedInTheWindWithValFZeroIsReported) {
    FlagLab f(5.0f);
    const float i = IntensityAt(ConeOf(f.source), Wind(f.flag)->worldPosition);
    // Right of the source: the wind counts negative.
    const float w = -i * 5.0f * 0.5f;
    ASSERT_GE(std::fabs(w), 2.0f);
    f.Run(10.0f, 60);
    EXPECT_EQ(f.flag->goalReached, 0);  // still rising
    f.Run(10.0f, 200);
    EXPECT_FLOAT_EQ(f.upper->posRel.y, 0.38f);
    EXPECT_EQ(f.flag->goalReached, 1);
    // The cloth feels the wind and hangs at the "Flag" tag.
    const Tag* mast = f.flag->FindTag("Flag");
    const FlagEntry* cloth = mast->first.As<FlagEntry>(TagAttachmentKind::kCloth);
    ASSERT_NE(cloth, nullptr);
    f.Level().RuleBeltFlag(f.flag, nullptr);
    EXPECT_NEAR(cloth->cloth->GetWind().x, w * 2000.0f, 0.01f);
    EXPECT_EQ(cloth->cloth->GetWind().y, 0.0f);
    EXPECT_EQ(cloth->cloth->GetWind().z, 1.0f);
    EXPECT_EQ(cloth->cloth->GetOrigin(), mast->worldPosition);
}

TEST(WindFlag, GoalNeedsTheWindAndTheRightPosition) {
    const struct {
        float windValue;
        float valF;
        float spin;  // > 0 raises
        bool reported;
    } cases[] = {
        {5.0f, 0.0f, 10.0f, true},    // up in the wind
        {1.0f, 0.0f, 10.0f, false},   // up, but the wind is too weak
        {5.0f, 0.0f, -10.0f, false},  // down in the wind
        {0.0f, 1.0f, -10.0f, true},   // down out of the wind
        {5.0f, 1.0f, -10.0f, false},  // down, but in the wind
        {0.0f, 1.0f, 10.0f, false},   // up out of the wind
    };
    FlagLab f(5.0f);
    ObjectTreeNode* lower = f.flag->GetChild(0)->GetChild(0);
    for (const auto& c : cases) {
        // Down and standing, as placed.
        for (ObjectTreeNode* segment : {lower, f.upper}) {
            segment->posRel.y = 0.0f;
            segment->storedPosRel.y = 0.0f;
            segment->arrived = 0;
        }
        f.flag->goalReached = 0;
        Wind(f.source)->value = c.windValue;
        f.flag->valF = c.valF;
        f.Run(c.spin, 300);
        EXPECT_EQ(f.flag->goalReached, c.reported ? 1 : 0)
            << c.windValue << " " << c.valF << " " << c.spin;
        EXPECT_FLOAT_EQ(f.upper->posRel.y, c.spin > 0 ? 0.38f : 0.0f);
    }
}

TEST(WindFlag, StandingWheelHoldsTheSegments) {
    FlagLab f(5.0f);
    f.Run(10.0f, 20);
    const float lower = f.flag->GetChild(0)->GetChild(0)->posRel.y;
    ASSERT_GT(lower, 0.0f);
    f.Run(0.0f, 50);
    EXPECT_EQ(f.flag->GetChild(0)->GetChild(0)->posRel.y, lower);
}

}  // namespace
