// The board bridges the gap between the first board and the chute, sloping the same way.
PART tmo_board -2.0 1.45 TURN -1
