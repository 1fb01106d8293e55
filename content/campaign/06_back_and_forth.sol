// Under the first wall, sloping down to the left toward the second.
PART tmo_board -0.9 1.2 TURN 2
