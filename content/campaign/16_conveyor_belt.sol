// A belt from the motor's pulley to the conveyor's roller; a board below the conveyor's end,
// tilted down to the right, on which the ball bounces on toward the bucket.
PART tmo_board -0.2 0.46 TURN -2
CONNECT E1.Wheel01 E2.Wheel01
