/*
 * Builds small scenes of elements whose models carry named tags, links those tags and checks which
 * pairs were joined, kept or freed. Each test places its nodes, brings the transforms up to date
 * with UpdateTransforms, links through ConnectTags or AutoConnect and then reads the tags
 * directly. A link is stored at both ends, as two partner pointers, so the expected counts are in
 * tags and one joined pair counts 2. Later tests start from such links and check what
 * disconnecting, unlinking and locking do to the partner, value and lock fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "game/scene/object_tree_node.h"
#include "game/scene/tag_category.h"
#include "tests/game/scene/scene_fixture.h"

namespace {

class TagLinksTest : public SceneTest {
protected:
    // "<kind>01" at +x looking +x and "<kind>02" at -x looking -x, as the pipe element has them.
    Model* PairModel(const std::string& kind) {
        // With the tags half a unit either side of the origin, two such elements placed 1 apart in
        // x meet exactly: the "01" tag of the one at 0 and the "02" tag of the one at 1 both lie
        // at 0.5 and look at each other.
        return LoadModel(TinyModel(
            {{kind + "01", {0.5f, 0, 0}, {1, 0, 0}}, {kind + "02", {-0.5f, 0, 0}, {-1, 0, 0}}}));
    }
    // A gear pair and, 0.2 above it, a power-cable pair.
    Model* GearPowerModel() {
        // The 0.2 offset exceeds the linking distance these tests expect, so neighbours 1 apart
        // join gear to gear and power to power. That makes two links, or a count of 4.
        return LoadModel(TinyModel({{"Gear01", {0.5f, 0, 0}, {1, 0, 0}},
                                    {"Gear02", {-0.5f, 0, 0}, {-1, 0, 0}},
                                    {"Power01", {0.5f, 0.2f, 0}, {1, 0, 0}},
                                    {"Power02", {-0.5f, 0.2f, 0}, {-1, 0, 0}}}));
    }
};

// The tag of that name on the node's first object.
Tag* TagOf(const ObjectTreeNode* node, const char* name) {
    const Object3D* o = node->GetO(0);
    // A node without objects skips the loop and ends in the failure below, just like a name that
    // is not found.
    for (int32_t i = 0; o != nullptr && i < o->GetTagCount(); ++i) {
        if (std::strcmp(o->GetTag(i)->name, name) == 0) {
            return o->GetTag(i);
        }
    }
    // The failure is recorded without stopping the test. ExpectLinked turns the null result into a
    // failure of its own.
    ADD_FAILURE() << "no tag " << name << " on " << node->GetName();
    return nullptr;
}

void ExpectLinked(const Tag* a, const Tag* b) {
    // A fatal assertion in a helper leaves only the helper, so the calling test goes on after a
    // null tag.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->partner, b);
    EXPECT_EQ(b->partner, a);
}

TEST_F(TagLinksTest, ConnectTagsLinksCloseFacingTagsOfOneCategory) {
    // These give dirB unit length: 0.85² + 0.527² and 0.95² + 0.312² are both 1. The dot product
    // with +x is then exactly the x component, and the direction limit lies between -0.85 and
    // -0.95.
    const float s85 = std::sqrt(1.0f - 0.85f * 0.85f);
    const float s95 = std::sqrt(1.0f - 0.95f * 0.95f);
    const struct {
        const char* name;
        const char* tagA;
        const char* tagB;
        float gap;
        D3DXVECTOR3 dirB;  // a's tag looks along +x
        // Tags linked, not pairs: 2 for a link, 0 for none.
        int32_t made;
    } cases[] = {
        {"0.041 apart", "Pipe", "Pipe", 0.041f, {-1, 0, 0}, 0},
        {"0.039 apart", "Pipe", "Pipe", 0.039f, {-1, 0, 0}, 2},
        {"same direction", "Pipe", "Pipe", 0.01f, {1, 0, 0}, 0},
        {"dot -0.85", "Pipe", "Pipe", 0.01f, {-0.85f, s85, 0}, 0},
        {"dot -0.95", "Pipe", "Pipe", 0.01f, {-0.95f, s95, 0}, 2},
        {"power cable", "Power_in", "xPower", 0.01f, {-1, 0, 0}, 2},
        {"lower-case gear", "gear", "gear", 0.01f, {-1, 0, 0}, 0},
        {"different categories", "Pipe", "Heat", 0.01f, {-1, 0, 0}, 0},
    };
    float y = 0.0f;  // each pair on its own row
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One model per side, because the tag name and direction differ from case to case. Both
        // tags sit at their model's origin, so the gap between the nodes is the gap between the
        // tags.
        Model* ma = LoadModel(TinyModel({{c.tagA, {0, 0, 0}, {1, 0, 0}}}));
        Model* mb = LoadModel(TinyModel({{c.tagB, {0, 0, 0}, c.dirB}}));
        ASSERT_NE(ma, nullptr);
        ASSERT_NE(mb, nullptr);
        ObjectTreeNode* a = AddElement("a", ma, nullptr, {0, y, 0});
        ObjectTreeNode* b = AddElement("b", mb, nullptr, {c.gap, y, 0});
        y += 2.0f;
        live_->UpdateTransforms(nullptr);
        Tag* ta = a->GetO(0)->GetTag(0);
        Tag* tb = b->GetO(0)->GetTag(0);
        EXPECT_EQ(a->ConnectTags(b), c.made);
        if (c.made != 0) {
            ExpectLinked(ta, tb);
        } else {
            // A refused pair must leave both ends untouched, so neither side may hold a one-way
            // pointer.
            EXPECT_EQ(ta->partner, nullptr);
            EXPECT_EQ(tb->partner, nullptr);
        }
    }
}

TEST_F(TagLinksTest, ATagLinkedInTheCallIsNotLinkedAgain) {
    Model* out = LoadModel(TinyModel({{"Pipe", {0, 0, 0}, {1, 0, 0}}}));
    Model* in = LoadModel(TinyModel({{"Pipe", {0, 0, 0}, {-1, 0, 0}}}));
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    // Two candidates on the other node: the first object's tag wins.
    ObjectTreeNode* a = AddElement("a", out);
    // Both objects of b carry the same inward-looking tag, so a's single tag has two equally good
    // partners. The result must be 2, not 4, with the second object's tag left free.
    ObjectTreeNode* b = AddElement("b", in, nullptr, {0.01f, 0, 0});
    Object3D* second = AddObject(b, in);
    // Two candidates on this node.
    ObjectTreeNode* c = AddElement("c", in, nullptr, {0, 5, 0});
    // The mirrored case: the node that makes the call owns the two candidates and d owns the
    // single tag. Row y = 5 keeps these nodes clear of a and b.
    Object3D* secondC = AddObject(c, in);
    ObjectTreeNode* d = AddElement("d", out, nullptr, {-0.01f, 5, 0});
    live_->UpdateTransforms(nullptr);

    EXPECT_EQ(a->ConnectTags(b), 2);
    ExpectLinked(a->GetO(0)->GetTag(0), b->GetO(0)->GetTag(0));
    EXPECT_EQ(second->GetTag(0)->partner, nullptr);

    EXPECT_EQ(c->ConnectTags(d), 2);
    ExpectLinked(c->GetO(0)->GetTag(0), d->GetO(0)->GetTag(0));
    EXPECT_EQ(secondC->GetTag(0)->partner, nullptr);
}

TEST_F(TagLinksTest, ConnectTagsUsesOnlyTheNodesOwnObjects) {
    Model* out = LoadModel(TinyModel({{"Pipe", {0, 0, 0}, {1, 0, 0}}}));
    Model* in = LoadModel(TinyModel({{"Pipe", {0, 0, 0}, {-1, 0, 0}}}));
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    ObjectTreeNode* a = AddElement("a", out);
    ObjectTreeNode* group = AddElement("group", nullptr);
    // The part is close enough to link with a, but it belongs to a child of group, and group
    // itself has no objects. Both calls with group therefore give 0, while naming the part
    // directly gives 2.
    ObjectTreeNode* part = AddElement("part", in, group, {0.01f, 0, 0});
    live_->UpdateTransforms(nullptr);
    EXPECT_EQ(a->ConnectTags(group), 0);
    EXPECT_EQ(group->ConnectTags(a), 0);
    EXPECT_EQ(a->GetO(0)->GetTag(0)->partner, nullptr);
    EXPECT_EQ(a->ConnectTags(part), 2);
    EXPECT_EQ(a->ConnectTags(nullptr), 0);
}

TEST_F(TagLinksTest, AutoConnectLinksSiblingsAndPartsOnce) {
    Model* pipe = PipeModel();
    ASSERT_NE(pipe, nullptr);
    ObjectTreeNode* g = AddElement("g", nullptr);
    ObjectTreeNode* e0 = AddElement("e0", pipe, g, {0, 0, 0});
    ObjectTreeNode* e1 = AddElement("e1", pipe, g, {1, 0, 0});
    ObjectTreeNode* e2 = AddElement("e2", pipe, g, {2, 0, 0});
    ObjectTreeNode* holder = AddElement("holder", nullptr, g, {3, 0, 0});
    // Positions are not added to the parent's: holder and part both state x = 3, and the part
    // still meets e2, which stands at 2.
    ObjectTreeNode* part = AddElement("part", pipe, holder, {3, 0, 0});
    ObjectTreeNode* far = AddElement("far", pipe, g, {10, 0, 0});
    // Parts of one element meet but are never compared with each other.
    ObjectTreeNode* pair = AddElement("pair", nullptr, g, {0, 5, 0});
    ObjectTreeNode* q1 = AddElement("q1", pipe, pair, {0, 5, 0});
    ObjectTreeNode* q2 = AddElement("q2", pipe, pair, {1, 5, 0});
    live_->UpdateTransforms(nullptr);

    // Three links of two tags each: e0 with e1, e1 with e2, and e2 with the part inside holder.
    // The element at x = 10 has no neighbour in reach.
    EXPECT_EQ(g->AutoConnect(g), 6);
    ExpectLinked(TagOf(e0, "Pipe01"), TagOf(e1, "Pipe02"));
    ExpectLinked(TagOf(e1, "Pipe01"), TagOf(e2, "Pipe02"));
    ExpectLinked(TagOf(e2, "Pipe01"), TagOf(part, "Pipe02"));  // a part with an element
    EXPECT_EQ(TagOf(e0, "Pipe02")->partner, nullptr);
    EXPECT_EQ(TagOf(part, "Pipe01")->partner, nullptr);
    EXPECT_EQ(TagOf(far, "Pipe01")->partner, nullptr);
    EXPECT_EQ(TagOf(far, "Pipe02")->partner, nullptr);
    EXPECT_EQ(TagOf(q1, "Pipe01")->partner, nullptr);
    EXPECT_EQ(TagOf(q2, "Pipe02")->partner, nullptr);

    // The open tags still find no partner and the linked ones are not counted again, so a repeated
    // call is harmless.
    EXPECT_EQ(g->AutoConnect(g), 0);
    EXPECT_EQ(g->AutoConnect(nullptr), 0);
}

// Links one pair of each kind inside an element group and disconnects the whole group. Four kinds
// lose their link and have their value cleared to 0, while the other four keep both.
TEST_F(TagLinksTest, DisconnectFromElementsKeepsConnectionKinds) {
    const struct {
        const char* kind;
        int32_t removed;
    } cases[] = {
        {"Gear", 2}, {"Pipe", 2},  {"Heat", 2}, {"Magnetic", 2},
        {"Fire", 0}, {"Power", 0}, {"Rope", 0}, {"Wheel", 0},
    };
    float y = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Model* model = PairModel(c.kind);
        ASSERT_NE(model, nullptr);
        ObjectTreeNode* group = AddElement("level_elements", nullptr);
        // The group is marked through bks. The links removed in these tests have a partner below a
        // node marked this way.
        group->bks = 3;
        ObjectTreeNode* a = AddElement("a", model, group, {0, y, 0});
        ObjectTreeNode* b = AddElement("b", model, group, {1, y, 0});
        y += 2.0f;
        live_->UpdateTransforms(nullptr);
        ASSERT_EQ(a->ConnectTags(b), 2);
        Tag* ta = TagOf(a, (std::string(c.kind) + "01").c_str());
        Tag* tb = TagOf(b, (std::string(c.kind) + "02").c_str());
        // A nonzero value at both ends shows whether the disconnect cleared each of them or left
        // it alone.
        ta->value = tb->value = 0.7f;
        // Both ends lie in the subtree: the link counts once.
        EXPECT_EQ(group->DisconnectFromElements(), c.removed);
        if (c.removed != 0) {
            EXPECT_EQ(ta->partner, nullptr);
            EXPECT_EQ(tb->partner, nullptr);
            EXPECT_EQ(ta->value, 0.0f);
            EXPECT_EQ(tb->value, 0.0f);
        } else {
            ExpectLinked(ta, tb);
            EXPECT_EQ(ta->value, 0.7f);
            EXPECT_EQ(tb->value, 0.7f);
        }
    }
}

TEST_F(TagLinksTest, DisconnectFromElementsNeedsThePartnerBelowAnElementGroup) {
    Model* model = GearPowerModel();
    ASSERT_NE(model, nullptr);
    ObjectTreeNode* outside = AddElement("outside", model, nullptr, {-1, 0, 0});
    ObjectTreeNode* group = AddElement("level_elements", nullptr);
    group->bks = 3;
    ObjectTreeNode* a = AddElement("a", model, group, {0, 0, 0});
    ObjectTreeNode* b = AddElement("b", model, group, {1, 0, 0});
    live_->UpdateTransforms(nullptr);
    // The row is outside at -1, a at 0 and b at 1. Each neighbouring pair joins by gear and by
    // power, hence 4 tags per call, and a ends up with all four of its tags in use.
    ASSERT_EQ(outside->ConnectTags(a), 4);
    ASSERT_EQ(a->ConnectTags(b), 4);
    for (const ObjectTreeNode* n : {outside, a, b}) {
        for (int32_t i = 0; i < n->GetO(0)->GetTagCount(); ++i) {
            n->GetO(0)->GetTag(i)->value = 0.7f;
        }
    }

    // a's gear link to b goes; its gear link to the node outside the group stays.
    EXPECT_EQ(a->DisconnectFromElements(), 2);
    EXPECT_EQ(TagOf(a, "Gear01")->partner, nullptr);
    EXPECT_EQ(TagOf(b, "Gear02")->partner, nullptr);
    EXPECT_EQ(TagOf(a, "Gear01")->value, 0.0f);
    EXPECT_EQ(TagOf(b, "Gear02")->value, 0.0f);
    ExpectLinked(TagOf(a, "Gear02"), TagOf(outside, "Gear01"));
    EXPECT_EQ(TagOf(a, "Gear02")->value, 0.7f);
    ExpectLinked(TagOf(a, "Power01"), TagOf(b, "Power02"));
    ExpectLinked(TagOf(a, "Power02"), TagOf(outside, "Power01"));
    // What a still holds is a gear link to a node outside the group and two power links, none of
    // which this call removes.
    EXPECT_EQ(a->DisconnectFromElements(), 0);

    // Seen from outside, the partner lies below the group.
    EXPECT_EQ(outside->DisconnectFromElements(), 2);
    EXPECT_EQ(TagOf(a, "Gear02")->partner, nullptr);
    EXPECT_EQ(TagOf(outside, "Gear01")->value, 0.0f);
    EXPECT_EQ(TagOf(a, "Gear02")->value, 0.0f);
    ExpectLinked(TagOf(a, "Power02"), TagOf(outside, "Power01"));
    EXPECT_EQ(TagOf(outside, "Power01")->value, 0.7f);
}

TEST_F(TagLinksTest, UnlinkAllTagsFreesEveryLinkTouchingTheSubtree) {
    Model* pipe = PipeModel();
    ASSERT_NE(pipe, nullptr);
    ObjectTreeNode* x = AddElement("x", pipe, nullptr, {-1, 0, 0});
    ObjectTreeNode* a = AddElement("a", pipe, nullptr, {0, 0, 0});
    ObjectTreeNode* part = AddElement("part", pipe, a, {1, 0, 0});
    ObjectTreeNode* y = AddElement("y", pipe, nullptr, {2, 0, 0});
    ObjectTreeNode* z = AddElement("z", pipe, nullptr, {3, 0, 0});
    live_->UpdateTransforms(nullptr);
    // The links form the chain x, a, part, y, z. The subtree of a holds a and part, so three links
    // touch it and the one between y and z does not.
    ASSERT_EQ(x->ConnectTags(a), 2);
    ASSERT_EQ(a->ConnectTags(part), 2);
    ASSERT_EQ(part->ConnectTags(y), 2);
    ASSERT_EQ(y->ConnectTags(z), 2);
    TagOf(x, "Pipe01")->value = 0.3f;

    a->UnlinkAllTags();
    for (const ObjectTreeNode* n : {a, part}) {
        SCOPED_TRACE(n->GetName());
        EXPECT_EQ(TagOf(n, "Pipe01")->partner, nullptr);
        EXPECT_EQ(TagOf(n, "Pipe02")->partner, nullptr);
    }
    EXPECT_EQ(TagOf(x, "Pipe01")->partner, nullptr);
    EXPECT_EQ(TagOf(y, "Pipe02")->partner, nullptr);
    // Unlinking clears the partner but not the value, unlike DisconnectFromElements, which sets it
    // to 0.
    EXPECT_EQ(TagOf(x, "Pipe01")->value, 0.3f);
    ExpectLinked(TagOf(y, "Pipe01"), TagOf(z, "Pipe02"));
}

TEST_F(TagLinksTest, SetLinkedTagValueLocksOnlyLinkedTagsOfTheType) {
    Model* model = GearPowerModel();
    ASSERT_NE(model, nullptr);
    ObjectTreeNode* a = AddElement("a", model, nullptr, {0, 0, 0});
    ObjectTreeNode* b = AddElement("b", model, nullptr, {1, 0, 0});
    ObjectTreeNode* part = AddElement("part", model, a, {-1, 0, 0});
    live_->UpdateTransforms(nullptr);
    ASSERT_EQ(a->ConnectTags(b), 4);
    ASSERT_EQ(a->ConnectTags(part), 4);  // part's "...02" tags stay free

    // The number is written to the tag's lock field. Using 1 for power and 2 for gear exposes a
    // call that reaches tags of the other type.
    a->SetLinkedTagValue(kTagTypePower, 1);
    a->SetLinkedTagValue(kTagTypeGear, 2);
    const struct {
        const ObjectTreeNode* node;
        const char* tag;
        uint32_t lock;
    } cases[] = {
        {a, "Power01", 1}, {a, "Power02", 1}, {part, "Power01", 1}, {part, "Power02", 0},
        {a, "Gear01", 2},  {a, "Gear02", 2},  {part, "Gear01", 2},  {part, "Gear02", 0},
        {b, "Power02", 0},  // the partner outside the subtree
        {b, "Gear02", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.node->GetName()) + " " + c.tag);
        EXPECT_EQ(TagOf(c.node, c.tag)->lock, c.lock);
    }
}

}  // namespace
