// The burning candle with its flame just under the fuse's left part.
PART tmo_candle -0.55 0.07
