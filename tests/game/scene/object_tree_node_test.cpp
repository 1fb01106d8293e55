/*
 * Exercises the nodes of a scene tree: defaults and reset, gliding and turning over time,
 * placement by parent and scale, searches by name, path, link and tag, cloning and deletion. The
 * tests build small trees with the fixture's AddElement, where a null parent puts the node
 * directly below the root. They write node fields directly and then call Update or
 * UpdateTransforms before reading derived positions. The tree reads step_ and clock_ through
 * pointers, so assigning step_ sets the time the next Update advances. Objects belong to a node
 * and are also registered in the tree's object manager, whose count shows what has been deleted.
 */
#include "game/scene/object_tree_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/scene/effect_list.h"
#include "tests/game/scene/scene_fixture.h"

namespace {

constexpr float kEps = 1e-5f;

// Checks each component on its own and continues after a mismatch, so one call can report up to
// three failures. Those failures carry the line numbers of this helper, not of the calling test.
void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

class ObjectTreeNodeTest : public SceneTest {};

// The name of 120 characters is cut to kObjectNameSize - 1, which leaves room for the terminating
// zero. Clock and step are compared by address: the node refers to the fixture's variables and
// holds no copies of their values.
TEST_F(ObjectTreeNodeTest, NewNodeHasTheDefaultsAndTheRootsClock) {
    ObjectTreeNode* n = live_->NewNode(std::string(120, 'n').c_str());
    ASSERT_NE(n, nullptr);
    // NewNode hands the node to the caller, so the test has to delete it.
    std::unique_ptr<ObjectTreeNode> owner(n);
    EXPECT_EQ(std::strlen(n->GetName()), kObjectNameSize - 1);
    EXPECT_EQ(n->count, 1);
    EXPECT_EQ(n->connectedTo, -1);
    EXPECT_EQ(n->visible, 1);
    ExpectNear(n->scal, 1, 1, 1);
    EXPECT_EQ(n->GetClock(), &clock_);
    EXPECT_EQ(n->GetStep(), &step_);
    EXPECT_EQ(n->fuse, nullptr);
    EXPECT_EQ(n->brickEffect, nullptr);
    EXPECT_EQ(n->body, nullptr);
}

// Reset splits the fields in two. Counters, scale, connection and relative placement return to
// their defaults, while name, start value, glide direction, stepWord and the bound pointers
// survive. The parent is neither kept nor cleared but taken from the argument.
TEST_F(ObjectTreeNodeTest, ResetRestoresDefaultsAndKeepsTheRest) {
    ObjectTreeNode* n = AddElement("element", nullptr);
    ObjectTreeNode* parent = AddElement("parent", nullptr);
    n->valN = 3;
    n->count = 7;
    n->scal = {2, 2, 2};
    n->connectedTo = 4;
    n->usesPosRel = 1;
    n->posRel = {1, 2, 3};
    n->startValue = 0.5f;
    n->glideDirection = {1, 0, 0};
    n->stepWord = 9;
    // Any marker addresses: the fields are never followed here.
    auto* fuse = reinterpret_cast<Fuse*>(&clock_);
    auto* brick = reinterpret_cast<EffectEntry*>(&effects_);
    n->fuse = fuse;
    n->brickEffect = brick;
    n->Reset(parent);
    EXPECT_EQ(n->valN, 0);
    EXPECT_EQ(n->count, 1);
    ExpectNear(n->scal, 1, 1, 1);
    EXPECT_EQ(n->connectedTo, -1);
    EXPECT_EQ(n->usesPosRel, 0);
    ExpectNear(n->posRel, 0, 0, 0);
    EXPECT_EQ(n->parent, parent);
    EXPECT_STREQ(n->GetName(), "element");
    EXPECT_EQ(n->startValue, 0.5f);
    ExpectNear(n->glideDirection, 1, 0, 0);
    EXPECT_EQ(n->stepWord, 9u);
    EXPECT_EQ(n->fuse, fuse);  // what the rules bound to the node stays
    EXPECT_EQ(n->brickEffect, brick);
    // The two addresses do not point to a Fuse or an EffectEntry, so they are taken out before the
    // node is destroyed with the fixture.
    n->fuse = nullptr;
    n->brickEffect = nullptr;
}

// The last stretch is shorter than a full step, so the node lands on 0.5 and does not overshoot to
// 0.6. The fourth pass shows that an arrived node stays where it is and keeps its arrived flag.
TEST_F(ObjectTreeNodeTest, GlideAtVelocityTwoArrivesInTheStepThatReachesTheTarget) {
    ObjectTreeNode* n = AddElement("glider", nullptr);
    n->velocity = 2.0f;
    n->storedPos = {0.5f, 0, 0};
    step_ = 0.1;  // 0.2 a step: 0.2, 0.4, then the remaining 0.1 is reached
    const float expected[] = {0.2f, 0.4f, 0.5f, 0.5f};
    const int32_t arrived[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        live_->Update();
        EXPECT_NEAR(n->pos.x, expected[i], kEps);
        EXPECT_EQ(n->arrived, arrived[i]);
    }
    // Arrival leaves a zero direction, in contrast to a node that still has a way to go.
    ExpectNear(n->glideDirection, 0, 0, 0);
}

// Two nodes lack one condition each: one has a target but no velocity, the other has both but a
// step of zero.
TEST_F(ObjectTreeNodeTest, GlideNeedsVelocityAndTime) {
    ObjectTreeNode* still = AddElement("still", nullptr);
    still->storedPos = {1, 0, 0};  // VELOCITY 0: the target alone moves nothing
    ObjectTreeNode* waiting = AddElement("waiting", nullptr);
    waiting->velocity = 2.0f;
    waiting->storedPos = {1, 0, 0};
    step_ = 0.0;
    live_->Update();
    ExpectNear(still->pos, 0, 0, 0);
    ExpectNear(waiting->pos, 0, 0, 0);
    EXPECT_EQ(waiting->arrived, 0);
    // The direction towards the target is worked out even in a step of zero length; only the
    // movement is missing.
    ExpectNear(waiting->glideDirection, 1, 0, 0);
    // The held step of UpdateTransforms does not glide either, and the glide goes on afterwards.
    step_ = 0.1;
    live_->UpdateTransforms(waiting);
    ExpectNear(waiting->pos, 0, 0, 0);
    // Compared exactly, because the step must be the very same value after the call, not one
    // computed anew.
    EXPECT_EQ(step_, 0.1);
    live_->Update();
    // One step's worth, 2 * 0.1, counted from 0: had UpdateTransforms moved the node too, this
    // would be 0.4.
    EXPECT_NEAR(waiting->pos.x, 0.2f, kEps);
}

// A relative child takes its parent's position plus its own offset, and its parent's rotation plus
// its own. The parent's rotation does not turn the offset: with the group at 0.25, the child still
// lies straight along x.
TEST_F(ObjectTreeNodeTest, RelativeNodesFollowTheirParentUnlessFrozen) {
    ObjectTreeNode* group = AddElement("group", nullptr, nullptr, {1, 1, 0});
    ObjectTreeNode* child = AddElement("child", nullptr, group);
    child->usesPosRel = 1;
    child->posRel = {1, 0, 0};
    child->scal = {2, 2, 2};
    child->usesRotRel = 1;
    child->rotRel = {0, 0, 0.5f};
    child->StorePosition();
    group->rot = {0, 0, 0.25f};
    live_->Update();
    // The group's (1, 1, 0) plus (1, 0, 0) times 2 gives (3, 1, 0). With unscaledPosRel set below,
    // the factor 2 drops out and the result is (2, 1, 0).
    ExpectNear(child->pos, 3, 1, 0);  // POSREL times the child's own SCAL
    // The stored position, which is the glide target, moves along with the node.
    ExpectNear(child->storedPos, 3, 1, 0);
    ExpectNear(child->rot, 0, 0, 0.75f);
    child->unscaledPosRel = 1;
    live_->Update();
    ExpectNear(child->pos, 2, 1, 0);

    group->frozen = 1;  // nothing below a frozen node changes, even when its parent moves
    group->pos = {5, 5, 5};
    live_->Update();
    // Without the freeze the child would have followed to (6, 5, 5).
    ExpectNear(child->pos, 2, 1, 0);
    ExpectNear(group->pos, 5, 5, 5);
}

// An angle beyond a full turn is brought back by 2 pi and keeps its sign: -7 + 6.2831853 is about
// -0.7168. The spin adds angular velocity times step, 1.0 * 0.5.
TEST_F(ObjectTreeNodeTest, SpinAndAngleReduction) {
    ObjectTreeNode* n = AddElement("n", nullptr);
    n->rot = {-7.0f, 0, 0};
    n->angularVelocity = {0, 0, 1.0f};
    step_ = 0.5;
    live_->Update();
    EXPECT_NEAR(n->rot.x, -0.7168145f, 1e-6f);
    EXPECT_NEAR(n->rot.z, 0.5f, 1e-6f);
}

TEST_F(ObjectTreeNodeTest, ObjectsArePlacedByTheirNode) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    ObjectTreeNode* n = AddElement("n", model, nullptr, {1, 2, 3});
    Object3D* o = n->GetO(0);
    o->posRel = {1, 1, 0};
    o->rot = {0, 0, 0.5f};
    n->scal = {2, 3, 1};
    n->rot = {0, 0, 0.25f};
    live_->Update();
    // The node's (1, 2, 3) plus the object's offset (1, 1, 0) times the scale (2, 3, 1) gives (3,
    // 5, 3). Rotations are simply added, 0.25 + 0.5.
    ExpectNear(o->absolutePosition, 3, 5, 3);  // offset scaled, not rotated
    ExpectNear(o->rotationUsed, 0, 0, 0.75f);
    ExpectNear(o->absoluteScale, 2, 3, 1);
    EXPECT_EQ(n->GetO(1), nullptr);
    EXPECT_EQ(n->GetO(-1), nullptr);
}

