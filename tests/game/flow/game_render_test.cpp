// The frame's drawing on the golden start: the order of the passes on the recording device, the
// stencil shadows only with a D24S8 buffer and "Shadows", the pause banner and the software
// cursor under a GUI scale, frames without the pointer texture and the menu font, and the cursor
// in the read-back frame of the offscreen OpenGL device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/mirn3d.h"
#include "game/scene/object3d.h"
#include "game/simulation/zor_game.h"
#include "platform/gfx/gl_device.h"
#include "tests/game/flow/flow_runner.h"
#include "tests/game/ui/ui_journal.h"

namespace {

// One call of the frame's journal as the test reads it.
struct FrameOp {
    enum Kind { kBegin, kClear, kObject, kStencilOn, kSprite, kText, kEnd, kPresent };
    Kind kind;
    size_t index;        // position in the journal
    UiOp draw;           // sprites and texts
    uint32_t clear = 0;  // Clear's flags
};

class GameRender : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        recording = true;
    }

    // Leaves two objects of the live tree to be drawn: the first in layer 3, the second in the
    // overlay layer 10. The objects whose activity the on-screen display sets (the count digits
    // and the element symbol) are not taken.
    void KeepTwoObjects() {
        Object3DManager* objects = game().GetSceneWorld()->GetLiveTree()->GetObjectManager();
        Object3D* scene = nullptr;
        Object3D* overlay = nullptr;
        for (PtrListPos pos = objects->GetList()->GetHeadPosition(); pos != nullptr;) {
            Object3D* object = objects->GetList()->GetNextAs<Object3D>(pos);
            object->active = 0;
            const std::string owner =
                object->GetOwner() != nullptr ? object->GetOwner()->GetName() : "";
            if (object->GetModel() == nullptr || owner == "mo_number_small" ||
                owner == "mo_element_symbol") {
                continue;
            }
            if (scene == nullptr) {
                scene = object;
            } else if (overlay == nullptr) {
                overlay = object;
            }
        }
        ASSERT_NE(overlay, nullptr);
        scene->active = overlay->active = 1;
        scene->renderLayer = 3;
        overlay->renderLayer = 10;
    }

    // The journal of one frame, read as the frame's operations.
    std::vector<FrameOp> FrameOps() {
        std::vector<FrameOp> ops;
        std::string bound;
        uint32_t fvf = 0;
        const std::vector<RecordedCall>& calls = setup->journal->Calls();
        for (size_t i = 0; i < calls.size(); ++i) {
            const RecordedCall& call = calls[i];
            const std::string args = ui_kit_detail::Arguments(call);
            FrameOp op{FrameOp::kBegin, i, {}};
            if (call.name == "BeginScene") {
                op.kind = FrameOp::kBegin;
            } else if (call.name == "EndScene") {
                op.kind = FrameOp::kEnd;
            } else if (call.name == "Present") {
                op.kind = FrameOp::kPresent;
            } else if (call.name == "Clear") {
                op.kind = FrameOp::kClear;
                unsigned count = 0;
                std::sscanf(args.c_str(), "%u, 0x%X", &count, &op.clear);
            } else if (call.name == "DrawIndexedPrimitive") {
                op.kind = FrameOp::kObject;
            } else if (call.name == "SetRenderState" && args == "52, 1") {
                op.kind = FrameOp::kStencilOn;
            } else if (call.name == "SetTexture") {
                unsigned stage = 0;
                char name[64] = {};
                std::sscanf(args.c_str(), "%u, %63s", &stage, name);
                if (stage == 0) {
                    bound = name;
                }
                continue;
            } else if (call.name == "SetVertexShader") {
                std::sscanf(args.c_str(), "%x", &fvf);
                continue;
            } else if (call.name == "DrawPrimitive") {
                // The sprites and texts on the screen; the scene's strips and texts are not.
                if (fvf != kFvfPRC2T1) {
                    continue;
                }
                op.draw = ui_kit_detail::ReadDraw(call, bound);
                op.kind = op.draw.kind == UiOp::kText ? FrameOp::kText : FrameOp::kSprite;
            } else {
                continue;
            }
            ops.push_back(op);
        }
        return ops;
    }
    static std::vector<FrameOp> Only(const std::vector<FrameOp>& ops, FrameOp::Kind kind) {
        std::vector<FrameOp> out;
        for (const FrameOp& op : ops) {
            if (op.kind == kind) {
                out.push_back(op);
            }
        }
        return out;
    }
    std::string PointerName() {
        const GfxEntry* pointer = game().GetMousePointerTexture();
        return pointer != nullptr ? RecordingName(pointer->GetTexture()->GetTexture()) : "none";
    }
    // Moves the mouse in the next frame, which runs fixed steps that take its position.
    void MoveMouse(int x, int y) {
        game().MouseMove(game().frames + 1, x, y);
        Frame();
    }
    // One frame with a fresh journal.
    std::vector<FrameOp> DrawFrame() {
        setup->journal->Clear();
        Frame();
        return FrameOps();
    }
};

