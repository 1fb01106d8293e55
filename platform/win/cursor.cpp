#include "platform/win/cursor.h"

#include <SDL.h>

#include "platform/win/backend.h"

namespace {

struct CursorState {
    int displayCount = 0;
    PlatformCursor shape = PlatformCursor::Arrow;
    int x = 0;
    int y = 0;
};

CursorState g_cursor;

void ApplyToSdl() {
    if (PlatformIsHeadless() || SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    SDL_ShowCursor(PlatformIsCursorVisible() ? SDL_ENABLE : SDL_DISABLE);
}

bool HasPointer() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr ||
           (SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0);
}

}  // namespace

int PlatformShowCursor(bool show) {
    g_cursor.displayCount += show ? 1 : -1;
    ApplyToSdl();
    return g_cursor.displayCount;
}

void PlatformSetCursor(PlatformCursor cursor) {
    g_cursor.shape = cursor;
    ApplyToSdl();
}

bool PlatformIsCursorVisible() {
    return g_cursor.displayCount >= 0 && g_cursor.shape == PlatformCursor::Arrow;
}

void PlatformGetCursorPos(const PlatformWindow* window, int* x, int* y) {
    *x = g_cursor.x;
    *y = g_cursor.y;
    if (PlatformIsHeadless() || window == nullptr || window->Native() == nullptr) {
        return;
    }
    // A video driver without a pointer (SDL's offscreen and dummy drivers) never moves SDL's
    // mouse: the last position the events gave stands.
    if (!HasPointer()) {
        return;
    }
    // Inside the window SDL's own record is exact; outside it only the desktop position helps.
    if (SDL_GetMouseFocus() == window->Native()) {
        SDL_GetMouseState(x, y);
        return;
    }
    int globalX = 0;
    int globalY = 0;
    int windowX = 0;
    int windowY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(window->Native(), &windowX, &windowY);
    *x = globalX - windowX;
    *y = globalY - windowY;
}

void PlatformNoteCursorPos(int x, int y) {
    g_cursor.x = x;
    g_cursor.y = y;
}

void PlatformResetCursor() {
    g_cursor = CursorState{};
}
