#pragma once

// Registers the game's window classes so that layouts can make them by name: one call, next to
// RegisterEngineGuiClasses, before the first layout load. Every skinned control and dialog of
// game/ui is listed in it. Calling it again changes nothing.
void RegisterGameUiClasses();
