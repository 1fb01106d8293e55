// The cannon right over the candle, its touch hole in the flame's heat, aimed to the right.
PART tmo_heat_cannon -3.38 -0.5
