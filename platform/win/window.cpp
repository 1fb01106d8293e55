/*
 * Implements a window as a stored description plus an optional SDL window. Without a display there
 * is no SDL window, and the same calls work on the description and flags alone. Create registers
 * the window in a process-wide list and Destroy takes it out again together with its queued
 * messages. Changes made by the program go to both the description and SDL, while the Note methods
 * only record what has already happened.
 */
#include "platform/win/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/win/backend.h"
#include "platform/win/event_pump.h"
#include "platform/win/messages.h"
#include "platform/win/text_1252.h"

namespace {

// The pointers are not owned. Creation order is kept, because PlatformMainWindow takes the first
// entry.
std::vector<PlatformWindow*>& Windows() {
    static std::vector<PlatformWindow*> windows;
    return windows;
}

}  // namespace

// SDL reads these attributes when it creates an OpenGL window, so they have to be set before
// CreateNative.
void PlatformSetDefaultGlAttributes() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

PlatformWindow::PlatformWindow() = default;

PlatformWindow::~PlatformWindow() {
    Destroy();
}

HRESULT PlatformWindow::Create(const PlatformWindowDesc& desc) {
    // Any earlier window goes first, so one object is never listed twice.
    Destroy();
    m_desc = desc;
    // A size of zero or less becomes 1, so SDL is asked for a window with a real area.
    m_desc.clientWidth = std::max(1, desc.clientWidth);
    m_desc.clientHeight = std::max(1, desc.clientHeight);
    m_visible = (desc.style & WS_VISIBLE) != 0;
    if (!PlatformIsHeadless()) {
        // SDL counts the starts of a subsystem. The flag pairs this window's start with one quit
        // in Destroy, so other users of video keep running.
        if (!m_videoInitialised) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                std::fprintf(stderr, "Video start failed: %s\n", SDL_GetError());
                return E_FAIL;
            }
            m_videoInitialised = true;
        }
        PlatformSetDefaultGlAttributes();
        if (FAILED(CreateNative())) {
            return E_FAIL;
        }
    }
    // Reached only when the native part succeeded or is not needed. After a failure the window
    // stays unlisted, and a video start already made is released by the next Destroy or the
    // destructor.
    m_created = true;
    m_active = m_visible;
    Windows().push_back(this);
    return S_OK;
}

HRESULT PlatformWindow::CreateNative() {
    Uint32 flags = SDL_WINDOW_OPENGL | (m_visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if ((m_desc.style & WS_POPUP) != 0) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    if (m_desc.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN;
    }
    m_native = SDL_CreateWindow(Cp1252ToUtf8(m_desc.title).c_str(), m_desc.x, m_desc.y,
                                m_desc.clientWidth, m_desc.clientHeight, flags);
    if (m_native == nullptr) {
        std::fprintf(stderr, "Window creation failed: %s\n", SDL_GetError());
        return E_FAIL;
    }
    return S_OK;
}

// Replaces only the SDL window, built again from the current description. The list position,
// window procedure, user data and queued messages stay. If creation fails, the window still counts
// as created but has no SDL window.
HRESULT PlatformWindow::Recreate() {
    if (!m_created) {
        return E_FAIL;
    }
    if (PlatformIsHeadless()) {
        return S_OK;
    }
    DestroyNative();
    return CreateNative();
}

void PlatformWindow::DestroyNative() {
    if (m_native != nullptr) {
        SDL_DestroyWindow(m_native);
        m_native = nullptr;
    }
}

// Can be called in any state, even after a failed Create or twice in a row. The SDL window must go
// before the video subsystem is quit. The description, procedure and user data are kept for a
// later Create.
void PlatformWindow::Destroy() {
    if (m_created) {
        PlatformDropMessagesOf(this);
        auto& windows = Windows();
        windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    }
    DestroyNative();
    if (m_videoInitialised) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_videoInitialised = false;
    }
    m_created = false;
    m_visible = false;
    m_active = false;
    m_destroyPosted = false;
}

bool PlatformWindow::IsCreated() const {
    return m_created;
}

void PlatformWindow::Show() {
    m_visible = true;
    // The style bit follows the flag, so Style and IsVisible agree.
    m_desc.style |= WS_VISIBLE;
    m_active = true;
    if (m_native != nullptr) {
        SDL_ShowWindow(m_native);
        SDL_RaiseWindow(m_native);
    }
}

void PlatformWindow::Hide() {
    m_visible = false;
    m_desc.style &= ~WS_VISIBLE;
    m_active = false;
    if (m_native != nullptr) {
        SDL_HideWindow(m_native);
    }
}

bool PlatformWindow::IsVisible() const {
    return m_visible;
}

