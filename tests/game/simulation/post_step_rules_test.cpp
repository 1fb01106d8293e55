/*
 * Checks what one call of PostStepRules does to the elements of a small scene. Bodies, angles and
 * tag values are set by hand and no physics step runs between, so a change read back afterwards
 * comes from the rules alone. Some scenes are built from templates written here, others place
 * elements of the catalogue. Where a test needs bodies, BuildPhysics has to run after the elements
 * are placed and before a body is touched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::CatalogueOptions;
using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// A code-made lab: a goal zone at (2, 0) and a tennis ball and a crate beside it, with bodies.
struct ZoneLab {
    ZoneLab() {
        zone = lab.Place(
            lab.AddTemplate(TemplateSpec("tmo_zone")
                                .Object(ObjectSpec().Box({0, 0, 0}, {0.3f, 0.3f, 0.1f}).Value(2))),
            {2, 0, 0});
        zone->goal = 1;
        ball =
            lab.Place(lab.AddTemplate(TemplateSpec("tmo_ball_tennis")
                                          .Object(ObjectSpec().Sphere({0, 0, 0}, 0.04f).Value(1))),
                      {2, 1, 0});
        crate =
            lab.Place(lab.AddTemplate(
                          TemplateSpec("tmo_crate")
                              .Object(ObjectSpec().Box({0, 0, 0}, {0.05f, 0.05f, 0.05f}).Value(1))),
                      {-2, 1, 0});
        lab.game->BuildPhysics();
        // No test on this lab reports more than two goals, so the count of 3 is never met.
        Level().m_nGoalCount = 3;
    }
    CZORLevel& Level() { return lab.Level(); }

    Lab lab;
    ObjectTreeNode* zone = nullptr;
    ObjectTreeNode* ball = nullptr;
    ObjectTreeNode* crate = nullptr;
};

TEST(PostStepRules, AFreeBodyIsSyncedInXAndYAndKeepsItsZ) {
    ZoneLab z;
    ASSERT_NE(z.ball->body, nullptr);
    // The node and its body get different heights, so a z copied by mistake would show as 0.2.
    z.ball->pos.z = 0.3f;
    z.ball->body->SetPosition({1.5f, 0.75f, 0.2f});
    z.Level().PostStepRules();
    EXPECT_EQ(z.ball->pos.x, 1.5f);
    EXPECT_EQ(z.ball->pos.y, 0.75f);
    EXPECT_EQ(z.ball->pos.z, 0.3f);
    EXPECT_EQ(z.ball->rot.z, z.ball->body->GetAngle());
}

TEST(PostStepRules, ANonFinitePlaceOfABodyIsNotCopied) {
    ZoneLab z;
    z.ball->body->SetPosition({1.5f, 0.75f, 0});
    // This first pass puts known finite values into the node, which the pass after the NaN has to
    // leave standing.
    z.Level().PostStepRules();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    dBodySetPosition(z.ball->body->GetOwnBody(), nan, nan, 0);
    z.Level().PostStepRules();
    EXPECT_EQ(z.ball->pos.x, 1.5f);
    EXPECT_EQ(z.ball->pos.y, 0.75f);
    z.ball->body->GuardState();
}

TEST(PostStepRules, ABallEnteringAZoneReportsItInTheSameStep) {
    ZoneLab z;
    z.Level().PostStepRules();
    EXPECT_EQ(z.zone->goalReached, 0);
    // Until the next pass copies the body's place, the node still says (2, 1), outside the zone.
    // The zone test must therefore follow the copy within a pass, or the report would come one
    // pass late.
    z.ball->body->SetPosition({2.1f, 0.2f, 0});
    z.Level().PostStepRules();
    EXPECT_EQ(z.zone->goalReached, 1);
    EXPECT_EQ(z.Level().m_nGoalsReached, 1);
}

TEST(PostStepRules, AnElementWhoseTargetIsAZoneGetsItsConnectionGoalInside) {
    ZoneLab z;
    z.crate->linkedMO = z.zone;
    z.Level().PostStepRules();
    EXPECT_EQ(z.crate->secondGoal, 0);
    z.crate->body->SetPosition({1.8f, -0.1f, 0});
    z.Level().PostStepRules();
    EXPECT_EQ(z.crate->secondGoal, 1);
    EXPECT_EQ(z.zone->goalReached, 1);  // the zone counts its own goal as well
    // One entry gives two reports: the crate's connection goal through linkedMO, and the zone's
    // own goal.
    EXPECT_EQ(z.Level().m_nGoalsReached, 2);
}

// A scaleX of -1 mirrors the crossbow, which also flips the sign of the turn that fires it; valN
// is the value expected after one pass.
struct TriggerCase {
    float scaleX;
    float turn;
    int32_t valN;
};

TEST(PostStepRules, TheCrossbowsTriggerFiresBeyondATurnOf03TowardItsSide) {
    // Each side is tried 0.01 beyond and 0.01 short of the limit, then with a large turn the wrong
    // way.
    const TriggerCase cases[] = {
        {1, -0.31f, 1}, {1, -0.29f, 0}, {1, 0.5f, 0},
        {-1, 0.31f, 1}, {-1, 0.29f, 0}, {-1, -0.5f, 0},
    };
    Lab lab;
    // The order of the children matters: the arrow is child 0, and the bow, child 1, is the one
    // turned as the trigger below.
    const ObjectTreeNode* crossbow = lab.AddTemplate(
        TemplateSpec("tmo_rope_crossbow")
            .Child(TemplateSpec("tmo_rope_crossbow_arrow"))
            .Child(
                TemplateSpec("tmo_rope_crossbow_bow").Object(ObjectSpec().Billboard(0.1f, 0.1f))));
    for (const TriggerCase& c : cases) {
        ObjectTreeNode* e = lab.Place(crossbow, {0, 0, 0});
        e->SetScale(c.scaleX, 1, 1, 1);
        ObjectTreeNode* trigger = e->GetChild(1);
        trigger->rot.z = c.turn;
        lab.Level().PostStepRules();
        EXPECT_EQ(e->valN, c.valN) << c.scaleX << " " << c.turn;
        // Once triggered, or shot, the trigger is no longer looked at.
        e->valN = 2;
        // The cases with a wrong-way turn make this check count: 0.5 at scale 1 becomes -0.5,
        // which would fire and set valN to 1 if the trigger were still read.
        trigger->rot.z = -c.turn;
        lab.Level().PostStepRules();
        EXPECT_EQ(e->valN, 2);
    }
}

TEST(PostStepRules, ABurningDynamicCandleThrownFasterThan7GoesOut) {
    for (const float speed : {6.9f, 7.1f}) {
        Lab lab(CatalogueOptions());
        ObjectTreeNode* candle = lab.PlaceTemplate("tmo_candle_dyn", {2, 0, 0});
        lab.InitPlaced();
        lab.game->BuildPhysics();
        ASSERT_NE(candle->body, nullptr);
        // The candle has to burn beforehand, or the 0 expected at speed 7.1 would prove nothing.
        ASSERT_EQ(candle->valF, 1.0f);
        candle->body->SetLinearVel({speed, 0, 0});
        lab.Level().PostStepRules();
        EXPECT_EQ(candle->valF, speed > 7.0f ? 0.0f : 1.0f) << speed;
    }
}

TEST(PostStepRules, AValveIsReportedWhileItsOpenStateDiffersFromItsHandle) {
    Lab lab(CatalogueOptions());
    ObjectTreeNode* valve = lab.PlaceTemplate("tmo_pipe_ventil", {2, 0, 0});
    ObjectTreeNode* whistle = lab.PlaceTemplate("tmo_pipe_whistle", {-2, 0, 0});
    valve->goal = 1;
    whistle->stateWord = -1;  // as the start of a run leaves it
    lab.Level().m_nGoalCount = 2;
    ObjectTreeNode* handle = valve->GetChild(0);
    ASSERT_NE(handle, nullptr);
    // Closed (the handle along the valve) and the handle's VALN says closed: nothing.
    handle->valN = 0;
    lab.Level().PostStepRules();
    EXPECT_EQ(valve->goalReached, 0);
    // Turned a quarter: open, and the handle still says closed.
    handle->rot.z = 1.5707964f;
    lab.Level().PostStepRules();
    EXPECT_EQ(valve->goalReached, 1);

    // The whistle blows while its second pipe tag carries 1.0 or more.
    Tag* pipe = whistle->GetTagOfType(kTagTypePipe, 1);
    ASSERT_NE(pipe, nullptr);
    pipe->value = 0.99f;
    lab.Level().PostStepRules();
    // The lookup gives null for a sound that was never played, so this shows that 0.99 stays
    // silent.
    EXPECT_EQ(lab.host.Sound("SOUND_FX_STEAM_WHISTLE"), nullptr);
    pipe->value = 1.0f;
    lab.Level().PostStepRules();
    const RecordedSound* sound = lab.host.Sound("SOUND_FX_STEAM_WHISTLE");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->plays.size(), 1u);
    // The whistle keeps the slot of its playing sound in stateWord, so that it can stop that very
    // sound later; -1 means it holds none.
    EXPECT_EQ(whistle->stateWord, sound->plays[0]);
    pipe->value = 0.5f;
    lab.Level().PostStepRules();
    EXPECT_EQ(sound->stops.size(), 1u);
    EXPECT_EQ(whistle->stateWord, -1);
}

TEST(PostStepRules, TheValveTestClosesWithinAnEighthTurnModuloAHalfTurn) {
    EXPECT_TRUE(CZORLevel::IsValveClosed(0.0f, 0.0f));
    EXPECT_TRUE(CZORLevel::IsValveClosed(0.7f, 0.0f));
    EXPECT_FALSE(CZORLevel::IsValveClosed(0.8f, 0.0f));
    EXPECT_TRUE(CZORLevel::IsValveClosed(3.2f, 0.0f));
    // -30 degrees is 150 modulo 180: open.
    EXPECT_FALSE(CZORLevel::IsValveClosed(-0.5235988f, 0.0f));
}

}  // namespace
