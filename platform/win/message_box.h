#pragma once

#include <cstdint>

// A modal message box without owner, for the few failures that happen before or outside the
// game's own windows. It appears only when a real display is up: SDL video initialised with a
// driver other than "offscreen" or "dummy", and ZOR_NO_MESSAGE_BOX not set in the environment.
// Otherwise the caption and text go to standard error and the default button is answered at
// once, so a headless run never blocks.

// Button sets and icons (the type argument; one button set, optionally ORed with an icon).
inline constexpr uint32_t MB_OK = 0x00000000u;
inline constexpr uint32_t MB_OKCANCEL = 0x00000001u;
inline constexpr uint32_t MB_YESNO = 0x00000004u;
inline constexpr uint32_t MB_ICONERROR = 0x00000010u;
inline constexpr uint32_t MB_ICONWARNING = 0x00000030u;
inline constexpr uint32_t MB_ICONINFORMATION = 0x00000040u;

// Answers.
inline constexpr int32_t IDOK = 1;
inline constexpr int32_t IDCANCEL = 2;
inline constexpr int32_t IDYES = 6;
inline constexpr int32_t IDNO = 7;

// Shows the box and returns the button chosen; without a display, the first button of the set.
int32_t PlatformMessageBox(const char* text, const char* caption, uint32_t type);

// True when PlatformMessageBox would show a real box now.
bool PlatformMessageBoxCanShow();
