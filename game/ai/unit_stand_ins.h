// What the enemy units use of the game around them besides the game core's players and no-chase
// switch: the game's shared random numbers, the camera's hold value and view, and the module's
// trap lookup. The pieces still marked wait for the game systems that will replace them.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/random_generator.h"
#include "framework/actors/actor_combat.h"

class SOActor;
class Stage;

// The game's shared random generator, the game core's.
RandomGenerator& UnitsGameRandom();
// A uniform draw in [0, 1) from a generator: its next output times 2^-32.
float UnitsUniform(RandomGenerator& generator);

// The game camera's hold value (its focus time); units do not aggro while it is above 0.01.
float UnitsCameraHold();
// Whether a position lies in the stage's active camera's view; on a stage without an active
// camera nothing is off screen, so every position does.
bool UnitsIsInCameraView(Stage* stage, const vec3_t& position);

// The actor cache's first trap whose area reaches the position's x-y with the radius; null on
// no stage.
SOActor* UnitsFindTrapAt(Stage* stage, const vec3_t& position, float radius);
inline bool UnitsIsTrapAt(Stage* stage, const vec3_t& position, float radius) {
    return UnitsFindTrapAt(stage, position, radius) != nullptr;
}