// Shadows on a D24S8 buffer, paused, under a GUI scale of (2.0, 1.5): every pass in its order.
TEST_F(GameRender, JournalShowsThePassesInOrder) {
    tree.deviceWidth = 2048;
    tree.deviceHeight = 1152;
    ASSERT_EQ(Start(), S_OK);
    FlowGame& g = game();
    ASSERT_EQ(g.GetDevice().GetPresentParameters()->AutoDepthStencilFormat, D3DFMT_D24S8);
    ASSERT_FLOAT_EQ(g.GetGuiScaleX(), 2.0f);
    ASSERT_FLOAT_EQ(g.GetGuiScaleY(), 1.5f);
    Frame();
    MoveMouse(300, 200);
    ASSERT_EQ(g.GetMouseX(), 300);
    KeepTwoObjects();
    g.SetOptionValue(GameOption::Shadows, 1);
    g.SetPaused(1);
    g.GetDlgCreditsMenu()->Show();
    const std::vector<FrameOp> ops = DrawFrame();
    g.GetDlgCreditsMenu()->Hide();

    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front().kind, FrameOp::kBegin);
    const std::vector<FrameOp> clears = Only(ops, FrameOp::kClear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].clear, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    const std::vector<FrameOp> objects = Only(ops, FrameOp::kObject);
    const std::vector<FrameOp> stencil = Only(ops, FrameOp::kStencilOn);
    ASSERT_FALSE(objects.empty());
    ASSERT_FALSE(stencil.empty());
    EXPECT_GT(objects.front().index, clears[0].index);
    EXPECT_LT(objects.front().index, stencil.front().index);  // the scene before its shadows

    // The darkening quad over the whole display mode, then the layer-10 object over it.
    const std::vector<FrameOp> sprites = Only(ops, FrameOp::kSprite);
    const FrameOp* shade = nullptr;
    for (const FrameOp& op : sprites) {
        if (op.draw.colour == 0x80000000u) {
            shade = &op;
        }
    }
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->draw.x, 0.0f);
    EXPECT_EQ(shade->draw.y, 0.0f);
    EXPECT_EQ(shade->draw.w, 2048.0f);
    EXPECT_EQ(shade->draw.h, 1152.0f);
    EXPECT_GT(shade->index, stencil.front().index);
    EXPECT_GT(objects.back().index, shade->index);
    EXPECT_EQ(g.GetSceneWorld()->GetLiveTree()->GetObjectManager()->drawnCount, 2u);

    // The GUI, the banner and the cursor last, then EndScene and Present.
    size_t gui = 0;
    for (const FrameOp& op : sprites) {
        gui += op.index > objects.back().index && op.draw.texture != PointerName() ? 1 : 0;
    }
    EXPECT_GT(gui, 0u);
    const std::vector<FrameOp> texts = Only(ops, FrameOp::kText);
    ASSERT_FALSE(texts.empty());
    const FrameOp& banner = texts.back();
    EXPECT_EQ(banner.draw.glyphs, 5u);
    EXPECT_FLOAT_EQ(banner.draw.y, 570.0f);
    const FontMetrics* font = g.GetMenuFont()->GetFont();
    const float w = Mirn3D::GetTextWidth("Pause", 5, font, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(banner.draw.x, (1024.0f - w) * 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(banner.draw.scaleX, 2.0f);
    EXPECT_FLOAT_EQ(banner.draw.scaleY, 1.5f);
    const FrameOp& cursor = sprites.back();
    EXPECT_GT(cursor.index, banner.index);
    EXPECT_EQ(cursor.draw.texture, PointerName());
    EXPECT_EQ(cursor.draw.x, 300.0f - 8.0f);
    EXPECT_EQ(cursor.draw.y, 200.0f - 8.0f);
    EXPECT_EQ(cursor.draw.w, 96.0f);
    EXPECT_EQ(cursor.draw.h, 96.0f);
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[ops.size() - 2].kind, FrameOp::kEnd);
    EXPECT_EQ(ops.back().kind, FrameOp::kPresent);

    // Without "Shadows", and unpaused: no shadow pass, no banner.
    g.SetOptionValue(GameOption::Shadows, 0);
    g.SetPaused(0);
    const std::vector<FrameOp> plain = DrawFrame();
    EXPECT_EQ(Only(plain, FrameOp::kStencilOn).size(), 0u);
    for (const FrameOp& op : Only(plain, FrameOp::kSprite)) {
        EXPECT_NE(op.draw.colour, 0x80000000u);
    }
    for (const FrameOp& op : Only(plain, FrameOp::kText)) {
        EXPECT_FALSE(op.draw.glyphs == 5u && op.draw.y == 570.0f);  // the banner
    }
    EXPECT_EQ(Only(plain, FrameOp::kSprite).back().draw.texture, PointerName());
    // Without the software cursor no cursor quad.
    g.SetOptionValue(GameOption::SoftwareCursor, 0);
    for (const FrameOp& op : Only(DrawFrame(), FrameOp::kSprite)) {
        EXPECT_NE(op.draw.texture, PointerName());
    }
    Finish();
    ExpectGoldenStart();
}