// The start index counts direct children, but each child's whole subtree is searched before the
// next child. From 0, the "x" inside c0 therefore wins over the "x" that is child 1. An index past
// the last child finds nothing, and names are case-sensitive.
TEST_F(ObjectTreeNodeTest, FindChildSearchesTheSubtreeFromTheStartIndex) {
    ObjectTreeNode* top = AddElement("top", nullptr);
    ObjectTreeNode* c0 = AddElement("c0", nullptr, top);
    AddElement("x", nullptr, c0);   // inside child 0's subtree
    AddElement("x", nullptr, top);  // child 1
    ObjectTreeNode* c2 = AddElement("c2", nullptr, top);
    ObjectTreeNode* deep = AddElement("x", nullptr, c2);
    EXPECT_EQ(top->FindChild("x", 0), c0->GetChild(0));
    EXPECT_EQ(top->FindChild("x", 1), top->GetChild(1));
    EXPECT_EQ(top->FindChild("x", 2), deep);
    EXPECT_EQ(top->FindChild("x", 3), nullptr);
    EXPECT_EQ(top->FindChild("X", 0), nullptr);
    EXPECT_EQ(c2->FindChild("..", 0), top);
    EXPECT_EQ(top->FindChild("..", 0), nullptr);  // directly below the root
    EXPECT_EQ(live_->Find("top"), top);
    EXPECT_EQ(live_->Find("#root"), nullptr);
    // Counts c0 and its "x", child 1, c2 and its "x"; the node itself is not included.
    EXPECT_EQ(top->CountDescendants(), 5);
    EXPECT_EQ(top->IndexOfChild(c2), 2);
    // IndexOfChild and HasChild look at direct children only, so a grandchild gives -1 and null.
    EXPECT_EQ(top->IndexOfChild(deep), -1);
    EXPECT_EQ(top->HasChild(c0), c0);
    EXPECT_EQ(top->HasChild(deep), nullptr);
    EXPECT_EQ(top->GetChild(3), nullptr);
    EXPECT_EQ(top->GetChild(-1), nullptr);
}

