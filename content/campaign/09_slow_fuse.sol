// The burning candle with its flame just under the fuse's left part.
PART tmo_candle -0.25 0.07
