// The dynamite on the shelf's left end, its fuse over the candle's flame.
PART tmo_heat_dynamite -0.31 -0.26
