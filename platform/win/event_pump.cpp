/*
 * Drains waiting events from SDL's queue or, when headless, from the event tape, and sends both
 * through the same routing. SDL events are first translated into a PlatformEvent, and kinds with
 * no counterpart are dropped there. Routing finds the target window, posts messages to it or
 * updates its state, and then passes key, text, mouse and focus events to the one installed sink.
 * The window step runs before the sink, so the cursor position and focus change are already noted
 * when the sink is called.
 */
#include "platform/win/event_pump.h"

#include <SDL.h>

#include <cstring>

#include "platform/win/backend.h"
#include "platform/win/cursor.h"
#include "platform/win/event_tape.h"
#include "platform/win/messages.h"
#include "platform/win/performance_counter.h"
#include "platform/win/window.h"

namespace {

PlatformInputSink g_sink = nullptr;

}  // namespace

// SDL counts the middle button before the right one, so subtracting one would swap them: 3 gives
// 1, while 2 stays 2. The -1 for other buttons makes FromSdlMouseButton drop the event.
int PlatformButtonFromSdl(int button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        default:
            return -1;
    }
}

namespace {

// Relies on FromSdl having reset *out, so each case sets only the fields it uses. False means the
// event goes no further, even though windowId is already filled in.
bool FromSdlWindowEvent(const SDL_WindowEvent& w, PlatformEvent* out) {
    out->windowId = w.windowID;
    switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out->type = PlatformEventType::Close;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out->type = PlatformEventType::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out->type = PlatformEventType::FocusLost;
            return true;
        case SDL_WINDOWEVENT_MOVED:
            out->type = PlatformEventType::Moved;
            out->x = w.data1;
            out->y = w.data2;
            return true;
        // SDL sends this for size changes made by the user and by program calls alike, and adds
        // SDL_WINDOWEVENT_RESIZED only for outside ones. Taking just this one covers both without
        // reporting a resize twice.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out->type = PlatformEventType::Resized;
            out->x = w.data1;
            out->y = w.data2;
            return true;
        default:
            return false;
    }
}

bool FromSdlMouseButton(const SDL_MouseButtonEvent& b, PlatformEvent* out) {
    const int button = PlatformButtonFromSdl(b.button);
    if (button < 0) {
        return false;
    }
    out->type = b.state == SDL_PRESSED ? PlatformEventType::MouseButtonDown
                                       : PlatformEventType::MouseButtonUp;
    out->windowId = b.windowID;
    out->button = button;
    out->x = b.x;
    out->y = b.y;
    return true;
}

bool FromSdl(const SDL_Event& e, PlatformEvent* out) {
    *out = PlatformEvent{};
    switch (e.type) {
        // A quit names no window, so windowId keeps its default; WindowOf takes 0 to mean the main
        // window.
        case SDL_QUIT:
            out->type = PlatformEventType::Close;
            return true;
        case SDL_WINDOWEVENT:
            return FromSdlWindowEvent(e.window, out);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out->type =
                e.type == SDL_KEYDOWN ? PlatformEventType::KeyDown : PlatformEventType::KeyUp;
            out->windowId = e.key.windowID;
            // The scancode names the physical key whatever the keyboard layout; characters come
            // separately as text events. SDL's scancodes stay below 512, so 16 bits hold them.
            out->key = static_cast<uint16_t>(e.key.keysym.scancode);
            out->repeat = e.key.repeat != 0;
            return true;
        case SDL_TEXTINPUT:
            out->type = PlatformEventType::Text;
            out->windowId = e.text.windowID;
            // The copy below takes SDL's whole fixed array, so the destination must be at least as
            // large.
            static_assert(sizeof(out->text) >= sizeof(e.text.text));
            std::memcpy(out->text, e.text.text, sizeof(e.text.text));
            out->text[sizeof(out->text) - 1] = '\0';
            return true;
        case SDL_MOUSEMOTION:
            out->type = PlatformEventType::MouseMove;
            out->windowId = e.motion.windowID;
            out->x = e.motion.x;
            out->y = e.motion.y;
            out->dx = e.motion.xrel;
            out->dy = e.motion.yrel;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return FromSdlMouseButton(e.button, out);
        case SDL_MOUSEWHEEL:
            out->type = PlatformEventType::MouseWheel;
            out->windowId = e.wheel.windowID;
            // A flipped wheel reports the opposite sign, so it is negated to give one direction
            // for both settings: a flipped -1 becomes 1.
            out->wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            // A purely sideways scroll has y = 0 and is dropped.
            return out->wheel != 0;
        default:
            return false;
    }
}

