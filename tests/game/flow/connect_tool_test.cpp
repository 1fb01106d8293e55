// The connect tool, press by press on the controller: cables, belts and ropes started,
// refused, finished, taken off and cancelled, the preview, the bar's connector parts, and fuzes
// drawn point by point.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/scene/object3d.h"
#include "game/scene/tag_category.h"
#include "game/scene/verlet_rope.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/fuse.h"
#include "tests/game/flow/held_kit.h"

namespace {

using held_kit::Body;
using held_kit::HeldLab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// Leaves z out, so a belt point counts as lying on a wheel's rim whatever depth the belt is drawn
// at.
float Distance2D(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Two batteries with two power tags and a rope hook each, two belt gears of radii 0.3 and 0.5,
// and the connector dummies of the catalogue.
class ConnectScene {
public:
    // Both batteries come from one template, so their tags share names and have to be looked up
    // through the element. They stand apart in x and y: A's Power01 is at (-1.2, 0) and B's at
    // (0.8, 0.6), so a finished cable has a real span.
    ConnectScene() {
        const ObjectTreeNode* battery =
            h.lab.AddTemplate(TemplateSpec("tmo_test_battery")
                                  .Category("power", 1)
                                  .Object(Body(0.1f)
                                              .Tag("Power01", {-0.2f, 0, 0})
                                              .Tag("Power02", {0.2f, 0, 0})
                                              .Tag("Rope01", {0, 0.2f, 0})));
        a = h.lab.Place(battery, {-1.0f, 0.0f, 0.0f});
        b = h.lab.Place(battery, {1.0f, 0.6f, 0.0f});
        gearA = h.lab.Place(Gear(0.3f), {-1.0f, -1.5f, 0.0f});
        gearB = h.lab.Place(Gear(0.5f), {1.5f, -1.0f, 0.0f});
    }

    // Each call adds a template under the same name, and the caller places the returned one, which
    // is how two gears of different radii can coexist. The Wheel01 tag sits at the centre, so the
    // distance from its worldPosition to a belt point can be compared directly with the radius
    // given here.
    const ObjectTreeNode* Gear(float radius) {
        return h.lab.AddTemplate(TemplateSpec("tmo_belt_gear")
                                     .ValF(radius)
                                     .Category("belt", 2)
                                     .Object(Body().Tag("Wheel01", {0, 0, 0})));
    }

    CZORGame& G() { return h.Game(); }
    static Tag* TagOf(ObjectTreeNode* e, const char* name) { return e->FindTag(name); }

    // A press of the connect tool on the element's tag, as the press handler makes it: the
    // cursor at the tag, the element hovered.
    int32_t PressOn(ObjectTreeNode* element, Tag* tag) {
        // The cursor goes to the tag first, since a new connection's free end starts at the
        // cursor. The hover node must be set too: a cable hangs its plug on it and does not start
        // without one.
        h.MoveCursor(tag->worldPosition);
        G().m_pHoverNode = element;
        G().m_pHoverElement = element;
        // The result is kept before the preview runs, so callers see what the press itself
        // returned: 1 when it took a connected end off, 0 when it started a cable.
        const int32_t result = G().ConnectAt(element, tag);
        G().UpdateConnectionPreview();
        return result;
    }
    // The held dummy follows the cursor to the point; the frame's preview runs.
    void DragTo(D3DXVECTOR3 p) {
        h.MoveCursor(p);
        G().UpdateConnectionPreview();
    }

    // The catalogue's dummy held, with a "Wire" tag and two plug parts for the plug dummy and
    // a "Wheel" tag for the belt dummy unless told otherwise.
    ObjectTreeNode* HoldDummy(const char* name, bool withEndTag = true) {
        // The dummy comes from the catalogue and may be null, which is passed on before any part
        // is added to it.
        ObjectTreeNode* dummy = h.HoldFromBar(h.CatalogueEntry(name), G().m_pElementBars);
        if (dummy == nullptr) {
            return nullptr;
        }
        const std::string n = name;
        if (n == "tmo_power_plug_dummy") {
            for (const char* part : {"plug_top", "plug_bottom"}) {
                // The two parts become the children that the cable test reads by index, so
                // plug_top has to be added before plug_bottom. EXPECT is used because the ASSERT
                // macros cannot stand in a function that returns a value.
                ObjectTreeNode* child = h.lab.Live().NewNode(part);
                EXPECT_TRUE(dummy->AddChild(child));
                h.lab.AddObject(child, Body(0.01f));
            }
            if (withEndTag) {
                h.lab.AddObject(dummy, ObjectSpec().Tag("Wire01", {0, 0, 0.1f}));
            }
        } else if (n == "tmo_belt_dummy" && withEndTag) {
            h.lab.AddObject(dummy, ObjectSpec().Tag("Wheel01", {0, 0, 0}));
        }
        // The parts and tags were added after the dummy was taken up, so the transforms run once
        // more to give the new tags a worldPosition before a press or a preview reads it.
        h.lab.Live().UpdateTransforms(nullptr);
        return dummy;
    }

    // The lookup can give null, which PlugSounds counts as no plays, so the number can be asked
    // for before any plug has sounded.
    RecordedSound* PlugSound() { return h.lab.host.Sound("SOUND_FX_CABLE_PLUG"); }
    size_t PlugSounds() { return PlugSound() != nullptr ? PlugSound()->plays.size() : 0; }
    // A tag has two attachments, the connection in first and the plug node in second. The tests
    // read both, because a freed tag must have lost each of them.
    static ObjectTreeNode* PlugOn(const Tag* tag) {
        return tag->second.As<ObjectTreeNode>(TagAttachmentKind::kPlugNode);
    }
    static Connection* ConnectionOf(const Tag* tag) {
        return tag->first.As<Connection>(TagAttachmentKind::kConnection);
    }

    // A cable from A's first power tag to B's first, drawn with a catalogue plug dummy.
    Connection* DrawCable() {
        // This dummy is still held when the cable is finished, so a caller that needs an empty
        // hand must remove it.
        HoldDummy("tmo_power_plug_dummy");
        PressOn(a, TagOf(a, "Power01"));
        // The pointer is taken between the two presses, because the one that finishes the cable
        // clears m_pPendingConnection while the connection itself lives on. It is null when the
        // first press started nothing.
        Connection* c = G().m_pPendingConnection;
        DragTo(TagOf(b, "Power01")->worldPosition);
        PressOn(b, TagOf(b, "Power01"));
        return c;
    }

    // The lab is declared before the pointers and so is ready when the constructor body fills
    // them. The pointers are borrowed from it and are not deleted here.
    HeldLab h;
    ObjectTreeNode* a = nullptr;
    ObjectTreeNode* b = nullptr;
    ObjectTreeNode* gearA = nullptr;
    ObjectTreeNode* gearB = nullptr;
};

// The scene is a base of its own and not part of the fixture, so a test can also build further
// scenes as plain locals, one for each row of a table.
class ConnectTool : public ::testing::Test, public ConnectScene {};

// The fuze dummy gives -1 just as a battery does, since fuzes are drawn through PlaceFuzePoint and
// not through tags. A null node is accepted and gives -1 as well.
TEST_F(ConnectTool, ConnectorKindsByExactTemplateName) {
    EXPECT_EQ(G().GetConnectorKind(h.CatalogueEntry("tmo_power_plug_dummy")), 254);
    EXPECT_EQ(G().GetConnectorKind(h.CatalogueEntry("tmo_belt_dummy")), 255);
    EXPECT_EQ(G().GetConnectorKind(h.CatalogueEntry("tmo_rope_dummy")), 253);
    EXPECT_EQ(G().GetConnectorKind(h.CatalogueEntry("tmo_fuze_dummy")), -1);
    EXPECT_EQ(G().GetConnectorKind(a), -1);
    EXPECT_EQ(G().GetConnectorKind(nullptr), -1);
}

// Follows one cable from the first press to the finish. A start and a refused press both return 0,
// so the pending connection, the tags and the link count show what happened, not the result.
TEST_F(ConnectTool, CableStartsSettledWithAPlugAndFinishesOnAnotherElement) {
    ObjectTreeNode* dummy = HoldDummy("tmo_power_plug_dummy");
    Tag* a1 = TagOf(a, "Power01");
    EXPECT_EQ(G().ConnectAt(a, nullptr), 0);  // no tag: nothing
    EXPECT_EQ(G().m_pPendingConnection, nullptr);

    const D3DXVECTOR3 cursor(a1->worldPosition.x, a1->worldPosition.y, 0.0f);
    h.MoveCursor(cursor);
    G().m_pHoverNode = a;
    // ConnectAt is called directly and not through PressOn, whose preview update would move the
    // cable on before it is compared with the reference rope below.
    EXPECT_EQ(G().ConnectAt(a, a1), 0);
    Connection* c = G().m_pPendingConnection;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ConnectionOf(a1), c);
    EXPECT_EQ(c->fromTag, a1);
    EXPECT_EQ(c->toTag, nullptr);
    EXPECT_EQ(G().m_pConnectStart, a);
    EXPECT_EQ(c->shader, h.lab.shaders.Find("power_cable"));
    ASSERT_NE(PlugOn(a1), nullptr);
    EXPECT_EQ(PlugOn(a1)->GetParent(), a);
    EXPECT_STREQ(PlugOn(a1)->GetName(), "tmo_power_plug");
    EXPECT_EQ(PlugSounds(), 1u);
    EXPECT_EQ(dummy->GetChild(0)->visible, 0);  // the dummy's own plug is hidden
    EXPECT_EQ(dummy->GetChild(1)->visible, 0);

    // The rope hangs as a rope with the same ends stepped 100 times by 0.01 s.
    VerletRope settled;
    // The cursor has the tag's x and y, and the free end takes the tag's z, so both ends are fixed
    // at the same point and the rope hangs as a loop. The 100 steps of 0.01 come to one second of
    // settling before the cable is first shown.
    settled.SetLength(kCableLength);
    settled.FixStart(a1->worldPosition.x, a1->worldPosition.y, a1->worldPosition.z);
    settled.FixEnd(cursor.x, cursor.y, a1->worldPosition.z);
    for (int i = 0; i < 100; ++i) {
        settled.Step(0.01);
    }
    ASSERT_NE(c->cable, nullptr);
    for (uint32_t i = 0; i < settled.GetPointCount(); ++i) {
        SCOPED_TRACE(i);
        // The comparison allows only float rounding, so the started cable has to go through the
        // same length, ends, step size and number of steps as the reference rope.
        EXPECT_FLOAT_EQ(c->cable->GetPoints()[i].x, settled.GetPoints()[i].x);
        EXPECT_FLOAT_EQ(c->cable->GetPoints()[i].y, settled.GetPoints()[i].y);
        EXPECT_FLOAT_EQ(c->cable->GetPoints()[i].z, settled.GetPoints()[i].z);
    }
    EXPECT_GT(c->points.GetCount(), 0u);

    G().UpdateConnectionPreview();
    // Counted after the cable has started, so the rise of two checked below belongs to the finish
    // alone.
    const int32_t links = h.Level().m_nLinkCount;
    Tag* a2 = TagOf(a, "Power02");
    PressOn(a, a2);  // the same element: still pending
    EXPECT_EQ(G().m_pPendingConnection, c);
    EXPECT_EQ(a2->partner, nullptr);
    EXPECT_EQ(ConnectionOf(a2), nullptr);

    Tag* b1 = TagOf(b, "Power01");
    DragTo(b1->worldPosition);
    PressOn(b, b1);
    EXPECT_EQ(G().m_pPendingConnection, nullptr);
    EXPECT_EQ(a1->partner, b1);
    EXPECT_EQ(b1->partner, a1);
    EXPECT_EQ(ConnectionOf(b1), c);
    // Drawn forwards, the cable keeps the tag pressed first as fromTag. Taking an end off later
    // can change that.
    EXPECT_EQ(c->fromTag, a1);
    EXPECT_EQ(c->toTag, b1);
    ASSERT_NE(PlugOn(b1), nullptr);
    EXPECT_EQ(PlugOn(b1)->GetParent(), b);
    EXPECT_EQ(h.Level().m_nLinkCount, links + 2);
    EXPECT_EQ(PlugSounds(), 2u);
    EXPECT_EQ(dummy->GetChild(0)->visible, 1);  // shown again: the catalogue dummy stays held
}

TEST_F(ConnectTool, TakingAnEndOffLeavesTheOtherPendingAndRightClickCancels) {
    // Each row takes the cable off at one end; from end taken: reversed.
    struct Row {
        const char* what;
        bool takeFromEnd;
    };
    for (const Row& row : {Row{"from end", true}, Row{"to end", false}}) {
        SCOPED_TRACE(row.what);
        // Each row gets a scene of its own, because cancelling removes the cable and the next row
        // needs a finished one again.
        ConnectScene t;
        Connection* c = t.DrawCable();
        ASSERT_NE(c, nullptr);
        Tag* a1 = TagOf(t.a, "Power01");
        Tag* b1 = TagOf(t.b, "Power01");
        // The catalogue dummy was given back: a press on a connected tag starts from nothing.
        t.h.Level().DeleteElements(t.h.Selection());
        // The source pointers are cleared by hand along with the deleted dummy, so that the press
        // below begins with no part held and no bar entry to pay from.
        t.G().m_pSourceGroup = nullptr;
        t.G().m_pSourceEntry = nullptr;
        const int32_t links = t.h.Level().m_nLinkCount;
        ObjectTreeNode* taken = row.takeFromEnd ? t.a : t.b;
        Tag* off = row.takeFromEnd ? a1 : b1;
        Tag* stays = row.takeFromEnd ? b1 : a1;
        EXPECT_EQ(t.PressOn(taken, off), 1);
        EXPECT_EQ(t.G().m_pPendingConnection, c);
        // The end that stays becomes fromTag whichever end it was. With A's end taken, b1 moves
        // from toTag to fromTag and the reversed flag is 1; with B's end taken, a1 is fromTag
        // already and the flag is 0.
        EXPECT_EQ(c->fromTag, stays);
        EXPECT_EQ(c->toTag, nullptr);
        EXPECT_EQ(t.G().m_bCableReversed, row.takeFromEnd ? 1 : 0);
        EXPECT_EQ(t.G().m_bEndRegrabbed, 1);
        // The start element is the one the end was taken from, although the cable now hangs from
        // the other.
        EXPECT_EQ(t.G().m_pConnectStart, taken);
        EXPECT_EQ(a1->partner, nullptr);
        EXPECT_EQ(b1->partner, nullptr);
        EXPECT_EQ(PlugOn(off), nullptr);
        // The plug has to leave the element's children as well as the tag, or it would stay
        // visible on a free tag.
        EXPECT_EQ(taken->FindChild("tmo_power_plug", 0), nullptr);
        EXPECT_NE(PlugOn(stays), nullptr);
        EXPECT_EQ(ConnectionOf(off), nullptr);
        EXPECT_EQ(t.h.Level().m_nLinkCount, links - 2);

        // Cancelling has to clean up the end that was still attached too, its plug included. The
        // scene holds no other connection, so the manager must then be empty. Nothing here reads c
        // after this call.
        t.G().CancelConnection();
        EXPECT_EQ(t.G().m_pPendingConnection, nullptr);
        EXPECT_EQ(t.G().m_pConnections->GetCount(), 0u);
        for (Tag* tag : {a1, b1}) {
            EXPECT_EQ(tag->partner, nullptr);
            EXPECT_EQ(ConnectionOf(tag), nullptr);
            EXPECT_EQ(PlugOn(tag), nullptr);
        }
        EXPECT_EQ(t.a->FindChild("tmo_power_plug", 0), nullptr);
        EXPECT_EQ(t.b->FindChild("tmo_power_plug", 0), nullptr);
    }
}

TEST_F(ConnectTool, RefusedEndsLeaveTheConnectionPending) {
    // A rope hook, a second battery power tag of A, and C's tag that holds a connection.
    ObjectTreeNode* c = h.lab.Place(h.lab.Template("tmo_test_battery"), {0.0f, 2.0f, 0.0f});
    ObjectTreeNode* d = h.lab.Place(h.lab.Template("tmo_test_battery"), {2.0f, 2.0f, 0.0f});
    // The lab connects these two without the connect tool, so C's Power01 already holds a
    // connection before the drawn cable is started.
    h.lab.Cable(c, d);
    HoldDummy("tmo_power_plug_dummy");
    Tag* a1 = TagOf(a, "Power01");
    PressOn(a, a1);
    Connection* pending = G().m_pPendingConnection;
    ASSERT_NE(pending, nullptr);
    struct Row {
        const char* what;
        ObjectTreeNode* element;
        Tag* tag;
    };
    const Row rows[] = {
        {"another category", b, TagOf(b, "Rope01")},
        {"the start tag itself", a, a1},
        {"the same element", a, TagOf(a, "Power02")},
        {"a tag holding a connection", c, TagOf(c, "Power01")},
    };
    const int32_t links = h.Level().m_nLinkCount;
    // The rows share one pending cable, so each refusal must leave it untouched for the next row
    // to mean anything. PressOn puts the cursor on the tag each time, which rules out distance as
    // the cause of a refusal.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(row.tag, nullptr);
        PressOn(row.element, row.tag);
        EXPECT_EQ(G().m_pPendingConnection, pending);
        EXPECT_EQ(pending->toTag, nullptr);
        EXPECT_EQ(h.Level().m_nLinkCount, links);
    }
    EXPECT_EQ(a1->partner, nullptr);
}