// The out parameter receives the node that the first part of the path led to, whatever becomes of
// the rest. A failure further on leaves it at group, while a failure in the first part sets it to
// null. A caller can thus tell the two cases apart although both return null.
TEST_F(ObjectTreeNodeTest, ResolvePathWalksAndStopsAtAMissingPart) {
    ObjectTreeNode* group = AddElement("group", nullptr);
    ObjectTreeNode* a = AddElement("a", nullptr, group);
    ObjectTreeNode* b = AddElement("b", nullptr, group);
    ObjectTreeNode* bPart = AddElement("part", nullptr, b);
    ObjectTreeNode* first = nullptr;
    EXPECT_EQ(a->ResolvePath(&first, "../b/part"), bPart);
    EXPECT_EQ(first, group);
    EXPECT_EQ(a->ResolvePath(&first, "..//b///part/"), bPart);  // empty parts are skipped
    EXPECT_EQ(a->ResolvePath(&first, "../missing/part"), nullptr);
    EXPECT_EQ(first, group);
    EXPECT_EQ(a->ResolvePath(&first, "missing/part"), nullptr);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(a->ResolvePath(&first, ""), nullptr);
    EXPECT_EQ(a->ResolvePath(&first, std::string(300, 'p').c_str()), nullptr);
}

// The ancestor search begins with the node itself, so element finds itself, and tip climbs past
// part to reach it. FindChildByLink returns the child whose linkedMO is the given node, not the
// linked node.
TEST_F(ObjectTreeNodeTest, AncestorsAndLinks) {
    ObjectTreeNode* element = AddElement("element", nullptr);
    element->bks = 1;
    ObjectTreeNode* part = AddElement("part", nullptr, element);
    ObjectTreeNode* tip = AddElement("tip", nullptr, part);
    EXPECT_EQ(tip->FindAncestorByBks(1), element);
    EXPECT_EQ(element->FindAncestorByBks(1), element);
    EXPECT_EQ(tip->FindAncestorByBks(3), nullptr);
    part->linkedMO = tip;
    EXPECT_EQ(element->FindChildByLink(tip), part);
    EXPECT_EQ(element->FindChildByLink(element), nullptr);
}