// A depth buffer without stencil: only the depth buffer is cleared and no shadows are drawn,
// whatever "Shadows" says; the controller prepares each frame.
TEST_F(GameRender, D16DrawsNoShadows) {
    setup->depthFormats = {D3DFMT_D16};
    ASSERT_EQ(Start(), S_OK);
    ASSERT_EQ(game().GetDevice().GetPresentParameters()->AutoDepthStencilFormat, D3DFMT_D16);
    game().SetOptionValue(GameOption::Shadows, 1);
    Frame();
    // The controller's pre-draw step hides the element symbol before every frame.
    CZORGame* zor = game().GetZorGame();
    ASSERT_NE(zor->m_pElementSymbol, nullptr);
    zor->m_pElementSymbol->active = 1;
    const std::vector<FrameOp> ops = DrawFrame();
    // The on-screen display leaves it active; the next frame's pre-draw step hides it again.
    EXPECT_EQ(zor->m_pElementSymbol->active, 1);
    zor->PrepareRender();
    EXPECT_EQ(zor->m_pElementSymbol->active, 0);
    const std::vector<FrameOp> clears = Only(ops, FrameOp::kClear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].clear, D3DCLEAR_ZBUFFER);
    EXPECT_EQ(Only(ops, FrameOp::kStencilOn).size(), 0u);
    for (const FrameOp& op : Only(ops, FrameOp::kSprite)) {
        EXPECT_NE(op.draw.colour, 0x80000000u);
    }
    EXPECT_EQ(ops.back().kind, FrameOp::kPresent);
    Finish();
    ExpectGoldenStart();
}

