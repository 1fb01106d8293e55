/*
 * Checks scene objects both alone and as parts of a live node tree. The first tests build objects
 * with null constructor arguments, write their public fields directly and rebuild the world matrix
 * by hand, since that call turns position, angles and scales into the result. The later ones load
 * small models, hang them on nodes and let one transform update of the tree carry node values down
 * to objects and their tags. Linking, picking and overlap are then read from that updated state,
 * so a test that moves a node updates the tree again before looking.
 */
#include "game/scene/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/script_reader.h"
#include "engine/render/shader.h"
#include "tests/game/scene/scene_fixture.h"

namespace {

// An absolute tolerance: near 3 neighbouring floats are about 2.4e-7 apart, so this allows some
// forty rounding steps, and near 10 about ten.
constexpr float kEps = 1e-5f;

// Uses EXPECT rather than ASSERT so that a wrong vector reports each bad component, not just the
// first.
void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// Transforms p as a point, with w taken as 1, so the translation row of the matrix counts too. A
// direction therefore needs the position subtracted afterwards.
D3DXVECTOR3 Apply(const D3DXMATRIX& m, D3DXVECTOR3 p) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

TEST(Object3DTest, WorldMatrixScalesThenTurnsAboutXZYThenMoves) {
    // A quarter turn rounded to float. Its sine and cosine are not exactly 1 and 0, which is why
    // results are compared with a tolerance.
    const float half = 1.5707964f;
    Object3D o(nullptr, nullptr);
    // Together with scal below, the effective scale is (1*1, 2*1, 1*3) = (1, 2, 3), a different
    // factor on each axis so that a swapped axis shows.
    o.absoluteScale = {1, 2, 1};
    o.scal = {1, 1, 3};  // multiplies per axis with the node's scale
    o.rotationUsed = {half, half, half};
    o.absolutePosition = {1, 2, 3};
    o.UpdateWorldMatrix();
    // (0, 1, 0): scaled to (0, 2, 0), about x to (0, 0, 2), about z unchanged, about y to
    // (2, 0, 0), moved to (3, 2, 3). Any other order of the turns ends elsewhere.
    ExpectNear(Apply(o.GetWorldMatrix(), {0, 1, 0}), 3, 2, 3);
    // The z scale of 3 comes before any turn: the unit z axis ends 3 long.
    const D3DXVECTOR3 z = Apply(o.GetWorldMatrix(), {0, 0, 1}) - D3DXVECTOR3(1, 2, 3);
    EXPECT_NEAR(D3DXVec3Length(&z), 3.0f, kEps);
}

// Whole turns are removed towards zero and the result is written back into rotationUsed: -7
// becomes -7 + 6.2831853 = -0.7168, not the equivalent 5.5664. Angles within one turn, such as 1,
// stay as they are, and exactly one turn becomes 0.
TEST(Object3DTest, AnglesAreReducedKeepingTheirSign) {
    const struct {
        float in;
        float out;
    } cases[] = {{-7.0f, -0.7168145f}, {7.0f, 0.7168145f}, {1.0f, 1.0f}, {-6.2831855f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        Object3D o(nullptr, nullptr);
        o.rotationUsed = {c.in, c.in, c.in};
        o.UpdateWorldMatrix();
        EXPECT_NEAR(o.rotationUsed.x, c.out, 1e-6f);
        EXPECT_NEAR(o.rotationUsed.z, c.out, 1e-6f);
    }
}

TEST(Object3DTest, DynamicShadowIsFlaggedByEveryRebuild) {
    Object3D o(nullptr, nullptr);
    // Cleared by hand so that the 0 read after the first rebuild shows that a rebuild leaves the
    // flag alone unless dynamicShadow is set.
    o.shadowDirty = 0;
    o.UpdateWorldMatrix();
    EXPECT_EQ(o.shadowDirty, 0);
    o.dynamicShadow = 1;
    o.UpdateWorldMatrix();
    EXPECT_EQ(o.shadowDirty, 1);
}

TEST(Object3DTest, CopyBoundedNameCutsAndTerminates) {
    char out[16];
    // Sixteen characters fill the array with no room for a terminator, so the copy has to stop by
    // size. With 16 bytes of output it keeps 15 characters, dropping the j, and ends with a zero.
    const char unterminated[16] = {'P', 'i', 'p', 'e', '0', '1', 'a', 'b',
                                   'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    CopyBoundedName(out, sizeof(out), unterminated);
    EXPECT_STREQ(out, "Pipe01abcdefghi");
    // A null source counts as an empty name and must overwrite the text left by the previous copy.
    CopyBoundedName(out, sizeof(out), nullptr);
    EXPECT_STREQ(out, "");
    Object3D o(nullptr, nullptr);
    // The temporary string is gone after this statement, so the name read next has to be the
    // object's own copy, cut to leave room for the terminator.
    o.SetName(std::string(200, 'x').c_str());
    EXPECT_EQ(std::strlen(o.GetName()), kObjectNameSize - 1);
}

// Builds a tag without an object or model, giving the world values directly. The category pointer
// is stored as it is, so the list that returned it must outlive the tag; the partner keeps its
// default.
Tag MakeTag(const TagCategory* category, D3DXVECTOR3 at, D3DXVECTOR3 dir) {
    Tag t;
    t.category = category;
    t.worldPosition = at;
    t.worldDirection = dir;
    return t;
}

TEST(TagDistanceTest, FacingRuleCategoryAndPartner) {
    NamedEntryList categories;
    const TagCategory* pipe = categories.Add("Pipe", 1, 0);
    const TagCategory* free = categories.Add("Rope", 253, 1);
    // Directions with dot products of -0.95 and -0.85.
    const D3DXVECTOR3 x(1, 0, 0);
    // The y part, about 0.312, brings the vector to unit length, so its dot product with x is just
    // its x part. The next vector does the same with 0.527, which places the facing limit between
    // the two.
    const D3DXVECTOR3 d95(-0.95f, std::sqrt(1 - 0.95f * 0.95f), 0);
    const D3DXVECTOR3 d85(-0.85f, std::sqrt(1 - 0.85f * 0.85f), 0);
    Tag other = MakeTag(pipe, {0, 0, 0}, x);
    const struct {
        const char* name;
        Tag a;
        Tag b;
        float distance;
    } cases[] = {
        {"facing, dot -0.95", MakeTag(pipe, {0, 0, 0}, x), MakeTag(pipe, {0.03f, 0, 0}, d95),
         0.03f},
        {"not facing, dot -0.85", MakeTag(pipe, {0, 0, 0}, x), MakeTag(pipe, {0.03f, 0, 0}, d85),
         kNoTagDistance},
        {"value 1 needs no facing", MakeTag(free, {0, 0, 0}, x), MakeTag(free, {0, 0.5f, 0}, x),
         0.5f},
        {"different categories", MakeTag(pipe, {0, 0, 0}, x), MakeTag(free, {0, 0, 0}, x),
         kNoTagDistance},
        {"no category", MakeTag(nullptr, {0, 0, 0}, x), MakeTag(nullptr, {0, 0, 0}, -x),
         kNoTagDistance},
    };
    // Each pair is measured both ways round, because the distance must not depend on which tag
    // asks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(TagDistance(c.a, c.b), c.distance, kEps);
        EXPECT_NEAR(TagDistance(c.b, c.a), c.distance, kEps);
    }
    Tag a = MakeTag(pipe, {0, 0, 0}, x);
    Tag b = MakeTag(pipe, {0.01f, 0, 0}, -x);
    EXPECT_NEAR(TagDistance(a, b), 0.01f, kEps);
    // The pair matched at 0.01 just before, so the link alone makes the difference. Only a gets a
    // partner here, yet the pair is refused from b's side as well.
    LinkTags(a, other);
    EXPECT_EQ(TagDistance(a, b), kNoTagDistance);  // a partnered tag matches nothing
    EXPECT_EQ(TagDistance(b, a), kNoTagDistance);
}

// Adds nothing to the fixture, but gives these tests a suite name of their own. Googletest builds
// a fresh fixture per test, so nodes and models do not carry over.
class Object3DModelTest : public SceneTest {};

TEST_F(Object3DModelTest, TagsAreSortedByNameStablyWithCategories) {
    // Sorting ignores case by comparing lower-case letters: the underscore (0x5F) comes before a
    // (0x61), so gear_b precedes GearA. GearA and Geara are then equal and keep their model order,
    // 2 before 3. Categories do respect case, so gear_b gets none, while PowerPipe matches Pipe
    // although the word is not at its start.
    Model* model = LoadModel(TinyModel({{"gear_b", {0, 0, 0}, {0, 0, 1}},
                                        {"PowerPipe", {1, 0, 0}, {0, 0, 1}},
                                        {"GearA", {2, 0, 0}, {0, 0, 1}},
                                        {"Geara", {3, 0, 0}, {0, 0, 1}}}));
    ASSERT_NE(model, nullptr);
    Object3D o(nullptr, nullptr);
    o.SetModel(nullptr, model);
    ASSERT_EQ(o.BuildTags(&categories_), 4);
    const struct {
        const char* name;
        int32_t modelIndex;
        const char* category;
    } expected[] = {{"gear_b", 0, nullptr},
                    {"GearA", 2, "Gear"},
                    {"Geara", 3, "Gear"},
                    {"PowerPipe", 1, "Pipe"}};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Tag* t = o.GetTag(i);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, expected[i].name);
        // After sorting, a tag's place in the object and its record in the model differ, so both
        // numbers are kept: GearA is tag 1 but model record 2.
        EXPECT_EQ(t->index, i);
        EXPECT_EQ(t->modelTagIndex, expected[i].modelIndex);
        EXPECT_EQ(t->owner, &o);
        if (expected[i].category == nullptr) {
            EXPECT_EQ(t->category, nullptr);
        } else {
            ASSERT_NE(t->category, nullptr);
            EXPECT_STREQ(t->category->name, expected[i].category);
        }
    }
    EXPECT_EQ(o.GetTag(4), nullptr);
    EXPECT_EQ(o.GetTag(-1), nullptr);
    // The world position follows the object: the "Geara" record sits at x = 3 in the model.
    o.absolutePosition = {0, 1, 0};
    // Writing absolutePosition changes no matrix by itself, so the matrix is rebuilt first and the
    // tags are placed after it: (3, 0, 0) plus (0, 1, 0) gives (3, 1, 0).
    o.UpdateWorldMatrix();
    o.UpdateTags();
    ExpectNear(o.GetTag(2)->worldPosition, 3, 1, 0);
}

