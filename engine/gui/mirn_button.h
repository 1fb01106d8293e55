#pragma once

#include "engine/gui/mirn_wnd.h"

// The plain push button: a left release over it is a click (a press elsewhere does not matter),
// Enter while it has the focus activates it. It draws nothing; the skinned buttons do.
class CMirnButton : public CMirnWnd {
    MIRN_DECLARE_CLASS(CMirnButton)

public:
    CMirnButton();

    void OnMouse(const GuiEvent& event) override;
    void OnKey(const GuiEvent& event) override;
};