// Without the pointer texture and the menu font the frames still draw and present.
TEST_F(GameRender, MissingPointerAndFontStillDrawTheFrame) {
    using flow_tree_detail::GfxSection;
    std::string gui = FlowTreeFiles()["scripts/gfx/gui.vsc"];
    for (const std::string& section :
         {GfxSection("MOUSE_POINTER_TEXTURE", "MIRN3D_GFX_TEXTURE", "data/textures/pointer.tga"),
          GfxSection("FONT_MENU_FONT", "MIRN3D_GFX_FONT", "data/fonts/menu.fnt")}) {
        const size_t at = gui.find(section);
        ASSERT_NE(at, std::string::npos);
        gui.erase(at, section.size());
    }
    tree.files["scripts/gfx/gui.vsc"] = gui;
    ASSERT_EQ(Start(), S_OK);
    FlowGame& g = game();
    ASSERT_EQ(g.GetMousePointerTexture(), nullptr);
    ASSERT_EQ(g.GetMenuFont(), nullptr);
    Frame();
    MoveMouse(100, 120);
    g.SetPaused(1);
    const std::vector<FrameOp> ops = DrawFrame();
    EXPECT_EQ(Only(ops, FrameOp::kText).size(), 0u);
    const std::vector<FrameOp> sprites = Only(ops, FrameOp::kSprite);
    ASSERT_FALSE(sprites.empty());
    EXPECT_EQ(sprites.back().draw.texture, "null");
    EXPECT_EQ(sprites.back().draw.x, 100.0f - 4.0f * g.GetGuiScaleX());
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[ops.size() - 2].kind, FrameOp::kEnd);
    EXPECT_EQ(ops.back().kind, FrameOp::kPresent);
    Finish();
    ExpectGoldenStart();
}

constexpr int kWidth = 1024;  // the OpenGL frame's size
constexpr int kHeight = 768;

// The read-back frame of the OpenGL device: the pointer's colour fills the 48 x 48 square at the
// mouse (where the offscreen driver keeps it) and nothing around it; with "SoftwareCursor" 0
// none at all.
TEST_F(GameRender, CursorSquareInTheReadBackFrame) {
    recording = false;
    tree.deviceWidth = 1024;
    tree.deviceHeight = 768;
    tree.files["data/textures/pointer.tga"] = flow_tree_detail::TextureBytes(0xFF00FF00u);
    // The green pixels of the rectangle, clipped to the frame, and the rectangle's clipped area.
    auto green = [](const std::vector<uint32_t>& px, int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, kHeight); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x) {
                count += (px[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFF) == 0x00FF00 ? 1 : 0;
            }
        }
        return count;
    };
    auto area = [](int x0, int y0, int x1, int y1) {
        return std::max(0, std::min(x1, kWidth) - std::max(x0, 0)) *
               std::max(0, std::min(y1, kHeight) - std::max(y0, 0));
    };
    auto readBack = [](FlowGame& f) {
        std::vector<uint32_t> px;
        EXPECT_EQ(GfxReadBackBuffer(f.GetDevice().GetDevice(), 0, 0, kWidth, kHeight, &px), S_OK);
        px.resize(static_cast<size_t>(kWidth) * kHeight);
        return px;
    };
    FlowGame& g = game();
    g.OnFrame(3, [&](FlowGame& f) {
        ASSERT_FLOAT_EQ(f.GetGuiScaleX(), 1.0f);
        const std::vector<uint32_t> px = readBack(f);
        const int x0 = f.GetMouseX() - 4;
        const int y0 = f.GetMouseY() - 4;
        ASSERT_GT(area(x0, y0, x0 + 48, y0 + 48), 0);
        const int inside = green(px, x0, y0, x0 + 48, y0 + 48);
        EXPECT_EQ(inside, area(x0, y0, x0 + 48, y0 + 48));
        // A band of two pixels around the square.
        EXPECT_EQ(green(px, x0 - 2, y0 - 2, x0 + 50, y0 + 50), inside);
        // The colour buffer is never cleared by the frame: black for the next one.
        f.SetOptionValue(GameOption::SoftwareCursor, 0);
        f.GetDevice().GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    });
    g.OnFrame(4, [&](FlowGame& f) { EXPECT_EQ(green(readBack(f), 0, 0, kWidth, kHeight), 0); });
    EXPECT_EQ(Run(4), 0);
    ExpectGoldenStart();
}

}  // namespace