TEST_F(Object3DModelTest, ScaleMovesTagsAndBillboardsHaveNone) {
    Model* model = PipeModel(0.06f);
    ASSERT_NE(model, nullptr);
    ObjectTreeNode* a = AddElement("a", model);
    ObjectTreeNode* b = AddElement("b", model, nullptr, {0.09f, 0, 0});
    a->SetScale(0.5f, 0.5f, 0.5f, 1);
    b->SetScale(0.5f, 0.5f, 0.5f, 1);
    // Carries the node scales and positions down to the objects and their tags; the tag values
    // read below are those of this update.
    live_->UpdateTransforms(nullptr);
    // a's Pipe01 at 0.03, b's Pipe02 at 0.09 - 0.03 = 0.06, facing each other. The directions
    // are scaled too (to length 0.5, dot product -0.25), so the facing test refuses them.
    const Tag* pa = a->GetO(0)->GetTag(0);
    const Tag* pb = b->GetO(0)->GetTag(1);
    ExpectNear(pa->worldPosition, 0.03f, 0, 0);
    ExpectNear(pb->worldPosition, 0.06f, 0, 0);
    ExpectNear(pb->worldDirection, -0.5f, 0, 0);
    Tag* nearest = nullptr;
    EXPECT_EQ(b->GetO(0)->FindNearestTag(&nearest, pa), kNoTagDistance);
    EXPECT_EQ(nearest, nullptr);
    // At full scale the same pair (0.06 apart) is the nearest.
    a->SetScale(1, 1, 1, 1);
    b->SetScale(1, 1, 1, 1);
    // Now a's Pipe01 is at 0.06 and b's Pipe02 at 0.18 - 0.06 = 0.12, so they are 0.06 apart. The
    // directions have length 1 again and a dot product of -1, which passes the facing test. The
    // tag pointers taken earlier stay usable because the update changes tags in place.
    b->pos = {0.18f, 0, 0};
    b->StorePosition();
    live_->UpdateTransforms(nullptr);
    EXPECT_NEAR(b->GetO(0)->FindNearestTag(&nearest, pa), 0.06f, kEps);
    EXPECT_EQ(nearest, pb);

    Object3D board(nullptr, nullptr);
    board.SetModel(nullptr, model);
    // The model stays assigned, but a billboard gets no tags from it and cannot be hit, even by a
    // ray aimed straight at its origin.
    board.MakeBillboard(1.0f, 2.0f);
    EXPECT_EQ(board.BuildTags(&categories_), 0);
    const D3DXVECTOR3 origin(0, 0, -5);
    const D3DXVECTOR3 direction(0, 0, 1);
    EXPECT_EQ(board.RayHit(&origin, &direction), 0);
}