TEST_F(ConnectTool, BeltFollowsTheDummyAndEndsRoundTheSecondGear) {
    HoldDummy("tmo_belt_dummy");
    Tag* wa = TagOf(gearA, "Wheel");
    Tag* wb = TagOf(gearB, "Wheel");
    PressOn(gearA, wa);
    Connection* c = G().m_pPendingConnection;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->shader, h.lab.shaders.Find("drive_belt"));
    // Ten segments have 11 points and twenty have 21, which makes 32. That is why the checks below
    // split the points at index 11: 0 to 10 lie round the start wheel and 11 to 31 round the end.
    EXPECT_EQ(c->points.GetCount(), 32u);  // 10 + 20 segments, closed

    // Rebuilt each frame round the held dummy's wheel, which trails the cursor.
    for (const D3DXVECTOR3& cursor : {D3DXVECTOR3(0.5f, -1.2f, 0), D3DXVECTOR3(0.8f, -0.4f, 0)}) {
        DragTo(cursor);
        // The expected centre is worked out from the held dummy's position: a dummy at (0.5, -1.2)
        // gives a wheel at (0.2, -1.4). The z part has no effect, as Distance2D ignores it.
        const D3DXVECTOR3 wheel = h.Selection()->GetChild(0)->pos - D3DXVECTOR3(0.3f, 0.2f, -0.1f);
        ASSERT_EQ(c->points.GetCount(), 32u);
        for (uint32_t i = 11; i < 32; ++i) {
            // The radius is read from the connection here, because the end is still the dummy's
            // wheel. Only the finish on the second gear makes it that gear's 0.5.
            EXPECT_NEAR(Distance2D(c->points.GetPoint(i), wheel), c->toRadius, 1e-4f) << i;
        }
    }

    DragTo(wb->worldPosition);
    PressOn(gearB, wb);
    EXPECT_EQ(G().m_pPendingConnection, nullptr);
    EXPECT_EQ(c->toTag, wb);
    EXPECT_EQ(wa->partner, wb);
    EXPECT_FLOAT_EQ(c->fromRadius, 0.3f);
    EXPECT_FLOAT_EQ(c->toRadius, 0.5f);
    ASSERT_EQ(c->points.GetCount(), 32u);
    for (uint32_t i = 0; i < 11; ++i) {  // round the start wheel
        EXPECT_NEAR(Distance2D(c->points.GetPoint(i), wa->worldPosition), 0.3f, 1e-4f) << i;
    }
    for (uint32_t i = 11; i < 32; ++i) {  // round the end
        EXPECT_NEAR(Distance2D(c->points.GetPoint(i), wb->worldPosition), 0.5f, 1e-4f) << i;
    }
}

