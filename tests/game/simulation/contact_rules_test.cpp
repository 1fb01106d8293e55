// The contact rules on synthetic collision records between catalogue elements: each case builds
// the pair's bodies in a world of its own and hands the game one record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/scene/collision_shapes.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::CatalogueOptions;
using lab_kit::Lab;

// The bodies exist only to fill in the two sides of a record. The world is not stepped, so every
// reaction comes from the record handed to OnContact.
class ContactTest : public ::testing::Test {
protected:
    // Far more goals than the cases reach, so the number of reached goals stays below the count.
    void SetUp() override { lab.Level().m_nGoalCount = 99; }

    ObjectTreeNode* Place(const char* name, D3DXVECTOR3 at) {
        ObjectTreeNode* node = lab.PlaceTemplate(name, at);
        return node;
    }
    // A small body of the node (null: a body without node) at the node's place.
    PhysicsObject* Body(ObjectTreeNode* node) {
        // One tiny sphere is enough, since the contact point and the speeds are written into the
        // record and not computed from the shapes.
        CollisionShapes shapes;
        shapes.Allocate(1, 0);
        *shapes.GetSphere(0) = ModelSphere{D3DXVECTOR3(0, 0, 0), 0.01f};
        D3DXMATRIX pose;
        const D3DXVECTOR3 at = node != nullptr ? node->pos : D3DXVECTOR3(0, 0, 0);
        // The pose is flattened to z = 0, the plane in which the contact points lie as well.
        D3DXMatrixTranslation(&pose, at.x, at.y, 0.0f);
        return world.AddObject(&shapes, node, 0, &pose, -1, 0);
    }
    // A record of A touching B at the point, with no impact unless one is set.
    CollisionRecord Record(ObjectTreeNode* a, ObjectTreeNode* b, D3DXVECTOR3 at) {
        // Zeroing the record leaves both speeds at 0, which is below the impact thresholds. A case
        // that reacts without Hard therefore needs only the touch.
        CollisionRecord r{};
        r.pObjectA = Body(a);
        r.pObjectB = Body(b);
        r.position = D3DXVECTOR3(at.x, at.y, 0.0f);
        // Straight up by default; the bellows case sets its own, as it depends on the direction.
        r.normal = D3DXVECTOR3(0, 1, 0);
        return r;
    }
    // A hard impact: beyond both loudness thresholds.
    static void Hard(CollisionRecord* r, float speedSq = 4.0f) {
        // A negative approach speed means that the bodies close in on each other, so -2.0 is a
        // faster approach than the -0.5 limit.
        r->approachSpeed = -2.0f;
        r->pointSpeedSq = speedSq;
    }
    // Takes the record by value, so a case can hand in the same one twice even if the game changes
    // its copy. The result is 1 when the pair collides and 0 when the two pass through each other.
    int Contact(CollisionRecord r) { return lab.game->OnContact(&r); }
    size_t Plays(const char* key) const {
        const RecordedSound* sound = lab.host.Sound(key);
        // A sound that was never asked for is not known to the host and counts as zero plays.
        return sound != nullptr ? sound->plays.size() : 0;
    }
    static D3DXVECTOR3 TagAt(const ObjectTreeNode* node, const char* name) {
        // The tag must exist on the node, as the result of the lookup is dereferenced at once.
        return node->FindTag(name)->worldPosition;
    }

    Lab lab{CatalogueOptions()};
    // Declared after the lab and so destroyed before it.
    PhysicsWorld world;
};

TEST_F(ContactTest, PairWithoutANodeCollidesAndChangesNothing) {
    ObjectTreeNode* candle = Place("tmo_candle", {0, 0, 0});
    // The spot at which a touching element would put the candle out, so an unchanged candle shows
    // that the missing node stops the reaction.
    const D3DXVECTOR3 flame = candle->GetTagOfType(kTagTypeHeat, 0)->worldPosition;
    for (bool nodeIsA : {true, false}) {
        CollisionRecord r =
            nodeIsA ? Record(candle, nullptr, flame) : Record(nullptr, candle, flame);
        Hard(&r);
        EXPECT_EQ(Contact(r), 1);
        EXPECT_EQ(candle->valF, 1.0f);
    }
    // Even a hard impact stays silent when one side has no node.
    EXPECT_EQ(lab.host.SoundCount(), 0u);
}

