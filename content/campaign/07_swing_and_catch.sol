// A board in the ball's flight, turned down to stop the ball over the bucket.
PART tmo_board 2.4 -0.3 TURN -7
