// The surfaces of the levels drawn by code: the biomes' floors (flagstones, sewer bricks with a
// gutter, crypt slabs with bone dust, polished palace tiles, the hub's warm stone) and the walls'
// stone, brick and marble. Every picture tiles seamlessly and depends on its recipe alone.
#pragma once

#include <string>
#include <vector>

#include "tools/imagegen/pixel_source.h"

namespace ImageGen {

struct SurfaceTexture {
    std::string path;  // below res/, e.g. "ground-tiles/dungeon-flagstones-diffuse.jpg"
    Image image;       // opaque; a ".jpg" path is written as a JPEG, a ".png" as a PNG
};

// Every surface texture of the levels, in a fixed order.
std::vector<SurfaceTexture> DrawSurfaceTextures();

}  // namespace ImageGen
