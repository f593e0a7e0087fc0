// What projectiles use of the game around them: the attack visualiser's impact pictures, which
// wait for the game system that will replace them, and the display's scale factor.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"

class VizInfo;

// stand-in(game_modules): the attack visualiser's impact pictures, recorded.
struct ProjectileImpact {
    const VizInfo* viz = nullptr;
    int32_t kind = 0;  // 1: circle
    float radius = 0.0f;
    vec3_t position = {0, 0, 0};
};
Array<ProjectileImpact>& ProjectileImpacts();

// The display's scale factor (framebuffer pixels per window unit), as the platform reports it.
float ProjectileDisplayScale();
