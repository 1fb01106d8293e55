#pragma once

#include "engine/gui/mirn_button.h"

// The push button beside the game's lists and memos: a short click reports GN_CLICK; holding the
// left button on it reports GN_ACTIVATE again and again after a delay (the first once the hold
// time passes 0.5 s, then one per frame once another 0.02 s passed), so the owner scrolls on
// while it is held. No Tab stop (a click still focuses it); Up and Down move the focus among the
// parent's children. Draws a blue plate with its label centred on it, the same pressed or not.
//
// A press ends on the release, when the mouse leaves the button (the hit test, which runs in the
// search for the window under the mouse, clears it) or when it loses the focus. The hold time
// is not reset by leaving, so a new press may repeat sooner.
class CBtnScroll : public CMirnButton {
    MIRN_DECLARE_CLASS(CBtnScroll)

public:
    CBtnScroll();

    // Once per frame after the frame's events: the hold time and the repeats. Always S_OK.
    HRESULT Update(double dt) override;
    // E_FAIL, with nothing drawn, without a UiHost (or device). Afterwards stage 0 has no
    // texture and blending is off.
    HRESULT Render(GuiOwner* app) override;
    void OnMouse(const GuiEvent& event) override;
    void OnKey(const GuiEvent& event) override;
    // 2 inside the screen rectangle, edges included; outside the press ends and it gives 1.
    int32_t HitTest(int32_t x, int32_t y) override;

    int32_t IsPressed() const { return m_bPressed; }
    int32_t IsRepeating() const { return m_bRepeating; }
    double GetHoldTime() const { return m_dHoldTime; }

    // The hold time after which the repeats start, and the one a repeat leaves.
    static constexpr double kRepeatDelay = 0.5;
    static constexpr double kRepeatRestart = 0.48;

private:
    int32_t m_bPressed = 0;
    int32_t m_bRepeating = 0;
    double m_dHoldTime = 0.0;
};
