// The magnifier between lamp and balloon, its focus (a little beyond the lens) on the balloon.
PART tmo_light_magnifier -0.38 1.006
