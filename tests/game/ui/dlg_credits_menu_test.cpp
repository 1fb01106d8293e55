// The credits dialog on the recording device: its two buttons by click and by Enter, and the
// page drawn at the places and character scales of the layout times the GUI scale.

#include "game/ui/dlg_credits_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/dik.h"
#include "tests/game/ui/ui_level_dialogs_kit.h"

namespace {

using Calls = std::vector<std::string>;

// Loads and opens the credits dialog before each test, so a test body starts with it visible. The
// two helpers pick the page's own output out of a recorded drawing, leaving the buttons and the
// wood aside.
class CreditsTest : public LevelDialogTest {
protected:
    void SetUp() override {
        LevelDialogTest::SetUp();
        // A failed load returns from SetUp here, and the test framework then skips the test body.
        ASSERT_EQ(Load(dialog_, CreditsLayout(), "creditsmenu.vsc"), S_OK);
        dialog_.OpenDialog();
    }
    // The page's texts as drawn (colour 0xFFC0C0C0), in order, and the logo.
    std::vector<UiOp> PageTexts(const std::vector<UiOp>& ops) {
        // Colour is the only filter, and the draw order is kept. The tests rely on both: an index
        // into the result is the position of a text on the page, 0 being the title.
        std::vector<UiOp> texts;
        for (const UiOp& op : OpsOf(ops, UiOp::kText)) {
            if (op.colour == CDlgCreditsMenu::kTextColour) {
                texts.push_back(op);
            }
        }
        return texts;
    }
    // Returns every match rather than the first, so that a test can also check that the logo is
    // drawn exactly once.
    std::vector<UiOp> Logos(const std::vector<UiOp>& ops) {
        std::vector<UiOp> logos;
        for (const UiOp& op : OpsOf(ops, UiOp::kSprite)) {
            if (op.texture == "TEXTURE_GUI_LOGO_ORBELLA") {
                logos.push_back(op);
            }
        }
        return logos;
    }

