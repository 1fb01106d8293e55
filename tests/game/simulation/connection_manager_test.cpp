/*
 * Checks how a connection between two tags is made, shaped, drawn and removed. Most tests share a
 * fixture with two elements 2.0 apart and either call the manager's Create, which leaves the tags
 * untouched, or go through the level's ConnectTags, which also enters the record in both tags. A
 * record has to exist before UpdateAll can shape it, and UpdateAll takes 0 for a stopped game and
 * 1 for a running one; Simulate then lets a built chain shape its rope, and Draw turns the points
 * into strips. The belt outline is also tested alone, as a pure function of two circles.
 */
#include "game/simulation/connection_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/vertex_formats.h"
#include "game/scene/rope_chain.h"
#include "game/scene/tag_category.h"
#include "game/scene/verlet_rope.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

constexpr float kPi = 3.14159265f;

// An element with one tag of each connection kind, a pipe and a tag of no category; its VALF
// is the radius its connections take.
TemplateSpec Joint(const char* name, float radius) {
    // All tags sit at the element's centre, so the world position of a tag equals the place of its
    // element and the expected points can be read straight from the placements.
    return TemplateSpec(name).ValF(radius).Object(ObjectSpec()
                                                      .Box({0, 0, 0}, {0.1f, 0.1f, 0.1f})
                                                      .Tag("Power01", {0, 0, 0})
                                                      .Tag("Wheel01", {0, 0, 0})
                                                      .Tag("Rope01", {0, 0, 0})
                                                      .Tag("Bolt01", {0, 0, 0}));
}

// The two elements have different radii, 0.4 and 0.25, so a mix-up of the from and to ends shows
// in the results.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        jointA = lab.AddTemplate(Joint("tmo_joint_a", 0.4f));
        jointB = lab.AddTemplate(Joint("tmo_joint_b", 0.25f));
        a = lab.Place(jointA, {0, 0, 0});
        b = lab.Place(jointB, {2, 0, 0});
    }
    ConnectionManager& Manager() { return *lab.game->m_pConnections; }
    Shader* Look(const char* name) { return lab.shaders.Find(name); }
    // Links the two elements' tags of the text and connects them as a restore does.
    Connection* Connect(const char* tag, float linkValue = 0.0f) {
        Tag* from = Lab::TagOf(a, tag);
        Tag* to = Lab::TagOf(b, tag);
        lab.Link(from, to);
        // Has to be set before ConnectTags, which takes the new record's unlocked flag from the to
        // tag's value: 1.0 gives 1, and the default 0.0 leaves it 0.
        to->linkValue = linkValue;
        return lab.Level().ConnectTags(from, to, Look("power_cable"));
    }
    void MoveB(D3DXVECTOR3 to) {
        b->pos = to;
        // Tags keep a stored world position. Without this refresh it would still be the old one,
        // and the manager would see no movement.
        lab.Live().UpdateTransforms(nullptr);
    }

    Lab lab;
    ObjectTreeNode* jointA = nullptr;
    ObjectTreeNode* jointB = nullptr;
    ObjectTreeNode* a = nullptr;
    ObjectTreeNode* b = nullptr;
};

// Compares each axis on its own with a strict limit. A NaN coordinate makes its comparison false,
// so such a point is never near another.
bool Near(const D3DXVECTOR3& p, const D3DXVECTOR3& q, float eps = 1e-5f) {
    return std::fabs(p.x - q.x) < eps && std::fabs(p.y - q.y) < eps && std::fabs(p.z - q.z) < eps;
}

// An empty list passes as well, so this says nothing about whether there are points; where that
// matters, the count is checked separately.
bool Finite(const PointList& list) {
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        const D3DXVECTOR3& p = list.GetPoint(i);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            return false;
        }
    }
    return true;
}

