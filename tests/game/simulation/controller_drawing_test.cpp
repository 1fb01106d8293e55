// The controller's own drawing on the recording device: target lines, fuzes and connections,
// element symbols; and a run that is the same whether it is drawn or not.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/vertex_formats.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/fuse.h"
#include "game/simulation/level_nodes.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::CatalogueOptions;
using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// The journal's lines in order, each with the position it came at.
std::vector<std::string> Lines(Lab& lab) {
    return lab.gpu.Journal().Texts();
}

size_t Strips(const std::vector<std::string>& lines, size_t from, size_t to) {
    size_t n = 0;
    for (size_t i = from; i < to && i < lines.size(); ++i) {
        n += lines[i].rfind("DrawPrimitive(", 0) == 0 ? 1 : 0;
    }
    return n;
}

size_t IndexOf(const std::vector<std::string>& lines, const std::string& line, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i] == line) {
            return i;
        }
    }
    return lines.size();
}

const std::string kZAlways = "SetRenderState(23, 8)";
const std::string kZLessEqual = "SetRenderState(23, 4)";

class ControllerDrawingTest : public ::testing::Test {
protected:
    ControllerDrawingTest() {
        lab.UseCamera();
        game = lab.game.get();
        game->m_bStartScreen = 0;
        block = lab.AddTemplate(
            TemplateSpec("tmo_block").Object(ObjectSpec().Box({0, 0, 0}, {0.05f, 0.05f, 0.05f})));
    }
    ObjectTreeNode* At(D3DXVECTOR3 p) { return lab.Place(block, p); }
    // A connection with a two-point shape and a one-pass look, held by the manager.
    Connection* Rope(ObjectTreeNode* a, ObjectTreeNode* b) {
        ObjectTreeNode* t = lab.AddTemplate(
            TemplateSpec("tmo_rope_hook")
                .Object(
                    ObjectSpec().Box({0, 0, 0}, {0.05f, 0.05f, 0.05f}).Tag("Rope01", {0, 0, 0})));
        ObjectTreeNode* from = lab.Place(t, a->pos);
        Connection* c = game->m_pConnections->Create(from->GetTagOfType(kTagTypeRope, 0), nullptr,
                                                     lab.shaders.Find("rope"));
        EXPECT_NE(c, nullptr);
        c->points.Append(a->pos);
        c->points.Append(b->pos);
        return c;
    }

    Lab lab;
    CZORGame* game = nullptr;
    ObjectTreeNode* block = nullptr;
};

TEST_F(ControllerDrawingTest, TargetLineOnlyBetweenEndsOnTheVisibleTable) {
    ObjectTreeNode* a = At({0, 0, 0});
    ObjectTreeNode* b = At({0, 0, 0});
    const struct {
        D3DXVECTOR3 from;
        D3DXVECTOR3 to;
        bool drawn;
    } rows[] = {
        {{-1, 1, 0}, {2, -1, 0}, true},
        {{-5, 4, 0}, {5, -4, 0}, true},      // the edges count as inside
        {{-5.01f, 0, 0}, {1, 0, 0}, false},  // |x| > 5
        {{0, 0, 0}, {1, 4.01f, 0}, false},   // |y| > 4
        {{0, -4.5f, 0}, {6, 0, 0}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.from.x) + " " + std::to_string(row.to.y));
        a->pos = row.from;
        b->pos = row.to;
        lab.gpu.Journal().Clear();
        game->DrawTargetLine(a, b);
        EXPECT_EQ(lab.gpu.Journal().Count("DrawPrimitive"), row.drawn ? 1u : 0u);
        if (row.drawn) {
            EXPECT_EQ(game->m_pTargetLine->GetPoint(0).x, row.from.x);
            EXPECT_EQ(game->m_pTargetLine->GetPoint(1).y, row.to.y);
            // A strip of width 0.1: its first two corners lie 0.1 apart.
            const std::vector<VertexPCT2> v = lab.gpu.Drawn<VertexPCT2>("DrawPrimitive");
            ASSERT_GE(v.size(), 4u);
            const float dx = v[0].x - v[1].x;
            const float dy = v[0].y - v[1].y;
            const float dz = v[0].z - v[1].z;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 0.1f, 1e-5);
            EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
        }
    }
    game->m_pTargetLineShader = nullptr;
    a->pos = {0, 0, 0};
    b->pos = {1, 1, 0};
    lab.gpu.Journal().Clear();
    game->DrawTargetLine(a, b);
    EXPECT_EQ(lab.gpu.Journal().Count("DrawPrimitive"), 0u) << "no shader, no line";
}

