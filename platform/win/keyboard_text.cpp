/*
 * Remembers the characters each key last produced by pairing a key press with the text that
 * follows it. A press makes its key the current one and clears its text, and later text is stored
 * under that key, so the press must be noted first.
 */
#include "platform/win/keyboard_text.h"

#include <string>

#include "platform/win/text_1252.h"

namespace {

struct KeyText {
    uint8_t count = 0;
    uint8_t chars[2] = {};
};

struct KeyTextStore {
    int lastPressed = -1;
    KeyText keys[256];
};

KeyTextStore g_store;

}  // namespace

int PlatformKeyToChars(uint32_t dik, uint8_t chars[2]) {
    if (dik >= 256) {
        return 0;
    }
    const KeyText& text = g_store.keys[dik];
    chars[0] = text.chars[0];
    chars[1] = text.chars[1];
    return text.count;
}

void PlatformNoteKeyPressed(uint32_t dik) {
    if (dik >= 256) {
        g_store.lastPressed = -1;
        return;
    }
    g_store.lastPressed = static_cast<int>(dik);
    g_store.keys[dik] = KeyText{};
}

// Unlike a new press, a repeat keeps the stored text until new text replaces it.
void PlatformNoteKeyRepeated(uint32_t dik) {
    g_store.lastPressed = dik < 256 ? static_cast<int>(dik) : -1;
}

void PlatformNoteKeyText(const char* utf8) {
    if (g_store.lastPressed < 0) {
        return;  // text without a key press (input methods, pasting): no key to give it to
    }
    const std::string text = Utf8To1252(utf8);
    if (text.empty()) {
        return;
    }
    KeyText& key = g_store.keys[g_store.lastPressed];
    // New text replaces the old: "abc" leaves "a" and "b" with a count of 2.
    key = KeyText{};
    for (size_t i = 0; i < text.size() && i < 2; ++i) {
        key.chars[i] = static_cast<uint8_t>(text[i]);
        ++key.count;
    }
}

void PlatformResetKeyText() {
    g_store = KeyTextStore{};
}
