// The magnet at the top of the area, its poles inside it, within reach of the ball.
PART tmo_magnetic_permanent -1 -0.3
