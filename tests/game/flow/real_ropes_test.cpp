// Ropes and the cage of the game's own element templates (the runtime data tree the build made),
// as a player meets them: a rope drawn with the catalogue's rope dummy, click by click at the
// connection points through picking along the camera's ray, from a hook onto a weight and onto a
// cage; a run then shows what the rope holds and what the cage catches. One laboratory holds
// every machine, far enough apart, so that the data tree is read once.
#include <gtest/gtest.h>

#include <string>

#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/physics_object.h"
#include "game/scene/tag_category.h"
#include "game/simulation/level_nodes.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;

constexpr float kEyeZ = -12.8f;  // the laboratory camera's eye, in front of the table
constexpr int kRunSteps = 300;   // 3 s of simulation
constexpr float kDeskTop = 0.5f;

// The cursor at the point of the table's plane and what the mouse is over there, as the frame
// before a press leaves them: the nearest pickable object along the camera's ray, and its
// element; the drawn connection follows.
void PointAt(Lab& lab, const D3DXVECTOR3& p) {
    CZORGame& game = *lab.game;
    game.m_pCursor->pos = D3DXVECTOR3(p.x, p.y, 0.0f);
    game.m_pCursor->StorePosition();
    // The lab's hold group is no child of its cursor: it is moved along.
    game.m_pSelection->posRel = game.m_pCursor->pos;
    game.m_pSelection->StorePosition();
    lab.Live().UpdateTransforms(nullptr);
    lab.Live().GetObjectManager()->UpdateAll();
    const D3DXVECTOR3 eye(0.0f, 0.0f, kEyeZ);
    D3DXVECTOR3 ray = D3DXVECTOR3(p.x, p.y, 0.0f) - eye;
    D3DXVec3Normalize(&ray, &ray);
    const Object3D* hit = lab.Live().GetObjectManager()->Pick(&eye, &ray);
    game.m_pHoverNode = hit != nullptr ? hit->GetOwner() : nullptr;
    game.m_pHoverElement =
        game.m_pHoverNode != nullptr ? game.m_pHoverNode->FindAncestorByBks(1) : nullptr;
    game.UpdateConnectionPreview();
}

// A left click a little beside the element's rope tag, where a player aiming at it lands.
void ClickRopeTag(Lab& lab, const ObjectTreeNode* element) {
    const Tag* tag = element->GetTagOfType(kTagTypeRope, 0);
    ASSERT_NE(tag, nullptr) << element->GetName();
    PointAt(lab, tag->worldPosition + D3DXVECTOR3(0.004f, -0.004f, 0.0f));
    lab.game->OnMouse(0);
}

// A rope drawn from the hook's rope tag onto the element's with the catalogue's rope dummy,
// the dummy let go (right button) afterwards; true when the two tags are partners.
bool DrawRope(Lab& lab, ObjectTreeNode* hook, ObjectTreeNode* element) {
    CZORGame& game = *lab.game;
    PointAt(lab, hook->pos + D3DXVECTOR3(0.3f, 0.0f, 0.0f));
    if (game.TakeFromBar(lab.Template("tmo_rope_dummy"), game.m_pElementBars) == nullptr) {
        return false;
    }
    ClickRopeTag(lab, hook);
    EXPECT_NE(game.m_pPendingConnection, nullptr) << "a click on the hook's ring started no rope";
    ClickRopeTag(lab, element);
    const bool joined =
        hook->GetTagOfType(kTagTypeRope, 0)->partner == element->GetTagOfType(kTagTypeRope, 0);
    PointAt(lab, element->pos + D3DXVECTOR3(0.3f, 0.0f, 0.0f));
    game.OnMouse(1);
    EXPECT_EQ(game.m_pSelection->GetChildCount(), 0u);
    if (game.m_pPendingConnection != nullptr) {
        game.CancelConnection();
    }
    return joined;
}

// The element of that name, by its order among those of the name (a run rebuilds them).
ObjectTreeNode* Nth(const Lab& lab, const char* name, int n) {
    for (ObjectTreeNode* element : level_nodes::ChildrenOf(lab.Elements())) {
        if (std::string(element->GetName()) == name && n-- == 0) {
            return element;
        }
    }
    return nullptr;
}

