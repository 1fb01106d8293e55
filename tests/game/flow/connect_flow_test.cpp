// The connect tool through the started game: synthetic clicks through real picking on the
// picking laboratory (tests/game/flow/picking_lab.h), extended by batteries with two power tags
// and a rope tag, belt gears, and a belt dummy with a wheel.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/scene/object3d.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "tests/game/flow/picking_lab.h"

namespace {

using picking_lab::LabTag;
using picking_lab::Lines;

// The child put at the end of the block whose header line is exactly header.
Lines WithChildAtEnd(Lines lines, const std::string& header, const Lines& child) {
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (ScriptLineText(lines[i]) != header) {
            continue;
        }
        int depth = 0;
        for (size_t end = i + 1; end < lines.size(); ++end) {
            const std::string text = ScriptLineText(lines[end]);
            depth += text == "{" ? 1 : text == "}" ? -1 : 0;
            if (depth == 0) {
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), child.begin(),
                             child.end());
                return lines;
            }
        }
    }
    return lines;
}

// The model line of the block whose header is exactly header replaced by the model.
Lines WithModel(Lines lines, const std::string& header, const std::string& model) {
    bool inBlock = false;
    for (std::string& line : lines) {
        const std::string text = ScriptLineText(line);
        if (text == header) {
            inBlock = true;
        } else if (inBlock && text.rfind("MODEL ", 0) == 0) {
            line = line.substr(0, line.find("MODEL ")) + "MODEL " + model;
            return lines;
        }
    }
    return lines;
}

