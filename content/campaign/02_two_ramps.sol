// One board in each gap, both sloping down to the right.
PART tmo_board -2.0 1.85 TURN -1
PART tmo_board 0.2 1.2 TURN -1
