// The graphics area's part of the engine services table.
#pragma once

#include "engine/core/dr_api.h"

// Fills the 141 graphics slots, then table->graphics. Runs again once the renderer
// implementation exists, which picks the colour setters packing bytes in its order.
void DRI_FillGraphicsTable(dr_api_t* table);
