// The ball just above the bellows' lever, below the roof: it drops onto the lever.
PART tmo_ball_billard -1.35 -1.72
