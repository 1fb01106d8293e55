// The solar cell right beside the lit lamp (its light falls off with distance), cabled to the
// dark lamp.
PART tmo_power_solarcell -2.2 -0.72
CONNECT P0.Power01 E2.Power01
