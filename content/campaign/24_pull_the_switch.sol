// The magnet turned over (poles up) below the pocket lamp: the ball falls onto the lamp's button
// and the lamp lights; the solar cell in its beam, cabled to the lamp on the shelf.
PART tmo_magnetic_permanent -1 -0.5 TURN 16
PART tmo_power_solarcell -0.3 0
CONNECT P1.Power01 E3.Power01