TEST_F(Object3DModelTest, DestroyingAnObjectUnlinksItsPartners) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    ObjectTreeNode* a = AddElement("a", model);
    ObjectTreeNode* b = AddElement("b", model, nullptr, {1.0f, 0, 0});
    live_->UpdateTransforms(nullptr);
    ASSERT_EQ(a->ConnectTags(b), 2);
    // This tag belongs to a and survives, while its partner lives in b's object. If deleting that
    // object did not clear the link, the pointer would be left dangling.
    Tag* kept = a->GetO(0)->GetTag(0);
    ASSERT_NE(kept->partner, nullptr);
    b->DeleteAllO();
    EXPECT_EQ(kept->partner, nullptr);
    // Rebuilding tags takes the old links apart as well.
    ObjectTreeNode* c = AddElement("c", model, nullptr, {1.0f, 0, 0});
    live_->UpdateTransforms(nullptr);
    ASSERT_EQ(a->ConnectTags(c), 2);
    // Rebuilding replaces the tags that others point to, so the links must be undone from both
    // ends first.
    c->GetO(0)->BuildTags(&categories_);
    EXPECT_EQ(kept->partner, nullptr);
}

TEST_F(Object3DModelTest, CloneCopiesFieldsAndBuildsFreshTags) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    ObjectTreeNode* a = AddElement("a", model);
    ObjectTreeNode* b = AddElement("b", model, nullptr, {1.0f, 0, 0});
    live_->UpdateTransforms(nullptr);
    ASSERT_EQ(a->ConnectTags(b), 2);
    Object3D* source = a->GetO(0);
    source->id = 7;
    source->renderLayer = 3;
    source->posRel = {1, 2, 3};
    source->frameA = 2;
    source->frameB = 5;
    source->value = 5.0f;
    // Set to 0 so that the 1 found in the copy cannot have been copied: a clone starts flagged
    // because its own shadow volume still has to be built.
    source->shadowDirty = 0;
    // The caller owns the clone. Naming b as its owner does not hand it to that node, so the
    // unique_ptr deletes it.
    std::unique_ptr<Object3D> copy(source->Clone(b, &categories_));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "a");
    EXPECT_EQ(copy->GetOwner(), b);
    EXPECT_EQ(copy->GetModel(), model);
    EXPECT_EQ(copy->id, 7);
    EXPECT_EQ(copy->renderLayer, 3u);
    ExpectNear(copy->posRel, 1, 2, 3);
    EXPECT_EQ(copy->frameB, 5);
    EXPECT_EQ(copy->value, 5.0f);
    EXPECT_EQ(copy->shadowDirty, 1);
    ASSERT_EQ(copy->GetTagCount(), 2);
    // Partners are one to one, so the clone's tags start free while the source keeps its link.
    EXPECT_EQ(copy->GetTag(0)->partner, nullptr);
    EXPECT_EQ(copy->GetTag(0)->owner, copy.get());
    EXPECT_NE(source->GetTag(0)->partner, nullptr);
}

