/*
 * Reads short scene texts into a SceneWorld and checks the resulting live and template trees,
 * their objects, the log file and the recorded quit codes. The fixture builds a fresh world for
 * each of its tests, and the tests feed text through Read or a file through LoadMOs, then look up
 * nodes by name. Read's create argument picks between adding nodes and changing those already
 * there. The writer is tested both against exact text and by reading its output back. Log checks
 * search the file on disk, so an earlier message in the same test also counts as a match.
 */
#include "game/scene/m3dom_scripter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/proto.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/shader_library.h"
#include "game/scene/scene_world.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_test_device.h"
#include "tests/game/scene/scene_fixture.h"
#include "tools/model_writer.h"

namespace {

// The macro is supplied by the build and names the data directory, so the tests do not depend on
// the working directory.
const std::string kFixture = std::string(ZOR_TEST_DATA) + "/fixtures/pipes.msc";

// A scene world on the recording device with the model "pipe" (the usual two facing pipe tags)
// and the shader "metal", the game's tag categories, a log file and a quit hook that records.
class ScripterTest : public ::testing::Test {
protected:
    // The steps build on each other: the resource files must exist before LoadScript reads them,
    // and models, shaders and log must be ready before the world gets their addresses. ASSERT is
    // used because a test on a half-built world would fail for unrelated reasons.
    void SetUp() override {
        ASSERT_TRUE(dir_.Ok());
        ASSERT_EQ(gpu_.Created(), S_OK);
        ASSERT_TRUE(WritePipeResources(dir_));
        ASSERT_EQ(models_.Init(&gpu_.Object()), S_OK);
        ASSERT_EQ(models_.LoadScript(dir_.Path("gfx.vsc").c_str(), (dir_.Root() + "/").c_str()),
                  S_OK);
        shaders_.Init();
        shaders_.SetDevice(&gpu_.Object());
        const std::string shaderText = "metal { }\r\n";
        shaders_.Parse(shaderText.data(), shaderText.size(), {});
        ASSERT_EQ(log_.Open(dir_.Path("log.txt").c_str(), nullptr), 1);
        world_ = std::make_unique<SceneWorld>(&models_, &shaders_, &gpu_.Object(), &log_, &step_,
                                              &clock_);
        ASSERT_TRUE(world_->IsValid());
        RegisterGameCategories(*world_->GetTagCategories());
        // A plain function pointer cannot carry the fixture, so the fixture goes along as the
        // context and RecordQuit casts it back. Recording the code instead of ending the process
        // lets a test go on after a quit request.
        Scripter().SetQuitHook(&ScripterTest::RecordQuit, this);
    }

    static void RecordQuit(void* context, int32_t code) {
        static_cast<ScripterTest*>(context)->quits_.push_back(code);
    }

    M3DOMScripter& Scripter() { return *world_->GetScripter(); }
    ObjectTree& Live() { return *world_->GetLiveTree(); }
    ObjectTree& Templates() { return *world_->GetTemplateTree(); }

    // The length is passed explicitly. With create at 1 a named block makes a node; with 0 (modify
    // mode) it first looks for an existing one. A null node means the text is read at the top
    // level.
    void Read(ObjectTreeNode* node, const std::string& text, int32_t create = 1) {
        Scripter().AddScriptText(node, text.data(), static_cast<uint32_t>(text.size()), create);
    }
    // A top-level group node of the live tree, for texts read below a node.
    ObjectTreeNode* Group(const char* name) {
        // ASSERT needs a function returning void, so a failed lookup is reported here with EXPECT
        // and the null pointer is left to the caller to check. The name must not be that of a
        // template, or the group would start as a clone with contents.
        Read(nullptr, std::string(name) + " { } ");
        ObjectTreeNode* group = Live().Find(name);
        EXPECT_NE(group, nullptr);
        return group;
    }
    std::string LogText() { return ReadBytes(dir_.Path("log.txt")); }
    // Reads the whole file again on each call, while log_ is still open, so it depends on messages
    // reaching the disk as they are written.
    bool Logged(const std::string& line) { return LogText().find(line) != std::string::npos; }

