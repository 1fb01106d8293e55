/*
 * Builds small scenes by hand and checks what the tag category list and the object tree do with
 * them. The fixture supplies the tree as live_ and the step as step_, which the nodes read through
 * a pointer, so a test sets step_ first and then calls Update. Update advances glides and spins by
 * that step, while UpdateTransforms only recomputes placements. Later tests follow a node through
 * the child lists and its parent field, which have to agree whenever nodes are moved, refused or
 * cleared. The last group places overlapping objects at different depths and asks which of them
 * the overlap searches reach.
 */
#include "game/scene/object_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/ptr_list.h"
#include "game/scene/tag_category.h"
#include "tests/game/scene/scene_fixture.h"

namespace {

// Absolute tolerance, wide enough for the rounding of a double step multiplied with float speeds.
constexpr float kEps = 1e-5f;

void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, kEps);
    EXPECT_NEAR(v.y, y, kEps);
    EXPECT_NEAR(v.z, z, kEps);
}

// ---- tag categories ----

TEST(NamedEntryListTest, FindTakesTheFirstRegisteredNameInsideTheText) {
    // Registration order decides, not the place in the text: "PowerPipe01" and "xPipe_Power" both
    // give "Pipe", whichever word comes first.
    NamedEntryList list;
    RegisterGameCategories(list);
    const struct {
        const char* text;
        const char* category;  // null: none
    } cases[] = {
        {"PowerPipe01", "Pipe"},  // both occur; "Pipe" is registered first
        {"xPipe_Power", "Pipe"}, {"Power01", "Power"}, {"RopeFire", "Fire"},
        {"Gearbox", "Gear"},     {"gear01", nullptr},  // case-sensitive
        {"PIPE", nullptr},       {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TagCategory* found = list.Find(c.text);
        if (c.category == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(found->name, c.category);
        }
    }
    // Null text counts as no match, like the empty string in the table.
    EXPECT_EQ(list.Find(nullptr), nullptr);
}

TEST(NamedEntryListTest, AddAppendsAndCutsLongNames) {
    NamedEntryList list;
    TagCategory* first = list.Add("Pipe", 1, 0);
    // The name has 19 letters and is stored as the first 15, A to O, followed by the terminator.
    TagCategory* longer = list.Add("ABCDEFGHIJKLMNOPQRS", 7, 3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(longer, nullptr);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetAt(0), first);
    EXPECT_EQ(list.GetAt(1), longer);
    // An index equal to the count is past the end and gives null.
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_STREQ(longer->name, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(longer->name[kTagCategoryNameSize - 1], '\0');
    EXPECT_EQ(longer->type, 7);
    EXPECT_EQ(longer->value, 3u);
    // The cut name is what tag names are matched against.
    EXPECT_EQ(list.Find("xABCDEFGHIJKLMNOx"), longer);
    // This text is 14 letters, one short of the stored name, so the name cannot occur inside it.
    EXPECT_EQ(list.Find("ABCDEFGHIJKLMN"), nullptr);
}

// ---- the tree ----

class ObjectTreeTest : public SceneTest {};

// Update is the call that spends the step; UpdateTransforms may be called any number of times in
// between without moving the glide or the spin on.
TEST_F(ObjectTreeTest, UpdateTransformsNeitherGlidesNorSpinsAndKeepsTheGlide) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    ObjectTreeNode* glider = AddElement("glider", model);
    // The glide runs from the origin towards storedPos at speed 2, so a step of 0.1 covers 0.2 of
    // the distance of 1. The spin adds 1.0 * 0.1 = 0.1 to rot.z.
    glider->velocity = 2.0f;
    glider->storedPos = {1, 0, 0};
    glider->angularVelocity = {0, 0, 1.0f};
    step_ = 0.1;
    live_->Update();
    ASSERT_NEAR(glider->pos.x, 0.2f, kEps);
    // Once for the node alone, once for the whole tree.
    ObjectTreeNode* const targets[] = {glider, nullptr};
    for (ObjectTreeNode* target : targets) {
        SCOPED_TRACE(target != nullptr ? "node" : "tree");
        live_->UpdateTransforms(target);
        ExpectNear(glider->pos, 0.2f, 0, 0);
        ExpectNear(glider->storedPos, 1, 0, 0);
        // The direction and the arrived flag belong to the running glide. If UpdateTransforms
        // reset them, the next Update could not carry on from 0.2.
        ExpectNear(glider->glideDirection, 1, 0, 0);
        EXPECT_EQ(glider->arrived, 0);
        EXPECT_NEAR(glider->rot.z, 0.1f, kEps);
        // Compared exactly, because the step is shared: a changed value would alter the next
        // Update of the whole tree.
        EXPECT_EQ(step_, 0.1);
    }
    // World matrices and tags follow a node placed by hand at once.
    ObjectTreeNode* placed = AddElement("placed", model);
    placed->pos = {3, 0, 0};
    live_->UpdateTransforms(placed);
    ExpectNear(placed->GetO(0)->absolutePosition, 3, 0, 0);
    // The model's first tag sits 0.5 along x from its object, so an object at 3 puts the tag at
    // 3.5.
    ExpectNear(placed->GetO(0)->GetTag(0)->worldPosition, 3.5f, 0, 0);
    ExpectNear(glider->pos, 0.2f, 0, 0);

    // A second step of the same size gives 0.4 and 0.2, which shows that the transform calls
    // neither used up nor repeated a step.
    live_->Update();
    ExpectNear(glider->pos, 0.4f, 0, 0);
    EXPECT_NEAR(glider->rot.z, 0.2f, kEps);
}

TEST_F(ObjectTreeTest, UpdateTransformsOfANodeUsesItsParentAndLeavesTheRest) {
    ObjectTreeNode* group = AddElement("group", nullptr, nullptr, {1, 1, 0});
    ObjectTreeNode* child = AddElement("child", nullptr, group);
    child->usesPosRel = 1;
    child->posRel = {1, 0, 0};
    child->StorePosition();
    ObjectTreeNode* other = AddElement("other", nullptr, group);
    other->usesPosRel = 1;
    other->posRel = {2, 0, 0};
    other->StorePosition();
    // The child's place is the group's (1, 1, 0) plus its own posRel (1, 0, 0), giving (2, 1, 0).
    // The sibling would come to (3, 1, 0), but it stays at zero until it is updated itself or with
    // the whole tree.
    live_->UpdateTransforms(child);
    ExpectNear(child->pos, 2, 1, 0);
    ExpectNear(other->pos, 0, 0, 0);  // a sibling is not touched
}

TEST_F(ObjectTreeTest, ClearEmptiesTheRootAndFindStartsBelowIt) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    ObjectTreeNode* a = AddElement("a", model);
    AddElement("b", model, a);
    ASSERT_EQ(live_->Find("b"), a->GetChild(0));
    // Clear takes the nodes below the root at any depth, and their objects leave the object
    // manager too. The root node itself stays and keeps its name.
    live_->Clear();
    EXPECT_EQ(live_->GetRoot()->GetChildCount(), 0u);
    EXPECT_EQ(live_->GetObjectManager()->GetCount(), 0u);
    EXPECT_STREQ(live_->GetRoot()->GetName(), "#root");
    // The root exists but is not found by name, because the search begins with its children.
    EXPECT_EQ(live_->Find("#root"), nullptr);
    EXPECT_EQ(live_->Find("a"), nullptr);
    ObjectTreeNode* again = AddElement("a", model);  // the tree stays usable
    EXPECT_EQ(live_->Find("a"), again);
    // A node added after Clear still points at the fixture's step, so it will follow later changes
    // of step_.
    EXPECT_EQ(again->GetStep(), &step_);
}

