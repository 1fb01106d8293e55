// The lit candle stands in the air just below the balloon.
PART tmo_candle 0.5 1.12
