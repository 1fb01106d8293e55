#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/gui_owner.h"
#include "engine/gui/mirn_wnd.h"

// A scripted application: the windows read the mouse, buttons, keys and scale from here.
class TestOwner : public GuiOwner {
public:
    void GetGuiScale(float scale[4]) const override {
        scale[0] = 640.0f;
        scale[1] = 480.0f;
        scale[2] = sx;
        scale[3] = sy;
    }
    void GetGuiMousePos(int32_t* x, int32_t* y) const override {
        *x = mouseX;
        *y = mouseY;
    }
    bool IsGuiMouseButtonDown(int32_t button) const override { return buttons.count(button) != 0; }
    bool IsGuiKeyDown(uint32_t key) const override { return keys.count(key) != 0; }
    double GetTotalTime() const override { return time; }
    int32_t AllowWindowDrag() override { return allowDrag; }
    void OnHover(const char* key) override { hovers.push_back(key != nullptr ? key : "<null>"); }

    void MoveMouse(int32_t x, int32_t y) {
        mouseX = x;
        mouseY = y;
    }

    float sx = 1.0f;
    float sy = 1.0f;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    std::set<int32_t> buttons;
    std::set<uint32_t> keys;
    double time = 0.0;
    int32_t allowDrag = 1;
    std::vector<std::string> hovers;  // "<null>" for none
};

// A window that keeps what reached it.
class RecordingWnd : public CMirnWnd {
public:
    void OnNotify(int32_t id, int32_t code) override { notes.emplace_back(id, code); }
    void OnMouse(const GuiEvent& event) override { mouse.push_back(event.type); }
    void OnKey(const GuiEvent& event) override { keys.push_back(event.type); }

    std::vector<std::pair<int32_t, int32_t>> notes;
    std::vector<uint32_t> mouse;
    std::vector<uint32_t> keys;
};

// Every test starts without focus, capture or open modal windows.
inline void ResetGuiState() {
    CMirnWnd::SetFocus(nullptr);
    CMirnWnd::SetCapture(nullptr);
}

inline GuiEvent Ev(uint32_t type, int32_t param) {
    return GuiEvent{type, static_cast<uint32_t>(param)};
}

// A window with both rectangles set (scale 1).
template <class W>
void Place(W& window, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    window.SetLayoutRect(left, top, right, bottom);
    window.SetScreenRect(left, top, right, bottom);
}
