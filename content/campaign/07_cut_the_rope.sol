// The ball dropped on the finger ring closes the blades.
PART tmo_ball_steel -0.06 0.2