TEST_F(ConnectionTest, CreateGivesEachKindItsRope) {
    const struct {
        const char* tag;
        uint8_t kind;
        bool cable;
        bool chain;
    } kCases[] = {
        {"Power01", kTagTypePower, true, false},  // a cable sags as a Verlet rope
        {"Rope01", kTagTypeRope, false, true},    // a rope becomes a chain during a run
        {"Wheel01", kTagTypeBelt, false, false},  // a belt has no rope
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tag);
        // Called directly and not through ConnectTags, which is why the tags' attachment slots are
        // still empty at the end of each turn.
        Connection* made =
            Manager().Create(Lab::TagOf(a, c.tag), Lab::TagOf(b, c.tag), Look("rope"));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->kind, c.kind);
        EXPECT_EQ(made->category, Lab::TagOf(a, c.tag)->category);
        EXPECT_EQ(made->cable != nullptr, c.cable);
        EXPECT_EQ(made->chain != nullptr, c.chain);
        if (made->cable != nullptr) {
            // The cable is longer than the 2.0 between its tags, which leaves slack to sag. At
            // 0.15 per segment, 3.0 makes 20 segments.
            EXPECT_FLOAT_EQ(made->cable->GetLength(), 3.0f);
            EXPECT_FLOAT_EQ(made->cable->GetSegmentLength(), 0.15f);
        }
        if (made->chain != nullptr) {
            // Creating the record only prepares the chain. Its bodies need a physics world and
            // come from a separate Build call.
            EXPECT_FALSE(made->chain->IsBuilt());
        }
        // The radii are the VALF of each tag's element: 0.4 on the from side, 0.25 on the to side.
        EXPECT_FLOAT_EQ(made->fromRadius, 0.4f);
        EXPECT_FLOAT_EQ(made->toRadius, 0.25f);
        EXPECT_EQ(made->unlocked, 0);
        EXPECT_EQ(made->draw, 1);
        EXPECT_EQ(made->secondFlag, 1);
        EXPECT_EQ(made->shader, Look("rope"));
        // The tags are the caller's business.
        EXPECT_TRUE(Lab::TagOf(a, c.tag)->first.IsEmpty());
    }
    EXPECT_EQ(Manager().GetCount(), 3u);

    // With no to tag there is no element to read a radius from, and 0.125 is used in its place.
    // The connection is still made.
    Connection* loose = Manager().Create(Lab::TagOf(a, "Wheel01"), nullptr, nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_FLOAT_EQ(loose->toRadius, 0.125f);
    // Without a category there is no kind.
    EXPECT_EQ(Manager().Create(Lab::TagOf(a, "Bolt01"), nullptr, nullptr), nullptr);
}

TEST_F(ConnectionTest, RemoveFreesTheRecordAndClearsItsTags) {
    Connection* cable = Connect("Power01");
    ASSERT_NE(cable, nullptr);
    // Remove undoes what ConnectTags entered: afterwards neither tag holds the record, while the
    // partner pointers of the link stay.
    Manager().Remove(cable);
    EXPECT_EQ(Manager().GetCount(), 0u);
    EXPECT_TRUE(Lab::TagOf(a, "Power01")->first.IsEmpty());
    EXPECT_TRUE(Lab::TagOf(b, "Power01")->first.IsEmpty());
    // The link is the level's business.
    EXPECT_EQ(Lab::TagOf(a, "Power01")->partner, Lab::TagOf(b, "Power01"));
    // The pointer refers to a freed record by now, so Remove has to compare it with its list
    // before reading anything through it.
    Manager().Remove(cable);  // no longer listed: ignored
    Manager().Remove(nullptr);
}

TEST_F(ConnectionTest, ManagerOutlivesTheTagsOfItsRecords) {
    // The manager at exit: every 3D object is gone before it.
    auto manager = std::make_unique<ConnectionManager>(&lab.gpu.Object(), nullptr);
    ASSERT_NE(manager->Create(Lab::TagOf(a, "Power01"), Lab::TagOf(b, "Power01"), nullptr),
              nullptr);
    ASSERT_NE(manager->Create(Lab::TagOf(a, "Rope01"), Lab::TagOf(b, "Rope01"), nullptr), nullptr);
    ASSERT_NE(manager->Create(Lab::TagOf(a, "Wheel01"), Lab::TagOf(b, "Wheel01"), nullptr),
              nullptr);
    // Destroys both elements with their tags, which leaves every record with dangling tag
    // pointers. The fixture's a and b must not be used after this either.
    lab.Elements()->DeleteChildren();
    manager.reset();  // AddressSanitizer: no tag is read
}