TEST_F(ObjectTreeTest, MoveChildrenAppendsInOrderAndEmptiesTheList) {
    ObjectTreeNode* parent = AddElement("parent", nullptr);
    ObjectTreeNode* existing = AddElement("existing", nullptr, parent);
    PtrList list(5);
    ObjectTreeNode* moved[3];
    for (int i = 0; i < 3; ++i) {
        // NewNode makes a node that is in no child list yet; until the move, this list is what
        // holds the three.
        moved[i] = live_->NewNode(("n" + std::to_string(i)).c_str());
        ASSERT_NE(moved[i], nullptr);
        ASSERT_NE(list.AddTail(moved[i]), nullptr);
    }
    // The nodes go behind the existing child at indices 1 to 3, and each gets its parent field
    // set. The source list ends up empty, so no node is left in two lists.
    live_->MoveChildren(parent, &list);
    EXPECT_EQ(list.GetCount(), 0u);
    ASSERT_EQ(parent->GetChildCount(), 4u);
    EXPECT_EQ(parent->GetChild(0), existing);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parent->GetChild(i + 1), moved[i]);
        EXPECT_EQ(moved[i]->parent, parent);
    }
}

TEST_F(ObjectTreeTest, ReparentTakesTheNodeOutOfItsOldList) {
    ObjectTreeNode* root = live_->GetRoot();
    ObjectTreeNode* g = AddElement("g", nullptr);
    ObjectTreeNode* h = AddElement("h", nullptr);
    ObjectTreeNode* top = AddElement("top", nullptr);
    // A top-level node is in the root's list although its parent field is null. Reparent therefore
    // has to look in the root's list when the field is null.
    ASSERT_EQ(top->parent, nullptr);
    ASSERT_EQ(root->GetChildCount(), 3u);

    // A top-level node leaves the root's list.
    EXPECT_TRUE(live_->Reparent(g, top));
    EXPECT_EQ(root->HasChild(top), nullptr);
    EXPECT_EQ(root->GetChildCount(), 2u);
    EXPECT_EQ(g->HasChild(top), top);
    EXPECT_EQ(top->parent, g);

    EXPECT_TRUE(live_->Reparent(h, top));
    EXPECT_EQ(g->GetChildCount(), 0u);
    EXPECT_EQ(h->GetChild(0), top);
    EXPECT_EQ(top->parent, h);

    // Back to the top level: in the root's list once, parent field null as for every top node.
    EXPECT_TRUE(live_->Reparent(root, top));
    EXPECT_EQ(h->GetChildCount(), 0u);
    EXPECT_EQ(root->GetChildCount(), 3u);
    // The node is appended behind g and h, which moved up when it left, so it lands at index 2.
    EXPECT_EQ(root->GetChild(2), top);
    EXPECT_EQ(top->parent, nullptr);
    EXPECT_EQ(live_->Find("top"), top);
}

