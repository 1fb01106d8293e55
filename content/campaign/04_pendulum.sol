// The ball on the shelf just right of the lowest point of the swing.
PART tmo_ball_billard 0.41 0.06
