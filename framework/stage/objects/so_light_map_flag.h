// A light's "off in the map image" switch: a bit of the stage object's flags word beside those
// of stage_object.h. A light that carries it stays dark while the stage renders its top-down
// map image (a torch that would blot the picture); it lights the game as ever. Stage files
// keep it as off_in_map_image="1" on the light.
#pragma once

#include <cstdint>

constexpr uint32_t SO_FLAG_OFF_IN_MAP_IMAGE = 1u << 13;