TEST(BuildBelt, EqualWheelsRunParallelToTheCentreLine) {
    PointList points;
    ConnectionManager::BuildBelt(&points, {0, 0, 0}, 0.5f, 10, {2, 0, 0}, 0.5f, 20);
    // A wheel cut into n segments gives n + 1 points: 11 for wheel A at indices 0 to 10, and 21
    // for wheel B at 11 to 31, 32 together. The last point is joined to the first by the closed
    // flag and not by a repeated point.
    ASSERT_EQ(points.GetCount(), 32u);
    EXPECT_EQ(points.IsClosed(), 1u);
    // a = pi/2: the belt leaves wheel A straight up from its centre.
    EXPECT_TRUE(Near(points.GetPoint(0), D3DXVECTOR3(0, 0.5f, 0)));
    // Both straight runs: from the last point on A to the first on B, and the closing one.
    EXPECT_NEAR(points.GetPoint(10).y, points.GetPoint(11).y, 1e-5f);
    EXPECT_NEAR(points.GetPoint(31).y, points.GetPoint(0).y, 1e-5f);
    EXPECT_TRUE(Near(points.GetPoint(10), D3DXVECTOR3(0, -0.5f, 0)));
    EXPECT_TRUE(Near(points.GetPoint(11), D3DXVECTOR3(2, -0.5f, 0)));
}

TEST(BuildBelt, LargerWheelAWrapsMoreThanHalf) {
    PointList points;
    ConnectionManager::BuildBelt(&points, {0, 0, 0}, 0.8f, 10, {2, 0, 0}, 0.3f, 20);
    ASSERT_EQ(points.GetCount(), 32u);
    const D3DXVECTOR3 start = points.GetPoint(0);
    // Wheel A is centred at the origin, so the angle of its first point can be taken from the
    // coordinates directly.
    const float a = std::atan2(start.y, start.x);
    EXPECT_LT(a, kPi / 2);
    // The cosine is the radius difference over the distance: (0.8 - 0.3) / 2.0 = 0.25, so a is
    // about 1.318. The arc on wheel A is then 2 pi - 2 * 1.318, about 3.65, which is more than
    // half a turn.
    EXPECT_NEAR(a, std::acos(0.5f / 2.0f), 1e-5f);
    EXPECT_GT(2 * kPi - 2 * a, kPi);  // the arc on wheel A
}

TEST(BuildBelt, DegenerateWheelsGiveNoNaN) {
    PointList points;
    // Closer than the radius difference: the cosine would be 1.6.
    ConnectionManager::BuildBelt(&points, {0, 0, 0}, 1.0f, 10, {0.5f, 0, 0}, 0.2f, 20);
    EXPECT_EQ(points.GetCount(), 32u);
    EXPECT_TRUE(Finite(points));
    // With the radii exchanged the cosine would be -1.6, beyond the other end of the range where
    // acos gives a number.
    ConnectionManager::BuildBelt(&points, {0, 0, 0}, 0.2f, 10, {0.5f, 0, 0}, 1.0f, 20);
    EXPECT_TRUE(Finite(points));
    // Coincident centres give no direction: the list stays as it was.
    PointList kept;
    // A point put in beforehand shows that the list is not even cleared when there is no direction
    // to build along.
    kept.Append(D3DXVECTOR3(7, 7, 7));
    ConnectionManager::BuildBelt(&kept, {1, 1, 0}, 0.5f, 10, {1, 1, 0}, 0.5f, 20);
    ASSERT_EQ(kept.GetCount(), 1u);
    EXPECT_TRUE(Near(kept.GetPoint(0), D3DXVECTOR3(7, 7, 7)));
}

TEST_F(ConnectionTest, BeltIsRebuiltOnlyWhenATagMoved) {
    Connection* belt = Connect("Wheel01");
    ASSERT_NE(belt, nullptr);
    // The first update builds the outline, with 32 points for the default belt.
    Manager().UpdateAll(0);
    ASSERT_EQ(belt->points.GetCount(), 32u);
    // A marker that a rebuild would drop.
    belt->points.Append(D3DXVECTOR3(9, 9, 9));
    // Neither a stopped nor a running update may rebuild while both tags stay put, so the extra
    // point survives and the count is 32 + 1.
    Manager().UpdateAll(0);
    Manager().UpdateAll(1);
    EXPECT_EQ(belt->points.GetCount(), 33u);
    MoveB({3, 1, 0});
    // A moved tag triggers the rebuild during a run too, and the new outline replaces the list
    // together with the marker.
    Manager().UpdateAll(1);
    EXPECT_EQ(belt->points.GetCount(), 32u);
    EXPECT_TRUE(Near(belt->toPoint, Lab::TagOf(b, "Wheel01")->worldPosition));
}

