/*
 * Renders a small window tree through a device that records its calls, then reads back the first
 * vertex of each recorded draw to check place, colour and order. The list and button below draw
 * flat quads by way of DrawRect, which finds the device through the owner passed down by Render.
 * GUI state is shared between windows, so the test resets it at both ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/mirn_button.h"
#include "engine/gui/mirn_dlg.h"
#include "engine/gui/mirn_list_box.h"
#include "engine/render/mirn3d.h"
#include "engine/render/vertex_formats.h"
#include "platform/gfx/recording_device.h"
#include "tests/engine/gui/gui_test_support.h"

namespace {

constexpr uint32_t kRowColour = 0xFF102030;
constexpr uint32_t kSelectedColour = 0xFFFFFFFF;
constexpr uint32_t kButtonColour = 0xFFD1ECE2;

// Fails with E_FAIL when there is no owner or the owner has no device, so a tree can be rendered
// without graphics. The rectangle becomes a corner plus a size, with the full 0 to 1 texture
// range.
HRESULT DrawRect(GuiOwner* app, const GuiRect& r, uint32_t colour) {
    Mirn3D* device = app != nullptr ? app->GetMirn3D() : nullptr;
    if (device == nullptr) {
        return E_FAIL;
    }
    const D3DXVECTOR3 corner(static_cast<float>(r.left), static_cast<float>(r.top), 0.5f);
    return device->DrawSprite2D(&corner, static_cast<float>(r.Width()),
                                static_cast<float>(r.Height()), colour, 0.0f, 0.0f, 1.0f, 1.0f);
}

// The way a skinned list box draws: a quad per row through the device.
class QuadListBox : public CMirnListBox {
public:
    // Rows go first so that child windows land on top of them. Only the result of the rows is
    // returned.
    HRESULT Render(GuiOwner* app) override {
        const HRESULT result = DrawItems(app);
        CMirnWnd::Render(app);
        return result;
    }
    HRESULT DrawItem(GuiOwner* app, CMirnListBoxItem*, const GuiRect& row,
                     int32_t selected) override {
        return DrawRect(app, row, selected != 0 ? kSelectedColour : kRowColour);
    }
};

class QuadButton : public CMirnButton {
public:
    HRESULT Render(GuiOwner* app) override {
        DrawRect(app, GetScreenRect(), kButtonColour);
        return CMirnWnd::Render(app);
    }
};

class DeviceOwner : public TestOwner {
public:
    Mirn3D* GetMirn3D() override { return device; }
    // Not owned: the test keeps the device alive for as long as the tree renders.
    Mirn3D* device = nullptr;
};

struct Quad {
    float x, y;
    uint32_t colour;
};

TEST(GuiRender, ControlsDrawBackToFrontOnTheRecordingDevice) {
    ResetGuiState();
    auto setup = std::make_shared<RecordingSetup>();
    Mirn3D device;
    // The lambda holds its own share of the setup. It must be installed before Create.
    device.SetDirect3DCreator([setup](uint32_t) { return CreateRecordingDirect3D(setup); });
    ASSERT_EQ(device.Create(nullptr, 640, 480, 32, 0, 0, 0, 64, 64, 64, nullptr, 0, 0), S_OK);

    DeviceOwner owner;
    owner.device = &device;
    CMirnWnd root;
    CMirnDlg dialog;
    QuadListBox list;
    QuadButton button;
    root.AddChild(&dialog, 1);
    dialog.AddChild(&list, 3);
    dialog.AddChild(&button, 1);
    dialog.SetLayoutRect(0, 0, 400, 300);
    list.SetLayoutRect(20, 40, 220, 128);  // 88 high: 5 full rows of 16
    button.SetLayoutRect(300, 250, 380, 280);
    root.SetOwner(&owner);
    root.SetScale(1.0f, 1.0f);
    for (int i = 0; i < 8; ++i) {
        list.AddItem(std::to_string(i).c_str(), static_cast<uintptr_t>(i));
    }
    // Item 2 is the third row, which is why the loop below expects the selected colour at k == 2.
    list.SetCurSel(list.GetItemAt(2));

    // Hidden: nothing is drawn.
    setup->journal->Clear();
    EXPECT_EQ(root.Render(&owner), S_OK);
    EXPECT_EQ(setup->journal->Count("DrawPrimitive"), 0u);

    dialog.Show();
    setup->journal->Clear();
    EXPECT_EQ(root.Render(&owner), S_OK);
    std::vector<Quad> quads;
    for (const RecordedCall& call : setup->journal->Calls()) {
        if (call.name != "DrawPrimitive") {
            continue;
        }
        ASSERT_GE(call.vertices.size(), sizeof(VertexPRC2T1));
        VertexPRC2T1 first{};
        // Copied out because the recorded bytes need not be aligned for a vertex.
        std::memcpy(&first, call.vertices.data(), sizeof(first));
        quads.push_back(Quad{first.x, first.y, first.diffuse});
    }
    // The button (the tail) first, then the list box (the head) on top with its five rows.
    ASSERT_EQ(quads.size(), 6u);
    EXPECT_EQ(quads[0].colour, kButtonColour);
    // Rows start at y = 40, 56, 72, 88 and 104. The fifth ends at 120, and a sixth would end at
    // 136, past the bottom edge at 128.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(quads[1 + k].x, 20.0f);
        EXPECT_EQ(quads[1 + k].y, 40.0f + 16.0f * static_cast<float>(k));
        EXPECT_EQ(quads[1 + k].colour, k == 2 ? kSelectedColour : kRowColour);
    }
    dialog.Hide();
    ResetGuiState();
}

}  // namespace
