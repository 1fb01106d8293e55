// The context menu on the started game, driven by the synthetic mouse through the real input
// and picking (tests/game/flow/input_lab.h): its opening after a rest, its closing away from
// it, its place, its buttons by the element's permissions and the mode, a connection's menu;
// and the tooltip's key and counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/shader.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/hint_tooltip.h"
#include "tests/game/flow/input_lab.h"

namespace {

class ContextMenu : public InputLabTest {
protected:
    // The mouse rests on the pixel for the frames.
    void Rest(const D3DXVECTOR3& pixel, int frames) {
        Hover(pixel);
        Steps(frames);
    }
    // Away from everything placed, so that the menu closes.
    void Away() {
        Hover(TablePixel(-2.5f, -1.5f));
        Step();
    }
    const ShaderPass* Pass(const char* button, uint32_t i) {
        const Shader* shader = Button(button)->GetO(0)->GetShader();
        return shader != nullptr ? shader->GetPass(i) : nullptr;
    }
    // The button's VALN and its two passes' second colours match the look.
    void ExpectLook(const char* button, bool enabled) {
        SCOPED_TRACE(button);
        EXPECT_EQ(Button(button)->valN, enabled ? 1 : 0);
        const float first[2][3] = {{0.6f, 0.6f, 0.6f}, {1.0f, 0.8f, 0.0f}};
        const float second[2][3] = {{0.3f, 0.3f, 0.3f}, {1.0f, 1.0f, 1.0f}};
        const ShaderPass* a = Pass(button, 0);
        const ShaderPass* b = Pass(button, 1);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(a->ambient[c].amplitude, first[enabled][c]);
            EXPECT_FLOAT_EQ(b->ambient[c].amplitude, second[enabled][c]);
        }
    }
    const char* TooltipKey() { return Zor().m_pTooltip->GetKey(); }
};

