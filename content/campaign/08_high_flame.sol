// The lit candle just below the corner where the balloon comes to rest.
PART tmo_candle -1.29 0.63
