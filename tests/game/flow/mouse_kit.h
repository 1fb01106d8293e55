#pragma once

// The game-flow test kit, part three: a synthetic mouse over the started game. Table points and
// nodes are projected to client pixels through the game's camera, and every press, hold and
// release goes through the real input poll, so the controller picks what lies under the pixel.
//
//     class MyPicking : public MouseFlowTest {};
//     TEST_F(MyPicking, Something) {
//         ASSERT_EQ(Start(), S_OK);
//         EnterLaboratory();                        // the editor, simulation stopped
//         Press(TablePixel(0.5f, 0.0f));            // two frames: moved there, left button down
//         MoveTo(TablePixel(1.0f, 0.0f), 3);        // three frames of holding on the way
//         Release();                                // one frame: the button up
//         EXPECT_EQ(Finish(), S_OK);
//     }
//
// Each step runs whole frames at once (Start() first). Use the headless platform (`recording =
// true`): on SDL's offscreen driver the system cursor does not follow synthetic moves. The
// controller's per-frame update runs in every frame: by the frame itself once the frame calls it,
// else by the kit after the frame.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/mirn3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/zor_game.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/input/physical_key.h"
#include "tests/game/flow/flow_runner.h"

class MouseFlowTest : public GameFlowTest {
protected:
    CZORGame& Zor() { return *game().GetZorGame(); }
    ObjectTreeNode* Live(const char* name) {
        return game().GetSceneWorld()->GetLiveTree()->Find(name);
    }

    // The laboratory in the editor (or in play mode), off the start screen.
    void EnterLaboratory(bool playMode = false) {
        Zor().SetEditorLabModeFlags();
        Zor().m_bPlayMode = playMode ? 1 : 0;
    }

    // Client pixels of a table point (z = 0), of any world point, and of a node's position,
    // through the viewport and the transforms the device holds (those the picking unprojects
    // with).
    D3DXVECTOR3 TablePixel(float x, float y) { return WorldPixel(D3DXVECTOR3(x, y, 0.0f)); }
    D3DXVECTOR3 WorldPixel(const D3DXVECTOR3& p) {
        IDirect3DDevice8* device = game().GetMirn3D()->GetDevice();
        D3DXVECTOR3 out(0, 0, 0);
        if (device == nullptr) {
            ADD_FAILURE() << "no device";
            return out;
        }
        D3DVIEWPORT8 viewport{};
        D3DXMATRIX projection;
        D3DXMATRIX view;
        device->GetViewport(&viewport);
        device->GetTransform(D3DTS_PROJECTION, &projection);
        device->GetTransform(D3DTS_VIEW, &view);
        D3DXVec3Project(&out, &p, &viewport, &projection, &view, nullptr);
        return out;
    }
    D3DXVECTOR3 NodePixel(const ObjectTreeNode* node) {
        EXPECT_NE(node, nullptr);
        return WorldPixel(node != nullptr ? node->pos : D3DXVECTOR3(0, 0, 0));
    }

    // One frame with the events given so far for it; the controller's update after it unless
    // the frame ran one itself.
    void Step() {
        const uint32_t before = Zor().m_nFrameUpdates;
        Frame();
        if (Zor().m_nFrameUpdates == before) {
            Zor().Update(dt);
        }
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            Step();
        }
    }

    // The mouse moved to the pixel in the next frame (no button change), then that frame.
    void Hover(const D3DXVECTOR3& pixel) {
        Move(pixel);
        Step();
    }
    // Moved there in one frame and the button pressed in the next, as a hand does it (the press
    // anchors of the controller are where the mouse was in the frame before the press).
    void Press(const D3DXVECTOR3& pixel, int button = 0) {
        Hover(pixel);
        game().Button(NextFrame(), button, true);
        Step();
    }
    // The mouse goes to the pixel in n frames in equal steps (the button state as it is).
    void MoveTo(const D3DXVECTOR3& pixel, int frames = 1) {
        const float x0 = static_cast<float>(x_);
        const float y0 = static_cast<float>(y_);
        for (int i = 1; i <= frames; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(frames);
            Move(D3DXVECTOR3(x0 + (pixel.x - x0) * f, y0 + (pixel.y - y0) * f, 0.0f));
            Step();
        }
    }
    // The button released in the next frame, then that frame.
    void Release(int button = 0) {
        game().Button(NextFrame(), button, false);
        Step();
    }
    // Press at from, carried to to in the given frames, released there.
    void Drag(const D3DXVECTOR3& from, const D3DXVECTOR3& to, int frames = 3, int button = 0) {
        Press(from, button);
        MoveTo(to, frames);
        Release(button);
    }
    // A press and a release at the pixel.
    void Click(const D3DXVECTOR3& pixel, int button = 0) {
        Press(pixel, button);
        Release(button);
    }
    // A physical key down or up from the next frame on (no frame runs).
    void Key(uint16_t key, bool down) { game().Key(NextFrame(), key, down); }
    // The key pressed for one frame and released in the next.
    void Tap(uint16_t key) {
        Key(key, true);
        Step();
        Key(key, false);
        Step();
    }

private:
    int NextFrame() { return game().frames + 1; }
    void Move(const D3DXVECTOR3& pixel) {
        x_ = static_cast<int>(std::lround(pixel.x));
        y_ = static_cast<int>(std::lround(pixel.y));
        game().MouseMove(NextFrame(), x_, y_);
    }
    int x_ = 0;
    int y_ = 0;
};
