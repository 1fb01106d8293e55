/*
 * Tests an ODE body's state, copies its position and quaternion into a plain record, and writes
 * that record back with the motion cleared. Nothing here checks what is recorded, so a caller has
 * to test a state before keeping it.
 */
#include "game/scene/body_guard.h"

#include <cmath>

namespace {

bool AllFinite(const dReal* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

bool WithinBound(const dReal* p, double bound) {
    return std::fabs(p[0]) <= bound && std::fabs(p[1]) <= bound && std::fabs(p[2]) <= bound;
}

}  // namespace

bool IsBodyStateSound(dBodyID body, double bound) {
    const dReal* p = dBodyGetPosition(body);
    return AllFinite(p, 3) && WithinBound(p, bound) && AllFinite(dBodyGetQuaternion(body), 4) &&
           AllFinite(dBodyGetLinearVel(body), 3) && AllFinite(dBodyGetAngularVel(body), 3) &&
           AllFinite(dBodyGetForce(body), 3) && AllFinite(dBodyGetTorque(body), 3);
}

void KeepBodyState(dBodyID body, BodyGoodState* state) {
    const dReal* p = dBodyGetPosition(body);
    const dReal* q = dBodyGetQuaternion(body);
    for (int i = 0; i < 3; ++i) {
        state->values[i] = p[i];
    }
    for (int i = 0; i < 4; ++i) {
        // Position takes values 0 to 2 and the quaternion 3 to 6, the layout ResetBodyState reads.
        state->values[3 + i] = q[i];
    }
}

void ResetBodyState(dBodyID body, const BodyGoodState& state) {
    const double* v = state.values;
    dBodySetPosition(body, v[0], v[1], v[2]);
    const dQuaternion q = {v[3], v[4], v[5], v[6]};
    dBodySetQuaternion(body, q);
    // IsBodyStateSound tests these too, so a NaN left in one would fail the body again.
    dBodySetLinearVel(body, 0.0, 0.0, 0.0);
    dBodySetAngularVel(body, 0.0, 0.0, 0.0);
    dBodySetForce(body, 0.0, 0.0, 0.0);
    dBodySetTorque(body, 0.0, 0.0, 0.0);
}