TEST_F(Object3DModelTest, PickTakesTheSmallestZAndTheFirstOfEqualOnes) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    Object3DManager& manager = *live_->GetObjectManager();
    ObjectTreeNode* front = AddElement("front", model, nullptr, {0, 0, 0.5f});
    ObjectTreeNode* back = AddElement("back", model, nullptr, {0, 0, -1.0f});
    ObjectTreeNode* twin = AddElement("twin", model, nullptr, {0, 0, -1.0f});
    ObjectTreeNode* hidden = AddElement("hidden", model, nullptr, {0, 0, -3.0f});
    hidden->SetVisible(0);
    ObjectTreeNode* unpickable = AddElement("unpickable", model, nullptr, {0, 0, -2.0f});
    unpickable->SetPickable(0);
    live_->UpdateTransforms(nullptr);
    const D3DXVECTOR3 origin(0, 0, -10);
    const D3DXVECTOR3 direction(0, 0, 1);
    // The ray runs towards positive z. The objects at -3 and -2 come first but are hidden or not
    // pickable; back and twin tie at -1, and the one added earlier wins.
    EXPECT_EQ(manager.Pick(&origin, &direction), back->GetO(0));
    // Takes effect at once, with no new transform update: each object switched off uncovers the
    // next, first twin and then front at 0.5.
    back->SetPickable(0);
    EXPECT_EQ(manager.Pick(&origin, &direction), twin->GetO(0));
    twin->SetPickable(0);
    EXPECT_EQ(manager.Pick(&origin, &direction), front->GetO(0));
    const D3DXVECTOR3 away(0, 50, -10);
    EXPECT_EQ(manager.Pick(&away, &direction), nullptr);
}

