/*
 * Rations loading redraws: Due records each skipped step as pending, and Finish reports and clears
 * that one flag.
 */
#include "game/flow/loading_pace.h"

bool LoadingPace::Due(double now) {
    const bool due = !drawn_ || now < drawnAt_ || now - drawnAt_ >= kInterval;
    if (due) {
        drawn_ = true;
        drawnAt_ = now;
    }
    pending_ = !due;
    return due;
}

bool LoadingPace::Finish() {
    const bool pending = pending_;
    pending_ = false;
    return pending;
}
