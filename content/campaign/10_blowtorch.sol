// A board below the ramp's lower end, tilted the other way: the ball bounces back to the
// right and falls onto the pump.
PART tmo_board -0.82 0 TURN -2