TEST_F(Object3DModelTest, OverlapClasses) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    ObjectTreeNode* a = AddElement("a", model);
    ObjectTreeNode* b = AddElement("b", model, nullptr, {0.2f, 0, 0});
    ObjectTreeNode* far = AddElement("far", model, nullptr, {30, 0, 0});
    live_->UpdateTransforms(nullptr);
    Object3D* oa = a->GetO(0);
    Object3D* ob = b->GetO(0);
    // The model is 1 wide along x, so a spans -0.5 to 0.5 and b -0.3 to 0.7: the boxes always
    // meet, and only the values decide. A value of 4 on either object, or one equal to the
    // excluded number, rules the pair out.
    const struct {
        const char* name;
        float va;
        float vb;
        float excluded;
        int32_t overlaps;
    } cases[] = {
        {"plain", 0, 0, 5, 1},
        {"a never overlaps", 4, 0, 5, 0},
        {"b never overlaps", 0, 4, 0, 0},
        {"a is the excluded class", 5, 0, 5, 0},
        {"b is the excluded class", 0, 3, 3, 0},
        {"zero class excluded", 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        oa->value = c.va;
        ob->value = c.vb;
        EXPECT_EQ(Object3DManager::Intersects(oa, ob, c.excluded), c.overlaps);
    }
    // The last case left 0 and 1 in these fields. With both at 0 and 5 excluded, only the distance
    // of 30 can explain the next result.
    oa->value = ob->value = 0;
    EXPECT_EQ(Object3DManager::Intersects(oa, far->GetO(0), 5), 0);
    Object3D bare(nullptr, nullptr);
    EXPECT_EQ(Object3DManager::Intersects(oa, &bare, 5), 0);
}

TEST_F(Object3DModelTest, ManagerLookupsAndOrder) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    Object3DManager& manager = *live_->GetObjectManager();
    ObjectTreeNode* a = AddElement("a", model);
    ObjectTreeNode* b = AddElement("b", model);
    a->GetO(0)->id = 4;
    b->GetO(0)->id = 4;
    // Ids need not be unique: the search returns the first match in list order. Names, unlike the
    // tag sorting, are matched with case.
    EXPECT_EQ(manager.FindById(4), a->GetO(0));
    EXPECT_EQ(manager.FindByName("b"), b->GetO(0));
    EXPECT_EQ(manager.FindByName("B"), nullptr);
    manager.ResetIds();
    EXPECT_EQ(manager.FindById(4), nullptr);
    manager.MoveToFront(b->GetO(0));
    EXPECT_EQ(manager.GetCount(), 2u);
    EXPECT_EQ(PtrList::GetAtAs<Object3D>(manager.GetList()->GetHeadPosition()), b->GetO(0));
    // This object lives on the stack, so the manager has to find a pointer in its own list before
    // deleting it; freeing this one would corrupt memory.
    Object3D stranger(nullptr, nullptr);
    manager.MoveToFront(&stranger);  // not owned: nothing happens
    manager.Delete(&stranger);
    EXPECT_EQ(manager.GetCount(), 2u);
    // The argument is the value written to each object's flag, so 0 clears the flags and 1
    // requests a rebuild.
    manager.InvalidateShadows(0);
    EXPECT_EQ(a->GetO(0)->shadowDirty, 0);
}

TEST_F(Object3DModelTest, WritesItsBlock) {
    Object3D o(nullptr, nullptr);
    o.SetName("body");
    // Write allocates the text and returns it through this reference, and the caller releases it
    // with free. The pointer is set back to null before the second call so that no freed block is
    // passed in.
    char* text = nullptr;
    ASSERT_TRUE(o.Write(text, 0));
    // Fields still at their defaults are left out, so a fresh object writes only its name and an
    // empty block. Depth 0 already indents by one tab, depth 1 by two.
    EXPECT_STREQ(text, "\t3DO body\r\n\t{\r\n\t}\r\n");
    std::free(text);
    text = nullptr;
    // Whole numbers are written without decimals and others with five, so 0.5 becomes 0.50000
    // while 1 and -2 stay short.
    o.posRel = {1, 0.5f, -2};
    o.rot = {0, 0, 1.5f};
    o.scal = {2, 2, 2};
    o.id = 3;
    ASSERT_TRUE(o.Write(text, 1));
    EXPECT_STREQ(text,
                 "\t\t3DO body\r\n\t\t{\r\n\t\t\tPOSREL 1, 0.50000, -2\r\n"
                 "\t\t\tROT xyz 0, 0, 1.50000\r\n\t\t\tSCAL 2, 2, 2\r\n\t\t\tID 3\r\n\t\t}\r\n");
    std::free(text);
}