TEST_F(ConnectTool, ABeltGearIsFoundAwayFromItsCentreOnly) {
    // The press handler's bounds for "tmo_belt_gear": min 0.17, max 0.03.
    const D3DXVECTOR3 centre = TagOf(gearA, "Wheel")->worldPosition;
    struct Row {
        float offset;
        bool found;
    };
    // At 0.02 the cursor is within 0.03 of the centre and no tag is found, which leaves the middle
    // of the gear free for picking it up. At 0.1 the tag is found, and also at 0.25, so 0.17 is
    // not an outer limit here.
    for (const Row& row : {Row{0.02f, false}, Row{0.1f, true}, Row{0.25f, true}}) {
        SCOPED_TRACE(row.offset);
        h.MoveCursor(centre + D3DXVECTOR3(row.offset, 0, 0));
        EXPECT_EQ(G().FindConnectorTagAtCursor(gearA, 255, 0.17f, 0.03f) != nullptr, row.found);
    }
}

TEST_F(ConnectTool, BeltDummyWithoutWheelLeavesTheBeltPendingWithOneLine) {
    HoldDummy("tmo_belt_dummy", false);
    PressOn(gearA, TagOf(gearA, "Wheel"));
    Connection* c = G().m_pPendingConnection;
    ASSERT_NE(c, nullptr);
    // The second gear is a valid end in itself; only the dummy's lack of a wheel tag keeps the
    // belt from finishing.
    PressOn(gearB, TagOf(gearB, "Wheel"));
    EXPECT_EQ(G().m_pPendingConnection, c);
    EXPECT_EQ(TagOf(gearB, "Wheel")->partner, nullptr);
    const std::string log = h.lab.LogText();
    const std::string line = "has no \"Wheel\" tag";
    const size_t at = log.find(line);
    // The second search starts one character past the first hit and must fail. The preview has run
    // after both presses by then, so this shows that the message is not repeated with every frame.
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos);
}

