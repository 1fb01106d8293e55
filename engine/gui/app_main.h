#pragma once

#include "engine/gui/mirn_3d_game.h"

// What the program entry does with the one application object: hands the script key from its
// setting to the run loop, runs it, and turns its result into the exit status (0 for a normal
// end, 1 for a failed start-up, frame or save). The program takes no command-line arguments.
int RunApplication(CMirn3DGame& app);