// Null means the event is to be ignored: there is no main window, or the event belongs to another
// one.
PlatformWindow* WindowOf(const PlatformEvent& event) {
    PlatformWindow* main = PlatformMainWindow();
    if (main == nullptr || event.windowId == 0 || main->NativeId() == event.windowId) {
        return main;
    }
    return nullptr;
}

void RouteToWindow(PlatformWindow* window, const PlatformEvent& event) {
    switch (event.type) {
        case PlatformEventType::Close:
            // Closing ends the window's life at once, as the system's default handling does.
            PlatformPostMessage(window, WM_DESTROY, 0, 0);
            break;
        case PlatformEventType::Moved:
            // A move is one modal size-move loop: the frame after it gets no elapsed time.
            // A drag reports many moves; a pair still waiting covers the later ones.
            window->NoteMoved(event.x, event.y);
            // The exit message is posted last, so while it waits the pair is not used up. Three
            // moves in one pump post one pair, yet NoteMoved has run three times and holds the
            // last position.
            if (!PlatformIsMessageQueued(window, WM_EXITSIZEMOVE)) {
                PlatformPostMessage(window, WM_ENTERSIZEMOVE, 0, 0);
                PlatformPostMessage(window, WM_EXITSIZEMOVE, 0, 0);
            }
            break;
        case PlatformEventType::Resized:
            window->NoteResized(event.x, event.y);
            break;
        case PlatformEventType::FocusGained:
            window->SetActive(true);
            break;
        case PlatformEventType::FocusLost:
            window->SetActive(false);
            break;
        case PlatformEventType::MouseMove:
            // The loop takes one message per frame while the mouse reports many moves per
            // frame: one waiting cursor request is enough.
            PlatformNoteCursorPos(event.x, event.y);
            if (!PlatformIsMessageQueued(window, WM_SETCURSOR)) {
                // WM_SETCURSOR carries the hit-test code in the low word of its lParam and the
                // mouse message that caused it in the high word.
                PlatformPostMessage(window, WM_SETCURSOR, 0,
                                    static_cast<LPARAM>(HTCLIENT | (WM_MOUSEMOVE << 16)));
            }
            break;
        case PlatformEventType::MouseButtonDown:
        case PlatformEventType::MouseButtonUp:
            PlatformNoteCursorPos(event.x, event.y);
            break;
        default:
            break;
    }
}

}  // namespace

// There is one sink at a time: a new one replaces the old, and null stops delivery while window
// routing goes on.
void PlatformSetInputSink(PlatformInputSink sink) {
    g_sink = sink;
}

void PlatformRouteEvent(const PlatformEvent& event) {
    PlatformWindow* window = WindowOf(event);
    if (window == nullptr) {
        return;
    }
    // SDL reports the last window's close twice (window close and quit): one destroy is enough.
    if (event.type == PlatformEventType::Close) {
        if (window->DestroyPosted()) {
            return;
        }
        window->NoteDestroyPosted();
    }
    RouteToWindow(window, event);
    // Focus, mouse move and button events reach both the window and the sink; these three kinds
    // concern the window alone.
    if (g_sink != nullptr && event.type != PlatformEventType::Close &&
        event.type != PlatformEventType::Moved && event.type != PlatformEventType::Resized) {
        g_sink(event);
    }
}

void PlatformPumpEvents() {
    PlatformEvent event;
    if (PlatformIsHeadless()) {
        PlatformEventTape* tape = PlatformGetEventTape();
        if (tape == nullptr) {
            return;
        }
        // The time is read once, so an event that falls due while others are being handled waits
        // for the next pump. With events at 0.1 and 0.5 and a clock at 0.3, only the first is
        // released.
        const double now = PlatformCounterSeconds();
        while (tape->Next(now, &event)) {
            PlatformRouteEvent(event);
        }
        return;
    }
    // Without the video subsystem no window or input events arrive, so a pump before start-up or
    // after shutdown does nothing.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (FromSdl(e, &event)) {
            PlatformRouteEvent(event);
        }
    }
}
