// Whole machines on catalogue labs, started as the game flow starts a run and driven by the
// game's tick. Each row builds a lab, with or without its trigger, runs a budget of steps and
// watches for its outcome: with the trigger it must come (and the row's checks hold), without
// it it must not come within the same budget.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "game/scene/object3d.h"
#include "game/scene/tag_category.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::CatalogueOptions;
using lab_kit::Lab;

// Moves the placed element so that the point of it (a world position now) lies at the target.
void MoveSoThat(Lab& lab, ObjectTreeNode* element, const D3DXVECTOR3& point,
                const D3DXVECTOR3& target) {
    element->pos = element->pos + (target - point);
    element->StorePosition();
    lab.Live().UpdateTransforms(nullptr);
}

D3DXVECTOR3 HeatAt(const ObjectTreeNode* node) {
    return node->GetTagOfType(kTagTypeHeat, 0)->worldPosition;
}

// Moves the placed element so that its snap point of that name lies at the target.
void TagAt(Lab& lab, ObjectTreeNode* element, const char* tag, const D3DXVECTOR3& target) {
    MoveSoThat(lab, element, lab.TagOf(element, tag)->worldPosition, target);
}

D3DXVECTOR3 TagPosition(const ObjectTreeNode* node, const char* tag) {
    return Lab::TagOf(node, tag)->worldPosition;
}

// A candle lighting a 0.6 fuze laid every 0.1 from beside its flame; the fuze's far end.
D3DXVECTOR3 CandleAndFuze(Lab& lab, const D3DXVECTOR3& candleAt, bool withCandle) {
    ObjectTreeNode* candle = lab.PlaceTemplate("tmo_candle", candleAt);
    const D3DXVECTOR3 start = HeatAt(candle) + D3DXVECTOR3(0.05f, 0, 0);
    std::vector<D3DXVECTOR3> points;
    for (int p = 0; p <= 6; ++p) {
        points.push_back(start + D3DXVECTOR3(0.1f * static_cast<float>(p), 0, 0));
    }
    lab.AddFuze(points);
    if (!withCandle) {
        lab.Elements()->RemoveChild(candle, true);
    }
    return points.back();
}

// What a row watches during its run; the run restores the machine at its start, so elements are
// found by their place in it.
struct Watch {
    Lab& lab;
    ObjectTreeNode* Element(int i) const { return lab.Elements()->GetChild(i); }
    // The first element of that name.
    ObjectTreeNode* Named(const char* name) const { return lab.Elements()->FindChild(name, 0); }
    double Now() const { return lab.clock; }
};

// What a row keeps of its run for its checks.
struct RowState {
    double lit = -1.0;
    double launched = -1.0;
    double burst = -1.0;
    bool motorRan = false;
    float startX = 0.0f;
    // Every element as the run began: the stop must give it back.
    struct Kept {
        D3DXVECTOR3 pos;
        float valF;
        int32_t valN;
        int32_t visible;
    };
    std::vector<Kept> kept;
};

struct Scenario {
    const char* name;
    // Builds the machine; with the trigger or without it.
    std::function<void(Lab&, bool trigger)> build;
    int budget;
    // Called once as the run begins (may be empty), then after every step: true once the
    // outcome has come.
    std::function<void(Watch&, RowState*)> begin;
    std::function<bool(Watch&, RowState*)> outcome;
    // The row's checks after its outcome came (with the trigger only); may be empty.
    std::function<void(Watch&, RowState*)> check;
};

// The rocket's clocks: lit, launched, burst.
void RocketClocks(const ObjectTreeNode* rocket, double now, RowState* s) {
    if (s->lit < 0.0 && rocket->valF == 1.0f) {
        s->lit = now;
    }
    if (s->launched < 0.0 && rocket->valF == 2.0f) {
        s->launched = now;
    }
    if (s->burst < 0.0 && rocket->valF == 3.0f) {
        s->burst = now;
    }
}

void Keep(Watch& w, RowState* s) {
    for (uint32_t i = 0; i < w.lab.Elements()->GetChildCount(); ++i) {
        const ObjectTreeNode* e = w.Element(static_cast<int>(i));
        s->kept.push_back({e->pos, e->valF, e->valN, e->visible});
    }
}