TEST_F(ConnectTool, CableWithoutANodeToHangItsPlugOnDoesNotStart) {
    HoldDummy("tmo_power_plug_dummy");
    Tag* a1 = TagOf(a, "Power01");
    h.MoveCursor(a1->worldPosition);
    // PressOn would set the hover node, so the press is made by hand. The tag is free and under
    // the cursor, which leaves the missing node as the only reason to refuse. The tag must stay
    // free for a later try.
    G().m_pHoverNode = nullptr;
    G().ConnectAt(a, a1);
    EXPECT_EQ(G().m_pPendingConnection, nullptr);
    EXPECT_EQ(ConnectionOf(a1), nullptr);
    EXPECT_NE(h.lab.LogText().find("no node to hang the plug"), std::string::npos);
}

TEST_F(ConnectTool, RopeIsDrawnStraightToTheHeldDummy) {
    HoldDummy("tmo_rope_dummy");
    Tag* ra = TagOf(a, "Rope");
    PressOn(a, ra);
    Connection* c = G().m_pPendingConnection;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->shader, h.lab.shaders.Find("rope"));
    DragTo({0.0f, 1.0f, 0.0f});
    // A rope has just its two ends and no sag. They are compared exactly because they are the
    // tag's and the dummy's positions themselves; the far end follows the dummy's pos and not the
    // cursor's.
    ASSERT_EQ(c->points.GetCount(), 2u);
    EXPECT_EQ(c->points.GetPoint(0), ra->worldPosition);
    EXPECT_EQ(c->points.GetPoint(1), h.Selection()->GetChild(0)->pos);
    Tag* rb = TagOf(b, "Rope");
    DragTo(rb->worldPosition);
    PressOn(b, rb);
    EXPECT_EQ(G().m_pPendingConnection, nullptr);
    EXPECT_EQ(ra->partner, rb);
}

