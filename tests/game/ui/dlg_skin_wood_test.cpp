/*
 * Draws wooden dialogs through a recording host and compares the journal of device operations with
 * positions, texture coordinates and states worked out by hand. A typical test writes a small
 * layout, opens it under the fixture's root, asks for a draw and filters the operations by kind.
 * Draw order is part of what is checked, since pieces are picked out by index: twelve skin sprites
 * in the order of the table, then the caption text when it has glyphs.
 */
#include "game/ui/dlg_skin_wood.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/ui/ui_test_kit.h"

namespace {

// A piece as the journal should show it, in design units at scale 1.
struct ExpectedPiece {
    const char* texture;
    float x, y, w, h;
    // The far coordinates are the piece's size over a tile size: 284 / 256 = 1.109375 for the
    // background, 216 / 64 = 3.375 for the top border. A value above 1 makes the texture repeat.
    float u0, v0, u1, v1;
};

// The 300 x 200 dialog at (100, 50) with the caption "Options" (no entry, 7 glyphs): tw 67.2,
// plate 99.2, x0 = 100 + (300 - 99.2) / 2 + 4 = 204.4.
const ExpectedPiece kPieces[] = {
    {"TEXTURE_GUI_TOP_BKGND", 108, 58, 284, 184, 0, 0, 1.109375f, 0.71875f},
    {"TEXTURE_GUI_BORDER_TOP", 144, 50, 216, 32, 0, 0, 3.375f, 1},
    {"TEXTURE_GUI_BORDER_BOTTOM", 140, 218, 220, 32, 0, 0, 3.4375f, 1},
    {"TEXTURE_GUI_BORDER_LEFT", 100, 94, 32, 116, 0, 0, 1, 1.8125f},
    {"TEXTURE_GUI_BORDER_RIGHT", 368, 90, 32, 120, 0, 0, 1, 1.875f},
    {"TEXTURE_GUI_TOP_LEFT", 100, 50, 44, 44, 0, 0, 0.6875f, 0.6875f},
    {"TEXTURE_GUI_TOP_LEFT", 360, 210, 40, 40, 0.375f, 0.375f, 1, 1},
    {"TEXTURE_GUI_TOP_RIGHT", 360, 50, 40, 40, 0.375f, 0, 1, 0.625f},
    {"TEXTURE_GUI_TOP_RIGHT", 100, 210, 40, 40, 0, 0.375f, 0.625f, 1},
    {"TEXTURE_GUI_CAPTION", 204.4f, 50, 4, 32, 0, 0, 0.125f, 1},
    {"TEXTURE_GUI_CAPTION", 291.6f, 50, 12, 32, 0.625f, 0, 1, 1},
    {"TEXTURE_GUI_CAPTION_MIDDLE", 208.4f, 50, 83.2f, 32, 0, 0, 3.125f, 1},
};

constexpr float kTol = 1e-3f;

class FrameTest : public UiKitTest {
protected:
    // Opens the 300 x 200 dialog at (100, 50) named name, with the host's scale.
    void OpenFrame(const char* name, float w = 300, float h = 200) {
        const std::string path = WriteUiLayout(dir_, "frame.vsc", {100, 50, w, h, name});
        // A fatal assertion in a helper returns from the helper only, so the calling test runs on
        // after a failed open and needs its own size checks before it indexes draws.
        ASSERT_EQ(root_.Open(dialog_, path), S_OK);
    }
    CDlgSkinWood dialog_;
};

TEST_F(FrameTest, PiecesFollowTheLayoutRectangleAndTheScale) {
    // The third scale differs per axis, so a swap of sx and sy, or one factor used for both, shows
    // up.
    const struct { float sx, sy; } scales[] = {{1, 1}, {0.625f, 0.625f}, {1.25f, 0.75f}};
    OpenFrame("Options");
    for (const auto& scale : scales) {
        SCOPED_TRACE(testing::Message() << scale.sx << " x " << scale.sy);
        host_.sx = scale.sx;
        host_.sy = scale.sy;
        root_.Rescale();
        const std::vector<UiOp> draws = DrawsOf(Draw());
        ASSERT_EQ(draws.size(), 13u);
        for (size_t i = 0; i < 12; ++i) {
            SCOPED_TRACE(i + 1);
            const ExpectedPiece& e = kPieces[i];
            const UiOp& d = draws[i];
            EXPECT_EQ(d.kind, UiOp::kSprite);
            EXPECT_EQ(d.texture, e.texture);
            EXPECT_NEAR(d.x, e.x * scale.sx, kTol);
            EXPECT_NEAR(d.y, e.y * scale.sy, kTol);
            EXPECT_NEAR(d.w, e.w * scale.sx, kTol);
            EXPECT_NEAR(d.h, e.h * scale.sy, kTol);
            EXPECT_NEAR(d.u0, e.u0, kTol);
            EXPECT_NEAR(d.v0, e.v0, kTol);
            EXPECT_NEAR(d.u1, e.u1, kTol);
            EXPECT_NEAR(d.v1, e.v1, kTol);
            EXPECT_EQ(d.colour, 0xFFFFFFFFu);
        }
        const UiOp& text = draws[12];
        EXPECT_EQ(text.kind, UiOp::kText);
        EXPECT_EQ(text.texture, "FONT_MENU_TEXTURE");
        EXPECT_EQ(text.glyphs, 7u);
        // The text starts 12 units inside the plate's left end: 204.4 + 12 = 216.4. At a glyph
        // scale of 0.6 a glyph advances 9.6 units, and seven of them give the width of 67.2.
        EXPECT_NEAR(text.x, 216.4f * scale.sx, kTol);
        EXPECT_NEAR(text.y, 50 * scale.sy, kTol);
        EXPECT_NEAR(text.scaleX, 0.6f * scale.sx, kTol);
        EXPECT_NEAR(text.scaleY, 0.6f * scale.sy, kTol);
        EXPECT_EQ(text.colour, 0xFF808080u);
    }
}

// The state changes that come before each draw, and after the last one.
std::vector<std::vector<UiOp>> StatesBeforeDraws(const std::vector<UiOp>& ops) {
    // The list starts with one open group and each draw opens another, so n draws give n + 1
    // groups and groups[i] holds what precedes draw i, even when that is nothing. Texture binds
    // are left out because they are checked by themselves.
    std::vector<std::vector<UiOp>> groups(1);
    for (const UiOp& op : ops) {
        if (op.kind == UiOp::kSprite || op.kind == UiOp::kText) {
            groups.emplace_back();
        } else if (op.kind != UiOp::kTexture) {
            groups.back().push_back(op);
        }
    }
    return groups;
}

TEST_F(FrameTest, StateChangesComeBeforePiecesTwoFourSixTwelveAndThirteen) {
    OpenFrame("Options");
    const std::vector<UiOp> ops = Draw();
    const std::vector<std::vector<UiOp>> groups = StatesBeforeDraws(ops);
    ASSERT_EQ(groups.size(), 14u);  // before each of the 13 draws, and after the last
    const UiOp::Kind rs = UiOp::kRenderState, tss = UiOp::kStageState;
    for (size_t piece = 1; piece <= 13; ++piece) {
        SCOPED_TRACE(piece);
        const std::vector<UiOp>& g = groups[piece - 1];
        switch (piece) {
            // The background sets no state although its u runs to 1.109375: it relies on wrap
            // addressing, which the end of a frame restores. The horizontal borders then repeat in
            // u only, and the side borders from piece 4 on repeat in v only.
            case 2:
                ASSERT_EQ(g.size(), 5u);
                EXPECT_TRUE(g[0].Is(rs, D3DRS_ALPHABLENDENABLE, 1));
                EXPECT_TRUE(g[1].Is(rs, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
                EXPECT_TRUE(g[2].Is(rs, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
                EXPECT_TRUE(g[3].Is(tss, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP));
                EXPECT_TRUE(g[4].Is(tss, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP));
                break;
            case 4:
                ASSERT_EQ(g.size(), 2u);
                EXPECT_TRUE(g[0].Is(tss, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP));
                EXPECT_TRUE(g[1].Is(tss, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP));
                break;
            // Corners and the two caption ends show part of their texture once, so clamping both
            // ways holds for pieces 6 to 11.
            case 6:
                ASSERT_EQ(g.size(), 2u);
                EXPECT_TRUE(g[0].Is(tss, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP));
                EXPECT_TRUE(g[1].Is(tss, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP));
                break;
            case 12:
                ASSERT_EQ(g.size(), 1u);
                EXPECT_TRUE(g[0].Is(tss, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP));
                break;
            // These factors multiply what is on screen by one minus the source colour, so the
            // glyphs darken the plate: a source channel of 0x80 leaves about half.
            case 13:
                ASSERT_EQ(g.size(), 2u);
                EXPECT_TRUE(g[0].Is(rs, D3DRS_SRCBLEND, D3DBLEND_ZERO));
                EXPECT_TRUE(g[1].Is(rs, D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR));
                break;
            default:
                EXPECT_TRUE(g.empty());
        }
    }
    // After the frame: blending off, wrap both ways, no texture; the factors stay.
    const std::vector<UiOp>& after = groups[13];
    ASSERT_EQ(after.size(), 3u);
    EXPECT_TRUE(after[0].Is(rs, D3DRS_ALPHABLENDENABLE, 0));
    EXPECT_TRUE(after[1].Is(tss, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP));
    EXPECT_TRUE(after[2].Is(tss, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP));
    // Pieces that share a texture are neighbours in the draw order. The two pairs of corners and
    // the two caption ends save one bind each, so 12 sprites need 9 and the font makes 10.
    const std::vector<UiOp> textures = OpsOf(ops, UiOp::kTexture);
    ASSERT_EQ(textures.size(), 11u);  // 10 binds for 13 pieces, then none
    EXPECT_EQ(textures.back().texture, "");
    EXPECT_EQ(ops.back().kind, UiOp::kTexture);
    for (size_t i = 0; i + 1 < textures.size(); ++i) {
        EXPECT_NE(textures[i].texture, "") << i;
        EXPECT_EQ(textures[i].stage, 0u);
    }
    // Reading the device back confirms that the text's blend factors are still in force, so
    // whatever blends next has to set its own.
    IDirect3DDevice8* device = host_.Gpu().Device();
    uint32_t value = 0;
    device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, static_cast<uint32_t>(D3DBLEND_ZERO));
    device->GetRenderState(D3DRS_DESTBLEND, &value);
    EXPECT_EQ(value, static_cast<uint32_t>(D3DBLEND_INVSRCCOLOR));
}

TEST_F(FrameTest, DraggedDialogDrawsAtTheMovedRectangleInTheSameFrame) {
    OpenFrame("Options");
    root_.Press(120, 150);  // on the background, no child there
    root_.MoveTo(150, 170);
    const std::vector<UiOp> draws = DrawsOf(Draw());
    ASSERT_FALSE(draws.empty());
    EXPECT_NEAR(draws[0].x, 138, kTol);
    EXPECT_NEAR(draws[0].y, 78, kTol);
    EXPECT_EQ(dialog_.GetLayoutRect(), (GuiRect{130, 70, 430, 270}));
    root_.Release();
}

TEST_F(FrameTest, TwoDialogsShareTheSkinAndKeepTheirOwnRectangles) {
    OpenFrame("Options");
    CDlgSkinWood second;
    ASSERT_EQ(root_.Open(second, WriteUiLayout(dir_, "b.vsc", {500, 400, 200, 100, "B"}), 2), S_OK);
    const std::vector<UiOp> draws = DrawsOf(Draw());
    ASSERT_EQ(draws.size(), 26u);
    // The tail of the root's list draws first.
    EXPECT_NEAR(draws[0].x, 508, kTol);
    EXPECT_NEAR(draws[13].x, 108, kTol);
    EXPECT_EQ(draws[0].texture, draws[13].texture);
}

TEST_F(FrameTest, Captions) {
    // The entry "on" comes first and is contained in "Options", so a lookup that took the first
    // substring match would show "On". An exact match has to win over it, and "quit_q" reaches
    // "quit" only because it has no exact entry.
    host_.AddStrings(
        "on\r\n{\r\nOn\r\n}\r\nOptions\r\n{\r\nSettings\r\n}\r\nquit\r\n{\r\nLeave\r\n}\r\n");
    struct Case {
        const char* name;
        uint32_t glyphs;  // of the text shown
        const char* why;
    };
    const Case cases[] = {
        {"Options", 8, "exact key: \"Settings\", not the earlier \"on\""},
        {"quit_q", 5, "found only by substring: \"Leave\""},
        {"Music", 5, "no entry: shown as it stands"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The dialog goes out of scope with each row, and the count of one text below relies on it
        // no longer being drawn in the next.
        CDlgSkinWood dialog;
        ASSERT_EQ(root_.Open(dialog, WriteUiLayout(dir_, "c.vsc", {100, 50, 300, 200, c.name})),
                  S_OK);
        const std::vector<UiOp> texts = OpsOf(Draw(), UiOp::kText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].glyphs, c.glyphs);
        const float plate = 9.6f * static_cast<float>(c.glyphs) + 32;
        EXPECT_NEAR(texts[0].x, 100 + (300 - plate) / 2 + 4 + 12, kTol);
    }
}

TEST_F(FrameTest, EmptyCaptionGivesAPlateThirtyTwoWide) {
    OpenFrame("");
    const std::vector<UiOp> draws = DrawsOf(Draw());
    ASSERT_EQ(draws.size(), 12u);  // no glyph to draw
    // With no text the plate is 32 wide and starts at 100 + 134 + 4 = 238. It splits into 4 for
    // the left end, 16 for the middle and 12 for the right end.
    EXPECT_NEAR(draws[9].x, 238, kTol);
    EXPECT_NEAR(draws[9].w, 4, kTol);
    EXPECT_NEAR(draws[10].x, 258, kTol);
    EXPECT_NEAR(draws[10].w, 12, kTol);
    EXPECT_NEAR(draws[11].x, 242, kTol);
    EXPECT_NEAR(draws[11].w, 16, kTol);
    // The middle keeps its 3.125 repeats whatever its width, here 16 units instead of 83.2.
    EXPECT_NEAR(draws[11].u1, 3.125f, kTol);
}

TEST_F(FrameTest, CaptionWiderThanTheDialogReachesPastBothBorders) {
    const std::string longName(500, 'W');
    OpenFrame(longName.c_str());
    const std::vector<UiOp> draws = DrawsOf(Draw());
    ASSERT_EQ(draws.size(), 13u);
    // The plate is 4832 wide and is centred without clamping, so it runs from about -2162 to 2670.
    const float plate = 500 * 9.6f + 32;
    EXPECT_NEAR(draws[9].x, 100 + (300 - plate) / 2 + 4, 0.1f);  // 500 pen steps in float
    EXPECT_LT(draws[9].x, 100);
    EXPECT_GT(draws[10].x + draws[10].w, 400);
    EXPECT_EQ(draws[12].glyphs, 500u);
}

TEST_F(FrameTest, SmallDialogDrawsNegativeBandsAsComputed) {
    OpenFrame("x", 60, 60);
    const std::vector<UiOp> draws = DrawsOf(Draw());
    ASSERT_EQ(draws.size(), 13u);
    // Band lengths are not held at zero: 60 - 84 = -24, and the texture coordinate takes the sign
    // too, -24 / 64 = -0.375.
    EXPECT_NEAR(draws[1].w, -24, kTol);  // W - 84
    EXPECT_NEAR(draws[1].u1, -0.375f, kTol);
    EXPECT_NEAR(draws[3].h, -24, kTol);  // H - 84
    EXPECT_NEAR(draws[2].w, -20, kTol);  // W - 80
}

TEST_F(FrameTest, RenderFrameLeavesTheChildrenToTheCaller) {
    UiLayout layout{100, 50, 300, 200, "Options"};
    layout.controls.push_back({"CStaticText", 1, 40, 60, 100, 20, "Label"});
    ASSERT_EQ(root_.Open(dialog_, WriteUiLayout(dir_, "f.vsc", layout)), S_OK);
    host_.Journal().Clear();
    EXPECT_EQ(dialog_.RenderFrame(&host_), S_OK);
    EXPECT_EQ(OpsOf(ReadUiOps(host_.Journal(), host_), UiOp::kText).size(), 1u);  // the caption
    EXPECT_EQ(OpsOf(Draw(), UiOp::kText).size(), 2u);                             // with the label
    // The dialog operations the game's dialogs give a meaning: nothing here.
    dialog_.OpenDialog();
    dialog_.CloseDialog();
    EXPECT_TRUE(dialog_.IsVisible());
}

TEST_F(FrameTest, HitTestIncludesTheEdges) {
    OpenFrame("Options");
    // The result is 2 inside and 1 outside. Right and bottom edges count as inside, so a width of
    // 300 covers x from 100 to 400, which is 301 whole positions.
    EXPECT_EQ(dialog_.HitTest(100, 50), 2);
    EXPECT_EQ(dialog_.HitTest(400, 250), 2);
    EXPECT_EQ(dialog_.HitTest(401, 250), 1);
    EXPECT_EQ(dialog_.HitTest(99, 50), 1);
    EXPECT_EQ(dialog_.GetFlags(), CMirnDlg::kDialogFlags | kGuiVisible);
    EXPECT_EQ(CDlgSkinWood().GetOwner(), nullptr);
}

}  // namespace