    TempFolder dir_;
    RecordingMirn3D gpu_;
    GfxHandler models_;
    ShaderLibrary shaders_;
    CProto log_;
    // The world holds the addresses of these two and of the library members above. Since world_ is
    // declared after them, it is destroyed before them; keep that order when adding members.
    double step_ = 0.01;
    double clock_ = 0.0;
    std::unique_ptr<SceneWorld> world_;
    std::vector<int32_t> quits_;
};

// Compares by component. A NaN in either vector fails too, because no comparison with NaN is true.
void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(ScripterTest, FixtureFillsTheTemplatesAndPutsTheSecondPipeAgainstTheFirst) {
    // A result of 0 means the load failed, so a positive one is the success check. The null key
    // with length 0 stands for a file in plain text.
    EXPECT_GT(Scripter().LoadMOs(nullptr, kFixture.c_str(), nullptr, 0), 0u);
    EXPECT_FALSE(Scripter().InTemplates());
    EXPECT_TRUE(quits_.empty());

    const ObjectTreeNode* pipeTemplate = Templates().Find("tmo_pipe");
    ASSERT_NE(pipeTemplate, nullptr);
    EXPECT_EQ(pipeTemplate->bks, 3);
    ASSERT_EQ(pipeTemplate->GetObjectCount(), 1u);
    const Object3D* templateObject = pipeTemplate->GetO(0);
    EXPECT_STREQ(templateObject->GetName(), "o_pipe");
    // Model and shader are compared by pointer: the object refers to the entries in the libraries
    // and does not get copies of its own.
    EXPECT_EQ(templateObject->GetModel(), models_.Find("pipe")->GetModel());
    EXPECT_EQ(templateObject->GetShader(), shaders_.Find("metal"));
    EXPECT_EQ(templateObject->GetTagCount(), 2);
    EXPECT_FLOAT_EQ(templateObject->value, 1.0f);
    EXPECT_TRUE(Templates().GetObjectManager()->Contains(templateObject));
    // Lookup by name is per tree. A template showing up in the live tree would be part of the
    // scene without having been placed there.
    EXPECT_EQ(Live().Find("tmo_pipe"), nullptr);

    ObjectTreeNode* level = Live().Find("mo_level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetParent(), nullptr);
    // HasChild returns the child it found, not a flag, so it is compared with the node itself.
    EXPECT_EQ(Live().GetRoot()->HasChild(level), level);
    ASSERT_EQ(level->GetChildCount(), 2u);
    ObjectTreeNode* a = level->GetChild(0);
    ObjectTreeNode* b = level->GetChild(1);
    EXPECT_STREQ(a->GetName(), "pipe_a");
    EXPECT_STREQ(b->GetName(), "pipe_b");
    EXPECT_EQ(a->GetParent(), level);
    EXPECT_EQ(a->bks, 3);  // from the template
    EXPECT_FLOAT_EQ(a->valF, 0.5f);
    EXPECT_EQ(a->goal, 1);
    EXPECT_EQ(b->valB, 129);
    ASSERT_EQ(b->GetObjectCount(), 1u);
    // The cloned object has to be registered with the live tree's manager; the template's
    // registration belongs to the other tree and does not cover it.
    EXPECT_TRUE(Live().GetObjectManager()->Contains(b->GetO(0)));
    EXPECT_EQ(b->GetO(0)->GetShader(), shaders_.Find("metal"));

    // Own tag on the target tag.
    EXPECT_EQ(b->usesPosRel, 1);
    ExpectNear(b->posRel, {1, 0, 0});
    ExpectNear(b->storedPosRel, {1, 0, 0});
    // The relative offset alone does not prove the placement. Comparing world positions shows that
    // Pipe02 of the second pipe really lies on Pipe01 of the first, which is the situation
    // AutoConnect is then given.
    ExpectNear(b->FindTag("Pipe02")->worldPosition, a->FindTag("Pipe01")->worldPosition);
    EXPECT_EQ(level->AutoConnect(level), 2);
    EXPECT_EQ(b->FindTag("Pipe02")->partner, a->FindTag("Pipe01"));
}

TEST_F(ScripterTest, NodeStatements) {
    ObjectTreeNode* group = Group("grp");
    ASSERT_NE(group, nullptr);
    const std::string longName(200, 'n');
    // Each text is wrapped as the body of a new node n. The number rows show two different limits:
    // VALB 513 keeps the low eight bits, 513 - 2 * 256 = 1, while BKS 99999999999 is held at
    // INT32_MAX. BITS 10000001 is read as binary with the leftmost digit worth 128, giving 128 + 1
    // = 129.
    const struct {
        const char* text;
        std::function<void(const ObjectTreeNode&)> check;
    } kCases[] = {
        {"POSREL 1 2 3",
         [](const ObjectTreeNode& n) {
             // One POSREL sets three things: the flag that selects the relative position, the
             // working value and the stored copy.
             EXPECT_EQ(n.usesPosRel, 1);
             ExpectNear(n.posRel, {1, 2, 3});
             ExpectNear(n.storedPosRel, {1, 2, 3});
         }},
        {"POSREL 1, 2, 3 POS 4 5 6",
         [](const ObjectTreeNode& n) {
             // POS after POSREL clears the flag again, so the later statement decides which
             // position counts. The text also shows that commas between numbers are accepted like
             // blanks.
             EXPECT_EQ(n.usesPosRel, 0);
             ExpectNear(n.pos, {4, 5, 6});
             ExpectNear(n.storedPos, {4, 5, 6});
         }},
        {"POSREL 1,2,3 POSREL ADD 0, 0, 1",
         [](const ObjectTreeNode& n) {
             // ADD works on the value already held: z goes from 3 to 3 + 1 = 4, and the stored
             // copy follows.
             ExpectNear(n.posRel, {1, 2, 4});
             ExpectNear(n.storedPosRel, {1, 2, 4});
         }},
        {"ROT xyz 0.5 0 -1 ROTREL xyz 1 2 3",
         [](const ObjectTreeNode& n) {
             // Unlike the POSREL and POS pair above, the absolute rotation is still held after
             // ROTREL; the flag tells which one is in use.
             ExpectNear(n.rot, {0.5f, 0, -1});
             EXPECT_EQ(n.usesRotRel, 1);
             ExpectNear(n.rotRel, {1, 2, 3});
         }},
        {"SCAL 2 2 0.5 VELOCITY 2.5 VALF -1.25 VALN 9",
         [](const ObjectTreeNode& n) {
             ExpectNear(n.scal, {2, 2, 0.5f});
             EXPECT_FLOAT_EQ(n.velocity, 2.5f);
             EXPECT_FLOAT_EQ(n.valF, -1.25f);
             EXPECT_EQ(n.valN, 9);
         }},
        {"BKS 4 GOAL 1 COUNT 3 TAGSNAP 1 CONNECTED_TO 12 FIXED 1 UNLOCKED 1",
         [](const ObjectTreeNode& n) {
             EXPECT_EQ(n.bks, 4);
             EXPECT_EQ(n.goal, 1);
             EXPECT_EQ(n.count, 3);
             EXPECT_EQ(n.tagSnap, 1);
             EXPECT_EQ(n.connectedTo, 12);
             EXPECT_EQ(n.fixed, 1);
             EXPECT_EQ(n.unlocked, 1);
         }},
        {"VALB 513", [](const ObjectTreeNode& n) { EXPECT_EQ(n.valB, 1); }},
        {"BITS 10000001", [](const ObjectTreeNode& n) { EXPECT_EQ(n.valB, 129); }},
        // Unknown words are skipped one by one; numbers after them too.
        {"WOBBLE 3 GOAL 2", [](const ObjectTreeNode& n) { EXPECT_EQ(n.goal, 2); }},
        {"BKS 99999999999", [](const ObjectTreeNode& n) { EXPECT_EQ(n.bks, INT32_MAX); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // Without this GetChild(0) would return the node of the first case, and values from
        // earlier rows would leak into later checks.
        group->DeleteChildren();
        Read(group, std::string("n { ") + c.text + " } ");
        ASSERT_EQ(group->GetChildCount(), 1u);
        c.check(*group->GetChild(0));
    }

    group->DeleteChildren();
    Read(group, "n { NAME " + longName + " } ");
    ASSERT_EQ(group->GetChildCount(), 1u);
    // The 200 letters do not fit, so the name is cut to kObjectNameSize - 1 characters, which
    // leaves room for the terminator. The overlong name raises no quit request.
    EXPECT_EQ(std::string(group->GetChild(0)->GetName()), std::string(kObjectNameSize - 1, 'n'));
    EXPECT_TRUE(quits_.empty());
}

TEST_F(ScripterTest, BadValuesAreLoggedAndSkipped) {
    ObjectTreeNode* group = Group("grp");
    ASSERT_NE(group, nullptr);
    // The valB column shows what a failed BITS leaves behind. Seven digits are too few, so the old
    // 5 stays. With 1000000x the first digit has already set 128 when the x is met, so 128
    // remains. The logged 72 is the character code of x minus that of the digit zero, 120 - 48.
    const struct {
        const char* text;
        const char* line;
        uint8_t valB;
    } kCases[] = {
        {"BITS 1000000 ", "while getting a 8 bit field", 5},
        {"BITS 1000000x ", "72 is not a bit", 128},
        {"BITS ", "no bit field", 5},
        {"VALN ", "while getting int Value!", 5},
        {"GOAL ", "while getting a Goal value", 5},
        {"NAME ", "while getting a Name", 5},
        {"VALF ", "while getting float Value!", 5},
        {"POS 1 2 ", "while getting 3D Value!", 5},
        {"POSREL ADD 1 ", "while getting VALUE!", 5},
        {"POSREL CONNECT Nothing ", "Tag after CONNECT not found: Nothing", 5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // Reset for each row, because the row with 1000000x changes it. The texts have no block of
        // their own: their statements apply directly to the group node passed to Read.
        group->valB = 5;
        Read(group, c.text);
        EXPECT_TRUE(Logged(std::string("M3DOMScripter::AddScriptMOs - ERROR: ") + c.line));
        EXPECT_EQ(group->valB, c.valB);
    }
    // A vector read halfway keeps what it read.
    group->pos = {9, 9, 9};
    Read(group, "POS 1 2 ");
    ExpectNear(group->pos, {1, 2, 9});
    // The stored copy is written after the third number has arrived, so the short vector leaves it
    // at zero although two components of pos have changed.
    ExpectNear(group->storedPos, {0, 0, 0});
    EXPECT_TRUE(quits_.empty());
}

TEST_F(ScripterTest, ObjectStatements) {
    ObjectTreeNode* group = Group("grp");
    ASSERT_NE(group, nullptr);
    // The three objects cover separate matters: thing takes the plain fields and gets no model,
    // pipe takes a model with tags and a shader, and sign takes a billboard followed by names that
    // no library knows.
    Read(group,
         "3DO thing { FRAME 0.5 2 7 ID 4 DYN_SHADOW SV_LEN 0.2 NO_SHADOW RENDER_PASS_ID 3 "
         "VISIBLE 0 HIT 0 VALUE 2.5 ZENABLE 0 SCAL 2 2 2 ROT xyz 0 1 0 POSREL 1 0 0 } "
         "3DO pipe { MODEL pipe SHADER metal } "
         "3DO sign { MODEL BILLBOARD 0.5 0.25 MODEL nothing SHADER nothing } ");
    ASSERT_EQ(group->GetObjectCount(), 3u);
    const Object3D& thing = *group->GetO(0);
    EXPECT_STREQ(thing.GetName(), "thing");
    EXPECT_EQ(thing.GetOwner(), group);
    EXPECT_FLOAT_EQ(thing.frameBlend, 0.5f);
    EXPECT_EQ(thing.frameA, 2);
    EXPECT_EQ(thing.frameB, 7);
    EXPECT_EQ(thing.id, 4);
    EXPECT_EQ(thing.dynamicShadow, 1);
    EXPECT_FLOAT_EQ(thing.shadowLength, 0.2f);
    EXPECT_EQ(thing.castsShadow, 0);
    EXPECT_EQ(thing.renderLayer, 3u);
    EXPECT_EQ(thing.active, 0);
    EXPECT_EQ(thing.pickable, 0);
    EXPECT_FLOAT_EQ(thing.value, 2.5f);
    EXPECT_EQ(thing.depthTest, 0);
    ExpectNear(thing.scal, {2, 2, 2});
    ExpectNear(thing.rot, {0, 1, 0});
    ExpectNear(thing.posRel, {1, 0, 0});
    EXPECT_EQ(thing.GetModel(), nullptr);

    const Object3D& pipe = *group->GetO(1);
    EXPECT_NE(pipe.GetModel(), nullptr);
    // The two tags come from the model file, so they show that naming a model also gives the
    // object its tags.
    EXPECT_EQ(pipe.GetTagCount(), 2);
    EXPECT_EQ(pipe.GetShader(), shaders_.Find("metal"));
    EXPECT_TRUE(Live().GetObjectManager()->Contains(&pipe));

    const Object3D& sign = *group->GetO(2);
    // The unknown model name after BILLBOARD does not undo the billboard or its size, and the
    // unknown shader name leaves the shader null.
    EXPECT_EQ(sign.billboard, 1);
    EXPECT_FLOAT_EQ(sign.billboardWidth, 0.5f);
    EXPECT_FLOAT_EQ(sign.billboardHeight, 0.25f);
    EXPECT_EQ(sign.GetShader(), nullptr);

    // A library shader replaces a private copy, which goes.
    ASSERT_NE(group->GetO(1)->MakePrivateShader(), nullptr);
    // In modify mode objects are matched by their turn, not by name: the empty x block uses up the
    // turn of thing, so that the second block reaches pipe. The count checked below shows that x
    // was not created.
    Read(group, "3DO x { } 3DO pipe { SHADER metal } ", 0);
    EXPECT_FALSE(group->GetO(1)->HasPrivateShader());
    EXPECT_EQ(group->GetO(1)->GetShader(), shaders_.Find("metal"));
    EXPECT_STREQ(group->GetO(1)->GetName(), "pipe");
    EXPECT_EQ(group->GetObjectCount(), 3u);

    // Modify mode past the last object and a create-mode object outside any block do nothing.
    Read(group, "3DO a { } 3DO b { } 3DO c { } 3DO d { ID 5 } ", 0);
    EXPECT_EQ(group->GetObjectCount(), 3u);
    // Counting in the manager catches an object that was registered but hangs on no node, which a
    // search of the tree would miss.
    const uint32_t objects = Live().GetObjectManager()->GetCount();
    Read(nullptr, "3DO lonely { ID 1 } ");
    EXPECT_EQ(Live().GetObjectManager()->GetCount(), objects);
    EXPECT_TRUE(Logged("lonely"));
    EXPECT_TRUE(quits_.empty());
}

// Numbers that are not finite would reach the physics world as places and forces: each is
// refused at its line and the value, or the whole vector, keeps what it had.
TEST_F(ScripterTest, NonFiniteNumbersAreRefusedAtTheirLine) {
    // A node and an object with no statements give the values that refused statements must leave
    // in place, so the test does not have to spell out the defaults.
    Read(nullptr, "plain { 3DO thing { } } ");
    const ObjectTreeNode* plain = Live().Find("plain");
    ASSERT_NE(plain, nullptr);
    // The bad component comes at different positions on purpose. In POS 1 nan 2 the 1 has already
    // been read, yet x must keep its default too, so a vector is taken over as a whole. A vector
    // that merely ends too early behaves differently and keeps the numbers it got.
    Read(nullptr,
         "odd {\r\n"                // line 1
         "  POS 1 nan 2\r\n"        // 2
         "  SCAL inf 1 1\r\n"       // 3
         "  ROT xyz 0 0 -inf\r\n"   // 4
         "  VALF nan\r\n"           // 5
         "  3DO thing {\r\n"        // 6
         "    VALUE inf\r\n"        // 7
         "    SCAL 1 nan 1\r\n"     // 8
         "    ROT xyz nan 0 0\r\n"  // 9
         "    POSREL 1e99 0 0\r\n"  // 10: beyond the float range
         "  }\r\n"                  // 11
         "  VELOCITY 1.5\r\n"       // 12: read on after the refusals
         "}\r\n");
    const ObjectTreeNode* odd = Live().Find("odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_TRUE(quits_.empty());
    ExpectNear(odd->pos, plain->pos);
    ExpectNear(odd->scal, plain->scal);
    ExpectNear(odd->rot, plain->rot);
    EXPECT_EQ(odd->valF, plain->valF);
    // The statement after the inner block still takes effect, which shows that neither a refused
    // number nor the end of the object's block stopped the reading of the node.
    EXPECT_FLOAT_EQ(odd->velocity, 1.5f);
    ASSERT_EQ(odd->GetObjectCount(), 1u);
    const Object3D& thing = *odd->GetO(0);
    const Object3D& plainThing = *plain->GetO(0);
    EXPECT_EQ(thing.value, plainThing.value);
    ExpectNear(thing.scal, plainThing.scal);
    ExpectNear(thing.rot, plainThing.rot);
    ExpectNear(thing.posRel, plainThing.posRel);
    const struct {
        int line;
        const char* token;
    } refused[] = {{2, "nan"}, {3, "inf"}, {4, "-inf"}, {5, "nan"},
                   {7, "inf"}, {8, "nan"}, {9, "nan"},  {10, "1e99"}};
    // The message quotes the token as it stood in the text, sign included, so -inf and 1e99 must
    // appear as written and not as the converted number.
    for (const auto& r : refused) {
        EXPECT_TRUE(Logged("line " + std::to_string(r.line) + ": number \"" + r.token +
                           "\" is not finite, refused"))
            << r.line << "\n"
            << LogText();
    }
}

TEST_F(ScripterTest, BlocksKeywordsAsNamesAndTemplates) {
    // A keyword directly followed by a brace is taken as a node name, so 3DO and BKS become nodes
    // here. Inside tmo_a the form 3DO o_a has a name and no block, which still makes an object.
    Read(nullptr, "3DO { BKS 1 } BKS { } TEMPLATES { tmo_a { 3DO o_a } } ");
    const ObjectTreeNode* objectNamed = Live().Find("3DO");
    ASSERT_NE(objectNamed, nullptr);
    EXPECT_EQ(objectNamed->bks, 1);
    EXPECT_NE(Live().Find("BKS"), nullptr);
    EXPECT_EQ(Live().Find("tmo_a"), nullptr);
    ASSERT_NE(Templates().Find("tmo_a"), nullptr);
    EXPECT_NE(Templates().GetObjectManager()->FindByName("o_a"), nullptr);
    EXPECT_FALSE(Scripter().InTemplates());

    // A template name clones the template, objects and all, into the live tree.
    Read(nullptr, "tmo_a { } ");
    const ObjectTreeNode* clone = Live().Find("tmo_a");
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetObjectCount(), 1u);
    // The clone must own a separate object; a shared one would let a change to the scene alter the
    // template.
    EXPECT_NE(clone->GetO(0), Templates().Find("tmo_a")->GetO(0));
    EXPECT_TRUE(Live().GetObjectManager()->Contains(clone->GetO(0)));
    EXPECT_TRUE(quits_.empty());
}

TEST_F(ScripterTest, AStrayTopLevelTokenEndsTheReadingWithTheQuitRequest) {
    // The node first is complete before the error and stays in the tree: a failed reading does not
    // take back what it has already added.
    Read(nullptr, "first { } { stray second { } ");
    EXPECT_NE(Live().Find("first"), nullptr);
    EXPECT_EQ(Live().Find("second"), nullptr);
    EXPECT_EQ(quits_, std::vector<int32_t>{kScriptQuitCode});
    EXPECT_TRUE(Logged("M3DOMScripter::AddScriptMOs - ERROR: \"stray\" in block expected!"));

    // Inside the templates block as well, and the outer reading stops too.
    Read(nullptr, "TEMPLATES { tmo_x { } oops } after { } ");
    // The count goes from one to two, not three: the error inside the templates block raises a
    // single quit request, although the outer reading stops because of it as well.
    EXPECT_EQ(quits_.size(), 2u);
    EXPECT_EQ(Live().Find("after"), nullptr);
    // The templates block ended with its text.
    Read(nullptr, "later { } ");
    EXPECT_NE(Live().Find("later"), nullptr);
    EXPECT_EQ(Templates().Find("later"), nullptr);
}

TEST_F(ScripterTest, AnOpenTemplatesBlockEndsWithItsTextAndChildrenStayInTheirParentsTree) {
    // The x is glued to the closing brace, so no proper block end is found. The template read
    // before that point is kept, and the reader still leaves template mode.
    Read(nullptr, "grp { } TEMPLATES { t { } }x ");
    EXPECT_TRUE(Logged("GetNextBlock - ERROR: block end expected!"));
    EXPECT_NE(Templates().Find("t"), nullptr);
    EXPECT_FALSE(Scripter().InTemplates());
    ObjectTreeNode* group = Live().Find("grp");
    ASSERT_NE(group, nullptr);
    Read(group, "part { 3DO o { } } ");
    // Find searches below the top level too, so it reaches part inside grp. The new node takes its
    // tree from the parent it was read into.
    ObjectTreeNode* part = Live().Find("part");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetTree(), &Live());
    EXPECT_TRUE(Live().GetObjectManager()->Contains(part->GetO(0)));
}

TEST_F(ScripterTest, TemplatesOfTemplatesCannotGrowTheSceneWithoutBound) {
    // Each template holds two copies of the one before: twice the nodes with every line.
    std::string text = "TEMPLATES { t0 { } ";
    // The node count follows n(k) = 1 + 2 * n(k - 1): 1, 3, 7 and so on, or 2047 for t10 and
    // 2097151 for t20. A text of some twenty lines would thus ask for millions of nodes.
    for (int k = 1; k <= 20; ++k) {
        const std::string inner = "t" + std::to_string(k - 1) + " { } ";
        text += "t" + std::to_string(k) + " { " + inner + inner + "} ";
    }
    text += "} ";
    Read(nullptr, text);
    EXPECT_TRUE(Logged("M3DOMScripter::AddScriptMOs - ERROR: too many nodes"));
    EXPECT_LE(static_cast<uint32_t>(Templates().GetRoot()->CountDescendants()), kMaxNodesPerRead);
    // The limit must still leave room for moderate nesting: t0 to t10 together need 4083 nodes and
    // have to fit.
    EXPECT_NE(Templates().Find("t10"), nullptr);
    EXPECT_FALSE(Scripter().InTemplates());
    // The limit is per reading.
    Read(nullptr, "fresh { } ");
    EXPECT_NE(Live().Find("fresh"), nullptr);
}

// levels nested nodes "n0" to "n<levels - 1>", one line per name and brace.
std::string NestedText(uint32_t levels) {
    std::string text;
    for (uint32_t i = 0; i < levels; ++i) {
        text += "n" + std::to_string(i) + "\r\n{\r\n";
    }
    for (uint32_t i = 0; i < levels; ++i) {
        text += "}\r\n";
    }
    return text;
}

TEST_F(ScripterTest, NestingIsLimitedAndTheDeepestSceneWritesBack) {
    Read(nullptr, NestedText(kMaxScriptDepth));
    const ObjectTreeNode* node = Live().Find("n0");
    ASSERT_NE(node, nullptr);
    // Starts at 1 for n0 itself. Following the first child is enough, since every level of this
    // text has a single child.
    uint32_t depth = 1;
    for (; node->GetChild(0) != nullptr; node = node->GetChild(0)) {
        ++depth;
    }
    EXPECT_EQ(depth, kMaxScriptDepth);
    EXPECT_FALSE(Logged("nested deeper"));

    // It writes back, and what it writes reads back the same.
    char* text = nullptr;
    // WriteMOs allocates the text and hands it back through the reference; the caller releases it
    // with free.
    ASSERT_TRUE(M3DOMScripter::WriteMOs(Live().Find("n0"), text, 0));
    const std::string written = text;
    std::free(text);
    // Empties the tree so that the second Find cannot return the node of the first reading.
    Live().Clear();
    Read(nullptr, written);
    // The pointer must be null again before the next call: WriteMOs appends to a text it is given,
    // and this one has just been freed.
    text = nullptr;
    ASSERT_TRUE(M3DOMScripter::WriteMOs(Live().Find("n0"), text, 0));
    EXPECT_EQ(std::string(text), written);
    std::free(text);
    // A tree deeper than can be read back is not written.
    text = nullptr;
    // The third argument is the level at which the node starts. Starting at 1 puts the deepest
    // node one level past the limit, so the same tree that was written at level 0 is refused.
    EXPECT_FALSE(M3DOMScripter::WriteMOs(Live().Find("n0"), text, 1));
    std::free(text);

    // One level more is refused at the line of its block.
    Live().Clear();
    Read(nullptr, NestedText(kMaxScriptDepth + 1));
    const uint32_t line = 2 * kMaxScriptDepth + 2;  // the "{" of the 257th name
    EXPECT_TRUE(
        Logged("M3DOMScripter::AddScriptMOs - ERROR: blocks nested deeper than 256 at line " +
               std::to_string(line) + "!"))
        << LogText().substr(0, 2000);
    // Too much nesting is logged but, unlike a stray top-level token, does not ask the program to
    // quit.
    EXPECT_EQ(quits_, std::vector<int32_t>{});
}

TEST_F(ScripterTest, ThirtyThousandNestedTemplatesBlocksAreRefused) {
    std::string text;
    for (int i = 0; i < 30000; ++i) {
        text += "TEMPLATES {\r\n";
    }
    for (int i = 0; i < 30000; ++i) {
        text += "}\r\n";
    }
    Read(nullptr, text);
    EXPECT_TRUE(Logged("blocks nested deeper than 256 at line 257!"));
    // The blocks entered before the refusal must be left again; otherwise the node after would
    // land in the template tree.
    EXPECT_FALSE(Scripter().InTemplates());
    Read(nullptr, "after { } ");
    EXPECT_NE(Live().Find("after"), nullptr);
}

TEST_F(ScripterTest, ModifyModeFindsNodesOfTheSameNameInTurn) {
    ObjectTreeNode* group = Group("grp");
    ASSERT_NE(group, nullptr);
    Read(group, "dup { } dup { } ");
    ASSERT_EQ(group->GetChildCount(), 2u);
    // The second dup block goes on from where the first one matched. If the search began anew each
    // time, both blocks would hit the first node and it would end with 2.
    Read(group, "dup { BKS 1 } dup { BKS 2 } ", 0);
    ASSERT_EQ(group->GetChildCount(), 2u);
    EXPECT_EQ(group->GetChild(0)->bks, 1);
    EXPECT_EQ(group->GetChild(1)->bks, 2);
    // A name that is not there is made, in modify mode too.
    Read(group, "other { } ", 0);
    EXPECT_EQ(group->GetChildCount(), 3u);
}

TEST_F(ScripterTest, ProgressRunsOnTheFirstSixthAndEleventhCall) {
    std::vector<uint32_t> seen;
    // A lambda with captures does not convert to a function pointer, so what the callback needs
    // travels in this struct through the void pointer.
    struct Probe {
        M3DOMScripter* scripter;
        std::vector<uint32_t>* seen;
    } probe{&Scripter(), &seen};
    Scripter().SetProgressCallback(
        [](void* argument) {
            const Probe* p = static_cast<const Probe*>(argument);
            // The callback runs before the call is counted, hence the + 1: during the first call
            // the counter still reads 0.
            p->seen->push_back(p->scripter->GetCallCount() + 1);
        },
        &probe);
    // One call for the text and one for each of its eleven blocks.
    Read(nullptr, "a { b { } c { } d { } e { } f { } g { } h { } i { } j { } k { } } ");
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 6, 11}));
    // The text itself is one call, and the blocks a to k are eleven more.
    EXPECT_EQ(Scripter().GetCallCount(), 12u);
    // The probe lives on this function's stack, so the callback is removed before it goes out of
    // scope.
    Scripter().SetProgressCallback(nullptr, nullptr);
    // This is five calls, one for the text and four for the blocks. With a callback on every fifth
    // call, five in a row could not pass without one, so the unchanged size shows it is gone.
    Read(nullptr, "l { } m { } n { } o { } ");
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ScripterTest, WriterOutput) {
    ObjectTreeNode* node = Live().NewNode("crate");
    // NewNode makes a node without attaching it; AddChild puts it into the tree. The object below
    // likewise needs two steps, AddO for the node and Add for the manager.
    ASSERT_TRUE(Live().GetRoot()->AddChild(node));
    node->pos = {1, 0.5f, -2};
    node->rot = {0, 0.25f, 0};
    node->valF = 0.5f;
    node->bks = 3;
    node->count = 2;
    node->connectedTo = 4;
    node->valB = 200;
    Object3D* object = new Object3D(nullptr, node);
    object->SetName("o_crate");
    object->id = 6;
    object->scal = {2, 2, 2};
    ASSERT_TRUE(node->AddO(object));
    ASSERT_TRUE(Live().GetObjectManager()->Add(object));
    ObjectTreeNode* child = Live().NewNode("lid");
    ASSERT_TRUE(node->AddChild(child));
    child->usesPosRel = 1;  // written even at (0, 0, 0)
    child->usesRotRel = 1;
    child->rotRel = {0.1f, 0, 0};

    char* text = nullptr;
    ASSERT_TRUE(M3DOMScripter::WriteMOs(node, text, 1));
    // The exact text fixes the format: the start level 1 becomes one leading tab, whole vector
    // components have no decimals and others have five, while VALF has six. Fields still at their
    // defaults, such as the node's SCAL, are left out. The lid uses relative values, so POSREL and
    // ROTREL stand in place of POS and ROT.
    EXPECT_EQ(std::string(text),
              "\tcrate\r\n\t{\r\n"
              "\t\tPOS 1, 0.50000, -2\r\n"
              "\t\tROT xyz 0, 0.25000, 0\r\n"
              "\t\tBKS 3\r\n"
              "\t\tVALF 0.500000\r\n"
              "\t\tCOUNT 2\r\n"
              "\t\tCONNECTED_TO 4\r\n"
              "\t\tVALB 200\r\n"
              "\t\t3DO o_crate\r\n\t\t{\r\n"
              "\t\t\tSCAL 2, 2, 2\r\n"
              "\t\t\tID 6\r\n"
              "\t\t}\r\n"
              "\t\tlid\r\n\t\t{\r\n"
              "\t\t\tPOSREL 0, 0, 0\r\n"
              "\t\t\tROTREL xyz 0.10000, 0, 0\r\n"
              "\t\t}\r\n"
              "\t}\r\n");
    std::free(text);
}

TEST_F(ScripterTest, ASceneWrittenAndReadBackInModifyModeKeepsItsValues) {
    ASSERT_GT(Scripter().LoadMOs(nullptr, kFixture.c_str(), nullptr, 0), 0u);
    ObjectTreeNode* level = Live().Find("mo_level");
    ASSERT_NE(level, nullptr);
    ObjectTreeNode* a = level->GetChild(0);
    ObjectTreeNode* b = level->GetChild(1);
    // The first component needs more than the five decimals that are written: 0.123456 becomes
    // 0.12346, off by 0.000004 and so within the tolerance of 0.00001. Clearing usesPosRel makes
    // the writer choose POS for this node.
    a->pos = {0.123456f, -7.5f, 3};
    a->usesPosRel = 0;
    a->rot = {0.1f, 0.2f, -0.3f};
    a->scal = {1.5f, 1, 0.25f};
    a->valF = 0.75f;
    a->valN = 3;
    a->tagSnap = 1;
    a->fixed = 1;
    a->unlocked = 1;
    // The smallest value that five decimals can show, so it checks that a tiny offset is not
    // written as zero.
    a->GetO(0)->posRel = {0.00001f, 2, 0};
    a->GetO(0)->rot = {0, 3.14159f, 0};
    a->GetO(0)->id = 11;
    b->usesRotRel = 1;
    b->rotRel = {0, 0, 1.25f};

    char* text = nullptr;
    ASSERT_TRUE(M3DOMScripter::WriteMOs(a, text, 0));
    // The second call appends to the text of the first, so one string holds both nodes in order
    // and one free releases it.
    ASSERT_TRUE(M3DOMScripter::WriteMOs(b, text, 0));
    const std::string written(text);
    std::free(text);

    // Remember, scramble, read back.
    struct Saved {
        D3DXVECTOR3 pos, posRel, rot, rotRel, scal, objectPosRel, objectRot;
        float valF;
        int32_t valN, bks, goal, tagSnap, fixed, unlocked, usesPosRel, usesRotRel, id;
        uint8_t valB;
    };
    // Takes copies of the values, since the nodes themselves are overwritten next. It reads the
    // first object without a check, so it suits nodes that have one.
    auto save = [](const ObjectTreeNode* n) {
        const Object3D* o = n->GetO(0);
        return Saved{n->pos,   n->posRel,   n->rot,        n->rotRel,     n->scal, o->posRel,
                     o->rot,   n->valF,     n->valN,       n->bks,        n->goal, n->tagSnap,
                     n->fixed, n->unlocked, n->usesPosRel, n->usesRotRel, o->id,   n->valB};
    };
    const Saved before[2] = {save(a), save(b)};
    // The ordinary text leaves out defaults, and modify mode does not touch what is not named.
    // Such fields must therefore be reset to their defaults here, for example scale 1 and id -1;
    // any other filler would survive the reading and fail the comparison. The positions and
    // rotations can take 9, because the one in use is written.
    for (ObjectTreeNode* n : {a, b}) {
        n->pos = n->posRel = n->rot = n->rotRel = {9, 9, 9};
        n->scal = {1, 1, 1};
        n->valF = 0;
        n->valN = n->bks = n->goal = n->tagSnap = n->fixed = n->unlocked = 0;
        n->valB = 0;
        n->GetO(0)->posRel = n->GetO(0)->rot = {0, 0, 0};
        n->GetO(0)->id = -1;
    }
    // Both flags are set opposite to what was saved, so that reading POS has to clear the first
    // and reading ROTREL has to set the second.
    a->usesPosRel = 1;
    b->usesRotRel = 0;
    Read(level, written, 0);
    ASSERT_EQ(level->GetChildCount(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Saved after = save(level->GetChild(i));
        const Saved& want = before[i];
        // The writer names just the form in use. The other vector may still hold the 9s, so it is
        // not compared.
        if (want.usesPosRel != 0) {
            ExpectNear(after.posRel, want.posRel);
        } else {
            ExpectNear(after.pos, want.pos);
        }
        if (want.usesRotRel != 0) {
            ExpectNear(after.rotRel, want.rotRel);
        } else {
            ExpectNear(after.rot, want.rot);
        }
        ExpectNear(after.scal, want.scal);
        ExpectNear(after.objectPosRel, want.objectPosRel);
        ExpectNear(after.objectRot, want.objectRot);
        EXPECT_NEAR(after.valF, want.valF, 1e-5);
        EXPECT_EQ(after.valN, want.valN);
        EXPECT_EQ(after.bks, want.bks);
        EXPECT_EQ(after.goal, want.goal);
        EXPECT_EQ(after.tagSnap, want.tagSnap);
        EXPECT_EQ(after.fixed, want.fixed);
        EXPECT_EQ(after.unlocked, want.unlocked);
        EXPECT_EQ(after.usesPosRel, want.usesPosRel);
        EXPECT_EQ(after.usesRotRel, want.usesRotRel);
        EXPECT_EQ(after.id, want.id);
        EXPECT_EQ(after.valB, want.valB);
    }
    EXPECT_TRUE(quits_.empty());
}

TEST_F(ScripterTest, FilesThatCannotBeLoadedAddNothing) {
    EXPECT_EQ(Scripter().LoadMOs(nullptr, dir_.Path("none.msc").c_str(), nullptr, 0), 0u);
    // These bytes neither read as a plain scene nor decode with the given key. A failed load
    // returns 0 and must not pass any of the bytes on as script text.
    WriteBytes(dir_.Path("keyed.msc"), "not plain and no key fits");
    EXPECT_EQ(Scripter().LoadMOs(nullptr, dir_.Path("keyed.msc").c_str(), "key", 3), 0u);
    EXPECT_EQ(Live().GetRoot()->GetChildCount(), 0u);
}

TEST(SceneWorldTest, TreesShareTheCategoriesAndEffectsAndClonesComeWithoutParent) {
    double step = 0.01;
    double clock = 0.0;
    // The world is valid without models, shaders, device or log, which is enough for work on trees
    // alone. The step and clock are passed by address, and both must outlive the world.
    SceneWorld world(nullptr, nullptr, nullptr, nullptr, &step, &clock);
    ASSERT_TRUE(world.IsValid());
    ObjectTree* live = world.GetLiveTree();
    ObjectTree* templates = world.GetTemplateTree();
    EXPECT_NE(live, templates);
    EXPECT_EQ(live->GetTagCategories(), world.GetTagCategories());
    EXPECT_EQ(templates->GetTagCategories(), world.GetTagCategories());
    EXPECT_EQ(live->GetEffectList(), world.GetEffectList());
    EXPECT_EQ(templates->GetEffectList(), world.GetEffectList());
    // Categories and effects are shared, but the object managers are separate, so that template
    // objects do not count as objects of the scene.
    EXPECT_NE(live->GetObjectManager(), templates->GetObjectManager());
    EXPECT_EQ(live->GetRoot()->GetClock(), &clock);
    EXPECT_EQ(templates->GetRoot()->GetStep(), &step);

    ObjectTreeNode* source = templates->NewNode("tmo_box");
    ASSERT_TRUE(templates->GetRoot()->AddChild(source));
    source->bks = 7;
    ObjectTreeNode* copy = world.CloneNode(source, live);
    ASSERT_NE(copy, nullptr);
    // The tree is set at cloning and the parent is not: the clone belongs to the live tree at
    // once, but does not hang in it until the caller adds it.
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetTree(), live);
    EXPECT_EQ(copy->bks, 7);
    EXPECT_STREQ(copy->GetName(), "tmo_box");
    EXPECT_TRUE(live->GetRoot()->AddChild(copy));
    EXPECT_EQ(world.CloneNode(nullptr, live), nullptr);
}

}  // namespace