// The impact thresholds: approach below -0.5 and squared speed above 0.15 make an impact; the
// pocket lamp's button reacts to any impact, its click (and A's sound) only to a loud one.
TEST_F(ContactTest, ImpactThresholdsGateTheReactionsAndTheSounds) {
    const struct {
        float approach;
        float speedSq;
        bool toggled;
        bool loud;
    } cases[] = {
        {-0.4f, 0.5f, false, false},  // approaching too slowly
        {-0.8f, 0.1f, false, false},  // too little speed at the point
        {-0.8f, 0.5f, true, false},   // an impact, not a loud one
        {-1.2f, 0.5f, true, false},   // speed still not loud
        {-1.2f, 1.5f, true, true},    // loud
    };
    for (const auto& c : cases) {
        ObjectTreeNode* ball = Place("tmo_ball_steel", {0, 1, 0});
        ObjectTreeNode* lamp = Place("tmo_light_pocketlamp", {0, 0, 0});
        // Plays add up over the rows, so each row compares with the number before its own contact.
        // Ball and lamp are placed anew, which gives each row a lamp that is still off.
        const size_t clicks = Plays("SOUND_FX_LAMPCLICK");
        const size_t hits = Plays("SOUND_FX_BALL_STEEL");
        // The contact lies exactly on the button, so only the two speeds decide the outcome.
        CollisionRecord r = Record(ball, lamp, TagAt(lamp, "Button"));
        r.approachSpeed = c.approach;
        r.pointSpeedSq = c.speedSq;
        EXPECT_EQ(Contact(r), 1);
        EXPECT_EQ(lamp->valF, c.toggled ? 1.0f : 0.0f) << c.approach << " " << c.speedSq;
        EXPECT_EQ(Plays("SOUND_FX_LAMPCLICK"), clicks + (c.loud ? 1 : 0)) << c.approach;
        EXPECT_EQ(Plays("SOUND_FX_BALL_STEEL"), hits + (c.loud ? 1 : 0)) << c.approach;
    }
}

TEST_F(ContactTest, ImpactSoundOfAsNameScalesWithTheSpeed) {
    ObjectTreeNode* ball = Place("tmo_ball_tennis", {0, 1, 0});
    ObjectTreeNode* board = Place("tmo_board", {0, 0, 0});
    // The squared speed sets the volume: 8 plays at 0.85, 32 reaches 1.0, and 60 shows that it
    // goes no higher.
    for (float speedSq : {8.0f, 32.0f, 60.0f}) {
        CollisionRecord r = Record(ball, board, {0, 0.5f, 0});
        Hard(&r, speedSq);
        Contact(r);
    }
    const RecordedSound* sound = lab.host.Sound("SOUND_FX_BALL_TENNIS");
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->volumeScales.size(), 3u);
    EXPECT_FLOAT_EQ(sound->volumeScales[0], 0.85f);
    EXPECT_FLOAT_EQ(sound->volumeScales[1], 1.0f);
    EXPECT_FLOAT_EQ(sound->volumeScales[2], 1.0f);
    EXPECT_EQ(sound->plays.size(), 3u);
    // B's name makes no sound of its own.
    CollisionRecord r = Record(board, ball, {0, 0.5f, 0});
    Hard(&r);
    Contact(r);
    EXPECT_EQ(sound->plays.size(), 3u);
}

TEST_F(ContactTest, BellowsLeverBlowsOnlyWhenHitFromAbove) {
    // The limit for a hit from above lies between these two values of the upward part of the
    // normal. The silent case comes first because the sound's plays are counted over both.
    const struct {
        float normalY;
        bool blows;
    } cases[] = {{0.85f, false}, {0.95f, true}};
    for (const auto& c : cases) {
        ObjectTreeNode* ball = Place("tmo_ball_steel", {0, 1, 0});
        ObjectTreeNode* bellows = Place("tmo_wind_bellows", {0, 0, 0});
        // Makes the bellows a goal, so that blowing also marks it as reached.
        bellows->goal = 1;
        ObjectTreeNode* lever = bellows->FindChild("tmo_wind_bellows_lever", 0);
        // Gives the lever an angle to recognise: on a hit the same 0.3 turns up in its valF.
        lever->rot.z = 0.3f;
        CollisionRecord r = Record(ball, lever, lever->pos);
        r.normal = D3DXVECTOR3(0, c.normalY, 0);
        Hard(&r);
        Contact(r);
        // The hit is on the lever, but the state, the wind strength and the goal belong to its
        // parent, the bellows.
        EXPECT_EQ(bellows->valF, c.blows ? 1.0f : 0.0f);
        EXPECT_EQ(bellows->GetTagOfType(kTagTypeWind, 0)->value, c.blows ? 5.0f : 0.0f);
        EXPECT_EQ(lever->valF, c.blows ? 0.3f : 0.0f);
        EXPECT_EQ(bellows->goalReached, c.blows ? 1 : 0);
        EXPECT_EQ(Plays("SOUND_FX_BELLOW"), c.blows ? 1u : 0u);
    }
}

