// The stage's spring system: point masses joined by springs, advanced with every simulation
// step. Springs pull or push their two points toward the spring's rest length; the points fall
// with the stage's gravity and bounce off the ground plane (z = 0, z pointing down).
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/geometry.h"

struct SpringPoint {
    vec3_t position = {0.0f, 0.0f, 0.0f};
    vec3_t velocity = {0.0f, 0.0f, 0.0f};
    bool active = true;
};

struct Spring {
    int32_t first = 0;   // point indices
    int32_t second = 0;
    float rest_length = 0.0f;
    float stiffness = 0.0f;  // velocity change per second per unit of stretch
    bool active = true;
};

class SpringSystem {
public:
    // The index of the new point.
    int32_t AddPoint(const vec3_t& position);
    // The index of the new spring; -1 when a point index is not a point of the system.
    int32_t AddSpring(int32_t first, int32_t second, float rest_length, float stiffness);

    // One step: every active spring moves its points' velocities toward its rest length, then
    // every active point takes the gravity into its velocity and moves by the average of its old
    // and new velocity; a point below the ground plane goes back onto it with its vertical
    // velocity reversed and halved and its horizontal velocity halved.
    void Update(float step_length);

    vec3_t gravity = {0.0f, 0.0f, 2520.0f};
    Array<SpringPoint> points;
    Array<Spring> springs;
};