// A node's own tags come before those of its children. The two pipe tags of top take indexes 0 and
// 1, and xPipe_inner of the child follows at 2. Indexes count only tags of the asked type, so
// Gear01 takes no place among the pipes.
TEST_F(ObjectTreeNodeTest, TagQueriesInSubtreeOrder) {
    Model* pipes = PipeModel();
    Model* mixed = LoadModel(
        TinyModel({{"Gear01", {0, 0, 0}, {0, 0, 1}}, {"xPipe_inner", {0, 0, 0}, {0, 0, 1}}}));
    ASSERT_NE(pipes, nullptr);
    ASSERT_NE(mixed, nullptr);
    ObjectTreeNode* top = AddElement("top", pipes);
    ObjectTreeNode* child = AddElement("child", mixed, top);
    EXPECT_EQ(top->CountTagsOfType(kTagTypePipe), 3);
    EXPECT_EQ(top->CountTagsOfType(kTagTypeGear), 1);
    EXPECT_EQ(top->CountTagsOfType(kTagTypePower), 0);
    Tag* inner = top->GetTagOfType(kTagTypePipe, 2);
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(inner->name, "xPipe_inner");
    EXPECT_EQ(top->GetTagOfType(kTagTypePipe, 3), nullptr);
    EXPECT_EQ(top->GetTagIndexOfType(kTagTypePipe, inner), 2);
    EXPECT_EQ(top->GetTagIndexOfType(kTagTypeGear, inner), -1);
    EXPECT_EQ(top->FindTag("Pipe"), top->GetO(0)->GetTag(0));
    EXPECT_EQ(child->FindTag("Pipe"), inner);  // contained anywhere in the name
    EXPECT_EQ(top->FindTag("pipe"), nullptr);
}

TEST_F(ObjectTreeNodeTest, NearestTagOfASubtreeTakesTheFirstOfEqualOnes) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    ObjectTreeNode* probe = AddElement("probe", model, nullptr, {-1.0f, 0, 0});
    ObjectTreeNode* group = AddElement("group", nullptr);
    ObjectTreeNode* first = AddElement("first", model, group);
    AddElement("second", model, group);  // the same place: an equal candidate
    // Brings the objects to their nodes' places, so that the distances below are measured from
    // current positions.
    live_->UpdateTransforms(nullptr);
    Tag* tag = nullptr;
    Object3D* object = nullptr;
    // The tags of both "first" and "second" lie at distance 0 from the probe's tag. A later
    // candidate must be strictly nearer to replace an earlier one, so tree order decides.
    const float d = group->FindNearestTag(&tag, &object, probe->GetO(0)->GetTag(0));
    EXPECT_NEAR(d, 0.0f, kEps);
    EXPECT_EQ(object, first->GetO(0));
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(tag->name, "Pipe02");
    Tag power;  // no tag of the group has its category
    power.category = categories_.Find("Power");
    // Preset to a non-null address so that any write, even of null, would show. Callers have to
    // test the returned distance, since the out parameters say nothing when no tag matches.
    Tag* untouched = &power;
    Object3D* kept = nullptr;
    EXPECT_EQ(group->FindNearestTag(&untouched, &kept, &power), kNoTagDistance);
    EXPECT_EQ(untouched, &power);  // outs are left alone
    EXPECT_EQ(kept, nullptr);
}

