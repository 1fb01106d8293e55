// The on-screen display on the golden start, read back from the recording device's journal: the
// parts bar's entries and counts, the electric arcs, the title and start-screen texts with the
// lamp's cable, the editor's goal lines and handles, the effect passes, the band and the ticker,
// the tooltip, a frame without the optional nodes and shaders, and one picture of the OpenGL
// device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/lab_archive.h"
#include "engine/core/random.h"
#include "engine/gui/mirn_wnd.h"
#include "engine/render/camera.h"
#include "engine/render/font_metrics.h"
#include "engine/render/mirn3d.h"
#include "engine/render/particles.h"
#include "engine/render/point_list.h"
#include "game/flow/start_screen_lamp.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/zor_level.h"
#include "game/ui/hint_tooltip.h"
#include "game/ui/message_list.h"
#include "platform/gfx/gl_device.h"
#include "tests/game/flow/hud_kit.h"

namespace {

constexpr float kPi = 3.14159265f;

class Hud : public HudTest {
protected:
    // The model draws of the journal (the display draws no other models in these tests).
    static HudDraws Models(const HudDraws& draws) {
        HudDraws out;
        for (const HudDraw& d : draws) {
            if (d.indexed) {
                out.push_back(d);
            }
        }
        return out;
    }
    // The turn about z of a draw's world matrix, in [0, 2 pi).
    static float TurnOf(const HudDraw& d) {
        float a = std::atan2(d.world[1], d.world[0]);
        return a < -1e-5f ? a + 2.0f * kPi : a;
    }
    // The menu font's width of a text at a scale.
    float TextWidth(const char* text, float scale) {
        return Mirn3D::GetTextWidth(text, static_cast<uint32_t>(std::strlen(text)),
                                    game().GetMenuFont()->GetFont(), scale, 0.0f);
    }
};

// Which entries of the parts bar show (the window and the plank's rest), and the two digits of a
// shown entry's COUNT: positions, frames of both digit objects, a count below zero as 0.
TEST_F(Hud, PartsBarEntriesShowInTheWindowAndCountInTwoDigits) {
    ASSERT_EQ(StartHud(), S_OK);
    AddToBar("tmo_box", 1);
    AddToBar("tmo_crate", 1);
    AddToBar("tmo_pipe_left", 1);
    ObjectTreeNode* bar = Level().m_pBar;
    ASSERT_EQ(bar->GetChildCount(), 3u);
    const struct Entry {
        const char* name;
        int32_t count;
        int32_t units, tens;
    } entries[] = {{"tmo_box", 7, 7, 0}, {"tmo_crate", 123, 3, 2}, {"tmo_pipe_left", -5, 0, 0}};
    for (const Entry& e : entries) {
        bar->FindChild(e.name, 0)->count = e.count;
    }
    ObjectTreeNode* plank = Zor().m_pLevelBarPlank;
    ASSERT_NE(plank, nullptr);

    const struct Row {
        const char* what;
        float y;
        float plankTurn, plankSpin;
        uint8_t playMode;
        bool shown;
    } rows[] = {
        {"at the window's top", 3.0f, 0.0f, 0.0f, 0, true},
        {"just above it", 3.01f, 0.0f, 0.0f, 0, false},
        {"at its bottom", -2.5f, 0.0f, 0.0f, 0, true},
        {"just below it", -2.51f, 0.0f, 0.0f, 0, false},
        {"play mode, the plank resting at 0", 1.0f, 0.0f, 0.0f, 1, true},
        {"play mode, the plank resting at -1.57", 1.0f, -1.57f, 0.0f, 1, true},
        {"the plank turning", 1.0f, -0.8f, -4.0f, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Zor().m_bPlayMode = row.playMode;
        plank->rot.y = row.plankTurn;
        plank->angularVelocity.y = row.plankSpin;
        for (ObjectTreeNode* entry : TopNodes(bar)) {
            entry->pos.y = row.y;
            entry->visible = row.shown ? 0 : 1;  // the display must change it
        }
        const HudDraws digits = Models(DrawHud());
        for (const ObjectTreeNode* entry : TopNodes(bar)) {
            EXPECT_EQ(entry->visible, row.shown ? 1 : 0) << entry->GetName();
        }
        ASSERT_EQ(digits.size(), row.shown ? 12u : 0u);
        if (!row.shown) {
            continue;
        }
        // Per entry in child order: units (object 0, object 1), then tens.
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.name);
            const int32_t i = bar->IndexOfChild(bar->FindChild(e.name, 0));
            const float y = bar->pos.y - 0.9f * static_cast<float>(i) + 0.25f;
            const int32_t d[2] = {e.units, e.tens};
            for (int k = 0; k < 2; ++k) {
                for (int object = 0; object < 2; ++object) {
                    const HudDraw& draw = digits[static_cast<size_t>(i * 4 + k * 2 + object)];
                    const int32_t frame = object == 0 ? d[k] : (d[k] + 9) % 10;
                    EXPECT_EQ(draw.baseVertex, static_cast<uint32_t>(4 * frame)) << k << object;
                    EXPECT_NEAR(draw.Place().x, k == 0 ? 3.54f : 3.43f, 1e-5f);
                    EXPECT_NEAR(draw.Place().y, y, 1e-5f);
                    EXPECT_NEAR(draw.Place().z, 0.5f, 1e-6f);
                }
            }
        }
    }
    const ObjectTreeNode* number = Live("mo_number_small");
    EXPECT_EQ(number->GetO(0)->active, 0);
    EXPECT_EQ(number->GetO(1)->active, 0);
    EndHud();
}

