// A small application on the engine frame, to start while the game does not exist yet: a window
// with the device, the GUI root and one button. A click on the button changes the background;
// closing the window ends the program. The start-up goes to "Game.log" in the working folder,
// and the configuration files are made there ("scripts/config/sysinit.vsc", "3dinit.vsc").

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "engine/gui/app_main.h"
#include "engine/gui/mirn_3d_game.h"
#include "engine/gui/mirn_button.h"
#include "engine/gui/mirn_wnd.h"
#include "platform/gfx/d3d8.h"

namespace {

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
};

// A flat rectangle in screen pixels.
void FillRect(IDirect3DDevice8* device, const GuiRect& r, uint32_t color) {
    const float l = static_cast<float>(r.left);
    const float t = static_cast<float>(r.top);
    const float rt = static_cast<float>(r.right);
    const float b = static_cast<float>(r.bottom);
    const ScreenVertex quad[4] = {
        {l, t, 0.5f, 1.0f, color},
        {rt, t, 0.5f, 1.0f, color},
        {l, b, 0.5f, 1.0f, color},
        {rt, b, 0.5f, 1.0f, color},
    };
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
}

class DemoButton : public CMirnButton {
public:
    HRESULT Render(GuiOwner* app) override {
        Mirn3D* mirn = app != nullptr ? app->GetMirn3D() : nullptr;
        if (mirn == nullptr || mirn->GetDevice() == nullptr) {
            return S_OK;
        }
        int32_t x = 0;
        int32_t y = 0;
        GetMousePos(&x, &y);
        const bool over = HitTest(x, y) == 2;
        const bool pressed = over && IsMouseButtonDown(0);
        const uint32_t face = pressed ? 0xFF3060A0u : (over ? 0xFF80B0F0u : 0xFF5080C0u);
        GuiRect frame = GetScreenRect();
        FillRect(mirn->GetDevice(), frame, 0xFFE0E0E0u);
        frame.left += 3;
        frame.top += 3;
        frame.right -= 3;
        frame.bottom -= 3;
        FillRect(mirn->GetDevice(), frame, face);
        return S_OK;
    }
};

class DemoDesktop : public CMirnWnd {
public:
    void OnNotify(int32_t id, int32_t code) override {
        if (id == kButtonId && code == GN_CLICK) {
            ++clicks;
        }
    }
    static constexpr int32_t kButtonId = 1;
    uint32_t clicks = 0;
};

class DemoApp : public CMirn3DGame {
public:
    HRESULT OnInit() override {
        m_wndRoot.SetLayoutRect(0, 0, 640, 480);
        m_wndRoot.SetFlags(kGuiVisible);
        m_desktop.SetLayoutRect(0, 0, 640, 480);
        m_desktop.SetFlags(kGuiVisible);
        m_button.SetLayoutRect(260, 210, 380, 270);
        m_button.SetFlags(kGuiVisible | kGuiFocusable);
        m_wndRoot.AddChild(&m_desktop, 1);
        m_desktop.AddChild(&m_button, DemoDesktop::kButtonId);
        m_wndRoot.SetOwner(GetGuiOwner());
        return CMirn3DGame::OnInit();  // scales the tree to the back buffer
    }

    HRESULT Render() override {
        IDirect3DDevice8* device = m_device.GetDevice();
        if (device == nullptr) {
            return E_FAIL;
        }
        static constexpr uint32_t kBackgrounds[] = {0xFF202830u, 0xFF302020u, 0xFF203020u};
        const uint32_t background = kBackgrounds[m_desktop.clicks % 3];
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        if (FAILED(device->BeginScene())) {
            return S_OK;  // nothing to draw into this frame
        }
        CMirn3DGame::Render();
        DrawCursor(device);
        device->EndScene();
        device->Present();
        return S_OK;
    }

private:
    // The exclusive input setting (the default) hides the system cursor: draw one.
    void DrawCursor(IDirect3DDevice8* device) {
        if (GetInputExclusive() == 0) {
            return;
        }
        POINT mouse;
        m_input.GetMousePos(&mouse);
        FillRect(device, GuiRect{mouse.x, mouse.y, mouse.x + 8, mouse.y + 8}, 0xFFFFFFFFu);
        FillRect(device, GuiRect{mouse.x + 1, mouse.y + 1, mouse.x + 7, mouse.y + 7}, 0xFF000000u);
    }

    DemoDesktop m_desktop;
    DemoButton m_button;
};

}  // namespace

int main() {
    // The configuration folder of the runtime tree; its files are made by the application.
    std::error_code ignored;
    std::filesystem::create_directories("scripts/config", ignored);
    DemoApp app;
    return RunApplication(app);
}
