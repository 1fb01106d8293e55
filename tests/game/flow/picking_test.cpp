// Picking, placing, dropping, snapping and the stretch limit on the started game, driven by the
// synthetic mouse through the real input and the real picking (tests/game/flow/picking_lab.h).

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/flow/start_screen_lamp.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_object.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/fuse.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/input/physical_key.h"
#include "tests/game/flow/picking_lab.h"

namespace {

class Picking : public PickingTest {
protected:
    // Ends whatever is held and empties the table and the parts bar.
    void ClearLab() {
        Zor().ClearSelection();
        Level().DropHeld();
        Zor().m_pSourceGroup = nullptr;
        Zor().m_pSourceEntry = nullptr;
        Level().RemoveConnections(Level().m_pElements);
        Level().DeleteElements(Level().m_pElements);
        Level().DeleteElements(Level().m_pBar);
        Settle();
    }
    // A held copy from a bar let go of (the right button's cancel is the held-part drawing's).
    void LetGo() {
        Level().DeleteElements(Selection());
        Zor().m_pSourceGroup = nullptr;
        Zor().m_pSourceEntry = nullptr;
    }
    // A click on the table that puts the held parts down, a quarter second after the last one: the
    // drawn frames judge the held parts against the borders and the desk at most that often, and a
    // press takes the look of the last drawn frame.
    void PlaceAt(float x, float y) {
        Hover(TablePixel(x, y));
        Steps(13);
        Click(TablePixel(x, y));
    }
    static float PlaneDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        return std::hypot(a.x - b.x, a.y - b.y);
    }
};

