/*
 * Runs the level's editing steps on small tables built in code: dropping, picking, tag snapping,
 * overlap checks, counting and hiding. A test makes a Lab, adds templates, places instances in the
 * machine and moves some into the selection, because a held part is a child of the selection
 * group. Where positions matter, UpdateTransforms runs after the last placement and before the
 * tested call. The expected numbers follow from the box and tag positions given here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/clip_plane_set.h"
#include "game/scene/object3d.h"
#include "game/scene/tag_category.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// One box and no tags. Tests that vary just the name of this template show that the name decides
// the result.
TemplateSpec Crate(const std::string& name = "tmo_crate") {
    return TemplateSpec(name).Object(ObjectSpec().Box({0, 0, 0}, {0.1f, 0.1f, 0.1f}));
}

// A pipe end facing +x and a power socket facing +x, both at the origin.
TemplateSpec HeldPipe() {
    return TemplateSpec("tmo_pipe")
        .Object(ObjectSpec()
                    .Box({0, 0, 0}, {0.05f, 0.05f, 0.05f})
                    .Tag("Pipe01", {0, 0, 0}, {1, 0, 0})
                    .Tag("Power01", {0, 0, 0}, {1, 0, 0}));
}
// Its partners facing -x: a pipe tag 1.0 away and a power tag 0.1 away.
TemplateSpec PlacedPipe() {
    // The power tag is ten times nearer than the pipe tag, so the distance a search returns tells
    // which pair it compared.
    return TemplateSpec("tmo_pipe_corner")
        .Object(ObjectSpec()
                    .Box({0.5f, 0, 0}, {0.05f, 0.05f, 0.05f})
                    .Tag("Pipe01", {1.0f, 0, 0}, {-1, 0, 0})
                    .Tag("Power01", {0.1f, 0, 0}, {-1, 0, 0}));
}

// Takes the element into the selection, as picking does.
ObjectTreeNode* Hold(Lab& lab, ObjectTreeNode* element) {
    // Reparent moves the node instead of copying it, so a held part is no longer a child of the
    // machine.
    EXPECT_TRUE(lab.Live().Reparent(lab.game->m_pSelection, element));
    return element;
}

// Keeps child order, so comparing the result checks order as well as membership.
std::vector<ObjectTreeNode*> Held(Lab& lab) {
    std::vector<ObjectTreeNode*> held;
    for (uint32_t i = 0; i < lab.game->m_pSelection->GetChildCount(); ++i) {
        held.push_back(lab.game->m_pSelection->GetChild(static_cast<int32_t>(i)));
    }
    return held;
}

// A pick volume that holds the whole table.
void WholeTable(ClipPlaneSet* pick) {
    // The planes come in facing pairs: x + 10 and 10 - x are both positive for -10 < x < 10, and
    // likewise for y and z.
    for (const D3DXPLANE& plane :
         {D3DXPLANE(1, 0, 0, 10), D3DXPLANE(-1, 0, 0, 10), D3DXPLANE(0, 1, 0, 10),
          D3DXPLANE(0, -1, 0, 10), D3DXPLANE(0, 0, 1, 10), D3DXPLANE(0, 0, -1, 10)}) {
        // ASSERT_TRUE needs a function returning void, hence the pointer parameter. A failure
        // leaves this helper but not the calling test.
        ASSERT_TRUE(pick->AddPlane(plane));
    }
}

TEST(DropHeld, AppendsTheHeldPartsAndCountsTheLinksMade) {
    Lab lab;
    ObjectTreeNode* placed = lab.Place(lab.AddTemplate(PlacedPipe()), {0, 0, 0});
    // At x = 1 the held pipe tag meets the placed one, which faces the other way, while the power
    // tags stay 0.9 apart. The link count of 2 below is this one pair seen from both sides.
    ObjectTreeNode* held = Hold(lab, lab.Place(lab.AddTemplate(HeldPipe()), {1.0f, 0, 0}));
    lab.Live().UpdateTransforms(nullptr);
    lab.Level().DropHeld();
    EXPECT_EQ(lab.game->m_pSelection->GetChildCount(), 0u);
    ASSERT_EQ(lab.Elements()->GetChildCount(), 2u);
    EXPECT_EQ(lab.Elements()->GetChild(1), held);
    EXPECT_EQ(lab.Level().m_nLinkCount, 2);
    EXPECT_EQ(lab.TagOf(held, "Pipe")->partner, lab.TagOf(placed, "Pipe"));
}

TEST(CollectSelectable, TakesOnlyMovableElementsNotHeldYet) {
    Lab lab;
    ObjectTreeNode* crate = lab.AddTemplate(Crate());
    ObjectTreeNode* free = lab.Place(crate, {0, 0, 0});
    lab.Place(crate, {0.5f, 0, 0})->fixed = 1;
    ObjectTreeNode* entryGroup = lab.Live().NewNode("mo_entries");
    entryGroup->bks = 6;
    ASSERT_TRUE(lab.Elements()->AddChild(entryGroup));
    // This crate is neither fixed nor held, but it hangs below a group instead of directly in the
    // machine and must be left there.
    ObjectTreeNode* inGroup = lab.world->CloneNode(crate, &lab.Live());
    ASSERT_TRUE(entryGroup->AddChild(inGroup));
    lab.Live().UpdateTransforms(nullptr);
    ClipPlaneSet pick;
    WholeTable(&pick);

    lab.Level().CollectSelectable(lab.game->m_pSelection, lab.Elements(), &pick);
    EXPECT_EQ(Held(lab), std::vector<ObjectTreeNode*>{free});

    // Two held parts hit again keep their order: neither is taken a second time.
    ObjectTreeNode* second = Hold(lab, lab.Place(crate, {-0.5f, 0, 0}));
    lab.Live().UpdateTransforms(nullptr);
    lab.Level().CollectSelectable(lab.game->m_pSelection, lab.game->m_pSelection, &pick);
    EXPECT_EQ(Held(lab), (std::vector<ObjectTreeNode*>{free, second}));
}

TEST(FindNearestTag, WithoutSnappingElementsFindsNothingAndLeavesTheOutputs) {
    Lab lab;
    lab.Place(lab.AddTemplate(PlacedPipe()), {0, 0, 0});
    ObjectTreeNode* held = Hold(lab, lab.Place(lab.AddTemplate(HeldPipe()), {0, 0, 0}));
    lab.Live().UpdateTransforms(nullptr);
    // The outputs start at the held part's own pointers, so a search that finds nothing but still
    // stores something else would show. The placed part has matching tags but no tagSnap, which
    // the next test sets.
    ObjectTreeNode* element = held;
    Object3D* object = held->GetO(0);
    Tag* tag = held->GetO(0)->GetTag(0);
    Object3D* ownObject = object;
    Tag* ownTag = tag;
    EXPECT_EQ(lab.Level().FindNearestTag(&element, &object, &tag, &ownObject, &ownTag, held),
              kNoTagDistance);
    EXPECT_EQ(element, held);
    EXPECT_EQ(object, held->GetO(0));
    EXPECT_EQ(tag, held->GetO(0)->GetTag(0));
    EXPECT_EQ(ownObject, held->GetO(0));
    EXPECT_EQ(ownTag, held->GetO(0)->GetTag(0));
}

TEST(FindNearestTag, IgnoresANearerPowerTagForAFartherPipeTag) {
    Lab lab;
    ObjectTreeNode* placed = lab.Place(lab.AddTemplate(PlacedPipe()), {0, 0, 0});
    placed->tagSnap = 1;
    // The held part's tags sit on a child, so the search goes down the held subtree.
    ObjectTreeNode* holder =
        Hold(lab, lab.Place(lab.AddTemplate(Crate("tmo_holder").Child(HeldPipe())), {0, 0, 0}));
    lab.Live().UpdateTransforms(nullptr);
    ObjectTreeNode* element = nullptr;
    Object3D* object = nullptr;
    Tag* tag = nullptr;
    Object3D* ownObject = nullptr;
    Tag* ownTag = nullptr;
    // The pipe tags are 1.0 apart and the power tags 0.1, so a result near 0.1 would mean that the
    // power pair took part.
    EXPECT_NEAR(lab.Level().FindNearestTag(&element, &object, &tag, &ownObject, &ownTag, holder),
                1.0f, 1e-5f);
    EXPECT_EQ(element, placed);
    EXPECT_EQ(tag, lab.TagOf(placed, "Pipe"));
    EXPECT_EQ(object, placed->GetO(0));
    EXPECT_EQ(ownTag, lab.TagOf(holder, "Pipe"));
    // The holder's own object has no tags, so the object reported is the child's, where the tag
    // sits.
    EXPECT_EQ(ownObject, holder->GetChild(0)->GetO(0));
}

TEST(CheckHeldOverlap, CountsPairsOfHeldPartsOnly) {
    struct Case {
        const char* what;
        int held;            // crates held at the same place
        float overlapClass;  // their objects' VALUE
        int32_t expected;
    };
    const Case cases[] = {
        {"a single held part never overlaps", 1, 0.0f, 0},
        {"two held parts at one place overlap", 2, 0.0f, 1},
        {"class 3.0 is excluded", 2, 3.0f, 0},
    };
    for (const Case& c : cases) {
        // A new Lab for each row keeps the crates held in one row out of the next row's count.
        Lab lab;
        ObjectTreeNode* crate = lab.AddTemplate(Crate());
        lab.Place(crate, {0, 0, 0});  // a placed part under them does not count here
        for (int i = 0; i < c.held; ++i) {
            Hold(lab, lab.Place(crate, {0, 0, 0}))->GetO(0)->value = c.overlapClass;
        }
        lab.Live().UpdateTransforms(nullptr);
        EXPECT_EQ(lab.Level().CheckHeldOverlap(), c.expected) << c.what;
    }
}

TEST(CountParts, SumsCountsOfPartsOnly) {
    Lab lab;
    ObjectTreeNode* ball = lab.AddTemplate(Crate("tmo_ball_tennis"));
    lab.AddToBar(ball, 3);
    lab.AddToBar(lab.AddTemplate(Crate("tmo_ball_bowling")), 2);
    // This entry's count of 4 must drop out of the sum: 3 + 2 = 5, not 9.
    lab.AddToBar(lab.AddTemplate(Crate("tmo_power_plug_dummy_x")), 4)->valB = kValBNoPart;
    EXPECT_EQ(lab.Level().CountParts(lab.Level().m_pBar, nullptr, false), 5);
    EXPECT_EQ(lab.Level().CountParts(lab.Level().m_pBar, "tmo_ball_tennis", false), 3);
    // With false the whole name must match, and no entry is called just tmo_ball_. With true the
    // text is a prefix and both kinds of ball match, 3 + 2.
    EXPECT_EQ(lab.Level().CountParts(lab.Level().m_pBar, "tmo_ball_", false), 0);
    EXPECT_EQ(lab.Level().CountParts(lab.Level().m_pBar, "tmo_ball_", true), 5);
}

TEST(CountElementsNamed, CountsMachineBarAndPartsHeldFromTheMachine) {
    Lab lab;
    ObjectTreeNode* tennis = lab.AddTemplate(Crate("tmo_ball_tennis"));
    lab.Place(tennis, {0, 0, 0});
    lab.Place(lab.AddTemplate(Crate("tmo_ball_bowling")), {1, 0, 0});
    lab.Place(lab.AddTemplate(Crate()), {2, 0, 0});
    lab.AddToBar(tennis, 3);
    Hold(lab, lab.Place(tennis, {3, 0, 0}));
    lab.game->m_pSourceGroup = lab.Level().m_pBar;
    // Two balls in the machine and three in the bar make 5. The held ball is left out while the
    // source group is the bar.
    EXPECT_EQ(lab.Level().CountElementsNamed("tmo_ball_", true), 5);
    lab.game->m_pSourceGroup = lab.Elements();
    // With the machine as the source group the held ball counts too, 5 + 1. A null name then also
    // takes in the crate, giving 7.
    EXPECT_EQ(lab.Level().CountElementsNamed("tmo_ball_", true), 6);
    EXPECT_EQ(lab.Level().CountElementsNamed(nullptr, false), 7);
}

TEST(HideZonesAndArrows, HideOnlyTheirOwnKind) {
    Lab lab;
    ObjectTreeNode* zone = lab.Place(lab.AddTemplate(Crate("tmo_zone")), {0, 0, 0});
    ObjectTreeNode* arrow = lab.Place(lab.AddTemplate(Crate("tmo_arrow")), {1, 0, 0});
    ObjectTreeNode* crate = lab.Place(lab.AddTemplate(Crate()), {2, 0, 0});
    lab.Level().HideZones();
    EXPECT_EQ(zone->visible, 0);
    EXPECT_EQ(zone->GetO(0)->active, 0);
    EXPECT_EQ(arrow->visible, 1);
    lab.Level().HideArrows();
    EXPECT_EQ(arrow->visible, 0);
    EXPECT_EQ(crate->visible, 1);
}

}  // namespace