// The last argument of SetScale decides whether the called node takes the scale into its own scal.
// With 0 only its objects and the nodes below it change, so part keeps (-1, 1, 1) while its object
// gets (3, 3, 3). Objects show the new scale at once, without an Update.
TEST_F(ObjectTreeNodeTest, ScaleVisibilityAndPickabilityReachTheWholeSubtree) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    ObjectTreeNode* root = AddElement("element", model);
    ObjectTreeNode* part = AddElement("part", model, root);
    ObjectTreeNode* tip = AddElement("tip", model, part);
    root->SetScale(-1, 1, 1, 1);
    ExpectNear(root->scal, -1, 1, 1);
    ExpectNear(tip->scal, -1, 1, 1);
    ExpectNear(tip->GetO(0)->absoluteScale, -1, 1, 1);
    part->SetScale(3, 3, 3, 0);
    ExpectNear(part->scal, -1, 1, 1);  // not its own
    ExpectNear(part->GetO(0)->absoluteScale, 3, 3, 3);
    ExpectNear(tip->scal, 3, 3, 3);
    root->SetVisible(0);
    EXPECT_EQ(tip->visible, 0);
    EXPECT_EQ(tip->GetO(0)->active, 0);
    root->SetPickable(0);
    EXPECT_EQ(tip->GetO(0)->pickable, 0);
}

TEST_F(ObjectTreeNodeTest, BoundingBoxCentre) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    ObjectTreeNode* empty = AddElement("empty", nullptr);
    AddElement("child", nullptr, empty);
    // Starts away from zero to prove that a subtree without objects writes the origin and does not
    // leave the argument as it was.
    D3DXVECTOR3 c(1, 1, 1);
    empty->GetBoundingBoxCentre(&c);
    ExpectNear(c, 0, 0, 0);

    ObjectTreeNode* board = AddElement("board", model);
    // Billboards are left out of the box. If it counted, this model would give (0, 0.25, 0.125).
    board->GetO(0)->MakeBillboard(1, 1);
    board->GetBoundingBoxCentre(&c);
    ExpectNear(c, 0, 0, 0);

    ObjectTreeNode* a = AddElement("a", model, nullptr, {0, 0, 0});
    AddElement("b", model, a, {4, 0, 0});
    live_->UpdateTransforms(nullptr);
    a->GetBoundingBoxCentre(&c);
    // x from -0.5 to 4.5, y from -0.5 to 1, z from 0 to 0.25.
    ExpectNear(c, 2.0f, 0.25f, 0.125f);
}

