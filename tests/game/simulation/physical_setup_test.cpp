// The physical set-up of a run: body kinds from VALUEs, the template table, the moving parts,
// the table bodies, rebuilding, and a few physics smoke runs, all over the catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game/scene/emitter_cone.h"
#include "game/scene/particle_affectors.h"
#include "game/scene/physics_world.h"
#include "game/scene/rope_chain.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

PhysicsWorld& Physics(const Lab& lab) {
    return *lab.game->m_pPhysics;
}

// The elements' initial state, then the run's physics.
void Build(Lab& lab) {
    lab.InitPlaced();
    lab.game->BuildPhysics();
}

// The element's part: itself for "", else its descendant of that name.
ObjectTreeNode* PartOf(ObjectTreeNode* element, const char* part) {
    return part[0] == '\0' ? element : element->FindChild(part, 0);
}

// The hinges of the body other than its pin.
std::vector<dJointID> Axles(const PhysicsObject* body) {
    // A pinned body also holds a hinge, its pin, which must be left out or a count of axles would
    // be one too high. A null body, or one with no ODE body of its own, gives an empty list, so
    // the result can be tested without checking first.
    std::vector<dJointID> axles;
    if (body == nullptr || body->GetOwnBody() == nullptr) {
        return axles;
    }
    for (int i = 0; i < dBodyGetNumJoints(body->GetOwnBody()); ++i) {
        dJointID joint = dBodyGetJoint(body->GetOwnBody(), i);
        if (dJointGetType(joint) == dJointTypeHinge && joint != body->GetPinJoint()) {
            axles.push_back(joint);
        }
    }
    return axles;
}

// Only the first shape is read, as standing for the whole body. A body without shapes gives 0,
// which is also the value expected for static bodies.
uint32_t CategoryOf(const PhysicsObject* body) {
    return body->GetShapeCount() > 0
               ? static_cast<uint32_t>(dGeomGetCategoryBits(body->GetShape(0)))
               : 0u;
}

// The body's mass divided by the mass it has at density 1 (the body is left at density 1).
float DensityOf(PhysicsObject* body) {
    dMass mass;
    // Mass grows in proportion to density, so the ratio of the two masses is the density: a body
    // of volume 0.008 with a mass of 0.0032 gives 0.4. The first mass is copied out before the
    // second GetMass call writes into the same struct.
    const double given = body->GetMass(&mass)->mass;
    body->SetDensity(1.0f);
    const double unit = body->GetMass(&mass)->mass;
    return static_cast<float>(given / unit);
}

// --- Body kinds ----------------------------------------------------------------------------

struct BodyKindCase {
    const char* what;
    float value;
    bool billboard;
    bool body;
    int32_t isStatic;
    uint32_t mask;
    uint32_t category;
};

class BodyKinds : public testing::TestWithParam<BodyKindCase> {};

TEST_P(BodyKinds, ValueGivesTheBody) {
    const BodyKindCase& c = GetParam();
    Lab lab;
    ObjectSpec object = ObjectSpec().Box({0, 0, 0}, {0.1f, 0.1f, 0.1f}).Value(c.value);
    // A billboard replaces the box but keeps the value. The Billboard row uses 0.5, which gives a
    // box a static body, so it shows that the kind of shape alone rules the body out.
    if (c.billboard) {
        object = ObjectSpec().Billboard(0.1f, 0.1f).Value(c.value);
    }
    ObjectTreeNode* node =
        lab.game->m_pLevel != nullptr
            ? lab.Place(lab.AddTemplate(TemplateSpec("tmo_board").Object(object)), {0, 0, 0})
            : nullptr;
    ASSERT_NE(node, nullptr);
    Build(lab);
    if (!c.body) {
        EXPECT_EQ(node->body, nullptr);
        return;
    }
    ASSERT_NE(node->body, nullptr);
    EXPECT_EQ(node->body->IsStatic(), c.isStatic);
    // Asking with all bits set returns the body's whole mask, so a surplus bit is caught as well
    // as a missing one.
    EXPECT_EQ(node->body->MatchesMask(0xFFFFFFFFu), c.mask);
    EXPECT_EQ(CategoryOf(node->body), c.category);
    EXPECT_EQ(node->body->GetNode(), node);
}

// The whole part of the value picks the kind, but some cases need the exact number: 1.0 has mask 1
// while 1.5, with the same whole part, has none. The last function names the cases, and GoogleTest
// wants those names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BodyKinds,
                         testing::Values(
                             // Whole part 0: static, in the static category.
                             BodyKindCase{"Half", 0.5f, false, true, 1, 0, 0},
                             // Exactly 1.0: dynamic and pulled by mask-1 fields (wind).
                             BodyKindCase{"One", 1.0f, false, true, 0, 1, 1},
                             // Other values below 2.0: dynamic, no mask.
                             BodyKindCase{"OneAndAHalf", 1.5f, false, true, 0, 0, 1},
                             // Animated-only parts.
                             BodyKindCase{"Two", 2.0f, false, false, 0, 0, 0},
                             BodyKindCase{"Three", 3.0f, false, false, 0, 0, 0},
                             BodyKindCase{"Billboard", 0.5f, true, false, 0, 0, 0},
                             // Exactly 4.0: dynamic in category 2 with mask 1.
                             BodyKindCase{"Four", 4.0f, false, true, 0, 1, 2},
                             // Truncates toward zero to 0: static.
                             BodyKindCase{"MinusHalf", -0.5f, false, true, 1, 0, 0}),
                         [](const testing::TestParamInfo<BodyKindCase>& info) {
                             return info.param.what;
                         });