TEST_F(ConnectionTest, StoppedCableIsRepinnedOnEveryUpdate) {
    Connection* cable = Connect("Power01");
    ASSERT_NE(cable, nullptr);
    Manager().UpdateAll(0);
    // The ends are pinned at the tags' x and y but 0.1 lower in z than the tags themselves.
    EXPECT_TRUE(Near(cable->cable->GetStart(), D3DXVECTOR3(0, 0, -0.1f)));
    EXPECT_TRUE(Near(cable->cable->GetEnd(), D3DXVECTOR3(2, 0, -0.1f)));
    // Unmoved tags still pin the rope again.
    cable->cable->PinStart(D3DXVECTOR3(1, 0, 0));
    Manager().UpdateAll(0);
    EXPECT_TRUE(Near(cable->cable->GetStart(), D3DXVECTOR3(0, 0, -0.1f)));
    MoveB({2, 1, 0});
    Manager().UpdateAll(0);
    EXPECT_TRUE(Near(cable->cable->GetEnd(), D3DXVECTOR3(2, 1, -0.1f)));
    // Running, the cable keeps its shape.
    cable->cable->PinStart(D3DXVECTOR3(1, 0, 0));
    // A running update must not pin the ends again, so the displaced start stays.
    Manager().UpdateAll(1);
    EXPECT_TRUE(Near(cable->cable->GetStart(), D3DXVECTOR3(1, 0, 0)));
}

TEST_F(ConnectionTest, StoppedRopeIsStraightFromItsFromTag) {
    Connection* rope = Connect("Rope01");
    ASSERT_NE(rope, nullptr);
    Manager().UpdateAll(0);
    ASSERT_EQ(rope->points.GetCount(), 2u);
    // Stopped, the points run from the from tag to the to tag. A run reverses this order, so code
    // that reads the first point has to know the state.
    EXPECT_TRUE(Near(rope->points.GetPoint(0), D3DXVECTOR3(0, 0, 0)));
    EXPECT_TRUE(Near(rope->points.GetPoint(1), D3DXVECTOR3(2, 0, 0)));
    // An unbuilt chain gives no shape while running.
    Manager().Simulate(0.01, 1);
    EXPECT_EQ(rope->points.GetCount(), 2u);
}

TEST_F(ConnectionTest, RunningRopeFollowsItsChainFromTheToTag) {
    Connection* rope = Connect("Rope01");
    ASSERT_NE(rope, nullptr);
    // The chain is built from the to tag's place at x = 2 to the from tag's at x = 0, and the
    // points come out in that order.
    ASSERT_TRUE(
        rope->chain->Build(lab.game->m_pPhysics.get(), {2, 0, 0}, {0, 0, 0}, nullptr, nullptr, 4));
    Manager().UpdateAll(1);
    Manager().Simulate(0.01, 1);
    const PointList& points = rope->points;
    // The stopped line has exactly two points, so a longer list proves that the shape came from
    // the chain.
    ASSERT_GT(points.GetCount(), 2u);
    // The limits are loose because the chain may move during the step; they only have to tell the
    // two ends apart.
    EXPECT_GT(points.GetPoint(0).x, 1.5f);
    EXPECT_LT(points.GetPoint(points.GetCount() - 1).x, 0.5f);
    EXPECT_EQ(points.GetPoint(0).z, 0.0f);
    // The controller's end releases the chain before the physics world goes.
}

TEST_F(ConnectionTest, ConnectTagsRefusals) {
    Tag* bolt = Lab::TagOf(a, "Bolt01");
    // A tag without a category is refused at either end, first as the from tag and then as the to
    // tag.
    EXPECT_EQ(lab.Level().ConnectTags(bolt, Lab::TagOf(b, "Power01"), nullptr), nullptr);
    EXPECT_EQ(lab.Level().ConnectTags(Lab::TagOf(a, "Power01"), bolt, nullptr), nullptr);
    Connection* first = Connect("Power01", 1.0f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->unlocked, 1);
    // Both ends hold the same record, so it can be found from either tag.
    EXPECT_EQ(Lab::TagOf(a, "Power01")->first.As<Connection>(TagAttachmentKind::kConnection),
              first);
    EXPECT_EQ(Lab::TagOf(b, "Power01")->first.As<Connection>(TagAttachmentKind::kConnection),
              first);
    EXPECT_FLOAT_EQ(first->cable->GetLength(), 3.0f);
    // The pair is already connected, so a second attempt gives null. The count below confirms that
    // no refused call left a record behind.
    EXPECT_EQ(lab.Level().ConnectTags(Lab::TagOf(a, "Power01"), Lab::TagOf(b, "Power01"), nullptr),
              nullptr);
    EXPECT_EQ(Manager().GetCount(), 1u);
    // A link value of 0.7 truncates to 0.
    EXPECT_EQ(Connect("Wheel01", 0.7f)->unlocked, 0);
}