void PlatformWindow::SetStyle(uint32_t style) {
    m_desc.style = style;
    if (m_native != nullptr) {
        SDL_SetWindowBordered(m_native, (style & WS_POPUP) != 0 ? SDL_FALSE : SDL_TRUE);
    }
    // Shows or hides only on a real change. Setting WS_POPUP alone on a visible window removes the
    // border and then hides it.
    if ((style & WS_VISIBLE) != 0 && !m_visible) {
        Show();
    } else if ((style & WS_VISIBLE) == 0 && m_visible) {
        Hide();
    }
}

uint32_t PlatformWindow::Style() const {
    return m_desc.style;
}

void PlatformWindow::SetClientSize(int width, int height) {
    m_desc.clientWidth = std::max(1, width);
    m_desc.clientHeight = std::max(1, height);
    if (m_native != nullptr) {
        SDL_SetWindowSize(m_native, m_desc.clientWidth, m_desc.clientHeight);
    }
}

// Asks SDL when it has a window, as the real size may differ from the stored one. Either pointer
// may be null.
void PlatformWindow::GetClientSize(int* width, int* height) const {
    int w = m_desc.clientWidth;
    int h = m_desc.clientHeight;
    if (m_native != nullptr) {
        SDL_GetWindowSize(m_native, &w, &h);
    }
    if (width != nullptr) {
        *width = w;
    }
    if (height != nullptr) {
        *height = h;
    }
}

RECT PlatformWindow::GetClientRect() const {
    int w = 0;
    int h = 0;
    GetClientSize(&w, &h);
    return RECT{0, 0, w, h};
}

void PlatformWindow::SetPosition(int x, int y) {
    m_desc.x = x;
    m_desc.y = y;
    if (m_native != nullptr) {
        SDL_SetWindowPosition(m_native, x, y);
    }
}

// Reads the last position set or noted, without asking SDL.
void PlatformWindow::GetPosition(int* x, int* y) const {
    if (x != nullptr) {
        *x = m_desc.x;
    }
    if (y != nullptr) {
        *y = m_desc.y;
    }
}

HRESULT PlatformWindow::SetFullscreen(bool fullscreen) {
    // The description changes only after SDL has agreed, so a failed switch leaves the old mode
    // recorded.
    if (m_native != nullptr &&
        SDL_SetWindowFullscreen(m_native, fullscreen ? SDL_WINDOW_FULLSCREEN : 0) != 0) {
        std::fprintf(stderr, "Full-screen switch failed: %s\n", SDL_GetError());
        return E_FAIL;
    }
    m_desc.fullscreen = fullscreen;
    return S_OK;
}

bool PlatformWindow::IsFullscreen() const {
    return m_desc.fullscreen;
}

void PlatformWindow::SetTitle(const std::string& title1252) {
    m_desc.title = title1252;
    if (m_native != nullptr) {
        SDL_SetWindowTitle(m_native, Cp1252ToUtf8(title1252).c_str());
    }
}

const std::string& PlatformWindow::Title() const {
    return m_desc.title;
}

void PlatformWindow::RequestClose() {
    if (!m_created) {
        return;
    }
    // Without an SDL window the close event is routed at once, before this call returns. Otherwise
    // it goes through SDL's queue, like a close by the user, and is handled when events are next
    // pumped.
    if (m_native == nullptr) {
        PlatformEvent event;
        event.type = PlatformEventType::Close;
        PlatformRouteEvent(event);
        return;
    }
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(m_native);
    SDL_PushEvent(&e);
}

bool PlatformWindow::IsActive() const {
    return m_created && m_active;
}

void PlatformWindow::SetWindowProc(PlatformWndProc proc) {
    m_proc = proc;
}

PlatformWndProc PlatformWindow::WindowProc() const {
    return m_proc;
}

void PlatformWindow::SetUserData(void* data) {
    m_userData = data;
}

void* PlatformWindow::UserData() const {
    return m_userData;
}

SDL_Window* PlatformWindow::Native() const {
    return m_native;
}

// SDL's ids start at 1, so 0 can stand for no SDL window.
uint32_t PlatformWindow::NativeId() const {
    return m_native != nullptr ? SDL_GetWindowID(m_native) : 0;
}

void PlatformWindow::SetActive(bool active) {
    m_active = active;
}

// Makes no SDL call: the move has already happened, and setting the position again could cause
// another event.
void PlatformWindow::NoteMoved(int x, int y) {
    m_desc.x = x;
    m_desc.y = y;
}

void PlatformWindow::NoteResized(int width, int height) {
    m_desc.clientWidth = width;
    m_desc.clientHeight = height;
}

bool PlatformWindow::DestroyPosted() const {
    return m_destroyPosted;
}

// Stays set until Destroy clears it, so a reused window starts without the mark.
void PlatformWindow::NoteDestroyPosted() {
    m_destroyPosted = true;
}

// The oldest window still alive. When it is destroyed the next oldest takes its place, so the
// result should not be kept across a Destroy.
PlatformWindow* PlatformMainWindow() {
    const auto& windows = Windows();
    return windows.empty() ? nullptr : windows.front();
}