TEST_F(ContextMenu, OpensAfterARestClosesAwayAndEnablesItsButtonsByPermission) {
    ASSERT_EQ(StartInputLab(), S_OK);
    ObjectTreeNode* candle = Place("tmo_candle", 0.5f, 0.5f);
    ASSERT_NE(Place("tmo_candle", 2.5f, -1.5f), nullptr);
    ASSERT_NE(candle, nullptr);
    candle->valB = 0xFB;  // everything but the lock bit

    // Still over the candle: hidden while the rest is 0.14 s or less, open from 0.16 s on.
    Hover(NodePixel(candle));
    bool opened = false;
    for (int i = 0; i < 12; ++i) {
        Step();
        const double rest = game().GetGameTime() - Zor().m_dLastMouseMove;
        SCOPED_TRACE(rest);
        if (rest <= 0.14 + 1e-9) {
            EXPECT_EQ(Menu()->visible, 0);
        } else if (rest >= 0.16 - 1e-9) {
            EXPECT_EQ(Menu()->visible, 1);
        }
        opened = opened || Menu()->visible != 0;
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(Zor().m_pContextElement, candle);
    const D3DXVECTOR3 cursor = Zor().m_pCursor->pos;
    EXPECT_EQ(Menu()->pos, D3DXVECTOR3(cursor.x, cursor.y, -0.05f));
    // The tooltip's key and the counts the editor's extra text shows: 2 placed of COUNT 5.
    EXPECT_STREQ(TooltipKey(), "tmo_candle");
    EXPECT_EQ(Zor().m_nTooltipPlaced, 2);
    EXPECT_EQ(Zor().m_nTooltipLimit, 5);
    for (const std::string& name : input_lab::ContextButtons()) {
        ExpectLook(name.c_str(), true);
    }
    // Off the candle but within VALF + 0.3 (0.9) it stays; farther it closes.
    Hover(TablePixel(cursor.x + 0.85f, cursor.y));
    Step();
    EXPECT_EQ(Menu()->visible, 1);
    Hover(TablePixel(cursor.x + 0.95f, cursor.y));
    EXPECT_EQ(Menu()->visible, 0);
    EXPECT_EQ(Zor().m_pContextElement, nullptr);

    // The disable rules: each row's permissions and mode, and the buttons it disables.
    const struct Row {
        const char* what;
        uint8_t valB;
        uint8_t playMode;
        std::vector<std::string> disabled;
    } rows[] = {
        {"the lock bit", 0xFF, 0, {"mo_button_context_lock"}},
        {"play mode",
         0xFB,
         1,
         {"mo_button_context_lock", "mo_button_context_goal", "mo_button_context_target",
          "mo_button_context_on_off"}},
        {"no flip bit", 0xFB & ~128, 0, {"mo_button_context_flip"}},
        {"no turn bit", 0xFB & ~64, 0, {"mo_button_context_turn_cw", "mo_button_context_turn_cc"}},
        {"no goal bit", 0xFB & ~32, 0, {"mo_button_context_goal"}},
        {"no switch bit", 0xFB & ~16, 0, {"mo_button_context_on_off"}},
        {"no target bit", 0xFB & ~8, 0, {"mo_button_context_target"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        candle->valB = row.valB;
        candle->unlocked = 1;
        Zor().m_bPlayMode = row.playMode;
        Rest(NodePixel(candle), 10);
        ASSERT_EQ(Menu()->visible, 1);
        for (const std::string& name : input_lab::ContextButtons()) {
            const bool off =
                std::find(row.disabled.begin(), row.disabled.end(), name) != row.disabled.end();
            ExpectLook(name.c_str(), !off);
        }
        Away();
        ASSERT_EQ(Menu()->visible, 0);
    }
    // In play mode a locked element's context is forgotten at once.
    Zor().m_bPlayMode = 1;
    candle->unlocked = 0;
    Rest(NodePixel(candle), 10);
    EXPECT_EQ(Zor().m_pContextElement, nullptr);
    // It stays shown with nothing to close it by distance; a press hides it.
    EXPECT_EQ(Menu()->visible, 1);
    Zor().m_bPlayMode = 0;
    Click(TablePixel(-2.5f, -1.5f));
    EXPECT_EQ(Menu()->visible, 0);
    // A FIXED element gets no menu.
    candle->fixed = 1;
    Away();
    Rest(NodePixel(candle), 10);
    EXPECT_EQ(Menu()->visible, 0);
    candle->fixed = 0;
    Away();

    // Placed at the cursor with z -0.05, but not left of -4.0 nor above 2.9.
    ObjectTreeNode* corner = Place("tmo_candle", -4.3f, 3.1f);
    Rest(NodePixel(corner), 10);
    ASSERT_EQ(Menu()->visible, 1);
    EXPECT_EQ(Menu()->pos, D3DXVECTOR3(-4.0f, 2.9f, -0.05f));
    Away();
    Away();

    // A cable: its menu without an element allows only delete and lock; its tooltip key is
    // "fixed_cable". With either end's value word set nothing opens.
    ObjectTreeNode* a = Place("tmo_cable_box", -1.0f, -0.8f);
    ObjectTreeNode* b = Place("tmo_cable_box", 1.0f, -0.8f);
    a->valF = 0.15f;  // the connect tool's reach around the tag
    b->valF = 0.15f;
    Click(NodePixel(Catalogue("tmo_power_plug_dummy")));
    ASSERT_EQ(Selection()->GetChildCount(), 1u);
    Click(NodePixel(a));
    ASSERT_NE(Zor().m_pPendingConnection, nullptr);
    Click(NodePixel(b));
    Click(TablePixel(-2.5f, -1.5f), 1);
    ASSERT_EQ(Zor().m_pConnections->GetCount(), 1u);
    const PtrList* connections = Zor().m_pConnections->GetConnections();
    PtrListPos first = connections->GetHeadPosition();
    Connection* cable = connections->GetNextAs<Connection>(first);
    ASSERT_NE(cable, nullptr);
    const D3DXVECTOR3 middle = cable->points.GetPoint(cable->points.GetCount() / 2);
    Rest(TablePixel(middle.x, middle.y), 10);
    EXPECT_EQ(Zor().m_pHoverConnection, cable);
    EXPECT_STREQ(TooltipKey(), "fixed_cable");
    ASSERT_EQ(Menu()->visible, 1);
    EXPECT_EQ(Zor().m_pContextConnection, cable);
    EXPECT_EQ(Zor().m_pContextElement, nullptr);
    for (const std::string& name : input_lab::ContextButtons()) {
        ExpectLook(name.c_str(),
                   name == "mo_button_context_delete" || name == "mo_button_context_lock");
    }
    Away();
    cable->toTag->lock = 1;
    Rest(TablePixel(middle.x, middle.y), 10);
    EXPECT_EQ(Menu()->visible, 0);
    EXPECT_EQ(Zor().m_pContextConnection, nullptr);
    cable->toTag->lock = 0;
    EXPECT_EQ(Finish(), S_OK);
    ExpectGoldenStart();
}

}  // namespace
