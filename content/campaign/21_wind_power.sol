// A windmill on the shelf close in front of the fan, where the wind is strongest, belted to the
// generator.
PART tmo_windmill 0.9 -0.48
CONNECT P0.Wheel01 E3.Wheel01