std::vector<Scenario> Rows() {
    return {
        // 1. A tennis ball released above a goal zone solves the experiment; without the ball
        // nothing reaches the zone.
        {"ball into a zone",
         [](Lab& lab, bool trigger) {
             lab.PlaceTemplate("tmo_zone", {2, 0, 0})->goal = 1;
             if (trigger) {
                 lab.PlaceTemplate("tmo_ball_tennis", {2, 0.6f, 0});
             }
         },
         100,
         {},
         [](Watch& w, RowState*) {
             return w.lab.Level().m_nGoalsReached >= w.lab.Level().m_nGoalCount;
         },
         {}},
        // 2. A candle lights a 0.6 fuze whose far end lies at a rocket's heat tag: lit 2.0 to
        // 2.4 s after the start, launched 3 s after that, burst 3 s later and reported.
        // Without the candle the rocket is never lit.
        {"candle, fuze and rocket",
         [](Lab& lab, bool trigger) {
             ObjectTreeNode* rocket = lab.PlaceTemplate("tmo_heat_rocket", {0, 0, 0});
             rocket->goal = 1;
             const D3DXVECTOR3 end = CandleAndFuze(lab, {2, 0, 0}, trigger);
             MoveSoThat(lab, rocket, HeatAt(rocket), end);
         },
         900,
         {},
         [](Watch& w, RowState* s) {
             RocketClocks(w.Element(0), w.Now(), s);
             return s->lit >= 0.0;
         },
         [](Watch& w, RowState* s) {
             EXPECT_GE(s->lit, 2.0);
             EXPECT_LE(s->lit, 2.4);
             for (int i = 0; i < 700 && s->burst < 0.0; ++i) {
                 w.lab.Tick();
                 RocketClocks(w.Element(0), w.Now(), s);
             }
             EXPECT_NEAR(s->launched - s->lit, 3.0, 0.02);
             EXPECT_NEAR(s->burst - s->launched, 3.0, 0.02);
             EXPECT_EQ(w.Element(0)->goalReached, 1);
         }},
        // 3. A candle heats a boiler whose pipe feeds a steam engine; the engine's belt turns a
        // generator whose cable lights the lamp, the goal. Without the candle the lamp stays
        // dark.
        {"candle, boiler, engine, generator and lamp",
         [](Lab& lab, bool trigger) {
             ObjectTreeNode* boiler = lab.PlaceTemplate("tmo_boiler", {3, 0.5f, 0});
             ObjectTreeNode* pipe = lab.PlaceTemplate("tmo_pipe", {0, 0, 0});
             TagAt(lab, pipe, "Pipe01", TagPosition(boiler, "Pipe01"));
             ObjectTreeNode* engine = lab.PlaceTemplate("tmo_steam_machine", {0, 0, 0});
             TagAt(lab, engine, "Pipe01", TagPosition(pipe, "Pipe02"));
             ObjectTreeNode* generator = lab.PlaceTemplate("tmo_power_generator", {4.5f, 0.7f, 0});
             ObjectTreeNode* lamp = lab.PlaceTemplate("tmo_power_lamp", {4.5f, 0.0f, 0});
             lamp->goal = 1;
             lab.Link(Lab::TagOf(boiler, "Pipe01"), Lab::TagOf(pipe, "Pipe01"));
             lab.Link(Lab::TagOf(pipe, "Pipe02"), Lab::TagOf(engine, "Pipe01"));
             lab.Link(Lab::TagOf(engine, "Wheel01"), Lab::TagOf(generator, "Wheel01"));
             lab.Link(Lab::TagOf(generator, "Power01"), Lab::TagOf(lamp, "Power01"));
             if (trigger) {
                 ObjectTreeNode* candle = lab.PlaceTemplate("tmo_candle", {0, 0, 0});
                 MoveSoThat(lab, candle, HeatAt(candle), HeatAt(boiler) - D3DXVECTOR3(0, 0.05f, 0));
             }
         },
         800,
         {},
         [](Watch& w, RowState*) { return w.Element(4)->goalReached != 0; },
         {}},
        // 4. A battery drives a motor whose belt drives a windmill; the windmill blows a balloon,
        // held up against a board, sideways by 0.2. Without the battery it stays.
        {"battery, motor, windmill and balloon",
         [](Lab& lab, bool trigger) {
             // The motor turns the wheel backwards: the wings blow toward -x, along the board.
             ObjectTreeNode* windmill = lab.PlaceTemplate("tmo_windmill", {3.5f, 0, 0});
             lab.PlaceTemplate("tmo_balloon", {2.9f, 0.2f, 0});
             lab.PlaceTemplate("tmo_board", {2.9f, 0.45f, 0});
             ObjectTreeNode* motor = lab.PlaceTemplate("tmo_power_motor", {2.5f, -0.6f, 0});
             lab.Link(Lab::TagOf(motor, "Wheel01"), Lab::TagOf(windmill, "Wheel01"));
             if (trigger) {
                 ObjectTreeNode* battery = lab.PlaceTemplate("tmo_power_battery", {1.5f, -1, 0});
                 lab.Link(Lab::TagOf(battery, "Power01"), Lab::TagOf(motor, "Power01"));
             }
         },
         300,
         [](Watch& w, RowState* s) { s->startX = w.Element(1)->pos.x; },
         [](Watch& w, RowState* s) { return std::fabs(w.Element(1)->pos.x - s->startX) >= 0.2f; },
         {}},
        // 5. A balloon rises against an open scissor blade near its edge and bursts, reported.
        // Without the scissors it rises freely.
        {"balloon against a blade",
         [](Lab& lab, bool trigger) {
             lab.PlaceTemplate("tmo_balloon", {3.21f, 0.1f, 0})->goal = 1;
             if (trigger) {
                 lab.PlaceTemplate("tmo_rope_scissors", {3, 0.5f, 0});
             }
         },
         300,
         {},
         [](Watch& w, RowState*) {
             return w.Element(0)->valN == 2 && w.Element(0)->goalReached != 0;
         },
         {}},
        // 6. A weight falls on a scissor blade; the scissors cut the rope that holds a cage, and
        // the cage falls into a goal zone. Without the weight the cage hangs.
        {"weight, scissors, rope and cage",
         [](Lab& lab, bool trigger) {
             ObjectTreeNode* hook = lab.PlaceTemplate("tmo_rope_hook", {3.22f, 1.4f, 0});
             ObjectTreeNode* cage = lab.PlaceTemplate("tmo_rope_cage", {3.22f, 0.1f, 0});
             lab.PlaceTemplate("tmo_zone", {3.22f, -0.8f, 0})->goal = 1;
             lab.PlaceTemplate("tmo_rope_scissors", {3, 0.5f, 0});
             lab.Link(Lab::TagOf(hook, "Rope01"), Lab::TagOf(cage, "Rope01"));
             if (trigger) {
                 lab.PlaceTemplate("tmo_weight", {3.25f, 1.0f, 0});
             }
         },
         500,
         {},
         [](Watch& w, RowState*) {
             return w.Element(2)->goalReached != 0 && w.Element(1)->pos.y < -0.5f;
         },
         [](Watch& w, RowState*) { EXPECT_EQ(w.Element(3)->valN, 2); }},
        // 7. A candle's fuze lights dynamite whose blast throws a tennis ball into a goal zone;
        // the dynamite has exploded, and the stop gives every element back. Without the candle
        // the ball stays on its board.
        {"candle, fuze, dynamite and ball",
         [](Lab& lab, bool trigger) {
             ObjectTreeNode* dynamite = lab.PlaceTemplate("tmo_heat_dynamite", {0, 0, 0});
             const D3DXVECTOR3 end = CandleAndFuze(lab, {2, 0, 0}, trigger);
             MoveSoThat(lab, dynamite, HeatAt(dynamite), end);
             const D3DXVECTOR3 blast = TagPosition(dynamite, "Explode");
             lab.PlaceTemplate("tmo_board", dynamite->pos - D3DXVECTOR3(0, 0.15f, 0));
             // Near the blast's edge (2.0), where its push throws a ball at some 14 units/s.
             const D3DXVECTOR3 ball = blast + D3DXVECTOR3(1.985f, 0, 0);
             lab.PlaceTemplate("tmo_ball_tennis", ball);
             lab.PlaceTemplate("tmo_board", ball - D3DXVECTOR3(0, 0.09f, 0));
             lab.PlaceTemplate("tmo_zone", ball + D3DXVECTOR3(0.8f, 0.1f, 0))->goal = 1;
         },
         900, Keep, [](Watch& w, RowState*) { return w.Named("tmo_zone")->goalReached != 0; },
         [](Watch& w, RowState* s) {
             EXPECT_EQ(w.Element(0)->valN, 2);
             w.lab.Level().ToggleSimulation();
             ASSERT_EQ(w.lab.Level().m_bRunning, 0);
             ASSERT_EQ(w.lab.Elements()->GetChildCount(), s->kept.size());
             for (size_t i = 0; i < s->kept.size(); ++i) {
                 const ObjectTreeNode* e = w.Element(static_cast<int>(i));
                 SCOPED_TRACE(e->GetName());
                 EXPECT_EQ(e->pos, s->kept[i].pos);
                 EXPECT_EQ(e->valF, s->kept[i].valF);
                 EXPECT_EQ(e->valN, s->kept[i].valN);
                 EXPECT_EQ(e->visible, s->kept[i].visible);
             }
         }},
        // 8. A ball falls onto the raised lever of a switch between a battery and a motor: the
        // lever drops, the switch is reported and the motor's rotor stands. Without the ball the
        // motor runs on.
        {"ball, switch and motor",
         [](Lab& lab, bool trigger) {
             ObjectTreeNode* battery = lab.PlaceTemplate("tmo_power_battery", {2, -0.5f, 0});
             ObjectTreeNode* power = lab.PlaceTemplate("tmo_power_switch", {3, 0, 0});
             power->goal = 1;
             ObjectTreeNode* motor = lab.PlaceTemplate("tmo_power_motor", {4, -0.5f, 0});
             lab.Link(battery->GetTagOfType(kTagTypePower, 0),
                      power->GetTagOfType(kTagTypePower, 0));
             lab.Link(power->GetTagOfType(kTagTypePower, 1), motor->GetTagOfType(kTagTypePower, 0));
             if (trigger) {
                 lab.PlaceTemplate("tmo_ball_tennis", {3.03f, 0.4f, 0});
             }
         },
         300,
         {},
         [](Watch& w, RowState* s) {
             const ObjectTreeNode* rotor = w.Element(2)->GetChild(0);
             s->motorRan = s->motorRan || rotor->angularVelocity.z != 0.0f;
             return w.Element(1)->goalReached != 0 && rotor->angularVelocity.z == 0.0f;
         },
         [](Watch&, RowState* s) { EXPECT_TRUE(s->motorRan); }},
        // 9. A weight falls on a bellows lever; the bellows' wind blows out the candle in its cone,
        // reported. Without the weight the candle burns on.
        {"weight, bellows and candle",
         [](Lab& lab, bool trigger) {
             ObjectTreeNode* bellows = lab.PlaceTemplate("tmo_wind_bellows", {3, 0, 0});
             ObjectTreeNode* candle = lab.PlaceTemplate("tmo_candle", {0, 0, 0});
             candle->goal = 1;
             MoveSoThat(lab, candle, HeatAt(candle),
                        TagPosition(bellows, "Wind01") + D3DXVECTOR3(0.2f, 0, 0));
             if (trigger) {
                 lab.PlaceTemplate("tmo_weight", {3, 0.4f, 0});
             }
         },
         200,
         {},
         [](Watch& w, RowState*) {
             return w.Element(1)->valF == 0.0f && w.Element(1)->goalReached != 0;
         },
         {}},
        // 10. A ball drops on a catapult's "Button"; the arm throws the ball lying on its "Ammo"
        // up, it glances off the raised arm's end and falls into the bucket on a board beside
        // the catapult, the goal. Without the dropped ball the catapult is never released.
        {"ball, catapult and bucket",
         [](Lab& lab, bool trigger) {
             ObjectTreeNode* catapult = lab.PlaceTemplate("tmo_catapult", {2, 0, 0});
             lab.PlaceTemplate("tmo_ball_tennis",
                               TagPosition(catapult, "Ammo") + D3DXVECTOR3(0, 0.045f, 0));
             lab.PlaceTemplate("tmo_bucket", {0.82f, -0.02f, 0})->goal = 1;
             lab.PlaceTemplate("tmo_board", {0.82f, -0.17f, 0});
             if (trigger) {
                 lab.PlaceTemplate("tmo_ball_tennis",
                                   TagPosition(catapult, "Button") + D3DXVECTOR3(-0.03f, 0.3f, 0));
             }
         },
         500,
         {},
         [](Watch& w, RowState*) { return w.Element(2)->goalReached != 0; },
         [](Watch& w, RowState*) {
             EXPECT_EQ(w.Element(0)->valF, 2.0f);
             // The thrown ball is the one caught; the dropped one lies by the button.
             const D3DXVECTOR3 inside = TagPosition(w.Element(2), "Test") - w.Element(1)->pos;
             EXPECT_LT(std::hypot(inside.x, inside.y), 0.1f);
         }},
    };
}

// Every row with its trigger and without it, in one test: each lab costs about a second.
TEST(Scenario, EveryMachineWorksWithItsTriggerAndNotWithout) {
    for (const Scenario& row : Rows()) {
        for (bool trigger : {true, false}) {
            SCOPED_TRACE(testing::Message() << row.name << (trigger ? "" : ", without trigger"));
            RowState state;
            Lab lab{CatalogueOptions()};
            lab.game->m_bStartScreen = 0;
            row.build(lab, trigger);
            lab.InitPlaced();
            lab.Level().ToggleSimulation();
            ASSERT_EQ(lab.Level().m_bRunning, 1);
            lab.clock = 0.0;
            Watch w{lab};
            if (row.begin) {
                row.begin(w, &state);
            }
            bool came = false;
            int steps = 0;
            for (; steps < row.budget && !came; ++steps) {
                lab.Tick();
                came = row.outcome(w, &state);
            }
            EXPECT_EQ(came, trigger) << "after " << steps << " steps";
            if (came && trigger && row.check) {
                row.check(w, &state);
            }
        }
    }
}

}  // namespace
