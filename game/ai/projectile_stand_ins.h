// What projectiles use of the game around them: the display's scale factor.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"

// The display's scale factor (framebuffer pixels per window unit), as the platform reports it.
float ProjectileDisplayScale();
