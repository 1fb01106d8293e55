// The held parts: the connector tag under the cursor, the placement look, their drawing with a
// shader and the giving up of what is held.

#include <gtest/gtest.h>

#include <vector>

#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// The same extent goes to all three axes, around the object's own origin. Wheels, gears and
// batteries take the small default, while the block and the border use 0.1; the overlap tests
// below choose their positions to suit these sizes.
ObjectSpec Box(float half = 0.05f) {
    return ObjectSpec().Box({0, 0, 0}, {half, half, half});
}

// Everything the recording device drew.
size_t Draws(Lab& lab) {
    // Sums the four kinds of draw call so that a test need not know which of them the renderer
    // picks. The journal keeps adding up, so a test clears it just before the call it wants to
    // measure.
    const RecordingJournal& j = lab.gpu.Journal();
    return j.Count("DrawPrimitive") + j.Count("DrawPrimitiveUP") + j.Count("DrawIndexedPrimitive") +
           j.Count("DrawIndexedPrimitiveUP");
}

// Each test starts with its own lab, holding two templates and no held part. Tests put a part into
// the selection with Hold, set the cursor or the hover element, call DrawHeldParts and then read
// the look by comparing shader pointers.
class HeldPartsTest : public ::testing::Test {
protected:
    HeldPartsTest() {
        game = lab.game.get();
        // The tag sits at the wheel's origin, so a distance from the wheel's position is also a
        // distance from the tag. VALF 0.2 acts as the wheel's radius for the cursor searches.
        wheel = lab.AddTemplate(
            TemplateSpec("tmo_belt_wheel").ValF(0.2f).Object(Box().Tag("Wheel01", {0, 0, 0})));
        block = lab.AddTemplate(TemplateSpec("tmo_block").Object(Box(0.1f)));
    }
    // A clone of the template as the only held part, at the position.
    ObjectTreeNode* Hold(const char* name, D3DXVECTOR3 at) {
        // The clone is made for the live tree and then hung under the selection, which is where
        // DrawHeldParts and CancelHeld look for held parts. EXPECT is used because the ASSERT
        // macros need a function that returns void, and this one hands back the node.
        ObjectTreeNode* held = lab.world->CloneNode(lab.Template(name), &lab.Live());
        EXPECT_NE(held, nullptr);
        EXPECT_TRUE(game->m_pSelection->AddChild(held));
        held->pos = at;
        held->StorePosition();
        // Writing pos alone does not refresh the transforms of the tree. They are updated here,
        // and again after each later move of a held part, so that the overlap test sees the new
        // place.
        lab.Live().UpdateTransforms(nullptr);
        return held;
    }
    // No transform update follows, unlike for held parts: the searches are expected to work from
    // the cursor's pos right away.
    void Cursor(D3DXVECTOR3 at) { game->m_pCursor->pos = at; }
    // Valid and Invalid are separate comparisons and not each other's negation: both are false
    // while the selection shader is some third one. A failed check of one therefore does not prove
    // the other.
    bool Valid() const { return game->m_pSelectionShader == game->m_pSelectionValidShader; }
    bool Invalid() const { return game->m_pSelectionShader == game->m_pSelectionInvalidShader; }

    // The raw pointers below are taken from the lab, which holds the game through a smart pointer,
    // so they are good for as long as the fixture lives.
    Lab lab;
    CZORGame* game = nullptr;
    ObjectTreeNode* wheel = nullptr;
    ObjectTreeNode* block = nullptr;
};

