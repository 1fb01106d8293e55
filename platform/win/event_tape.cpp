/*
 * Builds a list of timed events and plays it back from front to back. The builder methods append
 * one entry each and return the tape, so calls can be chained; the pump then takes due entries
 * through Next. The mouse position is tracked while the tape is built, not while it plays. Entries
 * should be added in rising time order, since playback looks only at the next one.
 */
#include "platform/win/event_tape.h"

#include <algorithm>
#include <cstring>

namespace {
// Not owned: whoever sets the tape must keep it alive until another, or null, is set.
PlatformEventTape* g_tape = nullptr;

PlatformEvent Make(PlatformEventType type) {
    PlatformEvent event;
    event.type = type;
    return event;
}
}  // namespace

PlatformEventTape& PlatformEventTape::Add(double time, const PlatformEvent& event) {
    m_entries.push_back(Entry{time, event});
    return *this;
}

PlatformEventTape& PlatformEventTape::KeyDown(double time, uint16_t key) {
    PlatformEvent event = Make(PlatformEventType::KeyDown);
    event.key = key;
    return Add(time, event);
}

PlatformEventTape& PlatformEventTape::KeyRepeat(double time, uint16_t key) {
    PlatformEvent event = Make(PlatformEventType::KeyDown);
    event.key = key;
    event.repeat = true;
    return Add(time, event);
}

PlatformEventTape& PlatformEventTape::KeyUp(double time, uint16_t key) {
    PlatformEvent event = Make(PlatformEventType::KeyUp);
    event.key = key;
    return Add(time, event);
}

// Keeps at most sizeof(event.text) - 1 bytes, leaving room for the terminator; longer text needs
// several calls.
PlatformEventTape& PlatformEventTape::Text(double time, std::string_view utf8) {
    PlatformEvent event = Make(PlatformEventType::Text);
    const size_t n = std::min(utf8.size(), sizeof(event.text) - 1);
    std::memcpy(event.text, utf8.data(), n);
    event.text[n] = '\0';
    return Add(time, event);
}

// The tracked position starts at (0, 0). Moves to (10, 5) and then (7, 5) give movements of (10,
// 5) and (-3, 0).
PlatformEventTape& PlatformEventTape::MouseMove(double time, int x, int y) {
    PlatformEvent event = Make(PlatformEventType::MouseMove);
    event.x = x;
    event.y = y;
    event.dx = x - m_mouseX;
    event.dy = y - m_mouseY;
    m_mouseX = x;
    m_mouseY = y;
    return Add(time, event);
}

// The position is that of the last MouseMove added before this call, so the move has to be
// scripted first.
PlatformEventTape& PlatformEventTape::MouseButton(double time, int button, bool down) {
    PlatformEvent event =
        Make(down ? PlatformEventType::MouseButtonDown : PlatformEventType::MouseButtonUp);
    event.button = button;
    event.x = m_mouseX;
    event.y = m_mouseY;
    return Add(time, event);
}

PlatformEventTape& PlatformEventTape::Wheel(double time, int notches) {
    PlatformEvent event = Make(PlatformEventType::MouseWheel);
    event.wheel = notches;
    return Add(time, event);
}

PlatformEventTape& PlatformEventTape::Focus(double time, bool gained) {
    return Add(time, Make(gained ? PlatformEventType::FocusGained : PlatformEventType::FocusLost));
}

PlatformEventTape& PlatformEventTape::Close(double time) {
    return Add(time, Make(PlatformEventType::Close));
}

PlatformEventTape& PlatformEventTape::Move(double time, int x, int y) {
    PlatformEvent event = Make(PlatformEventType::Moved);
    event.x = x;
    event.y = y;
    return Add(time, event);
}

// An entry whose time equals now is due. With entries at 2.0 and then 1.0, a call at 1.5 returns
// false, because the first holds back the second. On false *event is left as it was.
bool PlatformEventTape::Next(double now, PlatformEvent* event) {
    if (m_next >= m_entries.size() || m_entries[m_next].time > now) {
        return false;
    }
    *event = m_entries[m_next].event;
    ++m_next;
    return true;
}

bool PlatformEventTape::Finished() const {
    return m_next >= m_entries.size();
}

size_t PlatformEventTape::Size() const {
    return m_entries.size();
}

void PlatformSetEventTape(PlatformEventTape* tape) {
    g_tape = tape;
}

PlatformEventTape* PlatformGetEventTape() {
    return g_tape;
}
