/*
 * Turns a press into either one click or a run of repeats, and draws the button as a plate with a
 * label. OnMouse starts and ends the press, Update adds up the hold time and sends the repeats,
 * and HitTest or a lost focus cancels the press. The repeating flag links them: Update sets it,
 * and the release reads it to decide whether a click is still due.
 */
#include "game/ui/btn_scroll.h"

#include "engine/render/font_metrics.h"
#include "game/ui/ui_skin.h"
#include "platform/input/dik.h"

MIRN_IMPLEMENT_CLASS(CBtnScroll, CMirnButton)

namespace {

UiSkinCache& ScrollSkin() {
    static UiSkinCache cache{
        {"TEXTURE_GUI_CONTROL_BLUE", UiSkinSource::kGuiGfx},
    };
    return cache;
}

constexpr float kLabelScale = 0.5f;
// The plate shows the texture's upper 39 of 64 rows.
constexpr float kPlateBottomV = 0.609375f;

}  // namespace

CBtnScroll::CBtnScroll() {
    // Clears the one bit and leaves the flags set by the base constructors.
    SetFlags(GetFlags() & ~static_cast<uint32_t>(kGuiFocusable));
}

void CBtnScroll::OnMouse(const GuiEvent& event) {
    // Mouse buttons other than the left (0) are ignored. The base handler is not called, so the
    // click is reported from here alone.
    if (event.param != 0) {
        return;
    }
    if (event.type == kGuiButtonDown) {
        m_bPressed = 1;
    } else if (event.type == kGuiButtonUp) {
        m_bPressed = 0;
        // A hold that has already sent repeats ends silently; otherwise the owner would scroll one
        // step more on release.
        if (m_bRepeating == 0) {
            NotifyParent(GN_CLICK);
        }
        m_bRepeating = 0;
        m_dHoldTime = 0.0;
    }
}

int32_t CBtnScroll::HitTest(int32_t x, int32_t y) {
    if (CMirnWnd::HitTest(x, y) == 2) {
        return 2;
    }
    // This test changes state: a point outside cancels the press, and the next Update then clears
    // the repeating flag.
    m_bPressed = 0;
    return 1;
}

HRESULT CBtnScroll::Update(double dt) {
    // The hold time stays when the press is cancelled: after leaving at 0.3 s, a new press needs
    // just over 0.2 s more to repeat.
    if (IsFocused() && m_bPressed == 1) {
        m_dHoldTime += dt;
    } else {
        m_bPressed = 0;
        m_bRepeating = 0;
    }
    if (m_dHoldTime > kRepeatDelay && m_bPressed == 1) {
        NotifyParent(GN_ACTIVATE);
        // The time is set, not reduced, so any excess is dropped. At 60 frames a second 0.48 grows
        // to 0.497 and then 0.513, which gives a repeat every second frame.
        m_dHoldTime = kRepeatRestart;
        m_bRepeating = 1;
    }
    return S_OK;
}

void CBtnScroll::OnKey(const GuiEvent& event) {
    CMirnButton::OnKey(event);
    CMirnWnd* parent = GetParent();
    if (event.type != kGuiKeyDown || parent == nullptr) {
        return;
    }
    if (event.param == DIK_UP) {
        parent->FocusPrevChild();
    } else if (event.param == DIK_DOWN) {
        parent->FocusNextChild();
    }
}

HRESULT CBtnScroll::Render(GuiOwner* app) {
    UiSkinCache& skin = ScrollSkin();
    if (!skin.Take(AsUiHost(app))) {
        return E_FAIL;
    }
    const UiPainter paint = UiPainter::ForHost(skin.GetDevice(), skin.GetHost());
    const GuiRect& rect = GetLayoutRect();
    const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
    const float w = static_cast<float>(rect.right) - l;
    const float h = static_cast<float>(rect.bottom) - t;
    const Texture* plate = skin.GetTexture(0);
    if (plate != nullptr) {
        // The texture repeats every 32 units across.
        paint.BindTexture(plate);
        // A plate 64 wide shows the texture twice across; the rows shown are stretched to the
        // button's height.
        paint.Sprite(l, t, w, h, 0, 0, w / 32, kPlateBottomV);
    }
    paint.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    // Without a font the plate stands alone and the draw still succeeds.
    if (skin.HasFont()) {
        const CMirnString label = LookupUiText(skin.GetHost(), GetName());
        const float scale = UiPainter::FitScale(label, skin.GetFont(), kLabelScale, w - 4);
        const float tw = UiPainter::TextWidth(label, skin.GetFont(), scale);
        // A smaller label keeps the middle of its line where the full-size one has it.
        const float drop = (kLabelScale - scale) * skin.GetFont()->LineHeight() / 2;
        paint.BindTexture(skin.GetFontTexture());
        paint.Text((w - tw) * 0.5f + l, t - 1 + drop, label, skin.GetFont(), skin.GetFontTexture(),
                   kUiLabelColour, scale, scale);
    }
    paint.BindTexture(nullptr);
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    return S_OK;
}