// The arcs of the lightning elements: none at value 0.5, the value counted up to 10, the outer
// points a quarter of the way at main time 2.25, the inner ones flickering within their range,
// and nothing at all for t below 0.
TEST_F(Hud, LightningArcsGrowWithTimeAndPower) {
    ASSERT_EQ(StartHud(), S_OK);
    ObjectTreeNode* element = Place("tmo_cable_box", -1.0f, 0.5f);
    ASSERT_NE(element, nullptr);
    element->SetName("tmo_power_lightning");
    Tag* power = element->GetTagOfType(kTagTypePower, 0);
    ASSERT_NE(power, nullptr);
    const std::string lightning = Look("lightning");
    // The arc's shape: flat (A) and full (B).
    const D3DXVECTOR3 a[7] = {{-0.1f, 0.15f, 0.05f}, {-0.05f, 0.15f, 0.05f}, {-0.01f, 0.15f, 0.05f},
                              {0.0f, 0.15f, 0.05f},  {0.01f, 0.15f, 0.05f},  {0.05f, 0.15f, 0.05f},
                              {0.1f, 0.15f, 0.05f}};
    const D3DXVECTOR3 b[7] = {{-0.3f, 0.7f, 0.0f}, {-0.2f, 0.8f, 0.0f}, {-0.1f, 0.85f, 0.0f},
                              {0.0f, 0.86f, 0.0f}, {0.1f, 0.85f, 0.0f}, {0.2f, 0.8f, 0.0f},
                              {0.3f, 0.7f, 0.0f}};
    auto arcAt = [&](float value, double mainTime) {
        power->value = value;
        game().SetMainTime(mainTime);
        MirnSrand(7);
        return With(DrawHud(), lightning);
    };

    EXPECT_TRUE(arcAt(0.5f, 2.25).empty());
    const HudDraws ten = arcAt(10.0f, 2.25);
    ASSERT_EQ(ten.size(), 1u);
    EXPECT_EQ(ten[0].type, static_cast<uint32_t>(D3DPT_TRIANGLESTRIP));
    EXPECT_NEAR(ten[0].StripWidth(), 0.1f, 1e-5f);
    EXPECT_EQ(ten[0].scene[0].diffuse, 0xFFFFFFFFu);
    const std::vector<D3DXVECTOR3> points = ten[0].StripPoints();
    ASSERT_EQ(points.size(), 7u);
    const D3DXVECTOR3 at = element->pos;
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const D3DXVECTOR3 way = b[i] - a[i];
        const D3DXVECTOR3 quarter = a[i] + way * 0.25f + at;
        const D3DXVECTOR3 off = points[i] - quarter;
        if (i == 0 || i == 6) {
            EXPECT_NEAR(off.x, 0.0f, 1e-6f);
            EXPECT_NEAR(off.y, 0.0f, 1e-6f);
            EXPECT_NEAR(off.z, 0.0f, 1e-6f);
            continue;
        }
        // off = way x j with j in [-0.0001, 0.1979]: measured along the way's y.
        const float j = off.y / way.y;
        EXPECT_GE(j, -0.0001f - 1e-5f);
        EXPECT_LE(j, 0.1979f + 1e-5f);
        EXPECT_NEAR(off.x, way.x * j, 1e-5f);
    }
    // The value counts up to 10: 20 draws the same arc (the same draws of the generator).
    const HudDraws twenty = arcAt(20.0f, 2.25);
    ASSERT_EQ(twenty.size(), 1u);
    const std::vector<D3DXVECTOR3> same = twenty[0].StripPoints();
    ASSERT_EQ(same.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(same[i].x, points[i].x) << i;
        EXPECT_EQ(same[i].y, points[i].y) << i;
    }
    // A negative growth leaves the list empty.
    PointList list;
    list.Append(D3DXVECTOR3(1, 2, 3));
    Zor().BuildLightningArc(-0.01f, at, &list);
    EXPECT_EQ(list.GetCount(), 0u);
    Zor().BuildLightningArc(0.0f, at, &list);
    EXPECT_EQ(list.GetCount(), 7u);
    // An element of another name draws no arc.
    element->SetName("tmo_cable_box");
    EXPECT_TRUE(arcAt(10.0f, 2.25).empty());
    EndHud();
}

