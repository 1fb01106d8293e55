// The gear between the two, its teeth in both.
PART tmo_belt_gear -1.1 -0.2