// Three parts with different values tell the bodies apart: a is static (0.5), b dynamic with mask
// 1 (1.0), c dynamic without a mask (1.5). Their places in the world's list then show the order in
// which they were made.
TEST(CreateBodies, ChildrenFirstAndTheNodeKeepsTheLastBody) {
    Lab lab;
    ObjectTreeNode* board = lab.Place(
        lab.AddTemplate(
            TemplateSpec("tmo_board")
                .Object(ObjectSpec().Named("a").Box({0, 0, 0}, {0.1f, 0.1f, 0.1f}).Value(0.5f))
                .Object(ObjectSpec().Named("b").Box({0, 0, 0}, {0.1f, 0.1f, 0.1f}).Value(1.0f))
                .Child(TemplateSpec("child").Object(
                    ObjectSpec().Named("c").Sphere({0, 0, 0}, 0.1f).Value(1.5f)))),
        {0, 0, 0});
    ASSERT_NE(board, nullptr);
    Build(lab);
    // The two table bodies, the child's, then the element's two.
    const PtrList& objects = Physics(lab).GetObjects();
    ASSERT_EQ(objects.GetCount(), 5u);
    std::vector<PhysicsObject*> bodies;
    for (PtrListPos pos = objects.GetHeadPosition(); pos != nullptr;) {
        bodies.push_back(objects.GetNextAs<PhysicsObject>(pos));
    }
    EXPECT_EQ(bodies[2]->GetNode(), board->GetChild(0));
    EXPECT_EQ(bodies[3]->IsStatic(), 1);
    EXPECT_EQ(bodies[4]->IsStatic(), 0);
    EXPECT_EQ(bodies[4]->MatchesMask(1), 1u);
    // A node has one body pointer, and both of the board's objects made a body, so the later one
    // wins. The earlier body is still in the world's list but no longer reachable through this
    // pointer.
    EXPECT_EQ(board->body, bodies[4]);
    EXPECT_EQ(board->GetChild(0)->body, bodies[2]);
}

// --- The template table --------------------------------------------------------------------

// One row's surface values on one part (defaults: bounce and friction 0, density 1, no drag).
struct SurfaceCase {
    const char* element;
    const char* part;  // "" the element itself
    int32_t isStatic;
    float bounce;
    float friction;
    float density;  // checked through the mass of dynamic bodies
    float linearDrag;
    float angularDrag;
    uint32_t mask;
};

class TemplateSurfaces : public testing::TestWithParam<SurfaceCase> {};

TEST_P(TemplateSurfaces, RowSetsTheBody) {
    const SurfaceCase& c = GetParam();
    Lab lab(lab_kit::CatalogueOptions());
    ObjectTreeNode* element = lab.PlaceTemplate(c.element, {0, 1, 0});
    ASSERT_NE(element, nullptr);
    Build(lab);
    ObjectTreeNode* part = PartOf(element, c.part);
    ASSERT_NE(part, nullptr);
    PhysicsObject* body = part->body;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->IsStatic(), c.isStatic);
    EXPECT_FLOAT_EQ(body->GetBounce(), c.bounce);
    EXPECT_FLOAT_EQ(body->GetFriction(), c.friction);
    EXPECT_FLOAT_EQ(body->GetLinearDrag(), c.linearDrag);
    EXPECT_FLOAT_EQ(body->GetAngularDrag(), c.angularDrag);
    EXPECT_EQ(body->MatchesMask(0xFFFFFFFFu), c.mask);
    // Density can be read back through the mass of a dynamic body; the figures in static rows,
    // such as 5.0 for the cannon ball, are not checked. This comes last because DensityOf leaves
    // the body at density 1.
    if (c.isStatic == 0) {
        EXPECT_NEAR(DensityOf(body), c.density, 1e-4f);
    }
}

