// The start-screen lamp on the runtime data tree's Lamp.msc, in the controller's physics world.

#include "game/flow/start_screen_lamp.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_object.h"
#include "game/scene/physics_world.h"
#include "tests/game/flow/furniture_kit.h"

namespace {

// The nonzero y and z let the placement test tell this spot from a node left at the origin.
const D3DXVECTOR3 kLampAt(0.0f, 0.7f, -0.75f);

// Gives the tests a loaded kit, the menu group to hang the lamp on, and a StartScreenLamp that has
// created nothing yet. A test must call Create before Force, which goes through the lamp node to
// its body without a null check.
class Lamp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kit.loaded);
        menu = kit.Group("mo_menu");
        ASSERT_NE(menu, nullptr);
    }
    // Reads the force ODE has accumulated on the body. A world step clears that sum, so the value
    // has to be read after Swing and before any step.
    D3DXVECTOR3 Force() const {
        const dReal* f = dBodyGetForce(lamp.GetLamp()->body->GetBody());
        return {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2])};
    }
    // Sums the four kinds of draw call in the journal, so the count does not depend on which one
    // the renderer picks. The journal keeps growing, so callers compare differences.
    size_t Draws() {
        const RecordingJournal& j = kit.lab.gpu.Journal();
        return j.Count("DrawPrimitive") + j.Count("DrawPrimitiveUP") +
               j.Count("DrawIndexedPrimitive") + j.Count("DrawIndexedPrimitiveUP");
    }

    FurnitureLab kit;
    // Built from kit's game, so it has to be declared after kit: members are constructed in order
    // of declaration.
    StartScreenLamp lamp{kit.lab.game.get()};
    ObjectTreeNode* menu = nullptr;
};

TEST_F(Lamp, CreatePlacesTheLampWithALightBody) {
    ObjectTreeNode* node = lamp.Create(menu, kLampAt, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(lamp.GetLamp(), node);
    EXPECT_STREQ(node->GetName(), "mo_startscreen_lamp");
    EXPECT_EQ(node->GetParent(), menu);
    EXPECT_EQ(node->pos, kLampAt);
    EXPECT_EQ(node->usesPosRel, 0);
    ASSERT_NE(node->body, nullptr);
    EXPECT_FLOAT_EQ(node->body->GetDensity(), 0.1f);
    EXPECT_FLOAT_EQ(node->body->GetAngularDrag(), 0.01f);
    EXPECT_EQ(node->GetO(2)->active, 0) << "the light is drawn only by DrawLight";
}

TEST_F(Lamp, SwingPushesOnlyNearThePeaksOfTheSine) {
    ASSERT_NE(lamp.Create(menu, kLampAt, 0), nullptr);
    struct Row {
        double time;
        float push;  // x of the force
    };
    // The sine is s = sin(time / 3). For example 14.137167 / 3 = 4.712389, which is 3/2 pi, so s =
    // -1 and the push is -0.01. The 0.98 row keeps the threshold from dropping to that value or
    // lower.
    const Row rows[] = {
        {14.137167, -0.01f},                // s = -1.0
        {0.0, 0.0f},                        // s = 0
        {3.0 * std::asin(0.98), 0.0f},      // |s| = 0.98, below the threshold
        {3.0 * (3.14159265 / 2.0), 0.01f},  // s = 1.0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time);
        // ODE adds forces up until a step, and none runs here, so without this reset a row would
        // also see the pushes of the rows before it.
        dBodySetForce(lamp.GetLamp()->body->GetBody(), 0, 0, 0);
        lamp.Swing(row.time);
        const D3DXVECTOR3 f = Force();
        EXPECT_NEAR(f.x, row.push, 1e-6);
        EXPECT_NEAR(f.y, 0.0f, 1e-6);
        EXPECT_NEAR(f.z, 0.0f, 1e-6);
    }
}

TEST_F(Lamp, SyncCopiesXYAndTheAngleAndLeavesZ) {
    ObjectTreeNode* node = lamp.Create(menu, kLampAt, 0);
    ASSERT_NE(node, nullptr);
    // The body gets z = 0 while the node stays at -0.75, so a sync that copied z as well would
    // show.
    node->body->SetPosition(D3DXVECTOR3(0.3f, 0.4f, 0.0f));
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 0, 1, 0.25);
    dBodySetRotation(node->body->GetBody(), r);
    node->pos.z = -0.75f;
    lamp.SyncFromPhysics();
    D3DXVECTOR3 at;
    node->body->GetPosition(&at);
    // Exact comparison with the position read back from the body, since the sync should copy the
    // values without further arithmetic.
    EXPECT_EQ(node->pos.x, at.x);
    EXPECT_EQ(node->pos.y, at.y);
    EXPECT_EQ(node->pos.z, -0.75f);
    EXPECT_NEAR(node->rot.z, 0.25f, 1e-5);
}

