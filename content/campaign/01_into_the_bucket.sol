// A board below the first one's lower end, tilted down to the right, leads the ball to the
// bucket.
PART tmo_board -1.6 0.6 ROT -0.35