TEST_F(ConnectTool, CablePreviewHangsFromTheStartToThePlugWire) {
    HoldDummy("tmo_power_plug_dummy");
    Tag* a1 = TagOf(a, "Power01");
    PressOn(a, a1);
    Connection* c = G().m_pPendingConnection;
    ASSERT_NE(c, nullptr);
    DragTo({0.0f, 0.5f, 0.0f});
    const Tag* wire = h.Selection()->GetChild(0)->FindTag("Wire");
    ASSERT_NE(wire, nullptr);
    // The preview finds the plug among the held parts and hangs the cable's end on its wire tag.
    // It also sets the start 0.1 below the tag in z, where a cable that has just been started
    // still begins at the tag's own z.
    EXPECT_EQ(G().m_pHeldPlug, h.Selection()->GetChild(0));
    const D3DXVECTOR3 start = c->cable->GetStart();
    EXPECT_FLOAT_EQ(start.x, a1->worldPosition.x);
    EXPECT_FLOAT_EQ(start.z, a1->worldPosition.z - 0.1f);
    EXPECT_FLOAT_EQ(c->cable->GetEnd().x, wire->worldPosition.x);
    EXPECT_FLOAT_EQ(c->cable->GetEnd().y, wire->worldPosition.y);
    // The connection's end point follows the cursor while the cable itself ends at the wire tag,
    // so the two are checked separately.
    EXPECT_EQ(c->toPoint, G().m_pCursor->pos);
}