TEST_F(ObjectTreeNodeTest, CloneCopiesTheSubtreeIntoTheTargetTree) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    // Declared before the copy and therefore destroyed after it, which matters because the copy's
    // objects are deleted through this tree's manager.
    ObjectTree templates(nullptr, nullptr, nullptr, nullptr, &step_, &clock_, &categories_,
                         &effects_);
    ObjectTreeNode* element = AddElement("tmo_pipe", model, nullptr, {1, 2, 3});
    ObjectTreeNode* part = AddElement("part", model, element);
    element->valF = 0.5f;
    element->valB = 129;
    element->stateWord = 4;  // the running sound's slot is not the copy's
    // Marker addresses again, used only to see whether Clone carries the pointers over.
    element->body = reinterpret_cast<PhysicsObject*>(&effects_);
    element->fuse = reinterpret_cast<Fuse*>(&clock_);
    element->brickEffect = reinterpret_cast<EffectEntry*>(&step_);
    ASSERT_NE(element->AddEffect(7, EffectList::kKindCone, nullptr, 0), nullptr);
    std::unique_ptr<ObjectTreeNode> copy(element->Clone(&templates, nullptr));
    // Cleared before the ASSERT on the copy can leave the test, so that deleting the element does
    // not meet the markers.
    element->body = nullptr;
    element->fuse = nullptr;
    element->brickEffect = nullptr;
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "tmo_pipe");
    EXPECT_EQ(copy->GetTree(), &templates);
    // Clone attaches the copy to the parent passed as its second argument; with null the copy
    // stands alone and the caller owns it.
    EXPECT_EQ(copy->parent, nullptr);
    ExpectNear(copy->pos, 1, 2, 3);
    EXPECT_EQ(copy->valF, 0.5f);
    EXPECT_EQ(copy->valB, 129);
    EXPECT_EQ(copy->stateWord, 0);
    EXPECT_EQ(copy->body, nullptr);
    EXPECT_EQ(copy->fuse, nullptr);
    EXPECT_EQ(copy->brickEffect, nullptr);
    EXPECT_EQ(copy->GetEffects()->GetCount(), 0u);
    ASSERT_EQ(copy->GetChildCount(), 1u);
    EXPECT_EQ(copy->GetChild(0)->parent, copy.get());
    EXPECT_STREQ(copy->GetChild(0)->GetName(), "part");
    ASSERT_EQ(copy->GetObjectCount(), 1u);
    Object3D* o = copy->GetO(0);
    EXPECT_EQ(o->GetOwner(), copy.get());
    EXPECT_TRUE(templates.GetObjectManager()->Contains(o));
    EXPECT_FALSE(live_->GetObjectManager()->Contains(o));
    // One object for each of the two cloned nodes.
    EXPECT_EQ(templates.GetObjectManager()->GetCount(), 2u);
    EXPECT_NE(o, element->GetO(0));
    EXPECT_EQ(part->GetO(0)->GetOwner(), part);
    copy.reset();  // deletes its objects through the target tree's manager
    EXPECT_EQ(templates.GetObjectManager()->GetCount(), 0u);
}

// The first argument of AddEffect is the key that FindEffect looks for. Each attachment also has
// an entry in the shared effect list, and deleting the node removes those entries.
TEST_F(ObjectTreeNodeTest, EffectsAreFoundByKeyAndLeaveTheListWithTheNode) {
    ObjectTreeNode* n = AddElement("n", nullptr);
    EffectAttachment* flame = n->AddEffect(1, EffectList::kKindCone, nullptr, 0);
    EffectAttachment* smoke = n->AddEffect(2, EffectList::kKindBox, nullptr, 1);
    ASSERT_NE(flame, nullptr);
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(effects_.GetCount(), 2u);
    EXPECT_EQ(n->FindEffect(2), smoke);
    EXPECT_EQ(n->FindEffect(3), nullptr);
    EXPECT_TRUE(effects_.Contains(flame->entry));
    // The true deletes the node as well as detaching it, so n, flame and smoke must not be used
    // after this line.
    live_->GetRoot()->RemoveChild(n, true);
    EXPECT_EQ(effects_.GetCount(), 0u);
}

TEST_F(ObjectTreeNodeTest, DeletingNodesDeletesTheirObjects) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    ObjectTreeNode* a = AddElement("a", model);
    AddElement("b", model, a);
    ObjectTreeNode* c = AddElement("c", model);
    EXPECT_EQ(live_->GetObjectManager()->GetCount(), 3u);
    // Takes the object out of both the node and the manager and deletes it; the node stays in the
    // tree without objects.
    c->DeleteO(c->GetO(0));
    EXPECT_EQ(c->GetObjectCount(), 0u);
    EXPECT_EQ(live_->GetObjectManager()->GetCount(), 2u);
    a->RemoveChild(c, true);  // not a child of a: nothing happens
    // Empties the tree but keeps the root, which can still be asked for its children afterwards.
    live_->Clear();
    EXPECT_EQ(live_->GetRoot()->GetChildCount(), 0u);
    EXPECT_EQ(live_->GetObjectManager()->GetCount(), 0u);
}

}  // namespace
