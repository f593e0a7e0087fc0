// One 60-unit square cell of a stage's grid.
#pragma once

#include <cstdint>

// stand-in(stage): the cell's ground vertices, tile and wall data come with the cell codec;
// a cell here knows its coordinates and whether it is present.
struct StageCell {
    int16_t x = 0;
    int16_t y = 0;
    bool present = false;

    // The default ground cell at (x, y).
    void ResetToDefault(int cell_x, int cell_y) {
        x = static_cast<int16_t>(cell_x);
        y = static_cast<int16_t>(cell_y);
    }
};