    CDlgCreditsMenu dialog_;
};

TEST_F(CreditsTest, QuitHidesAndEndsTheProgramBackOnlyHides) {
    EXPECT_EQ(CMirnClass::FindClass("CDlgCreditsMenu"), CDlgCreditsMenu::GetThisClass());
    EXPECT_EQ(CDlgCreditsMenu::GetThisClass()->GetBase(), CDlgSkinWood::GetThisClass());
    EXPECT_FALSE(CDlgCreditsMenu().IsVisible());
    struct Row {
        const char* what;
        int32_t button;
        bool enter;
        Calls calls;
    } rows[] = {
        {"click quit", 1, false, {"Quit"}},
        {"enter on quit", 1, true, {"Quit"}},
        {"click back", 2, false, {}},
        {"enter on back", 2, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host_.calls.clear();
        // Both buttons hide the dialog, so each row has to open it again.
        dialog_.OpenDialog();
        ASSERT_TRUE(dialog_.IsVisible());
        if (row.enter) {
            KeyOn(*dialog_.GetChildById(row.button), DIK_RETURN);
        } else {
            Press(dialog_, row.button);
        }
        EXPECT_EQ(host_.calls, row.calls);
        EXPECT_FALSE(dialog_.IsVisible());
    }
    // Other ids, and no owner, do nothing.
    dialog_.OpenDialog();
    // The owner is still set here, so this shows that the id alone is ignored. The next call uses
    // the quit button's id, which would hide the dialog and record "Quit" if the owner had not
    // been removed first.
    dialog_.OnNotify(3, GN_CLICK);
    dialog_.SetOwner(nullptr);
    dialog_.OnNotify(1, GN_CLICK);
    EXPECT_TRUE(dialog_.IsVisible());
    EXPECT_EQ(host_.calls, (Calls{}));
}

TEST_F(CreditsTest, ThePageIsDrawnAtItsPlacesTimesTheGuiScale) {
    // The synthetic font is 16 units a glyph: "Credits" at 0.8 is 89.6 wide, "Uses Ogg Vorbis"
    // at 0.5 is 120, and "Built with SDL2 (zlib licence) and OpenGL" at 0.6 is 393.6.
    struct Scale {
        // The second pair differs between the axes, so that a swapped sx and sy would show. The
        // title's x is 112 + (800 - 89.6) / 2 = 467.2 and its y 84 + 40 = 124; scaled they become
        // 584 and 93, and its character scale 0.8 becomes 1.0 across and 0.6 down.
        float sx, sy;
    } scales[] = {{1.0f, 1.0f}, {1.25f, 0.75f}};
    // Left, top and width of the sheet in unscaled layout units. The expected places below stay in
    // these units and are multiplied by sx and sy only when compared.
    const float l = 112, t = 84, w = 800;
    for (const Scale& s : scales) {
        SCOPED_TRACE(s.sx);
        host_.sx = s.sx;
        host_.sy = s.sy;
        // Both factors are set before Rescale, and Rescale runs before Draw, so the recorded
        // picture belongs to this row's scale.
        root_.Rescale();
        const std::vector<UiOp> ops = Draw();
        const std::vector<UiOp> texts = PageTexts(ops);
        // Stops the test before the fixed indices below, up to 25, could reach past the end of a
        // shorter list.
        ASSERT_EQ(texts.size(), 28u);
        struct Expect {
            const char* what;
            size_t index;
            float x, y, scale;
            // 0 means that the glyph count is not checked, only the place and the scale.
            uint32_t glyphs;
        } expects[] = {
            {"title", 0, l + (w - 89.6f) / 2, t + 40, 0.8f, 7},
            {"column 1 heading", 1, l + 30, t + 80, 0.6f, 4},
            {"column 2 heading Music", 11, l + 280, t + 80 + 110, 0.6f, 5},
            {"column 2 second credit", 12, l + 290, t + 80 + 140, 0.5f, 0},
            {"column 2 third credit", 13, l + 290, t + 80 + 240, 0.5f, 0},
            {"column 2 heading sound", 14, l + 280, t + 80 + 280, 0.6f, 5},
            {"column 3 heading", 18, l + 530, t + 80 + 70, 0.6f, 6},
            {"column 3 last credit", 23, l + 540, t + 80 + 240, 0.5f, 0},
            {"footer note", 24, l + (w - 120) / 2 + 10, t + 420, 0.5f, 15},
            {"footer line", 25, l + (w - 393.6f) / 2 + 10, t + 450, 0.6f, 41},
        };
        for (const Expect& e : expects) {
            SCOPED_TRACE(e.what);
            const UiOp& op = texts[e.index];
            EXPECT_NEAR(op.x, e.x * s.sx, 0.01);
            EXPECT_NEAR(op.y, e.y * s.sy, 0.01);
            EXPECT_NEAR(op.scaleX, e.scale * s.sx, 1e-4);
            EXPECT_NEAR(op.scaleY, e.scale * s.sy, 1e-4);
            if (e.glyphs != 0) {
                EXPECT_EQ(op.glyphs, e.glyphs);
            }
        }
        const std::vector<UiOp> logos = Logos(ops);
        ASSERT_EQ(logos.size(), 1u);
        // The logo's layout place is (412, 324) with a size of 80 x 80; at 1.25 and 0.75 it is
        // drawn at (515, 243) with a size of 100 x 60.
        EXPECT_NEAR(logos[0].x, (l + 300) * s.sx, 0.01);
        EXPECT_NEAR(logos[0].y, (t + 240) * s.sy, 0.01);
        EXPECT_NEAR(logos[0].w, 80 * s.sx, 0.01);
        EXPECT_NEAR(logos[0].h, 80 * s.sy, 0.01);
        EXPECT_EQ(logos[0].colour, kUiWhite);
        EXPECT_EQ(logos[0].u1, 1.0f);
        EXPECT_EQ(logos[0].v1, 1.0f);
    }
}

TEST_F(CreditsTest, TheTextsDarkenTheWoodAndTheLogoIsAlphaBlendedAfterTheChildren) {
    // The order is read from positions in one recorded list, and the blend state is found by
    // replaying that list up to a position.
    const std::vector<UiOp> ops = Draw();
    // The first page text follows every draw of the children (the buttons' labels).
    size_t firstPage = ops.size(), lastChild = 0, logo = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        const UiOp& op = ops[i];
        if (op.kind == UiOp::kText && op.colour == CDlgCreditsMenu::kTextColour) {
            firstPage = std::min(firstPage, i);
        } else if (op.kind == UiOp::kSprite && op.texture == "TEXTURE_GUI_LOGO_ORBELLA") {
            logo = i;
        } else if ((op.kind == UiOp::kSprite || op.kind == UiOp::kText) &&
                   op.texture.rfind("TEXTURE_GUI_BUTTON", 0) == 0) {
            lastChild = i;
        }
    }
    ASSERT_LT(firstPage, ops.size());
    EXPECT_LT(lastChild, firstPage);
    EXPECT_GT(logo, firstPage);
    // The blend factors in force at the first page text and at the logo.
    auto factorsAt = [&](size_t at) {
        uint32_t src = 0, dst = 0, on = 0;
        for (size_t i = 0; i < at; ++i) {
            if (ops[i].kind != UiOp::kRenderState) {
                continue;
            }
            src = ops[i].state == D3DRS_SRCBLEND ? ops[i].value : src;
            dst = ops[i].state == D3DRS_DESTBLEND ? ops[i].value : dst;
            on = ops[i].state == D3DRS_ALPHABLENDENABLE ? ops[i].value : on;
        }
        return std::vector<uint32_t>{on, src, dst};
    };
    // These factors multiply the wood by one minus the text's colour, so light text darkens it: a
    // source channel of 0xC0 leaves 1 - 192 / 255, about a quarter.
    EXPECT_EQ(factorsAt(firstPage),
              (std::vector<uint32_t>{1, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR}));
    EXPECT_EQ(ops[firstPage].texture, "FONT_MENU_TEXTURE");
    EXPECT_EQ(factorsAt(logo), (std::vector<uint32_t>{1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}));
    // Afterwards blending is off and stage 0 empty.
    EXPECT_EQ(factorsAt(ops.size())[0], 0u);
    // This has to be the very last operation, so anything drawn after the stage is emptied fails
    // here.
    EXPECT_TRUE(ops.back().kind == UiOp::kTexture && ops.back().texture.empty());

    // Without a host, nothing is drawn.
    HRESULT result = S_OK;
    GuiOwner* none = nullptr;
    EXPECT_EQ(dialog_.Render(none), E_FAIL);
    (void)result;
}

TEST_F(CreditsTest, AMissingHeadingKeyGivesAnEmptyHeading) {
    // Nothing is put into this table, so a lookup of any key the page asks for misses.
    StringTable few;
    host_.strings = &few;
    const std::vector<UiOp> ops = Draw();
    size_t footers = 0;
    for (const UiOp& op : PageTexts(ops)) {
        // Only texts with glyphs count, so an empty heading passes whether it is recorded with
        // zero glyphs or not drawn at all. Of the full page's 28 texts, 13 drop out this way.
        footers += op.glyphs > 0 ? 1 : 0;
    }
    // Only our own texts remain: 12 credit texts and three footer lines.
    EXPECT_EQ(footers, 15u);
    // The logo does not depend on the string table and is still drawn once.
    EXPECT_EQ(Logos(ops).size(), 1u);
}

}  // namespace
