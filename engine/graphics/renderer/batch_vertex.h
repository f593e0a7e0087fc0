// The 24-byte vertex of the 2D batch and the quad template.
#pragma once

#include <cstdint>

// Position, colour (alpha << 24 | red << 16 | green << 8 | blue: bytes blue, green, red,
// alpha in memory) and texture coordinate.
struct dr_batch_vertex_t {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(dr_batch_vertex_t) == 24, "the batch vertex is 24 bytes");
