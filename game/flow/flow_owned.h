#pragma once

// Hands an object of the game flow to the controller, whose FlowOwned pointer (see
// game/simulation/zor_game.h) deletes it through the deleter made here, where the type is
// complete.

#include <new>
#include <utility>

#include "game/simulation/zor_game.h"

template <class Held, class Made = Held>
void DeleteFlowObject(Held* object) {
    delete static_cast<Made*>(object);
}

// A new Made (held as its base Held), or an empty pointer when memory runs out.
template <class Held, class Made = Held, class... Args>
FlowOwned<Held> MakeFlowOwned(Args&&... args) {
    Made* made = new (std::nothrow) Made(std::forward<Args>(args)...);
    return FlowOwned<Held>(made, &DeleteFlowObject<Held, Made>);
}
