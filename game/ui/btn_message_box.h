#pragma once

#include "engine/gui/mirn_button.h"

class UiHost;

// The push button of the message and input boxes: the wooden button skin with a pressed look, a
// glow around the focused button, focus that follows the mouse, and focus moves with Tab, Up and
// Down among the parent's children. It reports to its parent as CMirnButton does (GN_CLICK on a
// left release, GN_ACTIVATE on Enter) with its id.
//
// Always drawn 32 units high from the top of its layout rectangle. Looks, worked out at every
// draw: normal; focused (normal pieces, then the glow); pressed (the focus, the left button held
// and the mouse over it: the pressed pieces, the label 2 right and 2 down, then the glow).
// Skin textures, the glow and the menu font are found once (class-wide, see UiSkinCache).
class CBtnMessageBox : public CMirnButton {
    MIRN_DECLARE_CLASS(CBtnMessageBox)

public:
    CBtnMessageBox() = default;

    // E_FAIL, with nothing drawn, without a UiHost (or device) or while a menu font entry is
    // missing. Afterwards stage 0 has no texture and blending is off.
    HRESULT Render(GuiOwner* app) override;
    void OnScale(float /*sx*/, float /*sy*/) override {}
    void OnMouse(const GuiEvent& event) override;
    void OnKey(const GuiEvent& event) override;

    float GetTextScaleX() const { return m_fTextScaleX; }
    float GetTextScaleY() const { return m_fTextScaleY; }

private:
    // True when the look is pressed: the focus, left button held, the mouse over the button.
    bool IsPressedLook(const UiHost* host);

    float m_fTextScaleX = 0.6f;
    float m_fTextScaleY = 0.6f;
};
