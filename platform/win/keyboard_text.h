#pragma once

#include <cstdint>

// Keyboard character translation. SDL reports a character as text input right after the key
// press that made it (with the layout, modifiers and dead keys already applied); the text is
// kept, in Windows-1252, with the key code (DIK) of that press.

// The characters of the last press of the key: returns 0 (none), 1 or 2 and fills chars[0..1].
int PlatformKeyToChars(uint32_t dik, uint8_t chars[2]);

// Fed by the input layer.
void PlatformNoteKeyPressed(uint32_t dik);
// The system's own repeat of a held key: its repeated text belongs to that key again.
void PlatformNoteKeyRepeated(uint32_t dik);
void PlatformNoteKeyText(const char* utf8);
void PlatformResetKeyText();
