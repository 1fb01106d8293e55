#pragma once

// The application's one top-level window.
//
// The OpenGL device makes its context on Native(): the window is created with SDL_WINDOW_OPENGL
// and the pixel-format attributes set (RGBA 8888, 24-bit depth, 8-bit stencil, double buffering,
// compatibility profile). A device that needs other attributes that only take effect at window
// creation (multisampling) sets them with SDL_GL_SetAttribute and then calls Recreate().
//
// In the headless backend (tests) no SDL window exists: Native() is null and the window only
// keeps its position, size, style and title.

#include <cstdint>
#include <string>

#include "platform/result.h"
#include "platform/win/geometry.h"

struct SDL_Window;
class PlatformWindow;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// The window procedure: every message the queue dispatches to this window comes here.
using PlatformWndProc = LRESULT (*)(PlatformWindow* window, uint32_t message, WPARAM wParam,
                                    LPARAM lParam);

// Style words as the engine stores them; only the bits below mean anything here.
inline constexpr uint32_t WS_POPUP = 0x80000000u;
inline constexpr uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr uint32_t WS_CAPTION = 0x00C00000u;
inline constexpr uint32_t WS_SYSMENU = 0x00080000u;
inline constexpr uint32_t WS_EX_APPWINDOW = 0x00040000u;

struct PlatformWindowDesc {
    int x = 0;
    int y = 0;
    int clientWidth = 640;
    int clientHeight = 480;
    uint32_t style = WS_CAPTION | WS_SYSMENU;  // WS_POPUP gives a window without a frame
    bool fullscreen = false;
    std::string title;  // Windows-1252
};

class PlatformWindow {
public:
    PlatformWindow();
    ~PlatformWindow();
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    // Creates the window hidden unless the style has WS_VISIBLE; E_FAIL when the system refuses.
    HRESULT Create(const PlatformWindowDesc& desc);
    void Destroy();
    bool IsCreated() const;

    // Makes a fresh system window with the same position, size, style and title.
    HRESULT Recreate();

    void Show();
    void Hide();
    bool IsVisible() const;

    // Caption or pop-up look (and WS_VISIBLE) from a style word.
    void SetStyle(uint32_t style);
    uint32_t Style() const;
    void SetClientSize(int width, int height);
    void GetClientSize(int* width, int* height) const;
    // (0, 0, width, height) of the client area.
    RECT GetClientRect() const;
    void SetPosition(int x, int y);
    void GetPosition(int* x, int* y) const;
    HRESULT SetFullscreen(bool fullscreen);
    bool IsFullscreen() const;
    void SetTitle(const std::string& title1252);
    const std::string& Title() const;

    // Asks the window to close as the user's close button does (through SDL's event queue, or
    // straight to the pump in the headless backend).
    void RequestClose();

    // Whether the window has the keyboard focus (the engine's "active window").
    bool IsActive() const;

    void SetWindowProc(PlatformWndProc proc);
    PlatformWndProc WindowProc() const;
    void SetUserData(void* data);
    void* UserData() const;

    // The SDL window (null in the headless backend or before Create).
    SDL_Window* Native() const;
    // SDL's id of the window, 0 when there is none.
    uint32_t NativeId() const;

    // Used by the event pump.
    void SetActive(bool active);
    void NoteMoved(int x, int y);
    void NoteResized(int width, int height);
    bool DestroyPosted() const;
    void NoteDestroyPosted();

private:
    HRESULT CreateNative();
    void DestroyNative();
    void ApplyStyleToNative();

    PlatformWindowDesc m_desc;
    bool m_created = false;
    bool m_visible = false;
    bool m_active = false;
    bool m_videoInitialised = false;
    bool m_destroyPosted = false;
    PlatformWndProc m_proc = nullptr;
    void* m_userData = nullptr;
    SDL_Window* m_native = nullptr;
};

// The window that currently exists, or null (the engine has one window).
PlatformWindow* PlatformMainWindow();

// The OpenGL attributes every window of the program asks SDL for before it is made: 8-bit colour
// and alpha, 24-bit depth, 8-bit stencil, double-buffered, compatibility profile.
void PlatformSetDefaultGlAttributes();