TEST_F(ConnectTool, PartsBarConnectorsAreUsedUpOneByOne) {
    G().m_bPlayMode = 1;
    ObjectTreeNode* entry = h.lab.AddToBar(h.lab.Template("tmo_power_plug_dummy"), 2);
    ObjectTreeNode* bar = h.Level().m_pBar;
    // Each row draws one cable with a dummy of the entry; the COUNT it leaves.
    struct Row {
        const char* from;
        const char* to;
        int32_t countLeft;
    };
    // The first cable stays in place during the second row, so that row uses the other pair of
    // power tags. The COUNT goes from 2 to 1 and then to 0.
    const Row rows[] = {{"Power01", "Power01", 1}, {"Power02", "Power02", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.countLeft);
        // This dummy is held as it comes from the bar, without the parts and the wire tag that
        // HoldDummy adds.
        h.HoldFromBar(entry, bar);
        PressOn(a, TagOf(a, row.from));
        Connection* c = G().m_pPendingConnection;
        ASSERT_NE(c, nullptr);
        DragTo(TagOf(b, row.to)->worldPosition);
        PressOn(b, TagOf(b, row.to));
        EXPECT_EQ(G().m_pPendingConnection, nullptr);
        EXPECT_EQ(c->unlocked, 1);
        if (row.countLeft > 0) {
            EXPECT_EQ(entry->count, row.countLeft);
            EXPECT_EQ(bar->FindChild("tmo_power_plug_dummy", 0), entry);
            // With one part left the dummy stays held for another cable, so it is removed here
            // before the next row takes one up.
            h.lab.Level().DeleteElements(h.Selection());
        } else {
            // The last part takes its entry off the bar and empties the hand. The entry is looked
            // up by name and its old pointer is not read again.
            EXPECT_EQ(bar->FindChild("tmo_power_plug_dummy", 0), nullptr);
            EXPECT_EQ(h.Selection()->GetChildCount(), 0u);
            EXPECT_EQ(G().m_pSourceGroup, h.Level().m_pElements);
            EXPECT_EQ(G().m_pSourceEntry, nullptr);
        }
    }
}