TEST_F(ContactTest, SwitchLeverFallsWithTheSoundOnlyTheFirstTime) {
    ObjectTreeNode* ball = Place("tmo_ball_steel", {0, 1, 0});
    ObjectTreeNode* lever = Place("tmo_power_switch", {0, 0, 0})->GetChild(0);
    // A positive angle stands for a raised lever, a negative one for a lever that is down.
    lever->rot.x = 1.0f;
    // The record carries no impact; a mere touch is enough to throw the lever.
    Contact(Record(ball, lever, {0, 0.05f, 0}));
    EXPECT_EQ(lever->angularVelocity.x, -10.0f);
    // Marks that the lever has been thrown. The second contact sets the speed again but, with the
    // mark in place, makes no sound.
    EXPECT_EQ(lever->valN, 1);
    // Cleared by hand, so that the -10 below can come only from the second contact.
    lever->angularVelocity.x = 0.0f;
    Contact(Record(ball, lever, {0, 0.05f, 0}));
    EXPECT_EQ(lever->angularVelocity.x, -10.0f);
    EXPECT_EQ(Plays("SOUND_FX_POWER_SWITCH"), 1u);
    // A lever that is down is left alone.
    lever->rot.x = -1.0f;
    lever->angularVelocity.x = 0.0f;
    Contact(Record(ball, lever, {0, 0.05f, 0}));
    EXPECT_EQ(lever->angularVelocity.x, 0.0f);
}

TEST_F(ContactTest, TouchedBurningCandleGoesOutInBothOrders) {
    for (bool candleIsB : {true, false}) {
        ObjectTreeNode* ball = Place("tmo_ball_steel", {0, 1, 0});
        ObjectTreeNode* candle = Place("tmo_candle", {0, 0, 0});
        ObjectTreeNode* far = Place("tmo_candle", {2, 0, 0});
        const D3DXVECTOR3 flame = candle->GetTagOfType(kTagTypeHeat, 0)->worldPosition;
        // Close to the first candle's flame, at 0.06, and about 2 away from the second one's. Both
        // candles get the same point, so the distance to the flame decides and not the contact as
        // such.
        const D3DXVECTOR3 at = flame + D3DXVECTOR3(0.06f, 0, 0);
        Contact(candleIsB ? Record(ball, candle, at) : Record(candle, ball, at));
        Contact(candleIsB ? Record(ball, far, at) : Record(far, ball, at));
        EXPECT_EQ(candle->valF, 0.0f) << candleIsB;
        EXPECT_EQ(far->valF, 1.0f) << candleIsB;
    }
}

TEST_F(ContactTest, CatapultButtonReleasesWithinPointOne) {
    const struct {
        float distance;
        bool released;
    } cases[] = {{0.09f, true}, {0.11f, false}};
    // The button's reach of 0.1 is tested from both sides, at 0.09 and at 0.11. The impact is hard
    // both times, so distance alone makes the difference.
    for (const auto& c : cases) {
        ObjectTreeNode* ball = Place("tmo_ball_steel", {0, 1, 0});
        ObjectTreeNode* catapult = Place("tmo_catapult", {0, 0, 0});
        CollisionRecord r =
            Record(ball, catapult, TagAt(catapult, "Button") + D3DXVECTOR3(c.distance, 0, 0));
        Hard(&r);
        Contact(r);
        EXPECT_EQ(catapult->valF, c.released ? 1.0f : 0.0f) << c.distance;
        // Deleted because the next case places its catapult on the same spot.
        lab.Elements()->RemoveChild(catapult, true);
    }
}

TEST_F(ContactTest, BlowtorchPumpTogglesItsBlowtorch) {
    ObjectTreeNode* ball = Place("tmo_ball_steel", {0, 1, 0});
    ObjectTreeNode* torch = Place("tmo_heat_blowtorch", {0, 0, 0});
    ObjectTreeNode* pump = torch->FindChild("tmo_heat_blowtorch_pump", 0);
    ASSERT_NE(pump, nullptr);
    // The ball hits the pump, a child node, while the burning state that changes is kept on the
    // blowtorch above it.
    CollisionRecord r = Record(ball, pump, pump->pos);
    Hard(&r);
    Contact(r);
    EXPECT_EQ(torch->valF, 0.0f);
    // The same hit again brings the state back, which shows a toggle and not a plain switch to
    // off.
    Contact(r);
    EXPECT_EQ(torch->valF, 1.0f);
}

