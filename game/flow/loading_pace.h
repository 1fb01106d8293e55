#pragma once

// How often the loading screen is drawn while the start-up loads its resources. Each resource
// loaded reports progress, and drawing a whole frame for each (hundreds of them) would cost more
// than the loading itself on a software renderer; so a redraw waits until kInterval of wall time
// has passed since the last one. The first step always draws, so that the player sees the
// loading begin, and Finish tells whether the loading's end must still be drawn, so that the
// last picture is the finished one.
//
// The times are the caller's (seconds of the performance counter): with a fixed test clock the
// pace is deterministic.
class LoadingPace {
public:
    static constexpr double kInterval = 1.0 / 30.0;

    // Whether a progress step at `now` draws: the first one, and any kInterval or more after the
    // last drawn one (a clock that goes back draws at once). A step that does not draw is
    // remembered as not yet shown.
    bool Due(double now);
    // The loading is done: whether a step since the last drawn one was not shown. Forgets it, so
    // a second call gives false.
    bool Finish();

private:
    bool drawn_ = false;    // a step has drawn
    double drawnAt_ = 0.0;  // the time of the last drawn step
    bool pending_ = false;  // a step since then did not draw
};
