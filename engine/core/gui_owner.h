#pragma once

#include <cstdint>

class Mirn3D;

// What the GUI windows need of the application that owns them. The application class
// implements it; tests give the windows a scripted owner.
class GuiOwner {
public:
    virtual ~GuiOwner() = default;

    // The design width and height, then the scale x (screen width over design width) and scale
    // y (screen height over design height).
    virtual void GetGuiScale(float scale[4]) const = 0;
    // The input state as of the last poll: the cursor in client pixels (the space of the
    // windows' screen rectangles), whether a mouse button (0 left to 3) is held, and whether a
    // key (DirectInput key code) is held.
    virtual void GetGuiMousePos(int32_t* x, int32_t* y) const = 0;
    virtual bool IsGuiMouseButtonDown(int32_t button) const = 0;
    virtual bool IsGuiKeyDown(uint32_t key) const = 0;
    // The running time in seconds, the sum of the frame times.
    virtual double GetTotalTime() const = 0;

    // Asked before a draggable window follows the mouse; 0 forbids the move.
    virtual int32_t AllowWindowDrag() { return 1; }
    // The hover key (the name) of the window under the mouse; null over none and while a modal
    // window is shown.
    virtual void OnHover(const char* /*key*/) {}
    // The drawing device; null for an application without one.
    virtual Mirn3D* GetMirn3D() { return nullptr; }
};
