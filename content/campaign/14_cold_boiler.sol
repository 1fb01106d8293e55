// The candle between the boiler's legs, the pipe on its outlet, the elbow down into the
// engine.
PART tmo_candle -2.5 0.72
PART tmo_pipe -1.947 1.1
PART tmo_pipe_corner -1.4473 1.1 TURN 1
