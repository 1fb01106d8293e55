#pragma once

#include "platform/win/platform_event.h"

// Takes every pending outside event (SDL's queue, or the tape in the headless backend) and hands
// it on: window events become messages in the queue, key and mouse events go to the input sink.
// Called by PlatformPeekMessage and by the input devices before they are read.
void PlatformPumpEvents();

// Where key, text, mouse and focus events go (the input layer installs itself).
using PlatformInputSink = void (*)(const PlatformEvent& event);
void PlatformSetInputSink(PlatformInputSink sink);

// Routes one event as the pump would (tests and the tape use it).
void PlatformRouteEvent(const PlatformEvent& event);

// The engine's button number (0 left, 1 right, 2 middle, 3 first extra) of SDL's button number
// (1 left, 2 middle, 3 right, 4 first extra); -1 for buttons the engine does not know.
int PlatformButtonFromSdl(int sdlButton);