TEST_F(ObjectTreeTest, ReparentRefusesANodeInNoList) {
    ObjectTreeNode* g = AddElement("g", nullptr);
    // The test owns this node, since no list of the tree holds it and a refused Reparent must not
    // take it over.
    std::unique_ptr<ObjectTreeNode> loose(live_->NewNode("loose"));
    ASSERT_NE(loose, nullptr);
    EXPECT_FALSE(live_->Reparent(g, loose.get()));
    EXPECT_EQ(g->GetChildCount(), 0u);
    EXPECT_EQ(loose->parent, nullptr);

    // A parent field that its parent's list does not back is refused too.
    loose->parent = g;
    EXPECT_FALSE(live_->Reparent(live_->GetRoot(), loose.get()));
    EXPECT_EQ(live_->GetRoot()->HasChild(loose.get()), nullptr);
    // A node cannot become its own parent.
    EXPECT_FALSE(live_->Reparent(g, g));
}

TEST_F(ObjectTreeTest, ReparentRefusesToPutANodeBelowItself) {
    ObjectTreeNode* top = AddElement("top", nullptr);
    ObjectTreeNode* mid = AddElement("mid", nullptr, top);
    ObjectTreeNode* low = AddElement("low", nullptr, mid);
    // Putting top below low would close a ring of top, mid and low that the root no longer
    // reaches. The second call tries the same with the direct parent. Both must fail before any
    // list is changed, as the checks below confirm.
    EXPECT_FALSE(live_->Reparent(low, top));
    EXPECT_FALSE(live_->Reparent(low, mid));
    EXPECT_EQ(live_->GetRoot()->HasChild(top), top);
    EXPECT_EQ(top->GetChild(0), mid);
    EXPECT_EQ(mid->GetChild(0), low);
    // The count covers top, mid and low and leaves out the root itself.
    EXPECT_EQ(live_->GetRoot()->CountDescendants(), 3);
}

// Two groups whose single overlapping objects sit one level down, and a far element.
class SubtreeOverlapTest : public ObjectTreeTest {
protected:
    void SetUp() override {
        model_ = PipeModel();
        ASSERT_NE(model_, nullptr);
        ga_ = AddElement("ga", nullptr);
        a_ = AddElement("a", model_, ga_, {0, 0, 0});
        gb_ = AddElement("gb", nullptr);
        // This extra node puts b_ two levels below gb_, while a_ is one level below ga_, so a
        // search that looks only at direct children would miss the pair.
        ObjectTreeNode* part = AddElement("part", nullptr, gb_);
        b_ = AddElement("b", model_, part, {0.2f, 0, 0});
        far_ = AddElement("far", model_, nullptr, {30, 0, 0});
        // The overlap tests depend on world placements, so these are brought up to date once all
        // nodes stand where they should.
        live_->UpdateTransforms(nullptr);
    }