namespace {

// The all-fields form writes what the ordinary text leaves out, so that a modify-mode reading
// over a clone of a template gives back the node's own values rather than the template's.
TEST_F(ScripterTest, AllFieldsNamesEveryDefaultAndReadsBackOverADifferentNode) {
    // A node and an object without statements, so the values written below are the defaults
    // themselves.
    Read(nullptr, "plain { 3DO plain_object { } }");
    ObjectTreeNode* plain = Live().Find("plain");
    ASSERT_NE(plain, nullptr);
    char* text = nullptr;
    ASSERT_TRUE(M3DOMScripter::WriteMOs(plain, text, 0, true));
    const std::string all = text;
    std::free(text);
    // Some defaults are not zero: COUNT is 1 and CONNECTED_TO is -1. A reader that took a missing
    // field as zero would get these wrong.
    for (const char* keyword :
         {"POS ", "ROT xyz", "SCAL", "BKS 0", "VALF", "VALN 0", "GOAL 0", "COUNT 1", "TAGSNAP 0",
          "CONNECTED_TO -1", "FIXED 0", "UNLOCKED 0", "VALB 0", "POSREL"}) {
        EXPECT_NE(all.find(keyword), std::string::npos) << keyword;
    }
    text = nullptr;
    ASSERT_TRUE(M3DOMScripter::WriteMOs(plain, text, 0));
    // The same node in the ordinary form has no COUNT, because 1 is its default; the keyword above
    // therefore came from the fourth argument.
    EXPECT_EQ(std::string(text).find("COUNT"), std::string::npos);
    std::free(text);

    // Read in modify mode over a node whose fields all differ, it gives the defaults back.
    ObjectTreeNode* group = Group("group");
    Read(group,
         "other { POS 1 2 3 BKS 5 VALF 2.5 COUNT 3 UNLOCKED 1 3DO plain_object "
         "{ POSREL 1 1 1 SCAL 2 2 2 } }");
    ObjectTreeNode* other = Live().Find("other");
    ASSERT_NE(other, nullptr);
    std::string renamed = all;
    // Level 0 writes no leading tab, so the name starts at position 0 and its five letters can be
    // swapped for another name of five. The object's name, which also begins with plain, is left
    // alone.
    renamed.replace(0, 5, "other");
    Read(group, renamed, 0);
    // A count of 1 shows that the text found the existing node; a name without a match would have
    // added a second child and left this one unchanged.
    EXPECT_EQ(group->GetChildCount(), 1u);
    // Exact comparison is fine here, as 0 and 1 come through the text without rounding.
    EXPECT_EQ(other->pos, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(other->bks, 0);
    EXPECT_EQ(other->valF, 0.0f);
    EXPECT_EQ(other->count, 1);
    EXPECT_EQ(other->unlocked, 0);
    EXPECT_EQ(other->GetO(0)->posRel, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(other->GetO(0)->scal, D3DXVECTOR3(1, 1, 1));
}

}  // namespace