Lines Split(const std::string& text) {
    Lines lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

float PlaneDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

Connection* ConnectionOf(const Tag* tag) {
    return tag->first.As<Connection>(TagAttachmentKind::kConnection);
}
ObjectTreeNode* PlugOn(const Tag* tag) {
    return tag->second.As<ObjectTreeNode>(TagAttachmentKind::kPlugNode);
}

class ConnectFlow : public PickingTest {
protected:
    // The picking laboratory with the connect tool's elements; the tree is written here, so
    // that StartLab's own writing of the laboratory finds it written and keeps it.
    HRESULT StartConnectLab(bool playMode = false) {
        using flow_tree_detail::Node;
        UseLab();
        const std::vector<std::pair<std::string, std::vector<LabTag>>> models = {
            {"lab_battery",
             {{"Power01", {-0.3f, 0, 0}, {0, 0, 1}},
              {"Power02", {0.3f, 0, 0}, {0, 0, 1}},
              {"Rope01", {0, 0.3f, 0}, {0, 0, 1}}}},
            {"lab_wheel", {{"Wheel01", {0, 0, 0}, {0, 0, 1}}}},
        };
        std::string& gfx = tree.files["scripts/gfx/gfx.vsc"];
        for (const auto& model : models) {
            const std::string file = "data/models/" + model.first + ".upw";
            tree.files[file] = picking_lab::TaggedCubeBytes(model.second);
            gfx += flow_tree_detail::GfxSection(model.first, "MIRN3D_GFX_MODEL", file);
        }
        Lines lines = Split(tree.files["scripts/elements/elements.msc"]);
        lines = WithModel(lines, "tmo_belt_dummy", "lab_wheel");
        // A fuze's first point is its first child.
        lines = WithChildAtEnd(lines, "tmo_fuze", Node("tmo_fuze_point", {"POSREL 0 0 0"}));
        lines = WithChildAtEnd(
            lines, "element_bars",
            Node("mo_element_bar_connect",
                 picking_lab::Join({{"BKS 2", "VALN 1", "POSREL 0 -3 0"},
                                    picking_lab::Element("tmo_test_battery", 5, 12.0f,
                                                         "lab_battery", {"VALF 0.15"}),
                                    picking_lab::Element("tmo_belt_gear", 5, 13.0f, "lab_wheel",
                                                         {"VALF 0.3"}, "SCAL 0.4 0.4 0.4")})));
        tree.files["scripts/elements/elements.msc"] = flow_tree_detail::Lines(lines);
        Prepare();
        return StartLab(playMode);
    }

    Tag* TagOf(ObjectTreeNode* e, const char* name) { return e->FindTag(name); }
    D3DXVECTOR3 TagPixel(const Tag* tag, float dx = 0.0f) {
        return TablePixel(tag->worldPosition.x + dx, tag->worldPosition.y);
    }
};

TEST_F(ConnectFlow, CablesAndBeltsAreDrawnTakenOffAndCancelledByClicks) {
    ASSERT_EQ(StartConnectLab(), S_OK);
    ObjectTreeNode* a = Place("tmo_test_battery", -1.5f, 1.0f);
    ObjectTreeNode* b = Place("tmo_test_battery", 1.0f, 1.3f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Tag* a1 = TagOf(a, "Power01");
    Tag* a2 = TagOf(a, "Power02");
    Tag* b1 = TagOf(b, "Power01");
    ASSERT_NE(a1, nullptr);

    // A plug dummy from the catalogue, a click on A's free power tag: a cable with a plug.
    Click(NodePixel(Catalogue("tmo_power_plug_dummy")));
    ASSERT_EQ(Selection()->GetChildCount(), 1u);
    Click(TagPixel(a1));
    Connection* cable = Zor().m_pPendingConnection;
    ASSERT_NE(cable, nullptr);
    EXPECT_EQ(ConnectionOf(a1), cable);
    EXPECT_EQ(cable->kind, kTagTypePower);
    ASSERT_NE(PlugOn(a1), nullptr);
    EXPECT_EQ(PlugOn(a1)->GetParent(), a);
    EXPECT_GT(cable->points.GetCount(), 0u);

    // A's second tag leaves it pending; B's first finishes it.
    Click(TagPixel(a2));
    EXPECT_EQ(Zor().m_pPendingConnection, cable);
    EXPECT_EQ(a2->partner, nullptr);
    const int32_t links = Level().m_nLinkCount;
    Click(TagPixel(b1));
    EXPECT_EQ(Zor().m_pPendingConnection, nullptr);
    EXPECT_EQ(a1->partner, b1);
    ASSERT_NE(PlugOn(b1), nullptr);
    EXPECT_EQ(PlugOn(b1)->GetParent(), b);
    EXPECT_EQ(Level().m_nLinkCount, links + 2);

    // The catalogue's dummy is still held: the right button lets it go. A click on A's
    // connected tag takes that end off and holds a plug dummy for it.
    Click(TablePixel(0.0f, -1.0f), 1);
    ASSERT_EQ(Selection()->GetChildCount(), 0u);
    Click(TagPixel(a1));
    EXPECT_EQ(Zor().m_pPendingConnection, cable);
    EXPECT_EQ(cable->fromTag, b1);
    EXPECT_EQ(Zor().m_bCableReversed, 1);
    EXPECT_EQ(PlugOn(a1), nullptr);
    EXPECT_EQ(a->FindChild("tmo_power_plug", 0), nullptr);
    EXPECT_EQ(Level().m_nLinkCount, links);
    ASSERT_EQ(Selection()->GetChildCount(), 1u);
    EXPECT_STREQ(Selection()->GetChild(0)->GetName(), "tmo_power_plug_dummy");

    // The right button drops the connection: both tags free.
    Click(TablePixel(0.0f, -1.0f), 1);
    EXPECT_EQ(Zor().m_pPendingConnection, nullptr);
    EXPECT_EQ(Zor().m_pConnections->GetCount(), 0u);
    for (Tag* tag : {a1, b1}) {
        EXPECT_EQ(tag->partner, nullptr);
        EXPECT_EQ(ConnectionOf(tag), nullptr);
        EXPECT_EQ(PlugOn(tag), nullptr);
    }

    // A belt from a gear of radius 0.3 to one of 0.5, rebuilt while it follows the dummy.
    ObjectTreeNode* g1 = Place("tmo_belt_gear", -1.5f, -1.0f);
    ObjectTreeNode* g2 = Place("tmo_belt_gear", 1.0f, -0.7f);
    g2->valF = 0.5f;
    Tag* w1 = TagOf(g1, "Wheel");
    Tag* w2 = TagOf(g2, "Wheel");
    Click(NodePixel(Catalogue("tmo_belt_dummy")));
    ASSERT_EQ(Selection()->GetChildCount(), 1u);
    Click(TagPixel(w1, 0.1f));
    Connection* belt = Zor().m_pPendingConnection;
    ASSERT_NE(belt, nullptr);
    EXPECT_EQ(belt->kind, kTagTypeBelt);
    EXPECT_EQ(belt->points.GetCount(), 32u);
    Hover(TablePixel(0.0f, -0.2f));
    const D3DXVECTOR3 before = belt->points.GetPoint(20);
    Hover(TablePixel(0.3f, 0.1f));
    EXPECT_NE(PlaneDistance(belt->points.GetPoint(20), before), 0.0f);
    Click(TagPixel(w2, 0.1f));
    EXPECT_EQ(Zor().m_pPendingConnection, nullptr);
    EXPECT_EQ(w1->partner, w2);
    EXPECT_FLOAT_EQ(belt->toRadius, 0.5f);
    ASSERT_EQ(belt->points.GetCount(), 32u);
    for (uint32_t i = 0; i < 11; ++i) {
        EXPECT_NEAR(PlaneDistance(belt->points.GetPoint(i), w1->worldPosition), 0.3f, 1e-3f);
    }
    for (uint32_t i = 11; i < 32; ++i) {
        EXPECT_NEAR(PlaneDistance(belt->points.GetPoint(i), w2->worldPosition), 0.5f, 1e-3f);
    }

    // With nothing held, a press within 0.03 of the gear's centre finds no belt tag (the gear
    // is taken up and put down again); one at 0.1 takes the belt's end off.
    Click(TablePixel(0.0f, -1.0f), 1);
    ASSERT_EQ(Selection()->GetChildCount(), 0u);
    Click(TagPixel(w1, 0.02f));
    EXPECT_EQ(Zor().m_pPendingConnection, nullptr);
    EXPECT_EQ(w1->partner, w2);
    EXPECT_EQ(Selection()->HasChild(g1), g1);
    Click(TablePixel(0.0f, -1.0f), 1);  // a press on nothing ends the holding
    ASSERT_EQ(Selection()->GetChildCount(), 0u);
    Click(TagPixel(w1, 0.1f));
    EXPECT_EQ(Zor().m_pPendingConnection, belt);
    EXPECT_EQ(w1->partner, nullptr);
    Click(TablePixel(0.0f, -1.0f), 1);
    EXPECT_EQ(Zor().m_pPendingConnection, nullptr);

    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

TEST_F(ConnectFlow, ThePartsBarPaysForCablesAndFuzesAndATurnIntoANeighbourIsTakenBack) {
    ASSERT_EQ(StartConnectLab(true), S_OK);
    ObjectTreeNode* a = Place("tmo_test_battery", -1.5f, 1.0f);
    ObjectTreeNode* b = Place("tmo_test_battery", 1.0f, 1.3f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    // A cable drawn with a plug dummy of a bar entry of COUNT 2 leaves 1, and is the player's.
    ObjectTreeNode* plugs = AddToBar("tmo_power_plug_dummy", 2);
    ASSERT_NE(plugs, nullptr);
    Click(NodePixel(plugs));
    ASSERT_EQ(Selection()->GetChildCount(), 1u);
    Click(TagPixel(TagOf(a, "Power01")));
    Connection* cable = Zor().m_pPendingConnection;
    ASSERT_NE(cable, nullptr);
    Click(TagPixel(TagOf(b, "Power01")));
    EXPECT_EQ(Zor().m_pPendingConnection, nullptr);
    EXPECT_EQ(cable->unlocked, 1);
    EXPECT_EQ(Level().m_pBar->FindChild("tmo_power_plug_dummy", 0)->count, 1);
    Click(TablePixel(0.0f, -1.0f), 1);
    ASSERT_EQ(Selection()->GetChildCount(), 0u);

    // A fuze drawn from a bar entry of COUNT 2: each click a point, the right button ends it
    // and uses one.
    ObjectTreeNode* fuzes = AddToBar("tmo_fuze_dummy", 2);
    ASSERT_NE(fuzes, nullptr);
    Click(NodePixel(fuzes));
    ASSERT_EQ(Selection()->GetChildCount(), 1u);
    const D3DXVECTOR3 points[] = {{-2.0f, -1.0f, 0}, {-1.0f, -1.2f, 0}, {0.0f, -1.0f, 0}};
    ObjectTreeNode* fuze = nullptr;
    uint32_t n = 0;
    for (const D3DXVECTOR3& p : points) {
        Click(TablePixel(p.x, p.y));
        fuze = Zor().m_pFuzeDrawn;
        ASSERT_NE(fuze, nullptr);
        EXPECT_EQ(fuze->GetChildCount(), ++n);
    }
    Click(TablePixel(1.0f, -1.0f), 1);
    EXPECT_EQ(Zor().m_pFuzeDrawn, nullptr);
    EXPECT_EQ(Level().m_pBar->FindChild("tmo_fuze_dummy", 0)->count, 1);
    EXPECT_EQ(fuze->GetChildCount(), 3u);

    // A box held by a click turns; next to a crate the turn is taken back with the invalid look.
    ObjectTreeNode* box = Place("tmo_box", -1.0f, 2.5f);
    box->valB = 64;
    box->unlocked = 1;
    Click(NodePixel(box));
    ASSERT_EQ(Selection()->HasChild(box), box);
    const float before = box->rot.z;
    Zor().ApplyToSelection(CZORGame::kActionTurn, 0);
    EXPECT_FLOAT_EQ(box->rot.z, before - 0.19634954f);
    Zor().ApplyToSelection(CZORGame::kActionTurn, 1);
    EXPECT_FLOAT_EQ(box->rot.z, before);
    EXPECT_NE(Zor().m_pSelectionShader, Zor().m_pSelectionInvalidShader);
    Place("tmo_crate", 0.02f, 2.5f);
    Zor().ApplyToSelection(CZORGame::kActionTurn, 1);
    EXPECT_FLOAT_EQ(box->rot.z, before);
    EXPECT_EQ(Zor().m_pSelectionShader, Zor().m_pSelectionInvalidShader);
    EXPECT_EQ(Zor().m_dLastActionFail, Zor().m_pHost->GetGameTime());

    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

}  // namespace
