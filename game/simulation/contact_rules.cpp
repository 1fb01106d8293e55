// The contact rules: what happens when two bodies touch, and whether their contacts are made.
#include "game/scene/physics_world.h"
#include "game/simulation/zor_game.h"

int CZORGame::OnContact(CollisionRecord* /*record*/) {
    return 1;
}