TEST_F(Lamp, RemoveTakesTheLampAndClearsThePhysicsWorld) {
    PhysicsWorld& physics = *kit.lab.game->m_pPhysics;
    // A second physics object that has nothing to do with the lamp. It shows that Remove empties
    // the whole world: the count goes from 1 to 2 with the lamp, then to 0.
    ObjectTreeNode* box = kit.lab.Place(
        kit.lab.AddTemplate(
            lab_kit::TemplateSpec("tmo_fixture_box")
                .Object(lab_kit::ObjectSpec().Box({0, 0, 0}, {0.1f, 0.1f, 0.1f}).Value(1))),
        {2, 0, 0});
    ASSERT_NE(box, nullptr);
    kit.lab.Live().UpdateTransforms(nullptr);
    kit.lab.game->CreateBodies(box);
    ASSERT_EQ(physics.GetObjects().GetCount(), 1u);
    // Without a lamp nothing is touched.
    lamp.Remove();
    EXPECT_EQ(lamp.GetLamp(), nullptr);
    EXPECT_EQ(physics.GetObjects().GetCount(), 1u);
    ASSERT_NE(lamp.Create(menu, kLampAt, 0), nullptr);
    EXPECT_EQ(physics.GetObjects().GetCount(), 2u);
    lamp.Remove();
    EXPECT_EQ(lamp.GetLamp(), nullptr);
    EXPECT_EQ(menu->FindChild("mo_startscreen_lamp", 0), nullptr);
    EXPECT_EQ(physics.GetObjects().GetCount(), 0u);
    // The lamp's operations do nothing without it.
    lamp.Swing(14.137167);
    lamp.SyncFromPhysics();
    lamp.DrawLight();
}

TEST_F(Lamp, DrawLightDrawsTheLightOnceAndLeavesItInactive) {
    kit.lab.UseCamera();
    ObjectTreeNode* node = lamp.Create(menu, kLampAt, 0);
    ASSERT_NE(node, nullptr);
    Object3D* light = node->GetO(2);
    // What one full draw of the light sends.
    const size_t before = Draws();
    // Create leaves the light inactive, so it is switched on by hand for this reference draw and
    // off again before DrawLight is measured.
    light->active = 1;
    light->RenderFull(0.0);
    light->active = 0;
    const size_t once = Draws() - before;
    // If the light drew nothing, the comparison below would pass with 0 equal to 0.
    ASSERT_GT(once, 0u);
    const size_t start = Draws();
    lamp.DrawLight();
    EXPECT_EQ(Draws() - start, once);
    EXPECT_EQ(light->active, 0);
}

TEST_F(Lamp, ALampScriptWithoutTheLampNodeLeavesNoLamp) {
    // A data tree whose Lamp.msc holds another node.
    TempFolder tree;
    std::filesystem::create_directories(tree.Path("scripts/elements"));
    WriteBytes(tree.Path("scripts/elements/Lamp.msc"),
               "//#MIRN_SCRIPT#\r\nmo_some_lamp\r\n{\r\n\tPOSREL 0, 0, 0\r\n}\r\n");
    // Makes the temporary tree the current folder, so that the relative script path finds this
    // Lamp.msc. The kit has already loaded its own data by then.
    InFolder there(tree.Path("").c_str());
    ASSERT_TRUE(there.Entered());
    EXPECT_EQ(lamp.Create(menu, kLampAt, 0), nullptr);
    EXPECT_EQ(lamp.GetLamp(), nullptr);
    // A failed Create must leave the same state as no Create at all, so these calls have no lamp
    // to work on and must return quietly.
    lamp.Remove();
    lamp.Swing(14.137167);
}

}  // namespace
