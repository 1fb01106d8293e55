// The elbow turned a quarter turn: from the boiler's outlet down into the engine's inlet.
PART tmo_pipe_corner -0.6133 0.6 TURN 1
