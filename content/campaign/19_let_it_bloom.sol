// The lamp left of the flower, level with its blossom, shining at it.
PART tmo_light_pocketlamp 0 1.43