TEST_F(ConnectionTest, RestoreMakesOneConnectionPerPairAndLetsCablesSag) {
    for (const char* tag : {"Wheel01", "Power01", "Rope01"}) {
        // Only linked, not connected: the restore has to find the pairs by itself through the
        // partner pointers.
        lab.Link(Lab::TagOf(a, tag), Lab::TagOf(b, tag));
    }
    // A pipe pair is no connection.
    ObjectTreeNode* pipes = lab.AddTemplate(
        TemplateSpec("tmo_pipe")
            .Object(ObjectSpec().Box({0, 0, 0}, {0.1f, 0.1f, 0.1f}).Tag("Pipe01", {0, 0, 0})));
    ObjectTreeNode* p = lab.Place(pipes, {0, 1, 0});
    ObjectTreeNode* q = lab.Place(pipes, {1, 1, 0});
    // The pipe's tag is called Pipe01; the text without its number is enough to find it.
    lab.Link(Lab::TagOf(p, "Pipe"), Lab::TagOf(q, "Pipe"));

    // Three pairs with two tags each account for the 6, yet each pair gets one record. The pipe
    // pair adds to neither number.
    EXPECT_EQ(lab.Level().RestoreConnections(), 6);
    ASSERT_EQ(Manager().GetCount(), 3u);
    // The restore is given no shader, so it picks the look from the kind of the connection.
    const struct {
        const char* tag;
        const char* look;
    } kLooks[] = {{"Wheel01", "drive_belt"}, {"Power01", "power_cable"}, {"Rope01", "rope"}};
    for (const auto& l : kLooks) {
        const Connection* c =
            Lab::TagOf(a, l.tag)->first.As<Connection>(TagAttachmentKind::kConnection);
        ASSERT_NE(c, nullptr) << l.tag;
        EXPECT_EQ(c->shader, Look(l.look)) << l.tag;
    }
    // The cable between tags 2.0 apart hangs below the straight line after one second.
    const Connection* cable =
        Lab::TagOf(a, "Power01")->first.As<Connection>(TagAttachmentKind::kConnection);
    ASSERT_GT(cable->points.GetCount(), 2u);
    // Both tags lie at y = 0, so a straight cable would have its middle there too. The test calls
    // neither UpdateAll nor Simulate, so the sag comes from the restore itself.
    const D3DXVECTOR3& middle = cable->points.GetPoint(cable->points.GetCount() / 2);
    EXPECT_LT(middle.y, -0.1f);
    EXPECT_TRUE(Finite(cable->points));
}

TEST_F(ConnectionTest, DrawsOneStripPerPassOfEachDrawnRecord) {
    lab.UseCamera();
    Connection* rope = Connect("Rope01");
    Connection* hidden = Connect("Wheel01");
    ASSERT_NE(rope, nullptr);
    ASSERT_NE(hidden, nullptr);
    rope->shader = Look("fuze");  // two passes
    hidden->draw = 0;
    // Gives the rope its two points; without an update there would be no shape to draw.
    Manager().UpdateAll(0);
    // Drops the calls recorded so far, so the counts below belong to Draw alone.
    lab.gpu.Journal().Clear();
    Manager().Draw();
    // One visible record times two passes. The hidden belt adds nothing.
    EXPECT_EQ(lab.gpu.Journal().Count("DrawPrimitive"), 2u);
    const std::vector<VertexPCT2> v = lab.gpu.Drawn<VertexPCT2>("DrawPrimitive");
    // Each of the rope's two points is widened into a pair of vertices. The first two belong to
    // the same point, so their distance is the width of the strip.
    ASSERT_EQ(v.size(), 4u);
    const D3DXVECTOR3 across(v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z);
    EXPECT_NEAR(std::sqrt(across.x * across.x + across.y * across.y + across.z * across.z), 0.03f,
                1e-5f);
    EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);

    rope->draw = 0;
    lab.gpu.Journal().Clear();
    Manager().Draw();
    EXPECT_EQ(lab.gpu.Journal().Count("DrawPrimitive"), 0u);
}

}  // namespace
