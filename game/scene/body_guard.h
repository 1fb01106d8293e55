#pragma once

#include <ode/ode.h>

// The state of one ODE body that the world can fall back on: position and quaternion (w, x, y,
// z). ODE ends the process inside a step on a non-finite state, so every body the world steps is
// checked before and after each step and put back to its last good state when it went bad.
struct BodyGoodState {
    double values[7] = {0, 0, 0, 1, 0, 0, 0};
};

// Finite position, rotation, velocities, force and torque, and a position within the bound.
bool IsBodyStateSound(dBodyID body, double bound);
// Records the body's current position and rotation as its good state.
void KeepBodyState(dBodyID body, BodyGoodState* state);
// Puts the body back to its good state, stopped, with no force or torque left on it.
void ResetBodyState(dBodyID body, const BodyGoodState& state);
