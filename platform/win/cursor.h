#pragma once

#include "platform/win/window.h"

// The system cursor. As on the system the engine was written for, it shows only while the display
// count is not negative and a cursor shape (the arrow) is set.

// Adds 1 (show) or takes 1 (hide) from the display count; returns the new count.
int PlatformShowCursor(bool show);

enum class PlatformCursor { None, Arrow };
void PlatformSetCursor(PlatformCursor cursor);
bool PlatformIsCursorVisible();

// The cursor in the window's client coordinates (it may lie outside the client area).
void PlatformGetCursorPos(const PlatformWindow* window, int* x, int* y);

// The pump's record of the last mouse position inside the window.
void PlatformNoteCursorPos(int x, int y);

// Count 0, arrow set, cursor at (0, 0) (tests start from here).
void PlatformResetCursor();
