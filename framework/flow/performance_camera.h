// The view the performance measurement takes of a stage: its "TEST_CAMERA" when it has one,
// else a camera sweeping the stage from 1500 units up.
#pragma once

class Stage;

// Places the stage's active camera for this moment of the stage's clock: a copy of the stage's
// camera "TEST_CAMERA", or looking down 0.3 radians from (W/2 + 0.35 W cos a, H/2 + 0.35 H sin b
// + 500, -1500), a running across every 5 seconds and b along every 20 (W, H: the stage's size
// in units), with a 30-degree view from 100 to 5000 units. Nothing without a camera.
void DrivePerformanceCamera(Stage* stage);