TEST_F(Object3DModelTest, BoundsFollowThePositionOnly) {
    Model* model = PipeModel();
    ASSERT_NE(model, nullptr);
    Object3D o(nullptr, nullptr);
    o.SetModel(nullptr, model);
    // No matrix is rebuilt here: the box is the model's own, shifted by this position. Along x,
    // -0.5 to 0.5 becomes 9.5 to 10.5; had the scale of 5 counted, it would be 7.5 to 12.5.
    o.absolutePosition = {10, 0, 0};
    o.absoluteScale = {5, 5, 5};
    D3DXVECTOR3 lo(0, 0, 0);
    D3DXVECTOR3 hi(0, 0, 0);
    o.GetBoundingBox(&lo, &hi);
    ExpectNear(lo, 9.5f, -0.5f, 0);
    ExpectNear(hi, 10.5f, 1.0f, 0.25f);
}

}  // namespace

namespace {

TEST_F(Object3DModelTest, PrivateShaderCopiesAreOwnedByEachObject) {
    // The library shader is only referred to, not owned, by the objects that use it. Declared
    // first, it is destroyed after them.
    Shader library(nullptr);
    ASSERT_NE(library.AddPass(), nullptr);
    Object3D source(nullptr, nullptr);
    source.SetShader(&library);
    EXPECT_FALSE(source.HasPrivateShader());
    Shader* own = source.MakePrivateShader();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &library);
    EXPECT_TRUE(source.HasPrivateShader());
    EXPECT_EQ(own->GetPassCount(), 1u);
    ASSERT_NE(own->AddPass(), nullptr);  // changes reach this object only
    EXPECT_EQ(library.GetPassCount(), 1u);

    // Cloning copies the private shader in its present state, with the pass added above, which
    // gives 2 passes in a separate object.
    std::unique_ptr<Object3D> clone(source.Clone(nullptr, &categories_));
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->HasPrivateShader());
    EXPECT_NE(clone->GetShader(), own);
    EXPECT_EQ(clone->GetShader()->GetPassCount(), 2u);
    // A second private copy replaces the first; a library shader replaces the copy.
    ASSERT_NE(clone->MakePrivateShader(), nullptr);
    clone->SetShader(&library);
    EXPECT_FALSE(clone->HasPrivateShader());
    EXPECT_EQ(clone->GetShader(), &library);
    // Deletes the clone while own is still in use; a shader shared between the two would be gone
    // by the next line.
    clone.reset();
    EXPECT_EQ(own->GetPassCount(), 2u);  // the source's copy outlives the clone
}

TEST_F(Object3DModelTest, ModelObjectsGetAShadowVolumeAndBillboardsNone) {
    RecordingMirn3D device;
    ASSERT_EQ(device.Created(), S_OK);
    Model* model = nullptr;
    {
        const std::string path = dir_.Path("shadow.upw");
        WriteBytes(path, ModelFileBytes(TinyModel({{"Pipe01", {0.5f, 0, 0}, {1, 0, 0}}})));
        ASSERT_EQ(device.Object().LoadModel(path.c_str(), &model), S_OK);
    }
    // Objects only point to their model, so the test has to delete it. Declared before the object
    // and its clone, this owner releases the model after both are destroyed.
    std::unique_ptr<Model> owner(model);
    Object3D o(&device.Object(), nullptr);
    o.SetModel(nullptr, model);
    // The volume is made for the device object's device; tags are built whether or not the
    // volume could be made.
    EXPECT_EQ(o.BuildTags(&categories_), 1);
    std::unique_ptr<Object3D> clone(o.Clone(nullptr, &categories_));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTagCount(), 1);
    // Changing the kind of object is not enough by itself to check: the next BuildTags returns no
    // tags, and the shadow volume then no longer refers to a model.
    o.MakeBillboard(1, 1);
    EXPECT_EQ(o.BuildTags(&categories_), 0);
    EXPECT_EQ(o.GetShadowVolume()->GetModel(), nullptr);
}

}  // namespace