// The laboratory's title with and without a current record, the start screen's laboratory name
// and version, the logo, and the lamp's cable until the lamp is removed.
TEST_F(Hud, TitleLineStartScreenTextsAndTheLampCable) {
    ASSERT_EQ(StartHud(), S_OK);
    std::strcpy(Level().m_szName, "Name");
    LabArchive& lab = *Zor().m_pLab;
    ASSERT_EQ(lab.GetRecordCount(), 0u);
    for (int i = 0; i < 12; ++i) {
        ASSERT_NE(lab.NewRecord(("r" + std::to_string(i)).c_str()), nullptr);
    }
    const std::string font = FontTexture();
    // The texts in the scene (the ticker's are on the screen).
    auto sceneTexts = [&](const HudDraws& draws) {
        HudDraws out;
        for (const HudDraw& d : With(draws, font)) {
            if (!d.scene.empty()) {
                out.push_back(d);
            }
        }
        return out;
    };
    const struct Row {
        const char* what;
        ExperimentRecord* current;
        const char* title;
    } rows[] = {{"the third of twelve", lab.GetRecord(2), "Name (3/12)"},
                {"a new, unsaved one", nullptr, "Name (-/12)"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        lab.SetCurrentRecord(row.current);
        const HudDraws texts = sceneTexts(DrawHud());
        ASSERT_EQ(texts.size(), 1u);
        const HudDraw& title = texts[0];
        EXPECT_EQ(title.Glyphs(), std::strlen(row.title));
        EXPECT_NEAR(title.Place().x, -0.85f - TextWidth(row.title, 0.005f) / 2.0f, 1e-5f);
        EXPECT_NEAR(title.Place().y, 3.25f, 1e-5f);
        EXPECT_NEAR(title.Place().z, 0.01f, 1e-6f);
        EXPECT_EQ(title.scene[0].diffuse, 0xA0FFFFFFu);
        EXPECT_EQ(title.State(D3DRS_SRCBLEND), static_cast<uint32_t>(D3DBLEND_SRCALPHA));
        EXPECT_EQ(title.State(D3DRS_DESTBLEND), static_cast<uint32_t>(D3DBLEND_INVSRCALPHA));
        EXPECT_EQ(title.State(D3DRS_LIGHTING), 0u);
    }
    char title[64] = {};
    lab.SetCurrentRecord(lab.GetRecord(11));
    Zor().FormatTitle(title, sizeof title);
    EXPECT_STREQ(title, "Name (12/12)");

    // The start screen: the names end at x 1.6 and 2.0; the logo below "mo_menu".
    Zor().m_bStartScreen = 1;
    ASSERT_NE(Zor().m_pLamp->GetLamp(), nullptr);
    const HudDraws start = DrawHud();
    const HudDraws texts = sceneTexts(start);
    ASSERT_EQ(texts.size(), 2u);
    const char* labName = game().GetLabNameGame();
    EXPECT_EQ(texts[0].Glyphs(), std::strlen(labName));
    EXPECT_NEAR(texts[0].Place().x + TextWidth(labName, 0.004f), 1.6f, 1e-5f);
    EXPECT_NEAR(texts[0].Place().y, 0.85f, 1e-6f);
    EXPECT_EQ(texts[0].scene[0].diffuse, 0xFFA0A0A0u);
    EXPECT_EQ(texts[0].State(D3DRS_SRCBLEND), static_cast<uint32_t>(D3DBLEND_ONE));
    EXPECT_EQ(texts[0].State(D3DRS_DESTBLEND), static_cast<uint32_t>(D3DBLEND_ONE));
    EXPECT_EQ(texts[1].Glyphs(), 5u);
    EXPECT_NEAR(texts[1].Place().x + TextWidth("V1.01", 0.0025f), 2.0f, 1e-5f);
    EXPECT_NEAR(texts[1].Place().y, 1.7f, 1e-6f);
    EXPECT_EQ(texts[1].scene[0].diffuse, 0xA0FFFFFFu);
    EXPECT_EQ(texts[1].State(D3DRS_SRCBLEND), static_cast<uint32_t>(D3DBLEND_SRCALPHA));
    const Object3D* logo = Live("mo_logo")->GetO(0);
    const HudDraws models = Models(start);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_NEAR(models[0].Place().x, logo->absolutePosition.x, 1e-5f);
    EXPECT_NEAR(models[0].Place().y, logo->absolutePosition.y, 1e-5f);

    // The lamp's cable: from the lamp's rope tag towards (0, 2.5), all at z -0.75.
    const HudDraws cable = With(start, Look("power_cable"));
    ASSERT_EQ(cable.size(), 1u);
    EXPECT_NEAR(cable[0].StripWidth(), 0.03f, 1e-5f);
    const std::vector<D3DXVECTOR3> path = cable[0].StripPoints();
    ASSERT_GE(path.size(), 2u);
    const Tag* rope = Zor().m_pLamp->GetLamp()->FindTag("Rope");
    ASSERT_NE(rope, nullptr);
    for (const D3DXVECTOR3& p : path) {
        EXPECT_NEAR(p.z, -0.75f, 1e-5f);
    }
    EXPECT_NEAR(path.front().x, rope->worldPosition.x, 1e-4f);
    EXPECT_NEAR(path.front().y, rope->worldPosition.y, 1e-4f);
    // Up towards (0, 2.5), as far as the rope's links hang.
    EXPECT_GT(path.back().y, path.front().y);
    EXPECT_LE(path.back().y, 2.5f);
    Zor().m_pLamp->Remove();
    EXPECT_TRUE(With(DrawHud(), Look("power_cable")).empty());
    EndHud();
}

// The editor's goal lines (only inside the visible table, not in play mode; from placed and
// held elements, and to the cursor while a target is picked), the symbol of an unlocked
// connection, the context element's look, and the handles of a hovered zone or unfixed wall with
// their turn and their two looks blinking every 0.2 s.
TEST_F(Hud, GoalLinesSymbolsAndHandlesOfTheEditor) {
    ASSERT_EQ(StartHud(), S_OK);
    ObjectTreeNode* box = Place("tmo_box", -1.0f, 0.0f);
    ObjectTreeNode* target = Place("tmo_crate", 2.0f, 1.0f);
    ASSERT_NE(target, nullptr);
    box->linkedMO = target;
    const std::string line = Look("target_line");
    const struct LineRow {
        const char* what;
        D3DXVECTOR3 target;
        uint8_t playMode;
        bool drawn;
    } lines[] = {
        {"inside the table", {2.0f, 1.0f, 0.0f}, 0, true},
        {"at its corner", {5.0f, -4.0f, 0.0f}, 0, true},
        {"at x 5.5", {5.5f, 0.0f, 0.0f}, 0, false},
        {"at y 4.2", {0.0f, 4.2f, 0.0f}, 0, false},
        {"in play mode", {2.0f, 1.0f, 0.0f}, 1, false},
    };
    for (const LineRow& row : lines) {
        SCOPED_TRACE(row.what);
        target->pos = row.target;
        Zor().m_bPlayMode = row.playMode;
        const HudDraws draws = With(DrawHud(), line);
        ASSERT_EQ(draws.size(), row.drawn ? 1u : 0u);
        if (row.drawn) {
            const std::vector<D3DXVECTOR3> ends = draws[0].StripPoints();
            ASSERT_EQ(ends.size(), 2u);
            EXPECT_NEAR(ends[0].x, -1.0f, 1e-5f);
            EXPECT_NEAR(ends[1].x, row.target.x, 1e-5f);
            EXPECT_NEAR(ends[1].y, row.target.y, 1e-5f);
        }
    }
    box->linkedMO = nullptr;
    Zor().m_bPlayMode = 0;
    // A held element: to the cursor while a goal target is picked, and to its own linked node.
    target->pos = D3DXVECTOR3(2.0f, 1.0f, 0.0f);
    ObjectTree& live = *game().GetSceneWorld()->GetLiveTree();
    ASSERT_TRUE(live.Reparent(Selection(), target));
    target->pos = D3DXVECTOR3(2.0f, 1.0f, 0.0f);
    Zor().m_pCursor->pos = D3DXVECTOR3(0.5f, -0.5f, 0.0f);
    Zor().m_pTargetPicking = target;
    HudDraws held = With(DrawHud(), line);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_NEAR(held[0].StripPoints()[1].x, 0.5f, 1e-5f);
    EXPECT_NEAR(held[0].StripPoints()[1].y, -0.5f, 1e-5f);
    Zor().m_pTargetPicking = nullptr;
    target->linkedMO = box;
    held = With(DrawHud(), line);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_NEAR(held[0].StripPoints()[0].x, 2.0f, 1e-5f);
    EXPECT_NEAR(held[0].StripPoints()[1].x, -1.0f, 1e-5f);
    target->linkedMO = nullptr;
    ASSERT_TRUE(live.Reparent(Level().m_pElements, target));

    // An unlocked connection's symbol halfway between its ends, in the plane of the first.
    ObjectTreeNode* pipe = Place("tmo_pipe_left", 0.0f, -2.0f);
    Tag* pipeTag = pipe->FindTag("Pipe");
    ASSERT_NE(pipeTag, nullptr);
    Connection* link = Zor().m_pConnections->Create(pipeTag, nullptr, nullptr);
    ASSERT_NE(link, nullptr);
    link->fromPoint = D3DXVECTOR3(0.0f, 0.0f, 0.3f);
    link->toPoint = D3DXVECTOR3(1.0f, 2.0f, 0.7f);
    const std::string unlock = Look("symbol_unlock");
    EXPECT_TRUE(With(DrawHud(), unlock).empty());
    link->unlocked = 1;
    const HudDraws symbols = With(DrawHud(), unlock);
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_NEAR(symbols[0].Place().x, 0.5f, 1e-5f);
    EXPECT_NEAR(symbols[0].Place().y, 1.0f, 1e-5f);
    EXPECT_NEAR(symbols[0].Place().z, 0.3f, 1e-5f);

    // The context element once more in the "selected_element" look, unless the held parts'
    // look is the invalid one; a pending connection forgets the context element instead.
    const std::string selected = Look("selected_element");
    Zor().m_pContextElement = box;
    Zor().m_pSelectionShader = Zor().m_pSelectionValidShader;
    EXPECT_EQ(With(DrawHud(), selected).size(), 1u);
    Zor().m_pSelectionShader = Zor().m_pSelectionInvalidShader;
    EXPECT_TRUE(With(DrawHud(), selected).empty());
    Zor().m_pSelectionShader = Zor().m_pSelectionValidShader;
    Zor().m_pPendingConnection = link;
    EXPECT_TRUE(With(DrawHud(), selected).empty());
    EXPECT_EQ(Zor().m_pContextElement, nullptr);
    Zor().m_pPendingConnection = nullptr;
    Zor().m_pConnections->Remove(link);

    // Handles: the symbol at the cursor, turned by the handle.
    const std::string looks[2] = {Look("symbol_stretch_1"), Look("symbol_stretch_2")};
    auto handles = [&](const HudDraws& draws) {
        HudDraws out = With(draws, looks[0]);
        const HudDraws second = With(draws, looks[1]);
        out.insert(out.end(), second.begin(), second.end());
        return out;
    };
    ObjectTreeNode* zone = Place("tmo_zone", 0.0f, -1.0f);
    ObjectTreeNode* wall = Place("tmo_wall", 0.0f, 1.5f);
    ASSERT_NE(wall, nullptr);
    ObjectTreeNode* firstSegment = wall->GetChild(0);
    ObjectTreeNode* middleSegment = wall->GetChild(2);
    const struct HandleRow {
        const char* what;
        ObjectTreeNode* hover;
        ObjectTreeNode* hoverNode;
        D3DXVECTOR3 cursor;
        int32_t vertical, fixed;
        bool drawn;
        float turn;
    } rows[] = {
        {"zone, handle 2 (top)", zone, zone, {0.0f, -0.55f, 0.0f}, 0, 0, true, kPi / 2.0f},
        {"zone, handle 3 (top right)",
         zone,
         zone,
         {0.95f, -0.55f, 0.0f},
         0,
         0,
         true,
         3.0f * kPi / 4.0f + kPi / 2.0f},
        {"zone, its middle", zone, zone, {0.0f, -1.0f, 0.0f}, 0, 0, false, 0.0f},
        {"wall, its end", wall, firstSegment, {-0.4f, 1.5f, 0.0f}, 0, 0, true, 0.0f},
        {"vertical wall, its end", wall, firstSegment, {-0.4f, 1.5f, 0.0f}, 1, 0, true, kPi / 2.0f},
        {"wall, a middle segment", wall, middleSegment, {0.0f, 1.5f, 0.0f}, 0, 0, false, 0.0f},
        {"fixed wall", wall, firstSegment, {-0.4f, 1.5f, 0.0f}, 0, 1, false, 0.0f},
    };
    for (const HandleRow& row : rows) {
        SCOPED_TRACE(row.what);
        wall->valN = row.vertical;
        wall->fixed = row.fixed;
        Zor().m_pHoverElement = row.hover;
        Zor().m_pHoverNode = row.hoverNode;
        Zor().m_pCursor->pos = row.cursor;
        const HudDraws drawn = handles(DrawHud());
        ASSERT_EQ(drawn.size(), row.drawn ? 1u : 0u);
        EXPECT_EQ(Zor().m_pElementSymbol->rotationUsed.z, 0.0f);
        if (row.drawn) {
            EXPECT_NEAR(TurnOf(drawn[0]), row.turn, 1e-5f);
            EXPECT_NEAR(drawn[0].Place().x, row.cursor.x, 1e-5f);
            EXPECT_NEAR(drawn[0].Place().y, row.cursor.y, 1e-5f);
        }
    }
    // The two looks take turns every 0.2 s of game time.
    wall->valN = 0;
    wall->fixed = 0;
    int seen[2] = {};
    for (int frame = 0; frame < 25; ++frame) {
        Step();
        Zor().m_pHoverElement = zone;
        Zor().m_pHoverNode = zone;
        Zor().m_pCursor->pos = D3DXVECTOR3(0.0f, -0.55f, 0.0f);
        const double time = game().GetGameTime();
        const int expected = std::fmod(time * 5.0, 2.0) <= 1.0 ? 0 : 1;
        const HudDraws drawn = handles(DrawHud());
        ASSERT_EQ(drawn.size(), 1u) << time;
        EXPECT_EQ(drawn[0].texture, looks[expected]) << time;
        ++seen[expected];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    Zor().m_pHoverElement = nullptr;
    Zor().m_pHoverNode = nullptr;
    EndHud();
}

// The effect passes: an additive effect over the parts bar only inside its window, a shared
// texture set once for neighbours, and the blended effects in the second pass.
TEST_F(Hud, EffectsDrawInTwoPassesWithTheirTextures) {
    ASSERT_EQ(StartHud(), S_OK);
    EffectList* effects = game().GetSceneWorld()->GetEffectList();
    auto add = [&](int8_t kind, GfxEntry* texture, uint8_t blend, const D3DXVECTOR3& at) {
        EffectEntry* entry = effects->Add(kind, texture, blend);
        EXPECT_NE(entry, nullptr);
        ParticleEmitter* emitter = entry->Emitter();
        EXPECT_EQ(emitter->Init(8, 1), S_OK);
        emitter->SetRate(1000.0f);
        emitter->SetLifeTime(10.0f);
        emitter->SetSize(0.1f);
        emitter->SetEmitting(1);
        emitter->SetPosition(at);
        const double step = 0.05;
        emitter->Update(&step);
        EXPECT_GT(emitter->GetLiveCount(), 0u);
        return entry;
    };
    GfxEntry* brick = Zor().m_pEffectTextures[kTextureBrick];
    GfxEntry* wind = Zor().m_pEffectTextures[kTextureWind];
    GfxEntry* contact = Zor().m_pEffectTextures[kTextureContact];
    ASSERT_NE(brick, nullptr);
    const std::string brickName = RecordingName(brick->GetTexture()->GetTexture());
    const std::string windName = RecordingName(wind->GetTexture()->GetTexture());
    const std::string contactName = RecordingName(contact->GetTexture()->GetTexture());
    EffectEntry* mine[] = {
        add(EffectList::kKindCone, brick, EffectEntry::kAdditive, {3.5f, 3.5f, 0.0f}),
        add(EffectList::kKindCone, wind, EffectEntry::kAdditive, {3.5f, 0.0f, 0.0f}),
        add(EffectList::kKindCone, wind, EffectEntry::kAdditive, {1.0f, 1.0f, 0.0f}),
        add(EffectList::kKindBox, contact, EffectEntry::kAlphaBlended, {0.0f, 0.0f, 0.0f}),
    };
    std::vector<std::string> set;
    const HudDraws draws = DrawHud(&set);
    EXPECT_TRUE(With(draws, brickName).empty());
    EXPECT_EQ(std::count(set.begin(), set.end(), brickName), 0);
    const HudDraws additive = With(draws, windName);
    ASSERT_EQ(additive.size(), 2u);
    EXPECT_EQ(std::count(set.begin(), set.end(), windName), 1);
    for (const HudDraw& d : additive) {
        EXPECT_EQ(d.State(D3DRS_SRCBLEND), static_cast<uint32_t>(D3DBLEND_ONE));
        EXPECT_EQ(d.State(D3DRS_DESTBLEND), static_cast<uint32_t>(D3DBLEND_ONE));
        EXPECT_EQ(d.State(D3DRS_ZWRITEENABLE), 0u);
        EXPECT_EQ(d.State(D3DRS_LIGHTING), 0u);
    }
    const HudDraws blended = With(draws, contactName);
    ASSERT_EQ(blended.size(), 1u);
    EXPECT_EQ(blended[0].State(D3DRS_SRCBLEND), static_cast<uint32_t>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(blended[0].State(D3DRS_DESTBLEND), static_cast<uint32_t>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(blended[0].State(D3DRS_ZENABLE), 0u);
    for (EffectEntry* entry : mine) {
        effects->Remove(entry);
    }
    EndHud();
}

// Under a GUI scale of (2.0, 1.5): the band's quad over the ordered press-to-band rectangle, the
// ticker's lines from y 16 in steps of 16 design units, and the tooltip only with the desktop
// focused, "ToolTips" on and no certificate, with the editor's count line.
TEST_F(Hud, BandTickerAndTooltipOnTheScreen) {
    tree.deviceWidth = 2048;
    tree.deviceHeight = 1152;
    ASSERT_EQ(StartHud(), S_OK);
    ASSERT_FLOAT_EQ(game().GetGuiScaleY(), 1.5f);
    auto bandQuads = [](const HudDraws& draws) {
        HudDraws out;
        for (const HudDraw& d : draws) {
            if (d.screen.size() == 4 && d.screen[0].diffuse == 0x80FF0000u) {
                out.push_back(d);
            }
        }
        return out;
    };
    Zor().m_nPressX = 300;
    Zor().m_nPressY = 200;
    Zor().m_nBandX = 100;
    Zor().m_nBandY = 50;
    EXPECT_TRUE(bandQuads(DrawHud()).empty());
    Zor().m_bRubberBand = 1;
    const HudDraws band = bandQuads(DrawHud());
    Zor().m_bRubberBand = 0;
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(band[0].texture, "null");
    EXPECT_EQ(band[0].screen[0].x, 100.0f);
    EXPECT_EQ(band[0].screen[0].y, 50.0f);
    EXPECT_EQ(band[0].screen[3].x, 300.0f);
    EXPECT_EQ(band[0].screen[3].y, 200.0f);
    EXPECT_EQ(band[0].screen[0].z, 0.5f);
    EXPECT_EQ(band[0].State(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(band[0].State(D3DRS_SRCBLEND), static_cast<uint32_t>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(band[0].State(D3DRS_DESTBLEND), static_cast<uint32_t>(D3DBLEND_INVSRCALPHA));

    // The ticker: screen texts in the menu font, one per line.
    const std::string font = FontTexture();
    auto screenTexts = [&](const HudDraws& draws) {
        HudDraws out;
        for (const HudDraw& d : With(draws, font)) {
            if (!d.screen.empty()) {
                out.push_back(d);
            }
        }
        return out;
    };
    Zor().m_pMessages->Clear();
    Zor().m_pMessages->Add("first", false);
    Zor().m_pMessages->Add("second", false);
    const HudDraws ticker = screenTexts(DrawHud());
    ASSERT_EQ(ticker.size(), 2u);
    EXPECT_EQ(ticker[0].Glyphs(), 5u);
    EXPECT_EQ(ticker[1].Glyphs(), 6u);
    EXPECT_NEAR(ticker[1].screen[0].y - ticker[0].screen[0].y, 16.0f * 1.5f, 1e-4f);
    EXPECT_NEAR(ticker[0].screen[0].y, 16.0f * 1.5f, 1e-4f);
    Zor().m_pMessages->Clear();

    // The tooltip over the professor, resting long enough.
    HintTooltip* tip = Zor().m_pTooltip.get();
    double clock = 0.0;
    tip->Update("mo_prof", false, &clock);
    clock = 2.0;
    ASSERT_TRUE(tip->Update("mo_prof", false, &clock));
    ObjectTreeNode* element = Place("tmo_box", 0.0f, 0.0f);
    Zor().m_pContextElement = element;
    Zor().m_nTooltipPlaced = 2;
    Zor().m_nTooltipLimit = 5;
    ObjectTreeNode* certificate = Live("mo_certificate");
    const struct Row {
        const char* what;
        bool focused;
        int32_t tooltips;
        int32_t certificate;
        uint8_t playMode;
        // Glyphs per line (each with its terminating zero's); none when not drawn.
        std::vector<uint32_t> lines;
    } rows[] = {
        {"the editor: with the count line", true, 1, 0, 0, {14, 6}},
        {"play mode: without it", true, 1, 0, 1, {14}},
        {"\"ToolTips\" off", true, 0, 0, 0, {}},
        {"a certificate shown", true, 1, 1, 0, {}},
        {"a dialog has the focus", false, 1, 0, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CMirnWnd::SetFocus(row.focused ? static_cast<CMirnWnd*>(game().GetDesktop()) : nullptr);
        game().SetOptionValue(GameOption::ToolTips, row.tooltips);
        certificate->visible = row.certificate;
        Zor().m_bPlayMode = row.playMode;
        const HudDraws lines = screenTexts(DrawTip());
        ASSERT_EQ(lines.size(), row.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].Glyphs(), row.lines[i]) << i;
        }
    }
    certificate->visible = 0;
    Zor().m_bPlayMode = 0;
    Zor().m_pContextElement = nullptr;
    CMirnWnd::SetFocus(game().GetDesktop());
    game().SetOptionValue(GameOption::ToolTips, 1);
    EndHud();
}

// The scene nodes "mo_logo", "mo_number_small" and "mo_certificate" deleted after the start, a
// lamp without a rope tag, a lightning element without power tag, and neither "lightning" nor
// "power_cable" in the shader library: frames of the laboratory and of the start screen draw the
// rest and are presented, and the log stays as it was.
TEST_F(Hud, FramesGoOnWithoutTheOptionalNodesAndShaders) {
    shaders.erase(std::remove_if(shaders.begin(), shaders.end(),
                                 [](const std::string& name) {
                                     return name == "lightning" || name == "power_cable";
                                 }),
                  shaders.end());
    tree.files["scripts/elements/Lamp.msc"] = flow_tree_detail::Lines(
        {"//#MIRN_SCRIPT#", "mo_startscreen_lamp", "{", "\t3DO mo_startscreen_lamp_o0", "\t{",
         "\t\tMODEL cube", "\t\tVALUE 1", "\t}", "}"});
    ASSERT_EQ(StartHud(), S_OK);
    ASSERT_EQ(Zor().m_pLightningShader, nullptr);
    ASSERT_NE(Zor().m_pLamp->GetLamp(), nullptr);
    for (const char* name : {"mo_logo", "mo_number_small", "mo_certificate"}) {
        ObjectTreeNode* node = Live(name);
        ASSERT_NE(node, nullptr) << name;
        // Top-level nodes have no parent of their own: the root holds them.
        ObjectTreeNode* parent = node->GetParent() != nullptr
                                     ? node->GetParent()
                                     : game().GetSceneWorld()->GetLiveTree()->GetRoot();
        parent->RemoveChild(node, true);
    }
    Zor().m_pCertificate = nullptr;  // the start-up's binding of the deleted node
    AddToBar("tmo_box", 3);
    ObjectTreeNode* lit = Place("tmo_cable_box", -1.0f, 0.0f);
    lit->SetName("tmo_power_lightning");
    lit->GetTagOfType(kTagTypePower, 0)->value = 10.0f;
    Place("tmo_box", 1.0f, 0.0f)->SetName("tmo_power_lightning");
    const struct Screen {
        const char* what;
        bool startScreen;
    } screens[] = {{"the laboratory", false}, {"the start screen", true}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.what);
        Zor().m_bStartScreen = screen.startScreen ? 1 : 0;
        Step();
        const size_t lines = LogTexts().size();
        setup->journal->Clear();
        Steps(3);
        EXPECT_EQ(setup->journal->Count("Present"), 3u);
        EXPECT_EQ(LogTexts().size(), lines);
        // The bar's entry still shows; the digits are not drawn.
        EXPECT_EQ(Level().m_pBar->GetChild(0)->visible, 1);
    }
    Zor().m_bStartScreen = 0;
    EndHud();
}

// The OpenGL device: a laboratory frame with a placed element, its bar entry and the title draws
// without a GL error, with pixels other than the background's inside the title's rectangle and
// at the entry's count digits. The frame is saved as artefacts/flow/hud_frame.png in the build
// folder.
TEST_F(Hud, LaboratoryFrameOnTheOpenGLDevice) {
    recording = false;
    tree.deviceWidth = 1024;
    tree.deviceHeight = 768;
    ASSERT_EQ(StartHud(), S_OK);
    std::strcpy(Level().m_szName, "Experiment");
    Place("tmo_box", -1.0f, 0.0f);
    ObjectTreeNode* entry = AddToBar("tmo_box", 7);
    ASSERT_NE(entry, nullptr);
    entry->pos.y = 1.0f;
    IDirect3DDevice8* d3d = game().GetDevice().GetDevice();
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    uint32_t error = 0;
    ASSERT_EQ(GfxTakeError(d3d, &error), S_OK);
    Step();
    ASSERT_EQ(GfxTakeError(d3d, &error), S_OK);
    EXPECT_EQ(error, 0u);
    const int w = 1024;
    const int h = 768;
    std::vector<uint32_t> px;
    ASSERT_EQ(GfxReadBackBuffer(d3d, 0, 0, w, h, &px), S_OK);
    ASSERT_EQ(px.size(), static_cast<size_t>(w) * h);
    EXPECT_TRUE(SavePicture("hud_frame", px, w, h));
    // Lit pixels inside a world rectangle (its corners projected to the screen).
    auto lit = [&](const D3DXVECTOR3& low, const D3DXVECTOR3& high) {
        const D3DXVECTOR3 a = WorldPixel(low);
        const D3DXVECTOR3 b = WorldPixel(high);
        int count = 0;
        for (int y = std::max(0, static_cast<int>(std::min(a.y, b.y)));
             y < std::min(h, static_cast<int>(std::max(a.y, b.y))); ++y) {
            for (int x = std::max(0, static_cast<int>(std::min(a.x, b.x)));
                 x < std::min(w, static_cast<int>(std::max(a.x, b.x))); ++x) {
                count += (px[static_cast<size_t>(y) * w + x] & 0xFFFFFF) != 0 ? 1 : 0;
            }
        }
        return count;
    };
    char title[64] = {};
    Zor().FormatTitle(title, sizeof title);
    const float width = TextWidth(title, 0.005f);
    const float height = game().GetMenuFont()->GetFont()->LineHeight() * 0.005f;
    const float left = -0.85f - width / 2.0f;
    EXPECT_GT(lit({left, 3.25f, 0.01f}, {left + width, 3.25f + height, 0.01f}), 0);
    const ObjectTreeNode* bar = Level().m_pBar;
    const float digitY = bar->pos.y - 0.9f * static_cast<float>(bar->IndexOfChild(entry)) + 0.25f;
    EXPECT_GT(lit({3.40f, digitY - 0.03f, 0.5f}, {3.57f, digitY + 0.03f, 0.5f}), 0);
    EndHud();
}

}  // namespace
