#pragma once

// Registers the engine's window classes (and the registry's own two) so that layouts can make
// them by name. Call it before the first layout load; the game registers its own classes the
// same way. Calling it again changes nothing.
void RegisterEngineGuiClasses();