    Model* model_ = nullptr;
    ObjectTreeNode* ga_ = nullptr;
    ObjectTreeNode* a_ = nullptr;
    ObjectTreeNode* gb_ = nullptr;
    ObjectTreeNode* b_ = nullptr;
    ObjectTreeNode* far_ = nullptr;
};

TEST_F(SubtreeOverlapTest, FindsOverlapsThroughTheChildrenOfBothSides) {
    // A subtree is not tested against itself, whether the node has an object of its own or only
    // children with one.
    EXPECT_EQ(live_->SubtreesOverlap(ga_, ga_, 5), 0);
    EXPECT_EQ(live_->SubtreesOverlap(a_, a_, 5), 0);  // its object would overlap itself
    EXPECT_EQ(live_->SubtreesOverlap(a_, b_, 5), 1);
    EXPECT_EQ(live_->SubtreesOverlap(ga_, gb_, 5), 1);
    // Swapping the sides gives the same answer, so callers need not care which subtree comes
    // first.
    EXPECT_EQ(live_->SubtreesOverlap(gb_, ga_, 5), 1);
    EXPECT_EQ(live_->SubtreesOverlap(ga_, far_, 5), 0);
    EXPECT_EQ(live_->SubtreesOverlap(far_, gb_, 5), 0);
    EXPECT_EQ(live_->SubtreesOverlap(nullptr, gb_, 5), 0);
}

TEST_F(SubtreeOverlapTest, ExcludedClassAndNeverOverlappingClass) {
    // The class of an object is its value field. An object of the excluded class on either side
    // drops out, so 5 against 0 overlaps when 3 is excluded but not when 5 is. Class 4 gives no
    // overlap even though the call excludes 5. Zero is an ordinary class here and can be excluded
    // like the others.
    const struct {
        const char* name;
        float classA;
        float classB;
        float excluded;
        int32_t overlaps;
    } cases[] = {
        {"plain", 0, 0, 5, 1},
        {"a excluded", 5, 0, 5, 0},
        {"b excluded", 0, 3, 3, 0},
        {"other class excluded", 5, 0, 3, 1},
        {"zero class excluded", 0, 1, 0, 0},
        {"a never overlaps", 4, 0, 5, 0},
        {"b never overlaps", 0, 4, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both classes are set in each round, because the objects are shared by all cases and
        // would keep the values of the one before.
        a_->GetO(0)->value = c.classA;
        b_->GetO(0)->value = c.classB;
        EXPECT_EQ(live_->SubtreesOverlap(ga_, gb_, c.excluded), c.overlaps);
    }
}

TEST_F(SubtreeOverlapTest, AnyOverlapsOLooksAtTheListedNodesOwnObjects) {
    // The probe stands at x = 0.2 and overlaps the object of a_ at 0, but not the one at 30.
    const Object3D* probe = b_->GetO(0);
    PtrList nodes(5);
    EXPECT_EQ(live_->AnyOverlapsO(&nodes, probe, 5), 0);
    ASSERT_NE(nodes.AddTail(far_), nullptr);
    ASSERT_NE(nodes.AddTail(ga_), nullptr);  // a_ below it overlaps, ga_ has no object
    // Unlike SubtreesOverlap, this search does not go down: ga_ is listed, yet its child a_ is not
    // looked at.
    EXPECT_EQ(live_->AnyOverlapsO(&nodes, probe, 5), 0);
    ASSERT_NE(nodes.AddTail(a_), nullptr);
    EXPECT_EQ(live_->AnyOverlapsO(&nodes, probe, 5), 1);
    // The excluded class applies to the listed nodes' objects, so the same pair counts again when
    // 3 is excluded instead of 5.
    a_->GetO(0)->value = 5;
    EXPECT_EQ(live_->AnyOverlapsO(&nodes, probe, 5), 0);
    EXPECT_EQ(live_->AnyOverlapsO(&nodes, probe, 3), 1);
    EXPECT_EQ(live_->AnyOverlapsO(nullptr, probe, 3), 0);
}

}  // namespace
