// The actions on the held elements: the turning and mirroring rules per template, the fit check
// that takes an action back, the permissions and kinds that stop one, the switching of the
// editor, the goal and unlock toggles and the turned fuze.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/tag_category.h"
#include "tests/game/flow/held_kit.h"

namespace {

using held_kit::Body;
using held_kit::HeldLab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// These tests hold one element in a small test scene, apply an action to the hold group through
// ApplyToSelection and read the result back from the element's nodes. The per-template rules for
// turning and mirroring are tables of rows that RunRows plays, each in its own HeldLab, so no row
// sees what an earlier one left. The other tests cover what lies around those rules: the fit check
// that takes an action back, the permission bits and states that stop one, switching on and off,
// goals and unlocking, and a fuze that goes back to the bar when turned. Setup writes straight
// into node fields, so it has to come before the action.
constexpr float kPi = 3.14159265f;
// One turn step, pi / 16 = 0.19634954. Templates that turn freely move by this much per action,
// while pipes and valves move by pi / 2.
constexpr float kStep = kPi / 16.0f;
constexpr uint8_t kSwitch = 16;
constexpr uint8_t kGoal = 32;
constexpr uint8_t kTurn = 64;
constexpr uint8_t kFlip = 128;
// The bits add up to 16 + 32 + 64 + 128 = 240. Unlocking has no bit among them.
constexpr uint8_t kAll = kSwitch | kGoal | kTurn | kFlip;

// One template held alone at the origin, then one action on the hold group.
struct ActionRow {
    const char* what;
    TemplateSpec spec;
    // May be null when the template needs no preparation; RunRows tests it before calling.
    std::function<void(ObjectTreeNode*)> setUp;
    int32_t kind;
    // For turns this is the direction: 1 adds to the angle and 0 subtracts from it. The mirroring
    // rows pass 0.
    uint8_t flag;
    // Must be set in each row, because RunRows calls it without a test. It gets the lab as well,
    // so that a row can read the log or apply a second action.
    std::function<void(HeldLab&, ObjectTreeNode*)> check;
};

void RunRows(const std::vector<ActionRow>& rows) {
    for (const ActionRow& row : rows) {
        SCOPED_TRACE(row.what);
        HeldLab h;
        // The element is held through the lab rather than created directly, so that it sits in the
        // selection that ApplyToSelection works on.
        ObjectTreeNode* element = h.HoldPlaced(h.lab.AddTemplate(row.spec));
        // A failed ASSERT returns from RunRows, so the remaining rows of the table are not run
        // either; a failed EXPECT lets them go on.
        ASSERT_NE(element, nullptr);
        if (row.setUp) {
            row.setUp(element);
        }
        // The setUp hooks write rotations and scales directly into the nodes, so the transforms
        // are recomputed here, before the action works with them.
        h.lab.Live().UpdateTransforms(nullptr);
        h.Game().ApplyToSelection(row.kind, row.flag);
        // Expected for every row, including those whose template refuses to turn, such as the
        // domino or the rocket at its limit. The flag therefore does not tell whether the element
        // moved.
        EXPECT_EQ(h.Level().bChanged, 1);
        row.check(h, element);
    }
}

// Grants the four permission bits by default, so that a row about a template's own rule is not
// stopped by a missing permission. More objects or children can be chained onto the result.
TemplateSpec Plain(const std::string& name, uint8_t valB = kAll) {
    return TemplateSpec(name).ValB(valB).Object(Body());
}

// The child gets a much smaller body than the parent's default and stands at the given offset, the
// origin unless a row cares about it.
TemplateSpec WithChild(const std::string& name, const std::string& child, D3DXVECTOR3 at = {}) {
    return Plain(name).Child(TemplateSpec(child).At(at).Object(Body(0.01f)));
}

TEST(TurnElement, EachTemplateTurnsByItsOwnRule) {
    // The pipe's ends lie 0.333 from its middle at scale 1. The upright row stretches the first
    // object to 2 along x, so its ends are expected at 0.666.
    const float reach = 0.333f * 2.0f;
    // Limited templates are tried on both sides of their limit. A rocket at 0.7 would reach 0.896,
    // beyond 0.785398, and stays at 0.7; from 0.5 it reaches 0.696 and turns. A cannon barrel at
    // 1.1 would reach 1.296, beyond 1.256637, and stays; from 1.0 it reaches 1.196 and turns. A
    // step that would cross the limit is dropped whole, not shortened to end at the limit.
    const std::vector<ActionRow> rows = {
        {"a board at 0 turned back keeps the sign, its ends at its tags",
         TemplateSpec("tmo_board")
             .ValB(kTurn)
             .Object(Body().Tag("End01", {-0.3f, 0, 0}).Tag("End02", {0.3f, 0, 0}))
             .Child(TemplateSpec("tmo_board_a"))
             .Child(TemplateSpec("tmo_board_b")),
         nullptr, CZORGame::kActionTurn, 0,
         [](HeldLab&, ObjectTreeNode* e) {
             // Flag 0 from angle 0 gives -pi / 16, which shows that a board's angle is not wrapped
             // into a positive range.
             EXPECT_FLOAT_EQ(e->rot.z, -0.19634954f);
             const float c = std::cos(-kStep);
             const float s = std::sin(-kStep);
             // The first child goes to the End02 position and the second to End01, so the order is
             // crossed. The offsets are rotated with the board: (0.3, 0) turned by -pi / 16
             // becomes about (0.294, -0.059).
             EXPECT_NEAR(e->GetChild(0)->posRel.x, 0.3f * c, 1e-5f);
             EXPECT_NEAR(e->GetChild(0)->posRel.y, 0.3f * s, 1e-5f);
             EXPECT_NEAR(e->GetChild(1)->posRel.x, -0.3f * c, 1e-5f);
         }},
        {"a rocket at 0.7 does not turn past 0.785398", Plain("tmo_heat_rocket"),
         [](ObjectTreeNode* e) { e->rot.z = 0.7f; }, CZORGame::kActionTurn, 1,
         [](HeldLab&, ObjectTreeNode* e) { EXPECT_FLOAT_EQ(e->rot.z, 0.7f); }},
        {"a rocket at 0.5 turns", Plain("tmo_heat_rocket"),
         [](ObjectTreeNode* e) { e->rot.z = 0.5f; }, CZORGame::kActionTurn, 1,
         [](HeldLab&, ObjectTreeNode* e) { EXPECT_FLOAT_EQ(e->rot.z, 0.5f + kStep); }},
        {"a cannon facing +x stops below 1.256637",
         TemplateSpec("tmo_heat_cannon")
             .ValB(kTurn)
             .Object(Body().Tag("Direction", {0, 0, 0}, {1, 0, 0}))
             .Child(TemplateSpec("tmo_heat_cannon_barrel")),
         [](ObjectTreeNode* e) { e->GetChild(0)->rot.z = 1.1f; }, CZORGame::kActionTurn, 1,
         [](HeldLab&, ObjectTreeNode* e) { EXPECT_FLOAT_EQ(e->GetChild(0)->rot.z, 1.1f); }},
        {"a cannon facing +x turns up to its limit",
         TemplateSpec("tmo_heat_cannon")
             .ValB(kTurn)
             .Object(Body().Tag("Direction", {0, 0, 0}, {1, 0, 0}))
             .Child(TemplateSpec("tmo_heat_cannon_barrel")),
         [](ObjectTreeNode* e) { e->GetChild(0)->rot.z = 1.0f; }, CZORGame::kActionTurn, 1,
         [](HeldLab&, ObjectTreeNode* e) { EXPECT_FLOAT_EQ(e->GetChild(0)->rot.z, 1.0f + kStep); }},
        {"a cannon whose direction has x 0 does not turn",
         TemplateSpec("tmo_heat_cannon")
             .ValB(kTurn)
             .Object(Body().Tag("Direction", {0, 0, 0}, {0, 1, 0}))
             .Child(TemplateSpec("tmo_heat_cannon_barrel")),
         nullptr, CZORGame::kActionTurn, 1,
         [](HeldLab&, ObjectTreeNode* e) { EXPECT_FLOAT_EQ(e->GetChild(0)->rot.z, 0.0f); }},
        {"a cannon without a Direction tag does not turn and says so",
         WithChild("tmo_heat_cannon", "tmo_heat_cannon_barrel"), nullptr, CZORGame::kActionTurn, 1,
         [](HeldLab& h, ObjectTreeNode* e) {
             // The barrel's allowed range depends on the Direction tag, so without one the turn is
             // given up and a message logged. Only part of the text is matched, which leaves the
             // rest of the message free to change.
             EXPECT_FLOAT_EQ(e->GetChild(0)->rot.z, 0.0f);
             EXPECT_NE(h.lab.LogText().find("has no \"Direction\" tag"), std::string::npos);
         }},
        {"a straight pipe upright lays its ends along y",
         Plain("tmo_pipe").Object(Body(0.01f)).Object(Body(0.01f)),
         [](ObjectTreeNode* e) { e->GetO(0)->scal.x = 2.0f; }, CZORGame::kActionTurn, 1,
         [reach](HeldLab&, ObjectTreeNode* e) {
             // The rotation alone does not place the ends: objects 1 and 2 carry offsets of their
             // own, which the turn has to rewrite from x to y, scaled by the first object's
             // stretch.
             EXPECT_FLOAT_EQ(e->rot.z, kPi / 2.0f);
             EXPECT_FLOAT_EQ(e->GetO(1)->posRel.y, -reach);
             EXPECT_FLOAT_EQ(e->GetO(2)->posRel.y, reach);
             EXPECT_FLOAT_EQ(e->GetO(1)->posRel.x, 0.0f);
         }},
        {"a straight pipe turned flat again lays them along x, |ROT| mod pi",
         Plain("tmo_pipe").Object(Body(0.01f)).Object(Body(0.01f)),
         [](ObjectTreeNode* e) { e->rot.z = kPi / 2.0f; }, CZORGame::kActionTurn, 0,
         [](HeldLab&, ObjectTreeNode* e) {
             // From pi / 2 a quarter turn back gives 0, and the ends return to x. The first object
             // is not stretched here, so they stand at the plain 0.333.
             EXPECT_FLOAT_EQ(e->rot.z, 0.0f);
             EXPECT_FLOAT_EQ(e->GetO(1)->posRel.x, -0.333f);
             EXPECT_FLOAT_EQ(e->GetO(2)->posRel.x, 0.333f);
         }},
        {"a corner pipe turns by pi/2 modulo 2 pi", Plain("tmo_pipe_corner"),
         [](ObjectTreeNode* e) { e->rot.z = 1.75f * kPi; }, CZORGame::kActionTurn, 1,
         [](HeldLab&, ObjectTreeNode* e) { EXPECT_NEAR(e->rot.z, 0.25f * kPi, 1e-5f); }},
        {"a whistle is mirrored instead", Plain("tmo_pipe_whistle"), nullptr, CZORGame::kActionTurn,
         1,
         [](HeldLab&, ObjectTreeNode* e) {
             // The turn action leaves the angle alone and negates the x scale, so a row testing
             // only the rotation would take the whistle for an element that cannot turn.
             EXPECT_FLOAT_EQ(e->rot.z, 0.0f);
             EXPECT_FLOAT_EQ(e->scal.x, -1.0f);
             EXPECT_EQ(e->unscaledPosRel, 1);
         }},
        {"a valve turns and its handle follows by ROTREL",
         WithChild("tmo_pipe_ventil", "tmo_pipe_ventil_handle"), nullptr, CZORGame::kActionTurn, 1,
         [](HeldLab&, ObjectTreeNode* e) {
             EXPECT_FLOAT_EQ(e->rot.z, kPi / 2.0f);
             // The handle has to be switched to its relative rotation, otherwise it would not
             // follow the valve's quarter turn.
             EXPECT_EQ(e->GetChild(0)->usesRotRel, 1);
         }},
        {"a wall turns vertical with its segments 0.2 apart",
         Plain("tmo_wall")
             .Child(TemplateSpec("tmo_wall_brick").At({-0.3f, 0, 0}))
             .Child(TemplateSpec("tmo_wall_brick").At({-0.1f, 0, 0}))
             .Child(TemplateSpec("tmo_wall_brick").At({0.1f, 0, 0}))
             .Child(TemplateSpec("tmo_wall_brick").At({0.3f, 0, 0})),
         nullptr, CZORGame::kActionTurn, 1,
         [](HeldLab& h, ObjectTreeNode* e) {
             // The wall's own orientation value changes together with the layout of its segments;
             // here 1 goes with the vertical layout.
             EXPECT_EQ(e->valN, 1);
             for (int32_t i = 0; i < 4; ++i) {
                 EXPECT_FLOAT_EQ(e->GetChild(i)->posRel.x, 0.0f) << i;
                 // Child order runs upwards along y: -0.3, -0.1, 0.1 and 0.3 for indices 0 to 3,
                 // the same spacing the segments had along x.
                 EXPECT_NEAR(e->GetChild(i)->posRel.y, -0.3f + 0.2f * static_cast<float>(i), 1e-6f)
                     << i;
             }
             // Turning a held wall must not leave a wall edit open, so both the edited wall and
             // the zone handle are expected empty afterwards.
             EXPECT_EQ(h.Game().m_pWallEdited, nullptr);
             EXPECT_EQ(h.Game().m_nZoneHandle, 0);
         }},
        {"a bucket's second object keeps its offset turned with it",
         Plain("tmo_bucket").Object(Body(0.01f)), nullptr, CZORGame::kActionTurn, 1,
         [](HeldLab&, ObjectTreeNode* e) {
             EXPECT_FLOAT_EQ(e->rot.z, kStep);
             // The second object's offset is (0, 0.1) in the bucket's own frame. Rotating it by a
             // gives (-0.1 sin a, 0.1 cos a), so about (-0.0195, 0.0981) after one step.
             EXPECT_NEAR(e->GetO(1)->posRel.x, -0.1f * std::sin(kStep), 1e-6f);
             EXPECT_NEAR(e->GetO(1)->posRel.y, 0.1f * std::cos(kStep), 1e-6f);
         }},
        {"a seesaw turns its beam", WithChild("tmo_rope_seesaw", "tmo_rope_seesaw_beam"), nullptr,
         CZORGame::kActionTurn, 0,
         [](HeldLab&, ObjectTreeNode* e) { EXPECT_FLOAT_EQ(e->GetChild(0)->rot.z, -kStep); }},
        {"a domino does not turn", Plain("tmo_domino"), nullptr, CZORGame::kActionTurn, 1,
         [](HeldLab&, ObjectTreeNode* e) { EXPECT_FLOAT_EQ(e->rot.z, 0.0f); }},
    };
    RunRows(rows);
}

TEST(FlipElement, EachTemplateMirrorsByItsOwnRule) {
    // Mirroring normally negates the element's x scale. The rows pick the templates that replace
    // this or add to it, and therefore check the scale along with the special part, down to the
    // pocket lamp, whose light billboard gets a negative width.
    const std::vector<ActionRow> rows = {
        {"a power switch is turned upside down, not mirrored",
         WithChild("tmo_power_switch", "tmo_power_switch_lever"), nullptr, CZORGame::kActionFlip, 0,
         [](HeldLab&, ObjectTreeNode* e) {
             EXPECT_FLOAT_EQ(e->scal.x, 1.0f);
             // The y scale is flipped on the objects of both the switch and its lever, while the
             // nodes keep their scale. Flipping only one of them would pull the two apart
             // visually.
             EXPECT_FLOAT_EQ(e->GetO(0)->scal.y, -1.0f);
             EXPECT_FLOAT_EQ(e->FindChild("tmo_power_switch_lever", 0)->GetO(0)->scal.y, -1.0f);
         }},
        {"a flask negates its turn and its acid's offset",
         WithChild("tmo_flask", "tmo_flask_acid", {0.1f, 0.05f, 0}),
         [](ObjectTreeNode* e) { e->rot.z = 0.3f; }, CZORGame::kActionFlip, 0,
         [](HeldLab&, ObjectTreeNode* e) {
             EXPECT_FLOAT_EQ(e->scal.x, 1.0f);
             // Negating the angle and the acid's x offset gives the mirror image without a
             // negative scale: 0.3 becomes -0.3 and 0.1 becomes -0.1.
             EXPECT_FLOAT_EQ(e->rot.z, -0.3f);
             EXPECT_FLOAT_EQ(e->GetChild(0)->posRel.x, -0.1f);
         }},
        {"a permanent magnet turns by pi/2", Plain("tmo_magnetic_permanent"), nullptr,
         CZORGame::kActionFlip, 0,
         [](HeldLab&, ObjectTreeNode* e) {
             EXPECT_FLOAT_EQ(e->scal.x, -1.0f);
             // The quarter turn comes on top of the usual mirroring, so both the scale and the
             // angle are checked.
             EXPECT_FLOAT_EQ(e->rot.z, kPi / 2.0f);
         }},
        {"a bellows' lever takes |ROT| mirrored and -|ROT| back",
         WithChild("tmo_wind_bellows", "tmo_wind_bellows_lever"),
         [](ObjectTreeNode* e) { e->GetChild(0)->rot.z = -0.4f; }, CZORGame::kActionFlip, 0,
         [](HeldLab& h, ObjectTreeNode* e) {
             EXPECT_FLOAT_EQ(e->scal.x, -1.0f);
             // The lever's sign follows the bellows' side, not its own previous sign: starting at
             // -0.4 it becomes 0.4 when mirrored, and the second flip brings -0.4 back.
             EXPECT_FLOAT_EQ(e->GetChild(0)->rot.z, 0.4f);
             h.Game().ApplyToSelection(CZORGame::kActionFlip, 0);
             EXPECT_FLOAT_EQ(e->scal.x, 1.0f);
             EXPECT_FLOAT_EQ(e->GetChild(0)->rot.z, -0.4f);
         }},
        {"a hammer negates its arm's turn", WithChild("tmo_hammer", "tmo_hammer_hammer"),
         [](ObjectTreeNode* e) { e->GetChild(0)->rot.z = 0.2f; }, CZORGame::kActionFlip, 0,
         [](HeldLab&, ObjectTreeNode* e) {
             EXPECT_FLOAT_EQ(e->GetChild(0)->rot.z, -0.2f);
             EXPECT_FLOAT_EQ(e->GetChild(0)->scal.x, -1.0f);  // the whole subtree mirrored
             EXPECT_EQ(e->unscaledPosRel, 1);
         }},
        {"a pocket lamp mirrors its light",
         Plain("tmo_light_pocketlamp").Object(ObjectSpec().Billboard(0.05f, 0.05f)), nullptr,
         CZORGame::kActionFlip, 0,
         [](HeldLab&, ObjectTreeNode* e) { EXPECT_FLOAT_EQ(e->GetO(1)->billboardWidth, -0.05f); }},
    };
    RunRows(rows);
}

// A long plank held at the origin; turned one way its tip swings into what stands at
// (0.45, 0.12); turned the other way it swings clear.
TEST(ApplyToSelection, AnActionThatDoesNotFitIsTakenBack) {
    // One row per group of things the fit check has to look at, plus the free case, which proves
    // that the same turn succeeds when nothing stands there.
    enum class In { kNothing, kPlaced, kDesk, kBorders, kHeld };
    struct Row {
        const char* what;
        In in;
    };
    const Row rows[] = {{"nothing in the way", In::kNothing},
                        {"a placed element", In::kPlaced},
                        {"the catalogue desk", In::kDesk},
                        {"the table borders", In::kBorders},
                        {"another held element", In::kHeld}};
    // At x 0.45 the flat plank stays below the obstacle, but after one step up its centre line
    // there is at 0.45 * tan(pi / 16), about 0.09, so the plank runs into it.
    const D3DXVECTOR3 obstacle(0.45f, 0.12f, 0.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HeldLab h;
        // A time other than 0, so that a recorded failure can be told from the untouched value
        // 0.0.
        h.lab.host.gameTime = 12.5;
        const ObjectTreeNode* small =
            h.lab.AddTemplate(TemplateSpec("tmo_block").Object(Body(0.04f)));
        ObjectTreeNode* plank = h.HoldPlaced(
            h.lab.AddTemplate(TemplateSpec("tmo_plank")
                                  .ValB(kTurn)
                                  .Object(ObjectSpec().Box({0, 0, 0}, {0.5f, 0.05f, 0.05f}))));
        switch (row.in) {
            case In::kNothing:
                break;
            case In::kPlaced:
                h.lab.Place(small, obstacle);
                break;
            case In::kDesk:  // its box, half 0.5, just above the plank
                // The desk's lower edge is at 0.58 - 0.5 = 0.08, clear of the flat plank and in
                // the way of the turned one.
                h.Game().m_pBarDesk->pos = D3DXVECTOR3(0.45f, 0.58f, 0.0f);
                break;
            case In::kBorders:
                // The borders node gets a body here, since the check needs geometry to collide
                // with.
                h.lab.AddObject(h.Game().m_pDummyBorders, Body(0.04f));
                h.Game().m_pDummyBorders->pos = obstacle;
                break;
            case In::kHeld:
                h.HoldPlaced(small, obstacle);
                break;
        }
        // The obstacle's position was written directly into its node in some cases, so the
        // transforms must be brought up to date before the fit check.
        h.lab.Live().UpdateTransforms(nullptr);
        Shader* before = h.Game().m_pSelectionShader;
        h.Game().ApplyToSelection(CZORGame::kActionTurn, 0);  // swings clear
        EXPECT_FLOAT_EQ(plank->rot.z, -kStep);
        EXPECT_EQ(h.Game().m_pSelectionShader, before);
        // Each action moves one step from the current angle, so after the first turn to -pi / 16
        // it takes two turns the other way to reach the obstacle.
        h.Game().ApplyToSelection(CZORGame::kActionTurn, 1);  // back to 0 fits too
        h.Game().ApplyToSelection(CZORGame::kActionTurn, 1);  // into the obstacle
        if (row.in == In::kNothing) {
            EXPECT_FLOAT_EQ(plank->rot.z, kStep);
            EXPECT_EQ(h.Game().m_pSelectionShader, before);
            EXPECT_EQ(h.Game().m_dLastActionFail, 0.0);
        } else {
            // A refused turn restores the angle from before that action, here 0. The selection
            // also takes the invalid shader, and the failure is stamped with the game time.
            EXPECT_FLOAT_EQ(plank->rot.z, 0.0f);
            EXPECT_EQ(h.Game().m_pSelectionShader, h.Game().m_pSelectionInvalidShader);
            EXPECT_EQ(h.Game().m_dLastActionFail, 12.5);
        }
    }
}

TEST(ApplyToSelection, PermissionsKindsAndTheRunStopActions) {
    // Each row: the action, the VALB the element has, what stops it, and whether it acts.
    struct Row {
        const char* what;
        int32_t kind;
        uint8_t valB;
        std::function<void(HeldLab&, ObjectTreeNode*)> setUp;
        bool acts;
    };
    const auto none = [](HeldLab&, ObjectTreeNode*) {};
    // Each refusing row changes one condition against an action that another row shows working.
    // Clearing a bit leaves the others set: 240 & ~64 = 176. The bar entry row sets kind 6 on the
    // selection group, not on the element, so the parent's kind decides there.
    const Row rows[] = {
        {"turn with bit 64", CZORGame::kActionTurn, kAll, none, true},
        {"turn without bit 64", CZORGame::kActionTurn, kAll & ~kTurn, none, false},
        {"flip without bit 128", CZORGame::kActionFlip, kAll & ~kFlip, none, false},
        {"switch without bit 16", CZORGame::kActionSwitch, kAll & ~kSwitch, none, false},
        {"goal without bit 32", CZORGame::kActionGoal, kAll & ~kGoal, none, false},
        {"flip with bit 128", CZORGame::kActionFlip, kAll, none, true},
        {"switch with bit 16", CZORGame::kActionSwitch, kAll, none, true},
        {"goal with bit 32", CZORGame::kActionGoal, kAll, none, true},
        {"a FIXED element", CZORGame::kActionTurn, kAll,
         [](HeldLab&, ObjectTreeNode* e) { e->fixed = 1; }, false},
        {"a bar entry", CZORGame::kActionTurn, kAll,
         [](HeldLab& h, ObjectTreeNode*) { h.Selection()->bks = 6; }, false},
        {"kind 2 is not turned", CZORGame::kActionTurn, kAll,
         [](HeldLab&, ObjectTreeNode* e) { e->bks = 2; }, false},
        {"kind 2 is not switched", CZORGame::kActionSwitch, kAll,
         [](HeldLab&, ObjectTreeNode* e) { e->bks = 2; }, false},
        {"switching in play mode", CZORGame::kActionSwitch, kAll,
         [](HeldLab& h, ObjectTreeNode*) { h.Game().m_bPlayMode = 1; }, false},
        {"a goal in play mode", CZORGame::kActionGoal, kAll,
         [](HeldLab& h, ObjectTreeNode*) { h.Game().m_bPlayMode = 1; }, false},
        {"while the simulation runs", CZORGame::kActionTurn, kAll,
         [](HeldLab& h, ObjectTreeNode*) { h.Level().m_bRunning = 1; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HeldLab h;
        // A candle can be turned, mirrored, switched and made a goal, so one template serves all
        // four actions. Its heat tag and glow object are what switching works on.
        ObjectTreeNode* candle = h.HoldPlaced(h.lab.AddTemplate(
            TemplateSpec("tmo_candle")
                .ValB(row.valB)
                .Object(Body().Tag("Heat01", {0, 0.1f, 0}, {0, 1, 0}))
                .Object(ObjectSpec().Billboard(0.05f, 0.05f).Shader("element_glow"))));
        ASSERT_NE(candle, nullptr);
        row.setUp(h, candle);
        h.Game().ApplyToSelection(row.kind, 1);
        // Each action leaves its mark in a different field: the angle, the x scale, VALF or the
        // goal flag. A fresh candle has 0, 1, 0 and 0 there, so any difference means that
        // something acted, even if it was the wrong action.
        const bool acted = candle->rot.z != 0.0f || candle->scal.x != 1.0f ||
                           candle->valF != 0.0f || candle->goal != 0;
        EXPECT_EQ(acted, row.acts);
    }
}

TEST(ApplyToSelection, EditorSwitchingTogglesEachTemplateAndBack) {
    // Each row: the template and the value it shows after the first and the second switch.
    struct Row {
        const char* what;
        TemplateSpec spec;
        // Reads the one number that shows the switch state, since each template keeps it somewhere
        // else: a handle's angle, a light's colour amplitude or a flag's stored height.
        std::function<float(ObjectTreeNode*)> value;
        float first;
        // Not always 0: the power switch's lever swings between 1 and -1.
        float second;
    };
    const Row rows[] = {
        {"the valve's handle", WithChild("tmo_pipe_ventil", "tmo_pipe_ventil_handle"),
         [](ObjectTreeNode* e) { return e->GetChild(0)->rotRel.z; }, kPi / 2.0f, 0.0f},
        {"a pocket lamp's light (red)",
         Plain("tmo_light_pocketlamp").Object(ObjectSpec().Billboard(0.05f, 0.05f)),
         [](ObjectTreeNode* e) {
             return e->GetO(1)->GetShader()->GetPass(0)->ambient[0].amplitude;
         },
         0.5f, 0.0f},
        {"a pocket lamp's light (blue)",
         Plain("tmo_light_pocketlamp").Object(ObjectSpec().Billboard(0.05f, 0.05f)),
         [](ObjectTreeNode* e) {
             return e->GetO(1)->GetShader()->GetPass(0)->ambient[2].amplitude;
         },
         0.4f, 0.0f},
        {"a power switch's lever", WithChild("tmo_power_switch", "tmo_power_switch_lever"),
         [](ObjectTreeNode* e) { return e->GetChild(0)->rot.x; }, 1.0f, -1.0f},
        {"a belt flag's flag",
         Plain("tmo_belt_flag")
             .Child(TemplateSpec("tmo_belt_flag_mast")
                        .Child(TemplateSpec("tmo_belt_flag_low")
                                   .Child(TemplateSpec("tmo_belt_flag_high")))),
         [](ObjectTreeNode* e) { return e->GetChild(0)->GetChild(0)->GetChild(0)->storedPosRel.y; },
         0.38f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HeldLab h;
        ObjectTreeNode* element = h.HoldPlaced(h.lab.AddTemplate(row.spec));
        ASSERT_NE(element, nullptr);
        // The switch action is a toggle, so the same call with the same flag is used for both
        // directions.
        h.Game().ApplyToSelection(CZORGame::kActionSwitch, 0);
        EXPECT_FLOAT_EQ(row.value(element), row.first);
        h.Game().ApplyToSelection(CZORGame::kActionSwitch, 0);
        EXPECT_FLOAT_EQ(row.value(element), row.second);
    }
}

TEST(ApplyToSelection, EditorSwitchingACandleCountsItsGoalOnlyAwayFromItsStart) {
    HeldLab h;
    ObjectTreeNode* candle = h.HoldPlaced(h.lab.AddTemplate(
        TemplateSpec("tmo_candle")
            .ValB(kSwitch)
            .Object(Body().Tag("Heat01", {0, 0.1f, 0}, {0, 1, 0}))
            .Object(ObjectSpec().Billboard(0.05f, 0.05f).Shader("element_glow"))));
    candle->goal = 1;
    h.Level().InitElements(h.Selection()->GetChildren());
    // With a count of 2 the single goal reached below cannot complete the level.
    h.Level().m_nGoalCount = 2;  // never solved here
    const Tag* heat = candle->GetTagOfType(kTagTypeHeat, 0);
    const EffectEntry* entry = heat->first.As<EffectEntry>(TagAttachmentKind::kEffect);
    ASSERT_NE(entry, nullptr);
    ParticleEmitter* emitter = entry->Emitter();
    ASSERT_NE(emitter, nullptr);
    // Each row: one switch; VALF, flame and emitter follow each other.
    struct Step {
        float valF;
        int32_t goalsReached;
    };
    // Switching on moves the candle away from its starting state and counts the goal. Switching
    // off returns it to that state and counts nothing more, so the total stays 1 rather than
    // rising to 2 or falling back to 0.
    for (const Step& step : {Step{1.0f, 1}, Step{0.0f, 1}}) {
        h.Game().ApplyToSelection(CZORGame::kActionSwitch, 0);
        EXPECT_FLOAT_EQ(candle->valF, step.valF);
        EXPECT_EQ(candle->GetO(1)->active, step.valF == 1.0f ? 1 : 0);
        EXPECT_EQ(emitter->IsEmitting(), step.valF == 1.0f ? 1u : 0u);
        EXPECT_EQ(h.Level().m_nGoalsReached, step.goalsReached);
    }
}

TEST(ApplyToSelection, GoalAndUnlockToggles) {
    HeldLab h;
    const ObjectTreeNode* t = h.lab.AddTemplate(Plain("tmo_ball"));
    ObjectTreeNode* targeting = h.lab.Place(t, {2, 0, 0});  // first of "level_elements"
    ObjectTreeNode* target = h.lab.Place(t, {3, 0, 0});
    ObjectTreeNode* element = h.HoldPlaced(t);
    // Builds a chain in which one element points at the held one and the held one points at
    // another, so that links in both directions can be checked when it is unlocked.
    targeting->linkedMO = element;
    targeting->connectedTo = 2;
    element->linkedMO = target;
    element->connectedTo = 1;

    // Starts unlocked so that the goal toggle has something to clear; goal and unlocked exclude
    // each other, whichever is set last.
    element->unlocked = 1;
    h.Game().ApplyToSelection(CZORGame::kActionGoal, 0);  // a goal is locked
    EXPECT_EQ(element->goal, 1);
    EXPECT_EQ(element->unlocked, 0);
    EXPECT_EQ(targeting->linkedMO, element);  // the goal keeps its targets

    h.Game().ApplyToSelection(CZORGame::kActionUnlock, 0);  // unlocking removes the goal
    EXPECT_EQ(element->unlocked, 1);
    EXPECT_EQ(element->goal, 0);
    // Unlocking cuts the links from both sides: the one that pointed at this element and its own.
    // A null link always goes with index -1, so the two fields must change together.
    EXPECT_EQ(targeting->linkedMO, nullptr);
    EXPECT_EQ(targeting->connectedTo, -1);
    EXPECT_EQ(element->linkedMO, nullptr);
    EXPECT_EQ(element->connectedTo, -1);

    // The goal toggle is the editor's, for no bar entry.
    h.Level().m_pBar->bks = 6;
    ObjectTreeNode* entry = h.lab.AddToBar(t, 1);
    // Called directly because the entry lies in the bar and is not held, so ApplyToSelection would
    // not reach it.
    h.Game().ToggleGoal(entry);
    EXPECT_EQ(entry->goal, 0);
}

TEST(TurnElement, APlacedFuzeTurnedIsHeldAgainAsADummy) {
    HeldLab h;
    h.Game().m_bPlayMode = 1;
    ObjectTreeNode* fuze = h.lab.AddFuze({{0, 0, 0}, {1, 0, 0}});
    ASSERT_NE(fuze, nullptr);
    fuze->valB = kTurn;
    // The placed fuze is moved into the hold group by hand and also registered as the drawn fuze,
    // the state in which the turn has to convert it.
    h.lab.Live().Reparent(h.Selection(), fuze);
    h.Game().m_pFuzeDrawn = fuze;
    h.Game().ApplyToSelection(CZORGame::kActionTurn, 1);
    // From here on the old fuze is looked up by name and its pointer is no longer read, as the
    // action takes it out of the selection.
    EXPECT_EQ(h.Game().m_pFuzeDrawn, nullptr);
    EXPECT_EQ(h.Selection()->FindChild("tmo_fuze", 0), nullptr);
    const ObjectTreeNode* barFuze = h.Level().m_pBar->FindChild("tmo_fuze_dummy", 0);
    ASSERT_NE(barFuze, nullptr);
    // The fuze comes back as stock: the bar holds one dummy, and that entry becomes the source of
    // what is now held, as if the player had just taken it from there.
    EXPECT_EQ(barFuze->count, 1);
    EXPECT_EQ(h.Game().m_pSourceGroup, h.Level().m_pBar);
    EXPECT_EQ(h.Game().m_pSourceEntry, barFuze);
    // Must be an ASSERT, since the next line reads child 0.
    ASSERT_EQ(h.Selection()->GetChildCount(), 1u);
    EXPECT_STREQ(h.Selection()->GetChild(0)->GetName(), "tmo_fuze_dummy");
}

}  // namespace
