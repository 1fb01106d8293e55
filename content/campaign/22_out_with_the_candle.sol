// The bellows in the ball's fall, its lever under the ball and its nozzle level with the flame.
PART tmo_wind_bellows -1.8 -0.7