// A part still held from a bar when the holding ends (the start switch here; the save button
// and the mode switch end it the same way) is let go: it never lands in the machine.
TEST_F(ConnectTool, ANewPartStillHeldWhenTheHoldingEndsIsLetGo) {
    struct Row {
        const char* what;
        bool playMode;
        bool partsBar;  // held from the parts bar (COUNT 2), else from the catalogue
        bool cable;     // a cable drawn with the held plug dummy first
    };
    // The first row relies on a catalogue dummy staying held after its cable is finished. The
    // second needs no cable, as the part is simply still in the hand.
    const Row rows[] = {{"the catalogue's plug dummy after a cable", false, false, true},
                        {"a parts-bar plug dummy with one left", true, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        G().m_bPlayMode = row.playMode ? 1 : 0;
        ObjectTreeNode* entry = nullptr;
        if (row.partsBar) {
            entry = h.lab.AddToBar(h.lab.Template("tmo_power_plug_dummy"), 2);
            h.HoldFromBar(entry, h.Level().m_pBar);
        } else if (row.cable) {
            ASSERT_NE(DrawCable(), nullptr);
            ASSERT_EQ(G().m_pPendingConnection, nullptr);
        }
        ASSERT_EQ(h.Selection()->GetChildCount(), 1u);
        // Counted with the part already held and the cable drawn, so a part that landed in the
        // machine would show as one element more.
        const uint32_t elements = h.Level().m_pElements->GetChildCount();
        G().ToggleSimulation();
        EXPECT_EQ(h.Selection()->GetChildCount(), 0u);
        EXPECT_EQ(h.Level().m_pElements->GetChildCount(), elements);
        EXPECT_EQ(h.Level().m_pElements->FindChild("tmo_power_plug_dummy", 0), nullptr);
        // The second switch ends the run, and stopping must not bring the dropped part back among
        // the elements either.
        G().ToggleSimulation();
        EXPECT_EQ(h.Level().m_pElements->FindChild("tmo_power_plug_dummy", 0), nullptr);
        if (entry != nullptr) {
            // The part was never used, so letting it go costs nothing and the entry keeps its
            // COUNT of 2.
            EXPECT_EQ(h.Level().m_pBar->FindChild("tmo_power_plug_dummy", 0)->count, 2);
        }
    }
}

// Fuzes: a "tmo_fuze" template whose first child is its first point.
class FuzeDrawing : public ::testing::Test {
protected:
    // The template has to be there before the first click, which makes a fuze that already owns
    // its first point as child 0.
    FuzeDrawing() {
        h.lab.AddTemplate(TemplateSpec("tmo_fuze").Child(TemplateSpec("tmo_fuze_point")));
    }
    CZORGame& G() { return h.Game(); }
    // The first click returns the new fuze itself, later ones return the point they added, and a
    // refused click returns null.
    ObjectTreeNode* PlaceAt(D3DXVECTOR3 p) {
        h.MoveCursor(p);
        return G().PlaceFuzePoint();
    }
    HeldLab h;
};

TEST_F(FuzeDrawing, EachClickAddsAPointUntilThePathIsTenLong) {
    h.HoldFromBar(h.CatalogueEntry("tmo_fuze_dummy"), G().m_pElementBars);
    ObjectTreeNode* fuze = PlaceAt({-4.0f, 0.0f, 0.0f});
    ASSERT_NE(fuze, nullptr);
    EXPECT_EQ(G().m_pFuzeDrawn, fuze);
    EXPECT_EQ(fuze->GetParent(), h.Level().m_pElements);
    ASSERT_NE(fuze->fuse, nullptr);
    EXPECT_EQ(fuze->fuse->GetShader(), G().m_pFuseShader);
    EXPECT_EQ(fuze->GetChild(0)->valN, 0);
    // The path has one point more than the fuze has children, because its loose end runs to the
    // cursor. The same rule gives points + 1 in the loop below.
    EXPECT_EQ(fuze->fuse->GetPath().GetPointCount(), 2u);  // the start and the cursor

    // Each row: a click there, the points the fuze then has.
    const D3DXVECTOR3 clicks[] = {{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {4.0f, 3.0f, 0.0f}};
    uint32_t points = 1;
    for (const D3DXVECTOR3& p : clicks) {
        ObjectTreeNode* point = PlaceAt(p);
        ASSERT_NE(point, nullptr);
        ++points;
        EXPECT_EQ(fuze->GetChildCount(), points);
        EXPECT_EQ(point->GetParent(), fuze);
        // valN numbers the points in the order they were clicked, from 0 for the point the fuze
        // came with, so the third point has 2.
        EXPECT_EQ(point->valN, static_cast<int32_t>(points) - 1);
        EXPECT_FLOAT_EQ(point->pos.x, p.x);
        EXPECT_FLOAT_EQ(point->pos.y, p.y);
        EXPECT_EQ(fuze->fuse->GetPath().GetPointCount(), points + 1);
    }
    // Measured straight from (-4, 0), the clicks bring the path to 4, 8 and 11. The last is
    // accepted although it passes ten, since the path was only 8 long before it. The next click
    // finds it at 11 and is refused, adding no child.
    EXPECT_GE(fuze->fuse->GetPath().GetLength(), 10.0f);
    EXPECT_EQ(PlaceAt({0.0f, 3.0f, 0.0f}), nullptr);
    EXPECT_EQ(fuze->GetChildCount(), points);
}

TEST_F(FuzeDrawing, RightClickUsesOneBarFuzeWhenDrawnFromTheBar) {
    G().m_bPlayMode = 1;
    ObjectTreeNode* entry = h.lab.AddToBar(h.lab.Template("tmo_fuze_dummy"), 2);
    h.HoldFromBar(entry, h.Level().m_pBar);
    PlaceAt({0.0f, 0.0f, 0.0f});
    PlaceAt({1.0f, 0.0f, 0.0f});
    // The bar pays when the drawing ends and not for each click: two points take the COUNT from 2
    // to 1. Ending it also lets go of the held dummy.
    G().EndFuzeDrawing();
    EXPECT_EQ(entry->count, 1);
    EXPECT_EQ(G().m_pFuzeDrawn, nullptr);
    EXPECT_EQ(h.Selection()->GetChildCount(), 0u);

    // A fuze of its first point only uses none.
    G().m_pFuzeDrawn = nullptr;
    // The same entry is used again with its COUNT at 1, so a wrongly charged fuze would use up the
    // last one.
    h.HoldFromBar(entry, h.Level().m_pBar);
    PlaceAt({0.0f, 1.0f, 0.0f});
    G().EndFuzeDrawing();
    EXPECT_EQ(entry->count, 1);
}

}  // namespace
