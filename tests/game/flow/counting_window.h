#pragma once

// A window for the game-flow tests that counts what the GUI gives it: its updates, its keys and
// its mouse events. Put it below the desktop (and give it the focus for keys); its destructor
// takes it out of the tree again.

#include "engine/core/mirn_mini_input.h"
#include "engine/gui/mirn_wnd.h"

class CountingWindow : public CMirnWnd {
public:
    HRESULT Update(double dt) override {
        ++updates;
        return CMirnWnd::Update(dt);
    }
    void OnMouse(const GuiEvent&) override { ++mouse; }
    void OnKey(const GuiEvent&) override { ++keys; }

    int updates = 0;
    int keys = 0;
    int mouse = 0;
};