// Nails pop balloons near their "Pike": the hammer's from 0.14, any other within 0.05; whichever
// of the two is A.
TEST_F(ContactTest, NailsPopBalloonsNearTheirPike) {
    // The distance 0.139 appears for both kinds of nail: it pops the balloon at the hammer's nail
    // and not at the plain one, so the reach depends on the nail.
    const struct {
        const char* nail;
        float distance;
        bool pops;
    } cases[] = {{"tmo_hammer_nail", 0.139f, true},
                 {"tmo_hammer_nail", 0.141f, false},
                 {"tmo_nail", 0.139f, false},
                 {"tmo_nail", 0.049f, true}};
    for (const auto& c : cases) {
        for (bool balloonIsA : {true, false}) {
            ObjectTreeNode* balloon = Place("tmo_balloon", {0, 1, 0});
            // The hammer's nail is a child and comes with its hammer, while the plain nail is an
            // element of its own.
            ObjectTreeNode* nail = std::string(c.nail) == "tmo_hammer_nail"
                                       ? Place("tmo_hammer", {0, 0, 0})->FindChild(c.nail, 0)
                                       : Place(c.nail, {0, 0, 0});
            ASSERT_NE(nail, nullptr);
            // Measured from the pike, not from the balloon. The balloon stands at y = 1, but the
            // point in the record is what counts.
            const D3DXVECTOR3 at = TagAt(nail, "Pike") + D3DXVECTOR3(0, c.distance, 0);
            const int result =
                Contact(balloonIsA ? Record(balloon, nail, at) : Record(nail, balloon, at));
            // A popping balloon still collides with the nail during this contact, unlike one that
            // is cut.
            EXPECT_EQ(result, 1);
            // A valN of 1 means that the burst is pending, and no impact was needed for it.
            EXPECT_EQ(balloon->valN, c.pops ? 1 : 0) << c.nail << " " << c.distance;
        }
    }
}

// An arrow's "Cut" or a blade's "Cut01" within 0.09 of a whole balloon cuts it and lets the two
// pass through each other, as A or as B.
TEST_F(ContactTest, ArrowsAndBladesCutBalloonsInBothOrders) {
    // Each cutting point is tried just inside and just outside its reach of 0.09.
    const struct {
        const char* element;
        const char* part;
        const char* point;
        float distance;
        bool cuts;
    } cases[] = {
        {"tmo_rope_crossbow", "tmo_rope_crossbow_arrow", "Cut", 0.089f, true},
        {"tmo_rope_crossbow", "tmo_rope_crossbow_arrow", "Cut", 0.091f, false},
        {"tmo_rope_scissors", "tmo_rope_scissors_blade0", "Cut01", 0.089f, true},
        {"tmo_rope_scissors", "tmo_rope_scissors_blade0", "Cut01", 0.091f, false},
    };
    for (const auto& c : cases) {
        for (bool balloonIsA : {true, false}) {
            ObjectTreeNode* balloon = Place("tmo_balloon", {0, 1, 0});
            ObjectTreeNode* tool = Place(c.element, {0, 0, 0})->FindChild(c.part, 0);
            ASSERT_NE(tool, nullptr);
            const D3DXVECTOR3 at = TagAt(tool, c.point) + D3DXVECTOR3(0, c.distance, 0);
            CollisionRecord r = balloonIsA ? Record(balloon, tool, at) : Record(tool, balloon, at);
            Hard(&r);
            // A cut returns 0, so the contact is dropped and the tool keeps its course. Outside
            // the reach the pair collides as usual.
            EXPECT_EQ(Contact(r), c.cuts ? 0 : 1) << c.part << " " << balloonIsA;
            EXPECT_EQ(balloon->valN, c.cuts ? 1 : 0) << c.part << " " << balloonIsA;
            // Cut, its burst pending, it lets the tool through for the rest of the step.
            if (c.cuts) {
                EXPECT_EQ(Contact(r), 0);
                EXPECT_EQ(balloon->valN, 1);
            }
        }
    }
}

TEST_F(ContactTest, ConnectionGoalCountsFromEitherSide) {
    for (bool linkedIsA : {true, false}) {
        ObjectTreeNode* ball = Place("tmo_ball_steel", {0, 1, 0});
        ObjectTreeNode* crate = Place("tmo_crate", {0, 0, 0});
        // Only the ball knows of the link. The crate has none of its own, so the game has to look
        // at both sides of the record.
        ball->linkedMO = crate;
        // The level's total carries over from the first turn of the loop, so the gain is measured
        // from here.
        const int32_t reached = lab.Level().m_nGoalsReached;
        CollisionRecord r =
            linkedIsA ? Record(ball, crate, {0, 0.5f, 0}) : Record(crate, ball, {0, 0.5f, 0});
        Contact(r);
        // A lasting touch gives contact after contact; the second one must not count the goal
        // again.
        Contact(r);
        EXPECT_EQ(ball->secondGoal, 1);
        EXPECT_EQ(lab.Level().m_nGoalsReached, reached + 1);
        EXPECT_EQ(crate->secondGoal, 0);
    }
}

}  // namespace
