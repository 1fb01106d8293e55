#pragma once

#include "engine/gui/mirn_slider.h"

// The game's horizontal slider (the volumes of the options dialog): the toolkit slider with the
// range 0 to 100 (dragging, Left and Right, GN_ACTIVATE on every change), drawn in the control
// skin with an opaque blue thumb and, while focused, the glow. Up moves the focus to the
// parent's previous focus stop, Down and Tab to the next; a mouse move over it takes the focus.
class CSlider : public CMirnSlider {
    MIRN_DECLARE_CLASS(CSlider)

public:
    static constexpr int32_t kMinimum = 0;
    static constexpr int32_t kMaximum = 100;

    // Range 0 to 100, value 0.
    CSlider();

    // E_FAIL, with nothing drawn, without a UiHost (or device). The bar and border as the edit
    // field's (25 units high), blending off, the thumb 3 units inside the thumb rectangle, 10
    // units wide and H - 6 high, then the glow while focused. Children are not drawn. Stage 0
    // ends without texture and with blending off, the factors SRCALPHA / INVSRCALPHA.
    HRESULT Render(GuiOwner* app) override;
    void OnMouse(const GuiEvent& event) override;
    void OnKey(const GuiEvent& event) override;
};