// A weight hung from a hook by a rope the player draws; cages, hung the same way or standing on
// the desk, with a steel ball dropped into each, straight or thrown sideways: the ropes hold,
// the cages catch and keep the balls.
TEST(RealRopes, DrawnOntoAWeightAndCagesHoldThemAndTheCagesCatchBalls) {
    struct Row {
        const char* what;
        D3DXVECTOR3 at;  // the cage's place (hung 0.7 below its hook when hanging)
        bool hanging;
        float throwSpeed;  // along x; a thrown ball starts a little left of the middle
    };
    const Row rows[] = {{"hanging, dropped straight", {-1.2f, 1.7f, 0}, true, 0.0f},
                        {"hanging, thrown sideways", {1.2f, 1.7f, 0}, true, 0.5f},
                        {"standing, dropped straight", {-0.25f, kDeskTop, 0}, false, 0.0f},
                        {"standing, thrown sideways", {0.25f, kDeskTop, 0}, false, 0.5f}};
    constexpr float kDropHeight = 0.35f;
    constexpr float kThrowOffset = 0.06f;

    Lab lab(lab_kit::DataTreeOptions());
    ASSERT_TRUE(lab.dataTreeLoaded) << "no data tree in " << ZOR_BUILD_DIR;
    lab.game->m_bStartScreen = 0;
    lab.game->m_bPlayMode = 0;
    ObjectTreeNode* hook = lab.PlaceTemplate("tmo_rope_hook", {-2.4f, 2.4f, 0});
    ObjectTreeNode* weight = lab.PlaceTemplate("tmo_weight", {-2.4f, 1.7f, 0});
    ASSERT_NE(hook, nullptr);
    ASSERT_NE(weight, nullptr);
    EXPECT_TRUE(DrawRope(lab, hook, weight)) << "the rope did not join the weight";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ObjectTreeNode* cage = lab.PlaceTemplate("tmo_rope_cage", row.at);
        ASSERT_NE(cage, nullptr);
        cage->goal = 1;
        if (row.hanging) {
            ObjectTreeNode* cageHook =
                lab.PlaceTemplate("tmo_rope_hook", row.at + D3DXVECTOR3(0, 0.7f, 0));
            ASSERT_NE(cageHook, nullptr);
            EXPECT_TRUE(DrawRope(lab, cageHook, cage)) << "the rope did not join the cage";
        } else {
            // Its floor on the desk.
            lab.MoveSoThat(cage, cage->pos - D3DXVECTOR3(0, 0.021f, 0), row.at);
        }
        const Tag* catchPoint = cage->FindTag("Catch");
        ASSERT_NE(catchPoint, nullptr);
        const float left = row.throwSpeed > 0.0f ? kThrowOffset : 0.0f;
        ASSERT_NE(lab.PlaceTemplate("tmo_ball_steel",
                                    catchPoint->worldPosition + D3DXVECTOR3(-left, kDropHeight, 0)),
                  nullptr);
    }
    lab.InitPlaced();
    const float weightY = weight->pos.y;

    lab.Level().ToggleSimulation();
    ASSERT_EQ(lab.Level().m_bRunning, 1);
    for (int i = 0; i < 4; ++i) {
        ObjectTreeNode* ball = Nth(lab, "tmo_ball_steel", i);
        ASSERT_NE(ball, nullptr);
        ASSERT_NE(ball->body, nullptr);
        ball->body->SetLinearVel({rows[i].throwSpeed, 0, 0});
    }
    lab.Tick(kRunSteps);
    weight = Nth(lab, "tmo_weight", 0);
    ASSERT_NE(weight, nullptr);
    // Hanging on the rope of its drawn length, give or take the rope's stretch.
    EXPECT_NEAR(weight->pos.y, weightY, 0.1f) << "the weight fell";
    for (int i = 0; i < 4; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        const ObjectTreeNode* cage = Nth(lab, "tmo_rope_cage", i);
        const ObjectTreeNode* ball = Nth(lab, "tmo_ball_steel", i);
        ASSERT_NE(cage, nullptr);
        ASSERT_NE(ball, nullptr);
        EXPECT_NEAR(cage->pos.y, row.at.y + (row.hanging ? 0.0f : 0.021f), 0.1f) << "the cage fell";
        EXPECT_NE(cage->goalReached, 0) << "the cage did not catch the ball";
        const D3DXVECTOR3 off = ball->pos - cage->FindTag("Catch")->worldPosition;
        EXPECT_LT(D3DXVec3Length(&off), 0.1f) << "the ball is not in the cage at the end";
    }
    lab.Level().ToggleSimulation();
}

}  // namespace
