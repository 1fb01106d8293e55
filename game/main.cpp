// The game program: the one application object lives on main's stack, from here until main
// returns, and the run loop's result becomes the exit status.

#include "engine/gui/app_main.h"
#include "game/flow/game.h"

int main() {
    Game app;
    return RunApplication(app);
}
