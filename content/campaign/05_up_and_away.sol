// A board under the one above, rising to the right beyond its end.
PART tmo_board -0.8 0.7 TURN 3