TEST_F(ControllerDrawingTest, FuzesWithTheDepthTestOffThenTheConnections) {
    ObjectTreeNode* fuze = lab.AddFuze({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    fuze->fuse->AddStretch(0.4f, 0.6f, nullptr);  // burnt in the middle: two pieces
    Connection* rope = Rope(At({0, 1, 0}), At({1, 1, 0}));
    game->m_pSelectionShader = game->m_pSelectionValidShader;
    game->m_pHoverElement = nullptr;

    lab.gpu.Journal().Clear();
    game->DrawFuzes();
    std::vector<std::string> lines = Lines(lab);
    const size_t always = IndexOf(lines, kZAlways);
    const size_t lessEqual = IndexOf(lines, kZLessEqual, always);
    ASSERT_LT(always, lines.size());
    ASSERT_LT(lessEqual, lines.size());
    EXPECT_EQ(Strips(lines, 0, always), 0u);
    EXPECT_EQ(Strips(lines, always, lessEqual), 4u) << "two pieces, two passes of \"fuze\"";
    EXPECT_EQ(Strips(lines, lessEqual, lines.size()), 1u) << "the rope, after the fuzes";
    EXPECT_EQ(fuze->fuse->GetShader(), game->m_pFuseShader);

    // The second drawing of the pending connection: only with nothing under the cursor and the
    // run stopped; the selected connection goes before the pending one.
    game->m_pPendingConnection = rope;
    const struct {
        const char* what;
        ObjectTreeNode* hover;
        uint8_t running;
        Connection* selected;
        size_t strips;
    } rows[] = {
        {"nothing hovered, stopped", nullptr, 0, nullptr, 2},
        {"an element hovered", At({3, 3, 0}), 0, nullptr, 1},
        {"running", nullptr, 1, nullptr, 1},
        {"the selected connection instead", nullptr, 0, rope, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        game->m_pHoverElement = row.hover;
        game->m_pContextConnection = row.selected;
        lab.Level().m_bRunning = row.running;
        lab.gpu.Journal().Clear();
        game->DrawFuzes();
        lines = Lines(lab);
        EXPECT_EQ(Strips(lines, IndexOf(lines, kZLessEqual), lines.size()), row.strips);
    }
    lab.Level().m_bRunning = 0;
    game->m_pHoverElement = nullptr;
    game->m_pContextConnection = nullptr;

    rope->draw = 0;  // cut by the scissors
    lab.gpu.Journal().Clear();
    game->DrawFuzes();
    lines = Lines(lab);
    EXPECT_EQ(Strips(lines, IndexOf(lines, kZLessEqual), lines.size()), 0u);
    game->m_pPendingConnection = nullptr;
}

// Strips are counted relative to one drawing of the fuze with one pass: a long strip may take
// more than one draw of the device's buffer.
TEST_F(ControllerDrawingTest, HoveredAndHeldFuzes) {
    ObjectTreeNode* fuze = lab.AddFuze({{0, 0, 0}, {1, 0, 0}});
    const auto fuzeStrips = [&] {
        lab.gpu.Journal().Clear();
        game->DrawFuzes();
        const std::vector<std::string> lines = Lines(lab);
        const size_t always = IndexOf(lines, kZAlways);
        return Strips(lines, always, IndexOf(lines, kZLessEqual, always));
    };
    game->m_pSelectionShader = game->m_pSelectionValidShader;
    game->m_pHoverElement = nullptr;
    const size_t once = fuzeStrips() / 2;  // "fuze" has two passes
    ASSERT_GT(once, 0u);
    const struct {
        const char* what;
        bool validLook;
        size_t passes;
    } rows[] = {
        {"hovered with the invalid look: again with \"selected_element\"", false, 2 + 2},
        {"hovered with the valid look: once", true, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        game->m_pSelectionShader =
            row.validLook ? game->m_pSelectionValidShader : game->m_pSelectionInvalidShader;
        game->m_pHoverElement = fuze;
        EXPECT_EQ(fuzeStrips(), row.passes * once);
        EXPECT_EQ(fuze->fuse->GetShader(),
                  row.validLook ? game->m_pFuseShader : game->m_pSelectedElementShader);
    }

    // A held fuze: with "fuze" twice over, then once more with the held-part look.
    game->m_pHoverElement = nullptr;
    lab.Elements()->RemoveChild(fuze, false);
    ASSERT_TRUE(game->m_pSelection->AddChild(fuze));
    game->m_pSelectionShader = game->m_pSelectionInvalidShader;
    EXPECT_EQ(fuzeStrips(), (2 + 1) * once);
    EXPECT_EQ(fuze->fuse->GetShader(), game->m_pSelectionInvalidShader);
}

TEST_F(ControllerDrawingTest, ElementSymbols) {
    ObjectTreeNode* goal = At({1, 1, 0});
    goal->goal = 1;
    ObjectTreeNode* unlocked = At({2, 1, 0});
    unlocked->unlocked = 1;
    ObjectTreeNode* both = At({3, 1, 0});
    both->goal = 1;
    both->unlocked = 1;
    At({4, 1, 0});  // neither
    ObjectTreeNode* fuze = lab.AddFuze({{0, 0, 0}, {2, 2, 0}});
    fuze->unlocked = 1;
    D3DXVECTOR3 middle;
    fuze->fuse->GetPath().Evaluate(&middle, 0.5f);

    // Each drawing sets the symbol's place first: record the place at every draw.
    Object3D* symbol = game->m_pElementSymbol;
    ASSERT_NE(symbol, nullptr);
    symbol->active = 0;  // as the frame leaves it: drawn here all the same
    lab.gpu.Journal().Clear();
    game->DrawElementSymbols(lab.Elements()->GetChildren());
    // A billboard is moved into place by its world matrix: take the translation of the WORLD
    // set last before each draw.
    std::vector<D3DXVECTOR3> places;
    std::string world;
    for (const RecordedCall& call : lab.gpu.Journal().Calls()) {
        if (call.name == "SetTransform" && call.text.rfind("SetTransform(256, ", 0) == 0) {
            world = call.text.substr(std::strlen("SetTransform(256, "));
        } else if (call.name == "DrawPrimitive") {
            std::istringstream numbers(world);
            float m[16] = {};
            for (float& v : m) {
                numbers >> v;
            }
            places.push_back({m[12], m[13], m[14]});
        }
    }
    const std::vector<D3DXVECTOR3> expected = {
        {1 - 0.12f, 1, 0}, {2 + 0.12f, 1, 0}, {3 - 0.12f, 1, 0}, middle + D3DXVECTOR3(0.12f, 0, 0)};
    ASSERT_EQ(places.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(places[i].x, expected[i].x, 1e-5);
        EXPECT_NEAR(places[i].y, expected[i].y, 1e-5);
    }

    // A missing look draws nothing (no null shader is applied).
    game->m_pGoalSymbolShader = nullptr;
    lab.gpu.Journal().Clear();
    game->DrawElementSymbols(lab.Elements()->GetChildren());
    EXPECT_EQ(lab.gpu.Journal().Count("DrawPrimitive") + lab.gpu.Journal().Count("DrawPrimitiveUP"),
              2u);
}

// The fuse paths are the level's business: a run with a candle, a fuze and dynamite ends in the
// same state whether the fuzes are drawn in every step or never.
TEST(ControllerDrawingRun, DrawingChangesNoFuse) {
    std::vector<std::vector<float>> states;
    for (const bool drawn : {false, true}) {
        Lab lab{CatalogueOptions()};
        lab.UseCamera();
        lab.game->m_bStartScreen = 0;
        ObjectTreeNode* candle = lab.PlaceTemplate("tmo_candle", {2, 0, 0});
        const D3DXVECTOR3 start =
            candle->GetTagOfType(kTagTypeHeat, 0)->worldPosition + D3DXVECTOR3(0.05f, 0, 0);
        ObjectTreeNode* dynamite = lab.PlaceTemplate("tmo_heat_dynamite", {0, 0, 0});
        dynamite->pos = dynamite->pos + (start + D3DXVECTOR3(0.6f, 0, 0) -
                                         dynamite->GetTagOfType(kTagTypeHeat, 0)->worldPosition);
        dynamite->StorePosition();
        std::vector<D3DXVECTOR3> points;
        for (int p = 0; p <= 6; ++p) {
            points.push_back(start + D3DXVECTOR3(0.1f * static_cast<float>(p), 0.02f * p, 0));
        }
        lab.AddFuze(points);
        lab.InitPlaced();
        lab.Level().ToggleSimulation();
        ASSERT_EQ(lab.Level().m_bRunning, 1);
        lab.clock = 0.0;
        for (int i = 0; i < 300; ++i) {
            lab.Tick();
            if (drawn) {
                lab.game->DrawFuzes();
            }
        }
        std::vector<float> state;
        for (const ObjectTreeNode* e : level_nodes::ChildrenOf(lab.Elements())) {
            for (const D3DXVECTOR3& v : {e->pos, e->rot, e->posRel, e->rotRel}) {
                state.insert(state.end(), {v.x, v.y, v.z});
            }
            state.push_back(e->valF);
            if (e->fuse != nullptr) {
                SplinePath& path = e->fuse->GetPath();
                for (uint32_t i = 0; i < path.GetPointCount(); ++i) {
                    const SplinePoint* p = path.GetPoint(i);
                    for (const D3DXVECTOR3& v : {p->position, p->tangentIn, p->tangentOut}) {
                        state.insert(state.end(), {v.x, v.y, v.z});
                    }
                }
                bool burned = false;
                for (int s = 0; s < Fuse::kStretchSlots; ++s) {
                    const FuseStretch* stretch = e->fuse->GetStretch(s);
                    state.insert(state.end(), {stretch->start, stretch->end});
                    burned = burned || stretch->used != 0;
                }
                EXPECT_TRUE(burned) << "the candle lit the fuze";
            }
        }
        states.push_back(state);
    }
    ASSERT_EQ(states[0].size(), states[1].size());
    EXPECT_EQ(std::memcmp(states[0].data(), states[1].data(), states[0].size() * sizeof(float)), 0);
}

}  // namespace
