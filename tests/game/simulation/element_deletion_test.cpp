/*
 * Checks that taking elements and connections out of a level leaves nothing behind that still
 * refers to them. The tests place small elements, tie them together with cables, pipes, target
 * links, effects or physics bodies, and then call Disconnect, RemoveConnections, DeleteElement or
 * DeleteElements. Afterwards they check the returned belt, cable and rope counts, the level's link
 * count, the snap points of surviving partners, and the totals held by the effect list, the cones,
 * the physics world and the connection manager.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/scene/effect_list.h"
#include "game/scene/particle_chain.h"
#include "game/scene/physics_world.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/fuse.h"
#include "platform/d3dx/d3dx_math.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

ObjectSpec Body() {
    return ObjectSpec().Box({0, 0, 0}, {0.1f, 0.1f, 0.1f});
}

// The elements of these tests: each names what its snap points carry.
TemplateSpec Element(const std::string& name) {
    // A name without a branch below gives a template with no object, snap points or children. A
    // battery has one Power and one Pipe point, so two of them can share a cable and a pipe at
    // once.
    TemplateSpec t(name);
    if (name == "tmo_battery") {
        t.Object(Body().Tag("Power01", {0.1f, 0, 0}).Tag("Pipe01", {-0.1f, 0, 0}));
    } else if (name == "tmo_candle") {
        t.ValF(1).Object(Body().Tag("Heat01", {0, 0.2f, 0}, {0, 1, 0}));
    } else if (name == "tmo_windmill") {
        t.Object(Body().Tag("Wind01", {0.3f, 0, 0}, {1, 0, 0}));
    } else if (name == "tmo_belt_flag") {
        t.Object(Body().Tag("Flag01", {0, 0.5f, 0}));
    } else if (name == "tmo_wall") {
        t.Object(Body())
            .Child(TemplateSpec("tmo_brick").At({0, 0.2f, 0}).Object(Body()))
            .Child(TemplateSpec("tmo_brick").At({0, 0.4f, 0}).Object(Body()));
    } else if (name == "tmo_cart") {
        t.Object(Body()).Child(TemplateSpec("tmo_cart_wheel").At({0.2f, 0, 0}).Object(Body()));
    }
    return t;
}

class DeletionTest : public ::testing::Test {
protected:
    ObjectTreeNode* Add(const std::string& name, D3DXVECTOR3 at) {
        return lab.Place(lab.AddTemplate(Element(name)), at);
    }
    CZORLevel& Level() { return lab.Level(); }
    ConnectionManager& Manager() { return *lab.game->m_pConnections; }
    uint32_t Effects() const { return lab.Effects().GetCount(); }
    // Looks only at direct children of the elements group, by exact name, and adds the
    // comparison's 0 or 1. That is enough for cable plugs, which stand in the same group as the
    // elements they join.
    int32_t Count(const char* name) const {
        int32_t n = 0;
        const PtrList* children = lab.Elements()->GetChildren();
        for (PtrListPos pos = children->GetHeadPosition(); pos != nullptr;) {
            n += std::string(children->GetNextAs<ObjectTreeNode>(pos)->GetName()) == name;
        }
        return n;
    }

    Lab lab;
};

void ExpectCounts(const ConnectionCounts& c, int32_t belts, int32_t cables, int32_t ropes) {
    EXPECT_EQ(c.belts, belts);
    EXPECT_EQ(c.cables, cables);
    EXPECT_EQ(c.ropes, ropes);
}

TEST_F(DeletionTest, DisconnectingAFreeCableChangesNothing) {
    ObjectTreeNode* a = Add("tmo_battery", {0, 0, 0});
    ObjectTreeNode* b = Add("tmo_battery", {1, 0, 0});
    // Created straight on the manager, without ConnectTags. Disconnect must report zeros for such
    // a connection and leave it in the manager, so the count of 1 below still includes it.
    Connection* loose = Manager().Create(Lab::TagOf(a, "Power"), Lab::TagOf(b, "Power"), nullptr);
    const int32_t links = Level().m_nLinkCount;
    ExpectCounts(Level().Disconnect(loose), 0, 0, 0);
    EXPECT_EQ(Level().m_nLinkCount, links);
    EXPECT_EQ(Manager().GetCount(), 1u);
    ExpectCounts(Level().Disconnect(nullptr), 0, 0, 0);
}

TEST_F(DeletionTest, DisconnectingACableDeletesItsPlugs) {
    ObjectTreeNode* a = Add("tmo_battery", {0, 0, 0});
    ObjectTreeNode* b = Add("tmo_battery", {1, 0, 0});
    ObjectTreeNode* c = Add("tmo_battery", {2, 0, 0});
    Connection* cable = lab.Cable(a, b);
    ASSERT_NE(cable, nullptr);
    ASSERT_EQ(Count("tmo_power_plug"), 2);
    const int32_t links = Level().m_nLinkCount;

    ExpectCounts(Level().Disconnect(cable), 0, 1, 0);
    EXPECT_EQ(Count("tmo_power_plug"), 0);
    // One cable takes two off the link count, though it is returned as a single cable.
    EXPECT_EQ(Level().m_nLinkCount, links - 2);
    EXPECT_EQ(Manager().GetCount(), 0u);
    // Both ends must lose their partner and both attachments, or a tag could still lead to the
    // deleted cable or plugs.
    for (ObjectTreeNode* end : {a, b}) {
        Tag* tag = Lab::TagOf(end, "Power");
        EXPECT_EQ(tag->partner, nullptr);
        EXPECT_TRUE(tag->first.IsEmpty());
        EXPECT_TRUE(tag->second.IsEmpty());
    }
    // b's snap point takes a new cable.
    lab.Link(Lab::TagOf(b, "Power"), Lab::TagOf(c, "Power"));
    EXPECT_NE(Level().ConnectTags(Lab::TagOf(b, "Power"), Lab::TagOf(c, "Power"), nullptr),
              nullptr);
}

// Pipe links show up in none of the three returned counts. RemoveConnections also leaves
// m_nLinkCount as it was, whereas DeleteElement takes two off when an element with a linked pipe
// goes.
TEST_F(DeletionTest, RemoveConnectionsUnlinksPipesUncounted) {
    ObjectTreeNode* a = Add("tmo_battery", {0, 0, 0});
    ObjectTreeNode* b = Add("tmo_battery", {1, 0, 0});
    lab.Link(Lab::TagOf(a, "Pipe"), Lab::TagOf(b, "Pipe"));
    const int32_t links = Level().m_nLinkCount;
    ExpectCounts(Level().RemoveConnections(lab.Elements()), 0, 0, 0);
    EXPECT_EQ(Lab::TagOf(a, "Pipe")->partner, nullptr);
    EXPECT_EQ(Lab::TagOf(b, "Pipe")->partner, nullptr);
    EXPECT_EQ(Level().m_nLinkCount, links);
}

TEST_F(DeletionTest, RemoveConnectionsCountsEachKind) {
    ObjectTreeNode* a = Add("tmo_battery", {0, 0, 0});
    ObjectTreeNode* b = Add("tmo_battery", {1, 0, 0});
    ASSERT_NE(lab.Cable(a, b), nullptr);
    ExpectCounts(Level().RemoveConnections(lab.Elements()), 0, 1, 0);
    EXPECT_EQ(Count("tmo_power_plug"), 0);
    EXPECT_EQ(Manager().GetCount(), 0u);
    EXPECT_EQ(Level().m_nLinkCount, 0);
}

TEST_F(DeletionTest, DeletedTargetLeavesItsFollowersWithout) {
    ObjectTreeNode* before = Add("tmo_battery", {0, 0, 0});
    ObjectTreeNode* target = Add("tmo_battery", {1, 0, 0});
    ObjectTreeNode* after = Add("tmo_battery", {2, 0, 0});
    // One follower is placed before the target and one after it, so the clearing must cover the
    // whole group and not just one side of the deleted node. A connectedTo of -1 goes with having
    // no target.
    for (ObjectTreeNode* e : {before, after}) {
        e->linkedMO = target;
        e->connectedTo = 1;
    }
    Level().DeleteElement(lab.Elements(), target);
    EXPECT_EQ(lab.Elements()->GetChildCount(), 2u);
    for (ObjectTreeNode* e : {before, after}) {
        EXPECT_EQ(e->linkedMO, nullptr);
        EXPECT_EQ(e->connectedTo, -1);
    }
}

TEST_F(DeletionTest, DeletionFreesWhatIsBoundToTheElement) {
    const uint32_t effects = Effects();
    ObjectTreeNode* candle = Add("tmo_candle", {0, 0, 0});
    ObjectTreeNode* windmill = Add("tmo_windmill", {1, 0, 0});
    ObjectTreeNode* flag = Add("tmo_belt_flag", {2, 0, 0});
    ObjectTreeNode* wall = Add("tmo_wall", {3, 0, 0});
    lab.InitPlaced();
    // The explosion effects are made for the bricks, which are children of the wall, so deleting
    // the wall must also free what its children hold.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(lab.game->CreateBrickExplosionEffect(wall->GetChild(i)), nullptr);
    }
    ObjectTreeNode* fuze = lab.AddFuze({{0, 1, 0}, {1, 1, 0}});
    ASSERT_NE(fuze->fuse->AddFlame(0.5f, 0.3f, D3DXVECTOR3(0.5f, 1, 0)), nullptr);
    const uint32_t cones = lab.game->m_Cones.GetConeCount();
    ASSERT_EQ(lab.game->m_Cones.GetWindPairCount(), 1u);
    ASSERT_EQ(lab.game->m_pFlags->GetCount(), 1u);

    // left is read afresh before the candle, windmill and fuze deletions, so each drop of exactly
    // one is pinned to that element.
    uint32_t left = Effects();
    Level().DeleteElement(lab.Elements(), candle);  // sparkle and its light cone
    EXPECT_EQ(Effects(), left - 1);
    EXPECT_EQ(lab.game->m_Cones.GetConeCount(), cones - 1);
    left = Effects();
    Level().DeleteElement(lab.Elements(), windmill);  // wind effect and wind pair
    EXPECT_EQ(Effects(), left - 1);
    EXPECT_EQ(lab.game->m_Cones.GetWindPairCount(), 0u);
    Level().DeleteElement(lab.Elements(), flag);
    EXPECT_EQ(lab.game->m_pFlags->GetCount(), 0u);
    left = Effects();
    Level().DeleteElement(lab.Elements(), fuze);  // the fuse with its flame's sparks
    EXPECT_EQ(Effects(), left - 1);
    Level().DeleteElement(lab.Elements(), wall);
    // The baseline dates from before anything was placed, so the two brick explosions must be gone
    // as well.
    EXPECT_EQ(Effects(), effects);
    EXPECT_EQ(lab.Elements()->GetChildCount(), 0u);
    lab.Run(10);  // nothing left in the effect list points into a deleted element
}

TEST_F(DeletionTest, DeletingOneOfTwoPipedElementsFreesTheOther) {
    ObjectTreeNode* a = Add("tmo_battery", {0, 0, 0});
    ObjectTreeNode* b = Add("tmo_battery", {1, 0, 0});
    lab.Link(Lab::TagOf(a, "Pipe"), Lab::TagOf(b, "Pipe"));
    const int32_t links = Level().m_nLinkCount;
    Level().DeleteElement(lab.Elements(), a);
    EXPECT_EQ(Lab::TagOf(b, "Pipe")->partner, nullptr);
    EXPECT_EQ(Level().m_nLinkCount, links - 2);
    // The partner field is written once more by the next unlink: it must point nowhere.
    b->UnlinkAllTags();
}

TEST_F(DeletionTest, DeletingACableEndDeletesTheCableAndBothPlugs) {
    ObjectTreeNode* a = Add("tmo_battery", {0, 0, 0});
    ObjectTreeNode* b = Add("tmo_battery", {1, 0, 0});
    ASSERT_NE(lab.Cable(a, b), nullptr);
    // Only one end goes, but a cable can't keep a single end: the plug at b must go too, and b's
    // snap point must be free again.
    Level().DeleteElement(lab.Elements(), a);
    EXPECT_EQ(Count("tmo_power_plug"), 0);
    EXPECT_EQ(Manager().GetCount(), 0u);
    EXPECT_EQ(Level().m_nLinkCount, 0);
    Tag* free = Lab::TagOf(b, "Power");
    EXPECT_EQ(free->partner, nullptr);
    EXPECT_TRUE(free->first.IsEmpty());
    EXPECT_TRUE(free->second.IsEmpty());
}

TEST_F(DeletionTest, DeletingDuringARunTakesTheBodiesOut) {
    ObjectTreeNode* cart = Add("tmo_cart", {0, 0, 0});
    ObjectTreeNode* other = Add("tmo_battery", {2, 0, 0});
    PhysicsWorld* world = lab.game->m_pPhysics.get();
    // The bodies are added by hand, one for each node including the cart's wheel. The world is
    // given the node itself, so a body left behind could lead a later step to a deleted node.
    for (ObjectTreeNode* node : {cart, cart->GetChild(0), other}) {
        D3DXMATRIX pose;
        D3DXMatrixTranslation(&pose, node->pos.x, node->pos.y, node->pos.z);
        node->body = world->AddObject(node->GetO(0)->GetModel(), node, 0, &pose, -1, 0xFFFFFFFF);
        ASSERT_NE(node->body, nullptr);
    }
    world->Step(lab_kit::kStep);
    Level().DeleteElement(lab.Elements(), cart);
    // Three bodies went in. The cart's and its wheel's must come out together, which leaves only
    // the battery's.
    ASSERT_EQ(world->GetObjects().GetCount(), 1u);
    for (int i = 0; i < 10; ++i) {  // AddressSanitizer: no step reaches the deleted nodes
        world->Step(lab_kit::kStep);
        lab.Step();
    }
    EXPECT_NE(other->body, nullptr);
}

TEST_F(DeletionTest, DeleteElementsEmptiesTheGroup) {
    const uint32_t effects = Effects();
    ObjectTreeNode* a = Add("tmo_battery", {0, 0, 0});
    ObjectTreeNode* b = Add("tmo_battery", {1, 0, 0});
    Add("tmo_candle", {2, 0, 0});
    Add("tmo_windmill", {3, 0, 0});
    lab.InitPlaced();
    ASSERT_NE(lab.Cable(a, b), nullptr);
    lab.Link(Lab::TagOf(a, "Pipe"), Lab::TagOf(b, "Pipe"));
    // The batteries are now tied by a cable, a pipe and a target link at once, and the cable's
    // plugs are children of the same group. Deleting one element therefore changes others while
    // the group is still being emptied.
    b->linkedMO = a;
    Level().DeleteElements(lab.Elements());
    EXPECT_EQ(lab.Elements()->GetChildCount(), 0u);
    EXPECT_EQ(Effects(), effects);
    EXPECT_EQ(Manager().GetCount(), 0u);
    EXPECT_EQ(Level().m_nLinkCount, 0);
    EXPECT_EQ(lab.game->m_Cones.GetWindPairCount(), 0u);
}

}  // namespace