// With both bounds 0, the wheel's VALF of 0.2 is the limit: 0.19 hits and 0.21 misses. The gear
// rows pass explicit bounds, and a hit then lies between 0.03 and 0.17, even at 0.16, which is
// beyond the gear's VALF of 0.15.
TEST_F(HeldPartsTest, ConnectorTagAtTheCursor) {
    ObjectTreeNode* placedWheel = lab.Place(wheel, {0, 0, 0});
    ObjectTreeNode* gear = lab.Place(
        lab.AddTemplate(
            TemplateSpec("tmo_belt_gear").ValF(0.15f).Object(Box().Tag("Wheel01", {0, 0, 0}))),
        {2, 0, 0});
    const Tag* wheelTag = placedWheel->GetTagOfType(kTagTypeBelt, 0);
    const Tag* gearTag = gear->GetTagOfType(kTagTypeBelt, 0);
    const struct {
        const char* what;
        ObjectTreeNode* element;
        uint8_t type;
        float distance;  // of the cursor from the tag, along y
        // In the gear rows this holds the outer bound, 0.17, and max the inner one, 0.03, so the
        // numbers run against the names. A swap of the two would turn the hit at 0.1 into a miss.
        float min;
        float max;
        const Tag* found;
    } rows[] = {
        {"inside the wheel's radius", placedWheel, kTagTypeBelt, 0.19f, 0, 0, wheelTag},
        {"outside the wheel's radius", placedWheel, kTagTypeBelt, 0.21f, 0, 0, nullptr},
        {"on the centre: d must exceed max", placedWheel, kTagTypeBelt, 0.0f, 0, 0, nullptr},
        {"another type finds nothing", placedWheel, kTagTypePower, 0.1f, 0, 0, nullptr},
        {"gear: within the inner bound", gear, kTagTypeBelt, 0.02f, 0.17f, 0.03f, nullptr},
        {"gear: between the bounds", gear, kTagTypeBelt, 0.1f, 0.17f, 0.03f, gearTag},
        {"gear: past VALF, inside the outer bound", gear, kTagTypeBelt, 0.16f, 0.17f, 0.03f,
         gearTag},
        {"gear: past both", gear, kTagTypeBelt, 0.18f, 0.17f, 0.03f, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Both tags lie at their element's origin, so moving the cursor along y from the element's
        // position gives exactly the row's distance. The gear stands at x = 2, which shows that
        // the search is relative to the element.
        const D3DXVECTOR3 centre = row.element->pos;
        Cursor({centre.x, centre.y + row.distance, centre.z});
        EXPECT_EQ(game->FindConnectorTagAtCursor(row.element, row.type, row.min, row.max),
                  row.found);
    }
    // A null element is a legal argument and gives a null tag, which is what happens when nothing
    // lies under the cursor.
    EXPECT_EQ(game->FindConnectorTagAtCursor(nullptr, kTagTypeBelt, 0, 0), nullptr);
}

// A wheel in front of its body (a motor's rotor) is found by a cursor on the table's plane
// within its radius, however far in front it stands.
TEST_F(HeldPartsTest, WheelInFrontOfTheTableIsFoundInThePlane) {
    // Measured in space, the cursor at y = 0.19 would be about 0.36 from this tag, since the wheel
    // stands 0.3 in front, and the radius of 0.2 would reject it. It is found because depth is
    // left out of the distance.
    ObjectTreeNode* placedWheel = lab.Place(wheel, {0, 0, -0.3f});
    Cursor({0, 0.19f, 0});
    EXPECT_EQ(game->FindConnectorTagAtCursor(placedWheel, kTagTypeBelt, 0, 0),
              placedWheel->GetTagOfType(kTagTypeBelt, 0));
    Cursor({0, 0.21f, 0});
    EXPECT_EQ(game->FindConnectorTagAtCursor(placedWheel, kTagTypeBelt, 0, 0), nullptr);
}

// The cursor at x = 0.05 is equally far from both tags, at 0 and 0.1, and well inside VALF 0.5.
// The search does not stop at the first hit, so the later tag replaces the earlier one.
TEST_F(HeldPartsTest, OfTwoMatchingTagsTheLastWins) {
    ObjectTreeNode* twin = lab.Place(
        lab.AddTemplate(TemplateSpec("tmo_twin_wheel")
                            .ValF(0.5f)
                            .Object(Box().Tag("Wheel01", {0, 0, 0}).Tag("Wheel02", {0.1f, 0, 0}))),
        {0, 0, 0});
    Cursor({0.05f, 0, 0});
    EXPECT_EQ(game->FindConnectorTagAtCursor(twin, kTagTypeBelt, 0, 0), twin->FindTag("Wheel02"));
}

// Each step spoils one condition for a valid look and puts it back before the next, so each
// invalid look has a single cause. The look is worked out anew in every DrawHeldParts call, with
// no wait for a border check.
TEST_F(HeldPartsTest, ConnectorDummyLook) {
    ObjectTreeNode* target = lab.Place(wheel, {0, 0, 0});
    ObjectTreeNode* other = lab.Place(wheel, {1, 0, 0});
    Tag* tag = target->GetTagOfType(kTagTypeBelt, 0);
    // The dummy and the cursor are 0.1 from the target's tag, inside its radius of 0.2, so the
    // later steps can vary the hover element, link and lock alone.
    Hold("tmo_belt_dummy", {0, 0.1f, 0});
    Cursor({0, 0.1f, 0});

    game->m_pHoverElement = nullptr;
    game->DrawHeldParts();
    EXPECT_TRUE(Invalid()) << "over nothing";

    game->m_pHoverElement = target;
    game->DrawHeldParts();
    EXPECT_TRUE(Valid()) << "over a free belt tag";

    lab.Link(tag, other->GetTagOfType(kTagTypeBelt, 0));
    game->DrawHeldParts();
    EXPECT_TRUE(Invalid()) << "over a linked belt tag";
    // Frees both ends of the link again. Left in place, it would keep the look invalid and hide
    // whether the lock in the next step has any effect.
    target->GetO(0)->UnlinkTags();

    tag->lock = 1;
    game->DrawHeldParts();
    EXPECT_TRUE(Invalid()) << "over a locked tag";
    tag->lock = 0;

    // 0.3 is past the radius of 0.2. The hover element is still the target, so hovering over it is
    // not enough: the cursor must also find a tag.
    Cursor({0, 0.3f, 0});
    game->DrawHeldParts();
    EXPECT_TRUE(Invalid()) << "the cursor beyond the wheel's radius";
    Cursor({0, 0.1f, 0});

    // This is the list node that holds the machine's elements, not one of its children, so it must
    // not count as a target although it is a node of the live tree.
    game->m_pHoverElement = lab.Elements();
    game->DrawHeldParts();
    EXPECT_TRUE(Invalid()) << "over something that is no element of the machine";
}

// The first draw proves that the battery's power tag is a good target: the cursor is 0.1 away and
// VALF is 0.2. Only the pending connection changes before the second draw, so it alone explains
// the invalid look.
TEST_F(HeldPartsTest, PlugDummyOverThePendingConnectionsOwnTagStaysInvalid) {
    ObjectTreeNode* battery = lab.Place(
        lab.AddTemplate(
            TemplateSpec("tmo_power_battery").ValF(0.2f).Object(Box().Tag("Power01", {0, 0, 0}))),
        {0, 0, 0});
    Tag* power = battery->GetTagOfType(kTagTypePower, 0);
    Hold("tmo_power_plug_dummy", {0, 0, 0});
    Cursor({0, 0.1f, 0});
    game->m_pHoverElement = battery;
    game->DrawHeldParts();
    EXPECT_TRUE(Valid());

    // The connection has its first end on the power tag and no second end yet, as when a cable is
    // being drawn. The plug must not close it on the tag where it began.
    game->m_pPendingConnection = game->m_pConnections->Create(power, nullptr, nullptr);
    ASSERT_NE(game->m_pPendingConnection, nullptr);
    game->DrawHeldParts();
    EXPECT_TRUE(Invalid());
    // Removed through the manager while the pointer still names it; clearing the pointer first
    // would leave nothing to remove it by.
    game->m_pConnections->Remove(game->m_pPendingConnection);
    game->m_pPendingConnection = nullptr;
}

TEST_F(HeldPartsTest, FuzeDummyFollowsTheLayingRule) {
    Hold("tmo_fuze_dummy", {0, 0, 0});
    game->DrawHeldParts();
    EXPECT_TRUE(Valid()) << "no fuze laid yet";
    // Points are 0.2 apart, so 16 of them reach x = 3.0 and still allow another, while the 17th,
    // at 3.2, turns the look invalid. Each pass lays a new fuze and makes it the drawn one, which
    // is the fuze the look is judged by.
    for (const int points : {16, 17}) {
        SCOPED_TRACE(points);
        std::vector<D3DXVECTOR3> path;
        for (int i = 0; i < points; ++i) {
            path.push_back({0.2f * i, 0, 0});
        }
        game->m_pFuzeDrawn = lab.AddFuze(path);
        game->DrawHeldParts();
        EXPECT_EQ(Valid(), points == 16);
    }
    game->m_pFuzeDrawn = nullptr;
}

// Two tests with different timing meet here. Overlap with the machine makes the look invalid in
// the same frame, while contact with the borders, and the return to a valid look, wait until more
// than 0.25 s have passed since the last border check.
TEST_F(HeldPartsTest, HeldElementsOverTheMachineAndTheBorders) {
    lab.Place(block, {0, 0, 0});
    lab.AddObject(game->m_pDummyBorders, Box(0.1f));  // the border block at (3, 0, 0)
    game->m_pDummyBorders->pos = {3, 0, 0};
    ObjectTreeNode* held = Hold("tmo_block", {1.5f, 0, 0});
    game->m_pSourceEntry = held;  // taken from a bar: tested in every frame
    // With the clock equal to the last check, no border check is due. The look also starts out
    // valid, so the first invalid result can come only from the overlap with the machine.
    lab.clock = 1.0;
    game->m_dLastBorderCheck = 1.0;
    game->m_pSelectionShader = game->m_pSelectionValidShader;

    // Over the machine: invalid in the same frame, without waiting for a border check.
    held->pos = {0.05f, 0, 0};
    lab.Live().UpdateTransforms(nullptr);
    game->DrawHeldParts();
    EXPECT_TRUE(Invalid());

    // Clear of everything: the look waits for the next border check.
    held->pos = {1.5f, 0, 0};
    lab.Live().UpdateTransforms(nullptr);
    // 1.2 is 0.2 s after the check at 1.0, too early, so the look stays invalid though the part is
    // clear. At 1.3 the gap is 0.3 s, the check runs and its time is stored as the new start.
    lab.clock = 1.2;
    game->DrawHeldParts();
    EXPECT_TRUE(Invalid()) << "between checks the look stays";
    lab.clock = 1.3;
    game->DrawHeldParts();
    EXPECT_TRUE(Valid());
    EXPECT_EQ(game->m_dLastBorderCheck, 1.3);

    // Touching the borders: invalid at the first frame more than 0.25 s after the last check.
    held->pos = {2.95f, 0, 0};
    lab.Live().UpdateTransforms(nullptr);
    // The last check was at 1.3, so 1.54 is 0.24 s later and still shows the old look, while 1.56
    // is 0.26 s later and finds the border block, whose centre is 0.05 away.
    for (const double t : {1.4, 1.5, 1.54}) {
        lab.clock = t;
        game->DrawHeldParts();
        EXPECT_TRUE(Valid()) << t;
    }
    lab.clock = 1.56;
    game->DrawHeldParts();
    EXPECT_TRUE(Invalid());

    // The desk counts as a border too.
    held->pos = {1.5f, 0, 0};
    lab.Live().UpdateTransforms(nullptr);
    lab.clock = 2.0;
    game->DrawHeldParts();
    ASSERT_TRUE(Valid());
    game->m_pBarDesk->pos = {1.5f, 0.2f, 0};
    lab.Live().UpdateTransforms(nullptr);
    lab.clock = 2.3;
    game->DrawHeldParts();
    EXPECT_TRUE(Invalid());

    // A clock that went back (a run started) checks at once.
    game->m_pBarDesk->pos = {-5, -5, 0};
    lab.Live().UpdateTransforms(nullptr);
    lab.clock = 0.01;
    game->DrawHeldParts();
    EXPECT_TRUE(Valid());
}

TEST_F(HeldPartsTest, HeldElementsNotFromABarAreTestedOnlyWhileAButtonIsDown) {
    lab.Place(block, {0, 0, 0});
    // The part overlaps the placed block from the start, so the look tells whether a test ran at
    // all: it stays valid without one and turns invalid with one.
    ObjectTreeNode* held = Hold("tmo_block", {0.05f, 0, 0});
    game->m_pSourceEntry = nullptr;
    game->m_pSelectionShader = game->m_pSelectionValidShader;
    game->DrawHeldParts();
    EXPECT_TRUE(Valid()) << "no button, valid look: no test";
    lab.host.buttonsDown.insert(kMouseLeft);
    game->DrawHeldParts();
    EXPECT_TRUE(Invalid());
    lab.host.buttonsDown.clear();
    held->pos = {1.5f, 0, 0};
    lab.Live().UpdateTransforms(nullptr);
    // Late enough for a border check to be due, which a return to the valid look needs. No button
    // is down and there is no source entry, so the invalid look itself is what causes the test.
    lab.clock = 10.0;
    game->DrawHeldParts();
    EXPECT_TRUE(Valid()) << "an invalid look is always tested again";
}

TEST_F(HeldPartsTest, HeldPartsAreDrawnWithTheLookAndTheContextElementIsSkipped) {
    ObjectTreeNode* first = Hold("tmo_block", {1, 0, 0});
    Hold("tmo_block", {2, 0, 0});
    game->m_pSourceEntry = first;
    lab.clock = 10.0;  // a border check in this frame: clear of everything, valid
    lab.gpu.Journal().Clear();
    game->DrawHeldParts();
    ASSERT_TRUE(Valid());
    const size_t both = Draws(lab);
    EXPECT_EQ(both, 2u);  // one pass of "selection_valid" per held part

    // The element is still held and still counted as valid; only its drawing is left out, which
    // takes the count from two to one.
    game->m_pContextElement = first;
    lab.gpu.Journal().Clear();
    game->DrawHeldParts();
    EXPECT_EQ(Draws(lab), 1u) << "the context element is left to the on-screen display";

    // With the invalid look the context element is drawn with the others.
    lab.gpu.Journal().Clear();
    // The subtree is drawn directly because DrawHeldParts would first judge the parts again, find
    // them clear and switch back to the valid look.
    game->m_pSelectionShader = game->m_pSelectionInvalidShader;
    game->DrawSubtreeWithShader(game->m_pSelection, game->m_pSelectionShader);
    EXPECT_EQ(Draws(lab), 2u);

    // The context element handed in itself is drawn (the on-screen display's own call).
    game->m_pSelectionShader = game->m_pSelectionValidShader;
    lab.gpu.Journal().Clear();
    // Here the context element is the root of the call and not a child met on the way down, so it
    // is not skipped. One object in two passes gives two draws.
    game->DrawSubtreeWithShader(first, game->m_pSelectedElementShader);
    EXPECT_EQ(Draws(lab), 2u);  // "selected_element" has two passes

    lab.gpu.Journal().Clear();
    game->DrawSubtreeWithShader(first, nullptr);
    EXPECT_EQ(Draws(lab), 0u) << "no shader, nothing drawn";
    game->m_pContextElement = nullptr;
}

// Adds nothing to the fixture; it gives the tests of CancelHeld their own suite name while they
// keep Hold and Cursor.
class CancelHeldTest : public HeldPartsTest {};

TEST_F(CancelHeldTest, AFuzeOfOneLaidPointIsDeleted) {
    ObjectTreeNode* fuze = lab.AddFuze({{0, 0, 0}});
    game->m_pFuzeDrawn = fuze;
    Cursor({1, 0, 0});
    // The refresh adds the cursor as a last point to the fuze being drawn, so it has to come after
    // the drawn fuze and the cursor are set. One laid point thus becomes two.
    lab.Level().RefreshFuzePaths(lab.Elements()->GetChildren());
    ASSERT_EQ(fuze->fuse->GetPath().GetPointCount(), 2u);
    game->m_pContextMenu->visible = 1;
    // Taking off the cursor point would leave a single point, which is no fuze, so the whole
    // element goes. The result is 0 all the same: 1 is for a part deleted because it came from a
    // bar.
    EXPECT_EQ(game->CancelHeld(), 0);
    EXPECT_EQ(lab.Elements()->HasChild(fuze), nullptr);
    EXPECT_EQ(game->m_pFuzeDrawn, nullptr);
    EXPECT_EQ(game->m_pContextMenu->visible, 0);
}

TEST_F(CancelHeldTest, ALaidFuzeLosesItsCursorPoint) {
    ObjectTreeNode* fuze = lab.AddFuze({{0, 0, 0}, {1, 0, 0}});
    game->m_pFuzeDrawn = fuze;
    Cursor({2, 1, 0});
    lab.Level().RefreshFuzePaths(lab.Elements()->GetChildren());
    SplinePath& path = fuze->fuse->GetPath();
    ASSERT_EQ(path.GetPointCount(), 3u);
    // While the cursor point follows, the point at x = 1 is an inner one with a slope. This makes
    // sure of that first, as the zero tangents checked below would otherwise prove nothing.
    ASSERT_NE(path.GetPoint(1)->tangentOut.x, 0.0f);
    game->CancelHeld();
    // With two laid points left the fuze survives, and its last laid point is the end again, so
    // both of its tangents must be flat.
    ASSERT_EQ(path.GetPointCount(), 2u);
    EXPECT_EQ(path.GetPoint(1)->position.x, 1.0f);
    for (const D3DXVECTOR3& t : {path.GetPoint(1)->tangentIn, path.GetPoint(1)->tangentOut}) {
        EXPECT_EQ(t.x, 0.0f);
        EXPECT_EQ(t.y, 0.0f);
        EXPECT_EQ(t.z, 0.0f);
    }
    EXPECT_NE(lab.Elements()->HasChild(fuze), nullptr);
    EXPECT_EQ(game->m_pFuzeDrawn, nullptr);
}

// The source group decides the outcome. The bar, the catalogue and a group inside the catalogue
// give 1 and an empty selection; the machine or no source gives 0 and the part stays held.
TEST_F(CancelHeldTest, APartHeldFromABarIsDeleted) {
    const struct {
        const char* what;
        ObjectTreeNode* source;
        int32_t result;
    } rows[] = {
        {"from the parts bar", lab.Level().m_pBar, 1},
        {"from the catalogue", game->m_pElementBars, 1},
        {"from a catalogue group", game->m_pElementBars->GetChild(0), 1},
        {"from the machine", lab.Elements(), 0},
        {"from nowhere", nullptr, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Rows with result 0 leave their part in the selection. It is emptied before each row so
        // that the child count speaks for that row's part alone.
        game->m_pLevel->DeleteElements(game->m_pSelection);
        ObjectTreeNode* held = Hold("tmo_block", {1, 0, 0});
        game->m_pSourceGroup = row.source;
        game->m_pSourceEntry = held;
        EXPECT_EQ(game->CancelHeld(), row.result);
        EXPECT_EQ(game->m_pSelection->GetChildCount(), row.result == 1 ? 0u : 1u);
        if (row.result == 1) {
            EXPECT_EQ(game->m_pSourceGroup, nullptr);
            EXPECT_EQ(game->m_pSourceEntry, nullptr);
        }
    }
    // Two held parts from a bar stay held.
    game->m_pLevel->DeleteElements(game->m_pSelection);
    Hold("tmo_block", {1, 0, 0});
    Hold("tmo_block", {2, 0, 0});
    // The source is one that would have a single part deleted, so it is the number of held parts
    // that keeps both here.
    game->m_pSourceGroup = lab.Level().m_pBar;
    EXPECT_EQ(game->CancelHeld(), 0);
    EXPECT_EQ(game->m_pSelection->GetChildCount(), 2u);
}

}  // namespace