// The mask decides which force fields act on a body: the steel ball and the cage have 3, so both
// wind (mask 1) and magnets (mask 2) reach them, the weight has 2 and answers to magnets alone,
// the crate has 0 and answers to neither.
INSTANTIATE_TEST_SUITE_P(
    Rows, TemplateSurfaces,
    testing::Values(
        SurfaceCase{"tmo_board", "", 1, 0, 0, 1, 0, 0, 0},
        SurfaceCase{"tmo_rope_cage", "", 0, 0.1f, 0.2f, 0.4f, 0, 0, 3},
        SurfaceCase{"tmo_nail", "", 0, 0.1f, 0.2f, 0.25f, 0, 0, 3},
        SurfaceCase{"tmo_weight", "", 0, 0.1f, 0.3f, 1.0f, 0, 0, 2},
        SurfaceCase{"tmo_balloon", "", 0, 0.2f, 0.5f, 0.5f, 0.3f, 0.1f, 1},
        SurfaceCase{"tmo_crate", "", 0, 0.2f, 0.3f, 0.2f, 0, 0, 0},
        SurfaceCase{"tmo_bucket", "", 0, 0.1f, 0.2f, 0.7f, 0, 0, 3},
        SurfaceCase{"tmo_domino", "", 0, 0.1f, 0.3f, 0.3f, 0, 0, 1},
        SurfaceCase{"tmo_heat_dynamite", "", 0, 0.1f, 0.3f, 0.2f, 0, 0, 1},
        SurfaceCase{"tmo_ball_billard", "", 0, 0.2f, 0.2f, 0.7f, 0, 0, 1},
        SurfaceCase{"tmo_ball_basket", "", 0, 0.7f, 0.3f, 0.3f, 0, 0, 1},
        SurfaceCase{"tmo_ball_tt", "", 0, 0.9f, 0.01f, 0.1f, 0.00002f, 0, 1},
        SurfaceCase{"tmo_ball_steel", "", 0, 0.2f, 0.2f, 0.7f, 0, 0, 3},
        SurfaceCase{"tmo_ball_tennis", "", 0, 0.7f, 0.2f, 0.5f, 0, 0, 1},
        SurfaceCase{"tmo_ball_beach", "", 0, 0.5f, 0.2f, 0.1f, 0.007f, 0.004f, 1},
        // Not one of the six balls: the defaults.
        SurfaceCase{"tmo_ball_glass", "", 0, 0, 0, 1, 0, 0, 1},
        // The plain candle's ordinary bodies; the variant's single body from object 2.
        SurfaceCase{"tmo_candle", "", 1, 0, 0, 1, 0, 0, 0},
        SurfaceCase{"tmo_candle_dyn", "", 0, 0.2f, 0.4f, 0.6f, 0, 0, 1},
        // Parts that wait for their rule: static.
        SurfaceCase{"tmo_heat_cannon", "tmo_heat_cannon_ball", 1, 0.2f, 0.2f, 5.0f, 0, 0, 1},
        SurfaceCase{"tmo_heat_rocket", "tmo_heat_rocket_rocket", 1, 0.25f, 0, 2.0f, 0.001f, 0.01f,
                    1},
        SurfaceCase{"tmo_catapult", "tmo_catapult_sling", 1, 0, 0, 100.0f, 0, 0, 0},
        SurfaceCase{"tmo_rope_crossbow", "tmo_rope_crossbow_arrow", 1, 0.1f, 0, 1.0f, 0, 0, 0}),
    [](const testing::TestParamInfo<SurfaceCase>& info) {
        // Skips the four characters of the tmo_ prefix, which every element in this table has, and
        // appends the part: tmo_board becomes board. Characters that GoogleTest does not accept in
        // names turn into underscores; the cast to unsigned char keeps isalnum defined for
        // negative char values.
        std::string name = std::string(info.param.element + 4) + info.param.part;
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

// Every row of the table builds its catalogue template with at least one body; the state word
// is -1 exactly for the rows that say so.
TEST(TemplateRows, EveryRowBuildsItsBodiesAndStateWord) {
    // Whistle, bell, motor and flask start with -1, the other rows with 0. A new template with its
    // own set-up needs a row here, or its state word goes untested.
    const struct {
        const char* name;
        int32_t stateWord;
    } rows[] = {{"tmo_board", 0},
                {"tmo_rope_cage", 0},
                {"tmo_magnetic_permanent", 0},
                {"tmo_nail", 0},
                {"tmo_trunk", 0},
                {"tmo_weight", 0},
                {"tmo_pipe", 0},
                {"tmo_pipe_corner", 0},
                {"tmo_pipe_ventil", 0},
                {"tmo_pipe_whistle", -1},
                {"tmo_steam_machine", 0},
                {"tmo_boiler", 0},
                {"tmo_hammer", 0},
                {"tmo_belt_gear", 0},
                {"tmo_power_bell", -1},
                {"tmo_power_amperemeter", 0},
                {"tmo_power_solarcell", 0},
                {"tmo_power_lightning", 0},
                {"tmo_power_disrupter", 0},
                {"tmo_power_lamp", 0},
                {"tmo_rope_hook", 0},
                {"tmo_rope_pulley", 0},
                {"tmo_rope_seesaw", 0},
                {"tmo_rope_scissors", 0},
                {"tmo_rope_crossbow", 0},
                {"tmo_windmill", 0},
                {"tmo_belt_flag", 0},
                {"tmo_light_magnifier", 0},
                {"tmo_light_flower", 0},
                {"tmo_candle", 0},
                {"tmo_candle_dyn", 0},
                {"tmo_heat_grill", 0},
                {"tmo_belt_centr", 0},
                {"tmo_heat_cannon", 0},
                {"tmo_heat_rocket", 0},
                {"tmo_heat_blowtorch", 0},
                {"tmo_power_switch", 0},
                {"tmo_power_distributor", 0},
                {"tmo_power_motor", -1},
                {"tmo_power_generator", 0},
                {"tmo_power_c4", 0},
                {"tmo_wind_bellows", 0},
                {"tmo_power_battery", 0},
                {"tmo_spring", 0},
                {"tmo_belt_conveyer", 0},
                {"tmo_light_pocketlamp", 0},
                {"tmo_catapult", 0},
                {"tmo_flask", -1},
                {"tmo_wall", 0},
                {"tmo_balloon", 0},
                {"tmo_crate", 0},
                {"tmo_bucket", 0},
                {"tmo_domino", 0},
                {"tmo_heat_dynamite", 0},
                {"tmo_ball_tennis", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh lab per row keeps the count meaningful: the world starts with the two table
        // bodies, so more than two means that this element made at least one.
        Lab lab(lab_kit::CatalogueOptions());
        ObjectTreeNode* element = lab.PlaceTemplate(row.name, {0, 1, 0});
        ASSERT_NE(element, nullptr);
        Build(lab);
        EXPECT_GT(Physics(lab).GetObjects().GetCount(), 2u);
        EXPECT_EQ(element->stateWord, row.stateWord);
        for (PtrListPos pos = Physics(lab).GetObjects().GetHeadPosition(); pos != nullptr;) {
            const PhysicsObject* body = Physics(lab).GetObjects().GetNextAs<PhysicsObject>(pos);
            EXPECT_NE(body->GetNode(), nullptr);
        }
    }
}

TEST(TemplateRows, PiecesWithoutBodiesAndElementsOfNoRow) {
    // These templates must leave no trace in the world: neither a body pointer on the node nor an
    // extra entry in the list, which is where a child's body would show up.
    for (const char* name : {"tmo_fuze", "tmo_zone", "tmo_arrow", "tmo_fuze_dummy",
                             "tmo_power_plug_dummy", "tmo_belt_dummy", "tmo_rope_dummy"}) {
        SCOPED_TRACE(name);
        Lab lab(lab_kit::CatalogueOptions());
        ObjectTreeNode* element = lab.PlaceTemplate(name, {0, 0, 0});
        ASSERT_NE(element, nullptr);
        Build(lab);
        EXPECT_EQ(element->body, nullptr);
        // Only the two table bodies.
        EXPECT_EQ(Physics(lab).GetObjects().GetCount(), 2u);
    }
}

TEST(TableBodies, TheDeskAndTheSignalGetStaticBodies) {
    Lab lab(lab_kit::CatalogueOptions());
    // No element is placed: the table gets its bodies from the build itself, which is why the
    // counts in the other tests start at two.
    Build(lab);
    for (ObjectTreeNode* node : {lab.game->m_pBarDesk, lab.game->m_pBarSignal}) {
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->body, nullptr);
        EXPECT_EQ(node->body->IsStatic(), 1);
        EXPECT_EQ(node->body->GetNode(), node);
    }
    EXPECT_EQ(lab.game->m_pBarDesk->body->GetShapeCount(), 1u);
}

TEST(TemplateRows, RocketIsPinnedAndLendsItsBodyTheCannonBallHasNoShapes) {
    Lab lab(lab_kit::CatalogueOptions());
    ObjectTreeNode* rocket = lab.PlaceTemplate("tmo_heat_rocket", {1, 1, 0});
    ObjectTreeNode* cannon = lab.PlaceTemplate("tmo_heat_cannon", {-1, 1, 0});
    ObjectTreeNode* sling = lab.PlaceTemplate("tmo_catapult", {0, 2, 0});
    ASSERT_NE(rocket, nullptr);
    ASSERT_NE(cannon, nullptr);
    ASSERT_NE(sling, nullptr);
    Build(lab);
    ObjectTreeNode* body = rocket->FindChild("tmo_heat_rocket_rocket", 0);
    ASSERT_NE(body->body, nullptr);
    ASSERT_NE(body->body->GetPinJoint(), nullptr);
    dVector3 anchor;
    dJointGetHingeAnchor(body->body->GetPinJoint(), anchor);
    EXPECT_NEAR(anchor[0], 1.0, 1e-6);
    EXPECT_NEAR(anchor[1], 1.0, 1e-6);
    // GetBody is non-null for the rocket although it is static, so other code can already reach
    // its ODE body; for the cannon below it is null.
    EXPECT_NE(body->body->GetBody(), nullptr);
    // With both flags at 0 the part no longer takes its place from its parent, so it can later
    // move with its body.
    EXPECT_EQ(body->usesPosRel, 0);
    EXPECT_EQ(body->usesRotRel, 0);
    const ObjectTreeNode* ball = cannon->FindChild("tmo_heat_cannon_ball", 0);
    ASSERT_NE(ball->body, nullptr);
    ASSERT_GT(ball->body->GetShapeCount(), 0u);
    // The ball does have shapes, but they are switched off, so nothing collides with it while it
    // waits in the cannon.
    EXPECT_EQ(dGeomIsEnabled(ball->body->GetShape(0)), 0);
    EXPECT_EQ(ball->body->GetPinJoint(), nullptr);
    // Other bodies keep their shapes enabled and their bodies to themselves.
    EXPECT_NE(dGeomIsEnabled(cannon->body->GetShape(0)), 0);
    EXPECT_EQ(cannon->body->GetBody(), nullptr);
    const ObjectTreeNode* catapultSling = sling->FindChild("tmo_catapult_sling", 0);
    EXPECT_EQ(catapultSling->usesPosRel, 0);
    EXPECT_EQ(catapultSling->usesRotRel, 0);
}

// --- Force fields --------------------------------------------------------------------------

TEST(ForceFields, WindmillsAndBellowsBlowThroughTheirWindConeMagnetsPullThroughTheirCones) {
    Lab lab(lab_kit::CatalogueOptions());
    ObjectTreeNode* windmill = lab.PlaceTemplate("tmo_windmill", {-2, 1, 0});
    ObjectTreeNode* bellows = lab.PlaceTemplate("tmo_wind_bellows", {0, 1, 0});
    ObjectTreeNode* magnet = lab.PlaceTemplate("tmo_magnetic_permanent", {2, 1, 0});
    ASSERT_NE(magnet, nullptr);
    Build(lab);
    const PtrList& fields = Physics(lab).GetForceFields();
    // One field for the windmill, one for the bellows and one for each of the magnet's two poles:
    // 1 + 1 + 2 = 4, in the order of placing.
    ASSERT_EQ(fields.GetCount(), 4u);
    std::vector<const ForceField*> list;
    for (PtrListPos pos = fields.GetHeadPosition(); pos != nullptr;) {
        list.push_back(fields.GetNextAs<ForceField>(pos));
    }
    // Returns the address of the cone inside the tag's attachment. The checks compare addresses,
    // so a field has to use the tag's own cone and not a copy; the tag must therefore outlive the
    // field.
    const auto windCone = [](const ObjectTreeNode* element) {
        const Tag* wind = element->GetTagOfType(kTagTypeWind, 0);
        return &wind->second.As<WindPair>(TagAttachmentKind::kWindPair)->cone;
    };
    EXPECT_EQ(list[0]->pShape, windCone(windmill));
    EXPECT_EQ(list[1]->pShape, windCone(bellows));
    for (int i : {0, 1}) {
        EXPECT_EQ(list[i]->strength, 0.0f);
        EXPECT_EQ(list[i]->mask, 1u);
    }
    for (int i : {0, 1}) {
        const Tag* pole = magnet->GetTagOfType(kTagTypeMagnet, i);
        EXPECT_EQ(list[2 + i]->pShape, pole->second.As<EmitterCone>(TagAttachmentKind::kCone));
        // A negative strength pulls towards the pole. Mask 2 picks out bodies such as the steel
        // ball (mask 3) and leaves the crate (mask 0) alone.
        EXPECT_FLOAT_EQ(list[2 + i]->strength, -0.05f);
        EXPECT_EQ(list[2 + i]->mask, 2u);
    }
}

TEST(TemplateRows, CandleVariantHasOneDynamicBodyFromItsThirdObject) {
    Lab lab(lab_kit::CatalogueOptions());
    ObjectTreeNode* candle = lab.PlaceTemplate("tmo_candle_dyn", {0, 1, 0});
    ASSERT_NE(candle, nullptr);
    Build(lab);
    // The two table bodies and the candle's.
    ASSERT_EQ(Physics(lab).GetObjects().GetCount(), 3u);
    ASSERT_NE(candle->body, nullptr);
    EXPECT_EQ(candle->body->GetNode(), candle);
    EXPECT_EQ(candle->body->GetPose(), candle->GetO(2)->GetWorldMatrix());
}

// --- Moving parts --------------------------------------------------------------------------

struct AxleCase {
    const char* what;
    const char* element;
    int32_t part;        // the child that turns
    // Differs from part for the second scissors blade: child 1 turns about the tag held by child
    // 0.
    int32_t anchorPart;  // the child whose tag holds the axle
    const char* anchorTag;
    bool mirrored;
    // Compared with the hinge motor's greatest torque. ODE drives a hinge towards its target speed
    // with at most this torque, so with a target of 0 it acts as dry friction.
    float friction;
    // False means that the axle may turn without end; low and high are then unused, as for the
    // see-saw.
    bool stops;
    float low;
    float high;
};

class MovingParts : public testing::TestWithParam<AxleCase> {};

TEST_P(MovingParts, FreePartTurnsOnItsAxle) {
    const AxleCase& c = GetParam();
    Lab lab(lab_kit::CatalogueOptions());
    ObjectTreeNode* element = lab.PlaceTemplate(c.element, {0.5f, 1, 0});
    ASSERT_NE(element, nullptr);
    if (c.mirrored) {
        // The mirroring has to happen before the build, since the stops are chosen then. It
        // reverses the sense of turning, so a range from low to high becomes one from -high to
        // -low.
        element->SetScale(-1, 1, 1, 1);
    }
    Build(lab);
    ObjectTreeNode* part = element->GetChild(c.part);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->usesPosRel, 0);
    EXPECT_EQ(part->usesRotRel, 0);
    ASSERT_NE(part->body, nullptr);
    EXPECT_EQ(part->body->IsStatic(), 0);
    const std::vector<dJointID> axles = Axles(part->body);
    ASSERT_EQ(axles.size(), 1u);
    dJointID axle = axles[0];
    // The world is the second side.
    EXPECT_EQ(dJointGetBody(axle, 1), nullptr);
    // The hinge must stand at the tag's place in the world, after the element's position and
    // mirroring are applied; a position relative to the element would be off by its 0.5 in x and 1
    // in y.
    const Tag* tag = element->GetChild(c.anchorPart)->FindTag(c.anchorTag);
    ASSERT_NE(tag, nullptr);
    dVector3 anchor;
    dJointGetHingeAnchor(axle, anchor);
    EXPECT_NEAR(anchor[0], tag->worldPosition.x, 1e-5);
    EXPECT_NEAR(anchor[1], tag->worldPosition.y, 1e-5);
    EXPECT_FLOAT_EQ(static_cast<float>(dJointGetHingeParam(axle, dParamFMax)), c.friction);
    if (c.stops) {
        EXPECT_FLOAT_EQ(static_cast<float>(dJointGetHingeParam(axle, dParamLoStop)), c.low);
        EXPECT_FLOAT_EQ(static_cast<float>(dJointGetHingeParam(axle, dParamHiStop)), c.high);
    } else {
        EXPECT_TRUE(std::isinf(dJointGetHingeParam(axle, dParamLoStop)));
        EXPECT_TRUE(std::isinf(dJointGetHingeParam(axle, dParamHiStop)));
    }
}

// Stops are in radians. Mirrored rows have their limits swapped and negated: the whistle's
// -0.785398 to 0 becomes 0 to 0.785398, and blade 0's -0.8 to 0.01 becomes -0.01 to 0.8. Without
// that a mirrored part would open the wrong way.
INSTANTIATE_TEST_SUITE_P(
    Table, MovingParts,
    testing::Values(AxleCase{"Valve", "tmo_pipe_ventil", 0, 0, "Mechanic01", false, 0.025f, true,
                             -1.5708f, 1.5708f},
                    AxleCase{"Whistle", "tmo_pipe_whistle", 0, 0, "Mechanic01", false, 0.025f, true,
                             -0.785398f, 0.0f},
                    AxleCase{"WhistleMirrored", "tmo_pipe_whistle", 0, 0, "Mechanic01", true,
                             0.025f, true, 0.0f, 0.785398f},
                    AxleCase{"SeeSaw", "tmo_rope_seesaw", 0, 0, "MountBar", false, 0.01f, false, 0,
                             0},
                    // Both blades turn at blade 0's axle, the other way round from each other.
                    AxleCase{"ScissorsBlade0", "tmo_rope_scissors", 0, 0, "Mechanic01", false,
                             0.01f, true, -0.8f, 0.01f},
                    AxleCase{"ScissorsBlade1", "tmo_rope_scissors", 1, 0, "Mechanic01", false,
                             0.01f, true, -0.01f, 0.8f},
                    AxleCase{"ScissorsBlade0Mirrored", "tmo_rope_scissors", 0, 0, "Mechanic01",
                             true, 0.01f, true, -0.01f, 0.8f},
                    AxleCase{"ScissorsBlade1Mirrored", "tmo_rope_scissors", 1, 0, "Mechanic01",
                             true, 0.01f, true, -0.8f, 0.01f},
                    AxleCase{"Bow", "tmo_rope_crossbow", 1, 1, "Mechanic01", false, 0.1f, true,
                             -0.785398f, 0.0f},
                    AxleCase{"BowMirrored", "tmo_rope_crossbow", 1, 1, "Mechanic01", true, 0.1f,
                             true, 0.0f, 0.785398f}),
    [](const testing::TestParamInfo<AxleCase>& info) { return info.param.what; });

TEST(MovingParts, ScissorsStartAndTheCrossbowIsReady) {
    Lab lab(lab_kit::CatalogueOptions());
    // An unusual time, so that the scissors' eventTime can be seen to come from the lab's clock at
    // the build and not from a default of 0.
    lab.clock = 12.5;
    ObjectTreeNode* scissors = lab.PlaceTemplate("tmo_rope_scissors", {0, 1, 0});
    ObjectTreeNode* crossbow = lab.PlaceTemplate("tmo_rope_crossbow", {1, 1, 0});
    ASSERT_NE(crossbow, nullptr);
    // Leftovers as if from an earlier run: the build must reset valN and the velocity, or the
    // crossbow would not count as ready.
    crossbow->valN = 2;
    crossbow->GetChild(0)->velocity = 4.0f;
    Build(lab);
    EXPECT_EQ(scissors->valF, 2.0f);
    EXPECT_EQ(scissors->eventTime, 12.5);
    EXPECT_EQ(crossbow->valN, 0);
    const ObjectTreeNode* bolt = crossbow->GetChild(0);
    EXPECT_EQ(bolt->usesPosRel, 0);
    EXPECT_EQ(bolt->usesRotRel, 0);
    EXPECT_EQ(bolt->velocity, 0.0f);
    // No axle on the bolt or on the valve's pipe.
    EXPECT_TRUE(Axles(bolt->body).empty());
}

// --- Rope chains ---------------------------------------------------------------------------

TEST(RopeChains, EveryRopeWithBothTagsGetsItsChainFromTheToTag) {
    Lab lab(lab_kit::CatalogueOptions());
    ObjectTreeNode* hook = lab.PlaceTemplate("tmo_rope_hook", {3, 2, 0});
    ObjectTreeNode* weight = lab.PlaceTemplate("tmo_weight", {3, 1, 0});
    ObjectTreeNode* bucket = lab.PlaceTemplate("tmo_bucket", {4, 1, 0});
    ASSERT_NE(bucket, nullptr);
    // The steps of Build are spelled out because the connections are made between them: chains
    // come from the ropes that exist when BuildPhysics runs.
    lab.InitPlaced();
    ConnectionManager& connections = *lab.game->m_pConnections;
    Tag* hookTag = Lab::TagOf(hook, "Rope01");
    Tag* weightTag = Lab::TagOf(weight, "Rope01");
    Connection* rope = connections.Create(weightTag, hookTag, nullptr);
    Connection* loose = connections.Create(Lab::TagOf(bucket, "Rope01"), nullptr, nullptr);
    ASSERT_NE(rope, nullptr);
    ASSERT_NE(loose, nullptr);
    lab.game->BuildPhysics();
    ASSERT_NE(rope->chain, nullptr);
    ASSERT_TRUE(rope->chain->IsBuilt());
    // The row is body, six links, body, and a joint sits between neighbours: seven joints for six
    // links.
    EXPECT_EQ(rope->chain->GetLinkCount(), 6u);
    EXPECT_EQ(rope->chain->GetJointCount(), 7u);
    // From the to-tag (the hook) to the from-tag (the weight), fastened to their nodes' bodies.
    EXPECT_EQ(rope->chain->GetStartObject(), hook->body);
    EXPECT_EQ(rope->chain->GetEndObject(), weight->body);
    EXPECT_EQ(rope->chain->GetStartPoint(), hookTag->worldPosition);
    EXPECT_EQ(rope->chain->GetEndPoint(), weightTag->worldPosition);
    EXPECT_TRUE(loose->chain == nullptr || !loose->chain->IsBuilt());
    EXPECT_EQ(Physics(lab).GetChains().GetCount(), 1u);
    // A rebuild releases the first chain with the world and builds it again on the new bodies.
    lab.game->BuildPhysics();
    EXPECT_EQ(Physics(lab).GetChains().GetCount(), 1u);
    ASSERT_TRUE(rope->chain->IsBuilt());
    EXPECT_EQ(rope->chain->GetEndObject(), weight->body);
    // A step would run into any joint still tied to a body of the released world.
    Physics(lab).Step(0.005);
}

// --- Rebuilding ----------------------------------------------------------------------------

TEST(BuildPhysics, TwiceGivesTheSameWorldAndForgetsTheOldBodies) {
    Lab lab(lab_kit::CatalogueOptions());
    for (const char* name : {"tmo_rope_scissors", "tmo_windmill", "tmo_ball_tennis",
                             "tmo_heat_rocket", "tmo_magnetic_permanent", "tmo_crate"}) {
        lab.PlaceTemplate(name, {0, 1, 0});
    }
    Build(lab);
    const uint32_t objects = Physics(lab).GetObjects().GetCount();
    const uint32_t fields = Physics(lab).GetForceFields().GetCount();
    lab.game->BuildPhysics();
    EXPECT_EQ(Physics(lab).GetObjects().GetCount(), objects);
    EXPECT_EQ(Physics(lab).GetForceFields().GetCount(), fields);
    // Nodes that get no body in the next build must not keep their deleted one: a ball that
    // became an animated part, and a crate whose body a rule took out of the world.
    ObjectTreeNode* ball = lab.Node("tmo_ball_tennis");
    ObjectTreeNode* crate = lab.Node("tmo_crate");
    ASSERT_NE(crate, nullptr);
    Physics(lab).RemoveObject(crate->body);
    // Value 2 marks an animated part, which gets no body. The ball's node still carries its
    // pointer from the previous build at this moment, and the next build has to clear it: creating
    // bodies alone would never overwrite it.
    crate->GetO(0)->value = 2.0f;
    ball->GetO(0)->value = 2.0f;
    lab.game->BuildPhysics();
    EXPECT_EQ(Physics(lab).GetObjects().GetCount(), objects - 2);
    EXPECT_EQ(ball->body, nullptr);
    EXPECT_EQ(crate->body, nullptr);
    Physics(lab).Step(0.005);
}

// --- Physics smoke runs (two steps of 0.005 s a tick) --------------------------------------

// Until the contact rules install theirs, every touching pair makes its contacts.
void AcceptContacts(Lab& lab) {
    // Call this after Build: the handler is set on the world, which Physics reaches through the
    // game.
    Physics(lab).SetContactHandler([](CollisionRecord*, void*) { return 1; });
}

// Advances the physics alone: no rules run and no transforms are refreshed here, which is why the
// tests read positions from the bodies and not from the nodes.
void Tick(Lab& lab) {
    Physics(lab).Step(0.005);
    Physics(lab).Step(0.005);
}

TEST(PhysicsSmoke, TennisBallComesToRestOnABoardInThePlane) {
    Lab lab(lab_kit::CatalogueOptions());
    // Clear of the laboratory's desk (a box of half size 0.5 at the origin).
    lab.PlaceTemplate("tmo_board", {3, 0, 0});
    ObjectTreeNode* ball = lab.PlaceTemplate("tmo_ball_tennis", {3, 1.0f, 0});
    Build(lab);
    AcceptContacts(lab);
    ASSERT_NE(ball->body, nullptr);
    int restedAt = -1;
    for (int tick = 0; tick < 300 && restedAt < 0; ++tick) {
        Tick(lab);
        D3DXVECTOR3 at, v;
        ball->body->GetPosition(&at);
        ball->body->GetLinearVel(&v);
        ASSERT_NEAR(at.z, 0.0f, 1e-6f);

        // Speed is also small for a moment at the top of a bounce, so the height check after the
        // loop is needed to show that the ball lies on the board.
        if (std::fabs(v.x) + std::fabs(v.y) < 1e-3f) {
            restedAt = tick;
        }
    }
    EXPECT_GE(restedAt, 0);
    D3DXVECTOR3 at;
    ball->body->GetPosition(&at);
    // On the board's top (0.05) at the ball's radius (0.04).
    EXPECT_NEAR(at.y, 0.09f, 0.01f);
}

// Where a body moves in 100 ticks, x only (gravity pulls every one down alike).
float DriftX(const char* source, D3DXVECTOR3 sourceAt, const char* target, D3DXVECTOR3 at) {
    // A fresh lab per call, so two drifts can be compared without one run touching the other. A
    // null source leaves the target alone in the world, apart from the table.
    Lab lab(lab_kit::CatalogueOptions());
    if (source != nullptr) {
        lab.PlaceTemplate(source, sourceAt);
    }
    ObjectTreeNode* body = lab.PlaceTemplate(target, at);
    Build(lab);
    AcceptContacts(lab);
    // GoogleTest's ASSERT macros return without a value and cannot be used in a function that
    // returns a float, hence an EXPECT and a return by hand. The 0 must not be read as no drift;
    // the EXPECT has already failed the test.
    EXPECT_NE(body->body, nullptr);
    if (body->body == nullptr) {
        return 0.0f;
    }
    D3DXVECTOR3 start, end;
    body->body->GetPosition(&start);
    for (int tick = 0; tick < 100; ++tick) {
        Tick(lab);
    }
    body->body->GetPosition(&end);
    return end.x - start.x;
}

TEST(PhysicsSmoke, MagnetPullsSteelButNotACrate) {
    // The magnet's first pole faces +x from its right side; both clear of the desk.
    const D3DXVECTOR3 magnet(3, 1, 0);
    const D3DXVECTOR3 target(3.45f, 1, 0);
    // The target stands 0.45 to the right, so a pull shows as negative x. The steel ball's mask 3
    // contains the magnet field's 2; the crate's mask 0 does not, and it must keep its x.
    EXPECT_LT(DriftX("tmo_magnetic_permanent", magnet, "tmo_ball_steel", target), -0.01f);
    EXPECT_NEAR(DriftX("tmo_magnetic_permanent", magnet, "tmo_crate", target), 0.0f, 1e-6f);
}

// The glass ball has mask 1, so the wind field does apply to it; it keeps its x because the
// strength is 0 after the build and Tick runs no rule that would raise it.
TEST(PhysicsSmoke, WindmillOfStrengthZeroPushesNothing) {
    // The wind tag faces +x; the balloon is in mask 1, which wind blows on.
    EXPECT_NEAR(DriftX("tmo_windmill", {3, 1, 0}, "tmo_ball_glass", {3.5f, 1.2f, 0}), 0.0f, 1e-6f);
}

// --- Broken templates ----------------------------------------------------------------------

struct BrokenCase {
    const char* what;
    const char* element;
    const char* part;  // what the log line names
};

// The broken templates, built in code as the catalogue's are, without the named part.
TemplateSpec BrokenTemplate(const std::string& name) {
    const ObjectSpec base = ObjectSpec().Box({0, 0, 0}, {0.1f, 0.05f, 0.1f}).Value(0.5f);
    // Makes a moving child with value 1.5, hence a dynamic body. With withAxle false it has the
    // body but no Mechanic01 tag, so the set-up finds a part to turn and nowhere to put the hinge.
    const auto moving = [](const char* child, bool withAxle) {
        ObjectSpec o = ObjectSpec().Named(child).Box({0, 0, 0}, {0.02f, 0.1f, 0.1f}).Value(1.5f);
        if (withAxle) {
            o.Tag("Mechanic01", {0, 0, 0});
        }
        return TemplateSpec(child).Object(o);
    };
    if (name == "tmo_pipe_ventil") {
        return TemplateSpec(name).Object(base).Child(moving("lever", false));
    }
    if (name == "tmo_rope_scissors") {
        // One child where two blades are expected; blade 0 is complete, so the second is all that
        // is missing.
        return TemplateSpec(name).Object(base).Child(moving("blade0", true));
    }
    if (name == "tmo_heat_cannon") {
        // The barrel has value 2.0 and so no body, and it has no child for the ball. The check of
        // the first child's body in the test below allows for this.
        return TemplateSpec(name).Object(base).Child(TemplateSpec("barrel").Object(
            ObjectSpec().Named("barrel").Box({0, 0, 0}, {0.1f, 0.1f, 0.1f}).Value(2.0f)));
    }
    return TemplateSpec(name).Object(base);  // a windmill without its wind tag
}

class BrokenTemplates : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTemplates, MissingPartIsLoggedAndSkipped) {
    const BrokenCase& c = GetParam();
    Lab lab;
    ObjectTreeNode* element = lab.Place(lab.AddTemplate(BrokenTemplate(c.element)), {0, 1, 0});
    ASSERT_NE(element, nullptr);
    Build(lab);
    const std::string log = lab.LogText();
    const std::string line = std::string("CZORLevel::SetupPhysics - ") + c.element + ": " + c.part;
    size_t count = 0;
    // Counts all messages of the set-up, not just the expected one; the total must be 1, so one
    // missing part causes no follow-up messages. Going on from at + 1 makes the search move past
    // the match.
    for (size_t at = log.find("CZORLevel::SetupPhysics"); at != std::string::npos;
         at = log.find("CZORLevel::SetupPhysics", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u) << log;
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The rest is set up as usual.
    ASSERT_NE(element->body, nullptr);
    EXPECT_EQ(element->body->IsStatic(), 1);
    // A child without a body, like the cannon's barrel, is passed over; the valve's lever is let
    // go from its parent even though its axle is missing.
    if (element->GetChildCount() > 0 && element->GetChild(0)->body != nullptr) {
        EXPECT_EQ(element->GetChild(0)->usesPosRel, 0);
    }
    // Even the windmill must have none: without the wind tag there is no cone for a field to blow
    // through.
    EXPECT_EQ(Physics(lab).GetForceFields().GetCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenTemplates,
    testing::Values(BrokenCase{"ValveWithoutAxleTag", "tmo_pipe_ventil", "Mechanic01"},
                    BrokenCase{"ScissorsWithoutBlade1", "tmo_rope_scissors", "blade 1"},
                    BrokenCase{"CannonWithoutBall", "tmo_heat_cannon", "tmo_heat_cannon_ball"},
                    BrokenCase{"WindmillWithoutWindTag", "tmo_windmill", "wind tag"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return info.param.what; });

TEST(BrokenTemplates, ScissorsWithoutBlade1StillTurnBlade0) {
    Lab lab;
    ObjectTreeNode* scissors =
        lab.Place(lab.AddTemplate(BrokenTemplate("tmo_rope_scissors")), {0, 1, 0});
    ASSERT_NE(scissors, nullptr);
    Build(lab);
    // Blade 0 gets its hinge although blade 1 is missing, and valF is set as for complete
    // scissors: one missing part must not end the set-up early.
    EXPECT_EQ(Axles(scissors->GetChild(0)->body).size(), 1u);
    EXPECT_EQ(scissors->valF, 2.0f);
}

}  // namespace