TEST_F(Picking, TheCursorFollowsTheMouseOnTheTable) {
    ASSERT_EQ(StartLab(), S_OK);
    for (const D3DXVECTOR3& p :
         {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(-3.0f, 2.0f, 0), D3DXVECTOR3(3.6f, -2.5f, 0)}) {
        Hover(TablePixel(p.x, p.y));
        const D3DXVECTOR3 cursor = Live("cursor")->pos;
        EXPECT_NEAR(cursor.x, p.x, 0.02f);
        EXPECT_NEAR(cursor.y, p.y, 0.02f);
        EXPECT_EQ(cursor.z, 0.0f);
    }
    EXPECT_EQ(Zor().IsCursorBelowTable(), 1);
    EXPECT_EQ(Zor().IsCursorOverBar(), 1);
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(Picking, TakingAndPlacingFromTheBarsAndTheirLimits) {
    ASSERT_EQ(StartLab(), S_OK);
    // A parts-bar entry of COUNT 2: one placed leaves COUNT 1 and the copy still held; the
    // placed copy may be moved by the player.
    ObjectTreeNode* entry = AddToBar("tmo_crate", 2);
    ASSERT_NE(entry, nullptr);
    Click(NodePixel(entry));
    ASSERT_EQ(Selection()->GetChildCount(), 1u);
    EXPECT_EQ(Zor().m_pSourceGroup, Level().m_pBar);
    PlaceAt(-1.0f, 0.0f);
    EXPECT_EQ(entry->count, 1);
    EXPECT_EQ(Selection()->GetChildCount(), 1u);
    ASSERT_EQ(CountIn(Level().m_pElements, "tmo_crate"), 1);
    EXPECT_EQ(Level().m_pElements->GetChild(0)->unlocked, 1);
    // With COUNT 1 the entry leaves the bar and the holding ends.
    PlaceAt(1.0f, 0.0f);
    EXPECT_EQ(CountIn(Level().m_pBar, "tmo_crate"), 0);
    EXPECT_EQ(Selection()->GetChildCount(), 0u);
    EXPECT_EQ(Zor().m_pSourceGroup, nullptr);
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_crate"), 2);

    // A catalogue entry of COUNT 3 places three; the fourth and fifth are refused, the message
    // posted once.
    Click(NodePixel(Catalogue("tmo_box")));
    ASSERT_EQ(Selection()->GetChildCount(), 1u);
    for (int i = 0; i < 5; ++i) {
        PlaceAt(-2.4f + 1.2f * static_cast<float>(i), 1.5f);
    }
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_box"), 3);
    EXPECT_EQ(CountMessages("You can't have more than 3 of those!"), 1);
    EXPECT_EQ(Selection()->GetChildCount(), 1u);  // the catalogue's copy stays held
    // A catalogue COUNT of 1 never limits.
    LetGo();
    Click(NodePixel(Catalogue("tmo_crate")));
    for (int i = 0; i < 4; ++i) {
        PlaceAt(-2.0f + 1.2f * static_cast<float>(i), -1.2f);
    }
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_crate"), 6);
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(Picking, PlacingOverTheBarKeepsTheHeldEntry) {
    ASSERT_EQ(StartLab(), S_OK);
    Click(NodePixel(AddToBar("tmo_crate", 3)));
    ASSERT_EQ(Selection()->GetChildCount(), 1u);
    // Over the bar the bar is arranged anew: the holding goes on from the renewed entry.
    PlaceAt(3.6f, -1.5f);
    ASSERT_NE(Zor().m_pSourceEntry, nullptr);
    EXPECT_EQ(Zor().m_pSourceEntry->GetParent(), Level().m_pBar);
    PlaceAt(0.0f, 0.0f);
    EXPECT_EQ(Level().m_pBar->FindChild("tmo_crate", 0)->count, 2);
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(Picking, NinetyNinePartsStopTheCatalogueButNotTheBarOrTheAccessWord) {
    ASSERT_EQ(StartLab(), S_OK);
    for (int i = 0; i < 3; ++i) {
        Place("tmo_box", -3.0f + 1.2f * static_cast<float>(i), 2.5f);
    }
    ObjectTreeNode* filler = Place("tmo_pipe_loose", 2.5f, 2.5f);
    ASSERT_NE(filler, nullptr);
    filler->count = 96;  // 99 parts in all
    // COUNT 1 of the catalogue never limits: only the 99 do.
    ObjectTreeNode* crate = AddToBar("tmo_crate", 2);
    ASSERT_NE(crate, nullptr);
    Click(NodePixel(Catalogue("tmo_box")));
    Click(TablePixel(-2.0f, 0.0f));
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_box"), 3);
    EXPECT_EQ(CountMessages("Enough is enough! No more parts!"), 1);
    LetGo();
    // The player's bar still places.
    Click(NodePixel(crate));
    Click(TablePixel(-2.0f, 0.0f));
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_crate"), 1);
    LetGo();
    // The access word lifts both limits: a 101st part and a fourth box.
    Zor().SetUserName((std::string("Player ") + kDefaultAccessWord).c_str());
    Click(NodePixel(Catalogue("tmo_box")));
    Click(TablePixel(0.0f, 0.0f));
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_box"), 4);
    // 96 + 4 boxes + the crate on the table and the one left in the bar.
    EXPECT_EQ(Level().CountElementsNamed(nullptr, true), 102);
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(Picking, ARefusedDropGoesBackToTheGrabPoint) {
    ASSERT_EQ(StartLab(), S_OK);
    struct Row {
        const char* what;
        D3DXVECTOR3 onto;
    };
    const Row rows[] = {
        {"a placed element", {-1.0f, 1.0f, 0.0f}},
        {"the desk", {-3.5f, -1.5f, 0.0f}},
        {"the borders", {-3.5f, 2.5f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ClearLab();
        Place("tmo_box", -1.0f, 1.0f);
        ObjectTreeNode* box = Place("tmo_crate", 1.0f, -0.5f);
        Drag(NodePixel(box), TablePixel(row.onto.x, row.onto.y), 4);
        ASSERT_EQ(Selection()->HasChild(box), box);
        Settle();
        EXPECT_NEAR(box->pos.x, 1.0f, 1e-5f);
        EXPECT_NEAR(box->pos.y, -0.5f, 1e-5f);
    }
    // A drop on free table stands.
    ClearLab();
    ObjectTreeNode* box = Place("tmo_crate", 1.0f, -0.5f);
    Drag(NodePixel(box), TablePixel(1.0f, 1.5f), 4);
    Settle();
    EXPECT_NEAR(box->pos.y, 1.5f, 0.03f);
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(Picking, AGroupWhoseFuzePokesOutOfTheTableGoesBack) {
    ASSERT_EQ(StartLab(), S_OK);
    ObjectTreeNode* box = Place("tmo_box", 1.0f, 0.0f);
    ObjectTree* live = game().GetSceneWorld()->GetLiveTree();
    ObjectTreeNode* fuze = live->NewNode("tmo_fuze");
    ASSERT_TRUE(Level().m_pElements->AddChild(fuze));
    fuze->bks = 1;
    for (const float x : {1.5f, 2.5f}) {
        ObjectTreeNode* point = live->NewNode("tmo_fuze_point");
        ASSERT_TRUE(fuze->AddChild(point));
        point->usesPosRel = 1;
        point->posRel = D3DXVECTOR3(x, 0.6f, 0.0f);
        point->StorePosition();
    }
    fuze->fuse = new Fuse(&Level(), fuze, Zor().m_pFuseShader);
    Settle();
    Level().RefreshFuzePaths(Level().m_pElements->GetChildren());
    // Both taken by a band, then dragged by the box so that the fuze ends beyond x 2.94.
    Drag(TablePixel(0.2f, 1.2f), TablePixel(2.8f, -0.7f), 3);
    ASSERT_EQ(Selection()->GetChildCount(), 2u);
    Drag(NodePixel(box), TablePixel(1.6f, 0.0f), 4);
    Settle();
    EXPECT_NEAR(box->pos.x, 1.0f, 1e-5f);
    EXPECT_NEAR(fuze->GetChild(1)->pos.x, 2.5f, 1e-5f);
    // Dragged the other way the fuze stays inside: the drop stands.
    Drag(NodePixel(box), TablePixel(0.4f, 0.0f), 4);
    Settle();
    EXPECT_NEAR(box->pos.x, 0.4f, 0.03f);
    ClearLab();  // the fuse goes with its fuze
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(Picking, ReleasesOverTheBarAndBelowTheTable) {
    ASSERT_EQ(StartLab(/*playMode=*/true), S_OK);
    // Over the bar in play mode: back into the bar, the cable taken off and its plug dummy
    // given back.
    ObjectTreeNode* a = Place("tmo_cable_box", -1.0f, 0.0f);
    ObjectTreeNode* b = Place("tmo_cable_box", 1.0f, 0.0f);
    Tag* ta = a->GetO(0)->GetTag(0);
    Tag* tb = b->GetO(0)->GetTag(0);
    ASSERT_NE(Level().ConnectTags(ta, tb, nullptr), nullptr);
    LinkTags(*ta, *tb);
    ASSERT_EQ(Zor().m_pConnections->GetCount(), 1u);
    Drag(NodePixel(b), TablePixel(3.8f, 0.0f), 4);
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_cable_box"), 1);
    EXPECT_EQ(CountIn(Level().m_pBar, "tmo_cable_box"), 1);
    EXPECT_EQ(CountIn(Level().m_pBar, "tmo_power_plug_dummy"), 1);
    EXPECT_EQ(Zor().m_pConnections->GetCount(), 0u);
    EXPECT_EQ(Selection()->GetChildCount(), 0u);
    // A held zone is deleted instead.
    ObjectTreeNode* zone = Place("tmo_zone", 0.0f, 2.0f);
    Drag(NodePixel(zone), TablePixel(3.8f, 2.0f), 4);
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_zone"), 0);
    EXPECT_EQ(CountIn(Level().m_pBar, "tmo_zone"), 0);
    // Below the table play mode gives the parts back too.
    Drag(NodePixel(a), TablePixel(0.0f, -2.6f), 4);
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_cable_box"), 0);
    EXPECT_EQ(CountIn(Level().m_pBar, "tmo_cable_box"), 1);
    ObjectTreeNode* entry = Level().m_pBar->FindChild("tmo_cable_box", 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->count, 2);
    // The editor deletes them.
    Zor().m_bPlayMode = 0;
    ObjectTreeNode* c = Place("tmo_box", 0.0f, 0.0f);
    Drag(NodePixel(c), TablePixel(0.0f, -2.6f), 4);
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_box"), 0);
    EXPECT_EQ(CountIn(Level().m_pBar, "tmo_box"), 0);
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(Picking, HeldPipesAndGearsSnapOntoAFreeMatchingTag) {
    ASSERT_EQ(StartLab(), S_OK);
    struct Row {
        const char* held;
        const char* target;
        float distance;
        bool snaps;
    };
    const Row rows[] = {
        {"tmo_pipe_left", "tmo_pipe_right", 0.19f, true},
        {"tmo_pipe_left", "tmo_pipe_right", 0.2f, false},  // exactly 0.2: no snap
        {"tmo_gear_left", "tmo_gear_right", 0.1f, true},
        {"tmo_pipe_loose", "tmo_pipe_right", 0.1f, false},  // not TAGSNAP
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.held) + " " + std::to_string(row.distance));
        ClearLab();
        Place(row.target, 0.0f, 0.0f);
        ObjectTreeNode* held = Place(row.held, 2.0f, 1.5f);
        Press(NodePixel(held));
        ASSERT_EQ(Selection()->HasChild(held), held);
        // The hold group at the origin exactly (its free offset cancels the cursor), the held
        // tag the row's distance right of the target's tag.
        Selection()->savedPosition = -Live("cursor")->pos;
        held->posRel = D3DXVECTOR3(row.distance, 0.0f, 0.0f);
        Step();  // a hold frame, the mouse where it was
        if (row.snaps) {
            EXPECT_NEAR(held->pos.x - 0.004f, 0.0f, 1e-5f);
            EXPECT_NEAR(held->pos.y, 0.0f, 1e-5f);
            EXPECT_EQ(held->pos.z, 0.0f);
        } else {
            EXPECT_EQ(Selection()->velocity, 10.0f);
            EXPECT_EQ(Selection()->storedPosRel, Selection()->savedPosition);
            EXPECT_GT(std::fabs(held->pos.x - 0.004f), 1e-3f);
        }
        Release();
    }
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(Picking, TheStretchLimitKeepsConnectionsWithinReach) {
    ASSERT_EQ(StartLab(), S_OK);
    // A drawn cable end 3.5 from its start is pulled back to 3.0.
    ObjectTreeNode* start = Place("tmo_cable_box", -2.0f, 0.0f);
    Tag* from = start->GetO(0)->GetTag(0);
    ASSERT_NE(from, nullptr);
    Click(NodePixel(Catalogue("tmo_power_plug_dummy")));
    ASSERT_EQ(Selection()->GetChildCount(), 1u);
    Connection* cable = Zor().m_pConnections->Create(from, nullptr, nullptr);
    ASSERT_NE(cable, nullptr);
    Zor().m_pPendingConnection = cable;
    Hover(TablePixel(1.5f, 0.0f));
    cable->fromPoint = from->worldPosition;
    cable->toPoint = Live("cursor")->pos;
    Step();
    EXPECT_NEAR(PlaneDistance(Selection()->pos, from->worldPosition), 3.0f, 1e-5f);
    EXPECT_EQ(Zor().m_bPulledBack, 1);
    Zor().m_pPendingConnection = nullptr;
    Zor().m_pConnections->Remove(cable);
    LetGo();
    ClearLab();

    // A held element whose power tag's partner lies 4.0 away moves 1.0 towards it.
    ObjectTreeNode* a = Place("tmo_cable_box", -2.0f, 0.0f);
    ObjectTreeNode* b = Place("tmo_cable_box", 2.0f, 0.0f);
    LinkTags(*a->GetO(0)->GetTag(0), *b->GetO(0)->GetTag(0));
    Press(NodePixel(b));
    ASSERT_EQ(Selection()->HasChild(b), b);
    Step();
    EXPECT_NEAR(b->pos.x, 1.0f, 0.02f);
    EXPECT_NEAR(PlaneDistance(b->pos, a->pos), 3.0f, 1e-4f);
    EXPECT_EQ(Zor().m_bPulledBack, 1);
    Release();
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(Picking, SelectingByRubberBandAndControlClick) {
    ASSERT_EQ(StartLab(), S_OK);
    ObjectTreeNode* a = Place("tmo_box", -1.0f, 1.0f);
    ObjectTreeNode* b = Place("tmo_crate", 1.0f, 1.0f);
    // A band over both holds both.
    Drag(TablePixel(-2.0f, 2.2f), TablePixel(2.0f, 0.0f), 4);
    EXPECT_EQ(Selection()->GetChildCount(), 2u);
    // A press elsewhere ends the holding; a band dragged only sideways selects nothing.
    Click(TablePixel(0.0f, -1.5f));
    ASSERT_EQ(Selection()->GetChildCount(), 0u);
    const D3DXVECTOR3 left = TablePixel(-2.0f, 1.0f);
    Drag(left, D3DXVECTOR3(left.x + 300.0f, left.y, 0.0f), 4);
    EXPECT_EQ(Selection()->GetChildCount(), 0u);
    // A click holds one; control-click adds another and takes a held one out.
    Click(NodePixel(a));
    ASSERT_EQ(Selection()->HasChild(a), a);
    Key(PK_LCTRL, true);
    Click(NodePixel(b));
    EXPECT_EQ(Selection()->GetChildCount(), 2u);
    Click(NodePixel(a));
    Key(PK_LCTRL, false);
    Step();
    EXPECT_EQ(Selection()->GetChildCount(), 1u);
    EXPECT_EQ(Selection()->HasChild(b), b);
    EXPECT_EQ(a->GetParent(), Level().m_pElements);
    EXPECT_EQ(a->usesPosRel, 0);
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(Picking, PressesThatDoNothing) {
    ASSERT_EQ(StartLab(), S_OK);
    // A node inside a kind -1 node cannot be clicked.
    ObjectTreeNode* blocked = Live("level_elements");
    ObjectTreeNode* group = game().GetSceneWorld()->GetLiveTree()->NewNode("mo_blocked");
    ASSERT_TRUE(blocked->AddChild(group));
    group->bks = -1;
    ObjectTreeNode* box = Place("tmo_box", 0.0f, 1.0f);
    ASSERT_TRUE(game().GetSceneWorld()->GetLiveTree()->Reparent(group, box));
    Settle();
    Click(NodePixel(box));
    EXPECT_EQ(Selection()->GetChildCount(), 0u);
    EXPECT_EQ(box->GetParent(), group);
    EXPECT_EQ(box->pos.x, 0.0f);

    // A right press while the left is held runs no press for the right button (which would
    // start a new drag from where the group is now) and its hold on later frames.
    ObjectTreeNode* crate = Place("tmo_crate", -2.0f, -1.0f);
    Press(NodePixel(crate));
    const D3DXVECTOR3 grab = Zor().m_vGrabPoint;
    MoveTo(TablePixel(-1.0f, -1.0f), 2);
    Press(TablePixel(-1.0f, -1.0f), 1);
    EXPECT_EQ(Zor().m_vGrabPoint, grab);
    EXPECT_EQ(Zor().m_bButtonHeld[1], 1);
    Step();
    EXPECT_EQ(Zor().m_vGrabPoint, grab);
    Release(1);
    Release(0);
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(Picking, TheDeleteKey) {
    ASSERT_EQ(StartLab(), S_OK);
    // Over the parts bar in the editor: COUNT 3 goes to 2, COUNT 1 goes with bChanged.
    ObjectTreeNode* boxes = AddToBar("tmo_box", 3);
    ObjectTreeNode* crate = AddToBar("tmo_crate", 1);
    ASSERT_NE(boxes, nullptr);
    Hover(NodePixel(Level().m_pBar->FindChild("tmo_box", 0)));
    Tap(PK_DELETE);
    ASSERT_NE(Level().m_pBar->FindChild("tmo_box", 0), nullptr);
    EXPECT_EQ(Level().m_pBar->FindChild("tmo_box", 0)->count, 2);
    EXPECT_EQ(Level().bChanged, 0);
    (void)crate;
    Hover(NodePixel(Level().m_pBar->FindChild("tmo_crate", 0)));
    Tap(PK_DELETE);
    EXPECT_EQ(Level().m_pBar->FindChild("tmo_crate", 0), nullptr);
    EXPECT_EQ(Level().bChanged, 1);
    // Held while dragging placed elements: they go.
    ObjectTreeNode* box = Place("tmo_box", 0.0f, 0.0f);
    Press(NodePixel(box));
    ASSERT_EQ(Selection()->GetChildCount(), 1u);
    Key(PK_DELETE, true);
    Step();
    EXPECT_EQ(Selection()->GetChildCount(), 0u);
    EXPECT_EQ(CountIn(Level().m_pElements, "tmo_box"), 0);
    Key(PK_DELETE, false);
    Release();
    // A held copy from the catalogue deleted with the key: a later press picks up again.
    Click(NodePixel(Catalogue("tmo_box")));
    ASSERT_EQ(Selection()->GetChildCount(), 1u);
    Tap(PK_DELETE);
    ASSERT_EQ(Selection()->GetChildCount(), 0u);
    ObjectTreeNode* crateOnTable = Place("tmo_crate", 1.0f, 1.0f);
    Click(NodePixel(crateOnTable));
    EXPECT_EQ(Selection()->HasChild(crateOnTable), crateOnTable);
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(Picking, CatalogueBarsShowAndHideOnArrival) {
    ASSERT_EQ(StartLab(), S_OK);
    ObjectTreeNode* bar = Live("mo_element_bar_test");
    bar->usesPosRel = 1;
    bar->posRel.y = -2.0f;
    bar->arrived = 1;
    Step();
    EXPECT_EQ(bar->visible, 0);
    bar->posRel.y = 0.0f;
    Step();
    EXPECT_EQ(bar->visible, 1);
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(Picking, AClickOnTheStartScreenLampPushesItOncePerPress) {
    ASSERT_EQ(Start(), S_OK);
    ASSERT_EQ(Zor().m_bStartScreen, 1);
    ObjectTreeNode* lamp = Zor().m_pLamp != nullptr ? Zor().m_pLamp->GetLamp() : nullptr;
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(lamp->body, nullptr);
    dBodyID body = lamp->body->GetBody();
    auto pushed = [body]() {
        const dReal* f = dBodyGetForce(body);
        const bool any = f[0] != 0 || f[1] != 0 || f[2] != 0;
        dBodySetForce(body, 0, 0, 0);
        return any;
    };
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        Hover(NodePixel(lamp));
        pushed();
        game().Button(game().frames + 1, 0, true);
        Step();
        EXPECT_EQ(Zor().m_pHoverNode, lamp);
        EXPECT_TRUE(pushed());
        Steps(3);  // held: no second push
        EXPECT_FALSE(pushed());
        Release();
        EXPECT_FALSE(pushed());
    }
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

class PickingWithoutFuze : public Picking {};

TEST_F(PickingWithoutFuze, AFuzeDummyWithoutItsTemplatePlacesNothing) {
    ASSERT_EQ(StartLab(false, /*withFuzeTemplate=*/false), S_OK);
    Click(NodePixel(Catalogue("tmo_fuze_dummy")));
    ASSERT_EQ(Selection()->GetChildCount(), 1u);
    Click(TablePixel(0.0f, 0.0f));
    EXPECT_EQ(Level().m_pElements->GetChildCount(), 0u);
    Click(TablePixel(0.0f, 0.0f), 1);
    Steps(2);
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
    const std::vector<std::string> log = LogTexts();
    int lines = 0;
    for (const std::string& line : log) {
        lines += line.find("no template tmo_fuze") != std::string::npos;
    }
    EXPECT_EQ(lines, 1);
}

}  // namespace
